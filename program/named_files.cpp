#include "program/named_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/dos/replace.h"
#include "platform/heap.h"
#include "platform/runtime_error.h"

namespace program {
using convert::BackupResult;
using convert::CheckFile;
using convert::Conversion;
using convert::ConversionPair;
using convert::ConvertFile;
using convert::EndConversion;
using convert::kConverted;
using convert::kNoMemoryMessage;
using convert::LoadFile;
using convert::MessageSink;
using convert::OtherVersionOf;
using convert::Outcome;
using convert::RecordLayout;
using convert::Refusal;
using convert::VersionOf;
namespace dos = platform::dos;

namespace {

// The length of the UTF-8 sequence at text[i]; 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  // U+0080 .. U+009F, the C1 controls, are controls too.
  if (lead == 0xC2 && byte(i + 1) <= 0x9F) return 0;
  return length;
}

void AppendEscaped(std::string& out, unsigned char c) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02x", c);
  out += text;
}

// Writes the line and a line end whole to the stream; false when it could not.
bool WriteLine(std::FILE* stream, const std::string& line) { return WriteAll(stream, line + "\n"); }

// The state of one run over the named files.
struct Run {
  std::string_view Program;
  bool OutputFailed = false;
  bool AllDone = true;  // every file converted (or, with --check, would be)
};

void Say(Run& run, const std::string& line) {
  if (!WriteLine(stdout, line)) run.OutputFailed = true;
}

void Complain(std::string_view path, std::string_view text) {
  WriteLine(stderr, Printable(path) + ": " + Printable(text));
}

int ExitCodeOf(const Run& run) {
  if (run.OutputFailed) {
    WriteLine(stderr, std::string(run.Program) + ": cannot write to standard output");
    return 1;
  }
  return run.AllDone ? 0 : 1;
}

// Why the path cannot be converted before any step runs: it does not exist,
// is not a regular file or cannot be opened for reading and writing, as
// the steps open it; empty when it can.
std::string OpenProblem(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  return "";
}

// A conversion of the named file, bound to it, its messages to sink; false
// (with the line on standard error) when it cannot be opened.
bool Prepare(Conversion& c, const ConversionPair& pair, const std::string& path,
             MessageSink sink) {
  std::string problem = OpenProblem(path);
  if (problem.empty() && dos::BindHostPath(c.Chosen, path) != dos::kOk) {
    problem = "cannot be opened";
  }
  if (!problem.empty()) {
    Complain(path, problem);
    return false;
  }
  c.Pair = &pair;
  c.ShownName = std::string(dos::HostNameOf(path));
  platform::Assign(c.FileName, c.ShownName);
  c.Show = std::move(sink);
  return true;
}

bool ConvertOne(Run& run, const ConversionPair& pair, const std::string& path) {
  Conversion c;
  const auto complain = [&path](std::string_view message) { Complain(path, Unpadded(message)); };
  if (!Prepare(c, pair, path, complain)) return false;
  c.BackupHostPath = BackupPathFor(path);
  const Outcome outcome = ConvertFile(c);
  if (outcome.Reached != kConverted) {
    if (outcome.Refused == Refusal::NotOpened) Complain(path, "cannot be opened");
    return false;
  }
  Say(run, ConvertedLine(path, pair, outcome.RecordsLoaded,
                         outcome.Records - outcome.RecordsLoaded,
                         outcome.Backup == BackupResult::Made ? c.BackupHostPath : ""));
  return true;
}

