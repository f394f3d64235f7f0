/*
 * Builds a household goods file from JSON Lines or CSV records and puts it on standard output or
 * at the requested path. MakeFile opens the input and prepares the target, then ReadJson or
 * ReadCsv passes each record through Add, and only an accepted input goes on to the final write
 * and naming. One Reading carries the state through these steps, with the reason for a refusal in
 * Refused; a read error stays in the LineReader until MakeFile looks for it. The target must be
 * ready before reading, because the first record starts the file with its descriptor.
 */
#include "program/make/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/printable.h"
#include "platform/dos/dos.h"
#include "platform/dos/new_file.h"
#include "platform/exit_codes.h"
#include "platform/runtime_error.h"
#include "program/dump/version.h"
#include "program/make/input_record.h"
#include "program/make/lines.h"
#include "program/make/made_file.h"

namespace make {
namespace dos = platform::dos;

namespace {

void Say(const std::string& line) {
  const std::string text = "hhgmake: " + line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// Where the file goes: standard output, or a new file made without a name
// that is named (or put over the file of that name) once whole.
struct Target {
  std::string Path;  // empty: standard output
  // Bound only when the path already names a file; PutInPlace chooses between replacing and naming
  // by it.
  dos::BoundFile Replaced;
  // Keeps the directory open for a new name; for a replaced file, Replaced holds it instead.
  dos::OwnedFd Directory;
  dos::NewFile New;
  // True while the new file is still to be discarded on failure.
  bool Made = false;
};

// Makes the new file for the path; empty, or why it cannot be made.
std::string StartTarget(Target& t, const std::string& path, int inputFd) {
  t.Path = path;
  struct stat st {};
  struct stat in {};
  int directory = -1;
  std::string name;
  mode_t mode = 0666;
  // lstat also finds a dangling link, and the stat after it then fails, so such a link is refused
  // instead of being taken for a free name.
  if (lstat(path.c_str(), &st) == 0) {
    if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    // Comparing device and inode finds the same file under another path or through a link, and
    // also behind a redirected standard input, as in "-o a < a".
    if (fstat(inputFd, &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino) {
      return "it is the input";
    }
    if (dos::BindHostPath(t.Replaced, path) != dos::kOk) return std::strerror(errno);
    directory = t.Replaced.Directory.Value;
    name = t.Replaced.Name;
    mode = t.Replaced.Mode;
  } else {
    t.Directory.Reset(dos::OpenDirectory(dos::HostDirectoryOf(path)));
    if (t.Directory.Value < 0) return std::strerror(errno);
    directory = t.Directory.Value;
    name = std::string(dos::HostNameOf(path));
  }
  // The mask passes on only the nine permission bits: a mode of 0100640 becomes 0640.
  if (dos::CreateNewFile(t.New, directory, name, 1, mode & 0777) != dos::kOk) {
    return std::strerror(errno);
  }
  t.Made = true;
  return "";
}

// Names the whole new file, or puts it over the file it replaces.
int PutInPlace(Target& t) {
  if (dos::IsBound(t.Replaced)) return dos::ReplaceBoundFile(t.New, t.Replaced);
  return dos::NameNewFile(t.New, std::string(dos::HostNameOf(t.Path)));
}

// Does nothing for standard output or a target already dropped, so failure paths need not ask
// which kind they have.
void DropTarget(Target& t) {
  if (t.Made) dos::DiscardNewFile(t.New);
  t.Made = false;
}

// The input, read and added record by record.
struct Reading {
  const MakeOptions* Options = nullptr;
  std::string Shown;  // the input as messages name it
  MadeFile File;
  // Stays -1 for standard output.
  int OutFd = -1;
  // Counts the records given to Add, not lines of text; a CSV header is not among them.
  std::int64_t Lines = 0;
  bool Usage = false;  // the refusal is a usage error
  Refusal Refused;
};

bool Refuse(Reading& r, std::int64_t line, std::string reason) {
  r.Refused.Line = line;
  r.Refused.Reason = std::move(reason);
  return false;
}

// The version to write, from --as or the records: started with the first
// record, held to by every later one.
bool ChooseLayout(Reading& r, const InputRecord& record, std::int64_t line) {
  const convert::RecordLayout* layout = r.Options->As;
  if (layout == nullptr) {
    layout = record.Version;
    // Only the first record must name a version; a later one without it joins the file already
    // started.
    if (layout == nullptr && r.File.Layout == nullptr) {
      r.Usage = true;
      return Refuse(r, line, "the record names no version; choose one with --as");
    }
  }
  if (r.File.Layout == nullptr) {
    // The layout cannot be null here: it came from --as, or the check above has returned.
    StartFile(r.File, *layout, r.OutFd);
  } else if (layout != nullptr && layout != r.File.Layout) {
    r.Usage = true;
    return Refuse(r, line,
                  "the record names version " + dump::VersionNumber(*layout) +
                      ", the records before it " + dump::VersionNumber(*r.File.Layout) +
                      "; choose one with --as");
  }
  return true;
}

bool Add(Reading& r, const InputRecord& record, std::int64_t line) {
  ++r.Lines;
  // The order matters: ChooseLayout starts the file that AddRecord adds to. AddRecord is given
  // Refused to report its own reason.
  return ChooseLayout(r, record, line) && AddRecord(r.File, record, line, r.Refused);
}

// True means only that no record was refused; the caller must still check the reader's Errno,
// since a read error ends the loop too.
bool ReadJson(Reading& r, LineReader& reader) {
  InputRecord record;
  std::string problem;
  std::string_view line;
  while (NextLine(reader, line)) {
    if (!ParseJsonLine(line, record, problem)) return Refuse(r, reader.Line, problem);
    if (!Add(r, record, reader.Line)) return false;
  }
  return true;
}

bool ReadCsv(Reading& r, LineReader& reader) {
  InputRecord record;
  CsvColumns columns;
  std::string problem;
  std::string joined;
  std::string_view row;
  std::int64_t line = 0;
  if (!NextRow(reader, joined, row, line)) {
    // A read error returns true here, so that MakeFile gives the system's reason instead of
    // blaming a missing header.
    return reader.Errno != 0 || Refuse(r, 0, "no header row");
  }
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Left in place, the UTF-8 byte order mark would become part of the first column's name. A
  // shorter row simply compares unequal.
  if (row.substr(0, kByteOrderMark.size()) == kByteOrderMark) row.remove_prefix(3);
  if (!ParseCsvHeader(row, columns, problem)) return Refuse(r, line, problem);
  // The line number comes from NextRow, as a quoted CSV field may spread one row over several
  // lines.
  while (NextRow(reader, joined, row, line)) {
    if (!ParseCsvRow(row, columns, record, problem)) return Refuse(r, line, problem);
    if (!Add(r, record, line)) return false;
  }
  return true;
}

// "FILE:LINE: reason", or "FILE: reason" for the input as a whole.
std::string Where(const Reading& r) {
  return r.Shown + (r.Refused.Line > 0 ? ":" + std::to_string(r.Refused.Line) : "") + ": " +
         r.Refused.Reason;
}

}  // namespace

int MakeFile(const MakeOptions& options) {
  // A signal ends the run as it ends the converters: a new file under a
  // hidden name is erased.
  platform::CatchStopSignals(platform::StopBySignal);
  const bool fromStdin = options.Input == "-";
  const bool toStdout = options.Output.empty() || options.Output == "-";
  Reading r;
  r.Options = &options;
  r.Shown = fromStdin ? "-" : convert::Printable(options.Input);
  // Closes a named input on every return; standard input is only borrowed through the plain
  // descriptor below.
  dos::OwnedFd input;
  int in = STDIN_FILENO;
  if (!fromStdin) {
    input.Reset(open(options.Input.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (input.Value < 0) {
      Say(r.Shown + ": " + std::strerror(errno));
      return platform::kExitRefused;
    }
    in = input.Value;
  }
  Target target;
  if (toStdout) {
    if (isatty(STDOUT_FILENO)) {
      Say("will not write a household goods file to a terminal; name one with -o");
      return platform::kExitRefused;
    }
  } else {
    // Done before any reading, so an unusable place is reported without consuming the input.
    if (const std::string problem = StartTarget(target, options.Output, in); !problem.empty()) {
      DropTarget(target);
      Say(convert::Printable(options.Output) + ": cannot write the file there: " + problem);
      return platform::kExitRefused;
    }
    r.OutFd = target.New.Out.Fd;
  }

  LineReader reader;
  reader.Fd = in;
  bool sound = options.Csv ? ReadCsv(r, reader) : ReadJson(r, reader);
  // Without this check, input cut short by a read error would pass for complete and be written
  // out.
  if (sound && reader.Errno != 0) {
    sound = false;
    r.Refused.Line = 0;
    r.Refused.Reason = std::strerror(reader.Errno);
  }
  // With three records read and all three left out, the reason is "no record in the tree (3 after
  // it)".
  if (sound && r.File.Records == 0) {
    sound = false;
    r.Refused.Line = 0;
    r.Refused.Reason =
        r.Lines == 0 ? "no record"
                     : "no record in the tree (" + std::to_string(r.File.LeftOut) + " after it)";
  }
  if (!sound) {
    DropTarget(target);
    // A write can fail while records are still being added; the message then names the output, not
    // an input line.
    if (r.Refused.WriteErrno != 0) {
      Say(convert::Printable(options.Output) + ": " + std::strerror(r.Refused.WriteErrno));
      return platform::kExitRefused;
    }
    if (r.Usage) {
      Say(Where(r) + "; see 'hhgmake --help'");
      return platform::kExitUsage;
    }
    Say(Where(r));
    return platform::kExitRefused;
  }

  bool written = WriteRest(r.File, STDOUT_FILENO);
  int code = dos::kOk;
  if (!written) {
    DropTarget(target);
  } else if (!toStdout) {
    // Cleared first, because from here PutInPlace deals with the new file and it must no longer be
    // discarded.
    target.Made = false;
    code = PutInPlace(target);
  }
  if (!written || code != dos::kOk) {
    const std::string name = toStdout ? "write error" : convert::Printable(options.Output);
    Say(name + ": " + std::strerror(errno));
    return platform::kExitRefused;
  }
  // Told only once the file is written and in place; the exit code still reports success.
  if (r.File.LeftOut > 0) {
    Say(r.Shown + ": " + std::to_string(r.File.LeftOut) + " record" +
        (r.File.LeftOut == 1 ? "" : "s") + " after the tree left out");
  }
  return platform::kExitDone;
}

}  // namespace make