std::string Plural(std::int32_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// Why the steps refused the file.
std::string RefusalReason(const Conversion& c) {
  const Outcome& outcome = c.Result;
  switch (outcome.Refused) {
    case Refusal::WrongSize:
      return "its size, " + Plural(c.FileSize, "byte") + ", is not a whole number of " +
             std::to_string(c.Pair->Source->Size) + "-byte records";
    case Refusal::HasParent:
      return "its first record has a parent";
    default:
      return "its tree ends after " + std::to_string(outcome.RecordsLoaded) + " of its " +
             Plural(outcome.Records, "record");
  }
}

// What --check says of a file the steps refused.
std::string RefusedVerdict(const Conversion& c) {
  const ConversionPair& pair = *c.Pair;
  if (const RecordLayout* other = OtherVersionOf(c.Chosen, pair); other != nullptr) {
    if (other->Size > pair.Source->Size) return "already " + std::string(VersionOf(*other));
    return std::string(VersionOf(*other)) + ": convert it to " +
           std::string(VersionOf(*pair.Source)) + " first";
  }
  return "not a household goods file of a version this program converts: " + RefusalReason(c);
}

bool CheckOne(Run& run, const ConversionPair& pair, const std::string& path) {
  Conversion c;
  if (!Prepare(c, pair, path, nullptr)) return false;
  const bool loaded = CheckFile(c) && LoadFile(c);
  EndConversion(c);
  const Outcome& outcome = c.Result;
  if (outcome.Refused == Refusal::NotOpened) {
    Complain(path, "cannot be opened");
    return false;
  }
  std::string verdict;
  if (loaded) {
    verdict = "would convert (" + std::string(VersionOf(*pair.Source)) + ", " +
              Plural(outcome.RecordsLoaded, "record") + ")";
    const std::int32_t leftOut = outcome.Records - outcome.RecordsLoaded;
    if (leftOut > 0) verdict += "; " + Plural(leftOut, "record") + " after its tree left out";
  } else if (outcome.Refused == Refusal::OutOfMemory) {
    verdict = "cannot tell: " + std::string(Unpadded(kNoMemoryMessage));
  } else {
    verdict = RefusedVerdict(c);
  }
  Say(run, Printable(path) + ": " + verdict);
  return loaded;
}

using FileStep = bool (*)(Run&, const ConversionPair&, const std::string&);

int RunOver(const ConversionPair& pair, const std::vector<std::string>& files,
            std::string_view program, FileStep step) {
  // A signal ends the run as it ends the full-screen program: the exit hooks
  // erase what was being made, so the file in hand stays whole.
  platform::CatchStopSignals(platform::StopBySignal);
  platform::heap::Start(platform::heap::DefaultBudget());
  Run run;
  run.Program = program;
  for (const std::string& path : files) {
    if (!step(run, pair, path)) run.AllDone = false;
  }
  return ExitCodeOf(run);
}

}  // namespace

int ConvertNamedFiles(const ConversionPair& pair, const std::vector<std::string>& files,
                      std::string_view program) {
  return RunOver(pair, files, program, ConvertOne);
}

int CheckNamedFiles(const ConversionPair& pair, const std::vector<std::string>& files,
                    std::string_view program) {
  return RunOver(pair, files, program, CheckOne);
}

bool WriteAll(std::FILE* stream, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written;
}

std::string BackupPathFor(std::string_view path) {
  const std::string_view name = dos::HostNameOf(path);
  const std::size_t dot = name.rfind('.');
  const std::size_t keep = dot == std::string_view::npos || dot == 0
                               ? path.size()
                               : path.size() - name.size() + dot;
  return std::string(path.substr(0, keep)) + ".$HG";
}

std::string Printable(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      AppendEscaped(out, c);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t length = Utf8Length(text, i); length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      AppendEscaped(out, c);
      ++i;
    }
  }
  return out;
}

std::string_view Unpadded(std::string_view message) {
  const std::size_t first = message.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return message.substr(first, message.find_last_not_of(' ') - first + 1);
}

std::string ConvertedLine(std::string_view path, const ConversionPair& pair,
                          std::int32_t records, std::int32_t leftOut, std::string_view backup) {
  std::string line = Printable(path) + ": converted from " +
                     std::string(VersionOf(*pair.Source)) + " to " +
                     std::string(VersionOf(*pair.Target)) + ", " + Plural(records, "record");
  if (leftOut > 0) line += " (" + Plural(leftOut, "record") + " after its tree left out)";
  line += backup.empty() ? ", no backup" : ", backup " + Printable(backup);
  return line;
}

}  // namespace program
