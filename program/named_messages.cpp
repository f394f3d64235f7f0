/*
 * Builds the lines a run over named files tells and sends them to standard output or standard
 * error. Say and Complain write a line at once or, while the voice has a Held list, append it
 * there, so that SayHeld can later write both kinds in the order they arose. A failed write to
 * standard output is remembered in the voice and turned into a refused exit code by ExitCodeOf,
 * which therefore belongs after the last line is written, held ones included. The remaining
 * functions only build text.
 */
#include "program/named_messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos/errors.h"
#include "platform/exit_codes.h"
#include "platform/runtime_error.h"
#include "platform/standard_output.h"

namespace program {
namespace dos = platform::dos;
using convert::BackupResult;
using convert::ConversionPair;
using convert::Outcome;
using convert::VersionOf;

namespace {

// Writes the line and a line end to standard error.
void WriteComplaint(std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Writes the line and a line end to standard output; the voice keeps why
// when not all of it got there.
void WriteSaid(RunVoice& voice, std::string line) {
  line += '\n';
  if (!platform::WriteStandardOutput(line)) {
    // A failure that left errno at 0 is kept as EIO, so ExitCodeOf has a real reason to print. A
    // later failure replaces the reason; OutputFailed stays set.
    voice.OutputErrno = errno != 0 ? errno : EIO;
    voice.OutputFailed = true;
  }
}

// ConvertedHead appended to line.
void AppendConvertedHead(std::string& line, std::string_view path, const ConversionPair& pair,
                         std::int32_t records, std::int32_t leftOut) {
  line.append(Printable(path))
      .append(": converted from ")
      .append(VersionOf(*pair.Source))
      .append(" to ")
      .append(VersionOf(*pair.Target))
      .append(", ")
      .append(Plural(records, "record"));
  if (leftOut > 0) {
    line.append(" (").append(Plural(leftOut, "record")).append(" after its tree left out)");
  }
}

// Room for a line of the paths and the words around them, so it is made at once.
constexpr std::size_t kLineWords = 128;

}  // namespace

void Say(RunVoice& voice, std::string line) {
  // Tested before Held, so a quiet run does not even queue the line.
  if (voice.Quiet) return;
  if (voice.Held != nullptr) {
    voice.Held->push_back({false, std::move(line)});
    return;
  }
  WriteSaid(voice, std::move(line));
}

// Quiet is not looked at: complaints are told in a quiet run too. The voice is const, but the list
// Held points to can still grow.
void Complain(const RunVoice& voice, std::string_view path, std::string_view text) {
  std::string line = std::string(voice.Program) + ": " + Printable(path) + ": " + Printable(text);
  if (voice.Held != nullptr) {
    voice.Held->push_back({true, std::move(line)});
    return;
  }
  WriteComplaint(std::move(line));
}

// Writes directly instead of through Say and Complain: with voice.Held still pointing at this
// list, those would append to it during the loop.
void SayHeld(RunVoice& voice, std::vector<HeldLine>& held) {
  for (HeldLine& line : held) {
    if (line.Complaint) {
      WriteComplaint(std::move(line.Text));
    } else {
      WriteSaid(voice, std::move(line.Text));
    }
  }
  held.clear();
}

void ComplainOfOutput(const RunVoice& voice, std::string_view reason) {
  // No separator is added here because kWriteError brings its own colons. Held is bypassed, so the
  // line comes out at once.
  WriteComplaint(std::string(voice.Program) + std::string(texts::kWriteError) +
                 std::string(reason));
}

int ExitCodeOf(const RunVoice& voice, bool allDone) {
  if (voice.OutputFailed) {
    ComplainOfOutput(voice, std::strerror(voice.OutputErrno));
    return platform::kExitRefused;
  }
  return allDone ? platform::kExitDone : platform::kExitRefused;
}

std::string Plural(std::int32_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string_view Unpadded(std::string_view message) {
  const std::size_t first = message.find_first_not_of(' ');
  // A message of blanks only, or an empty one, ends here; substr would throw on npos. Otherwise "
  // abc " gives first 2 and last 4, so 3 characters are kept. The result views the caller's
  // characters and must not outlive them.
  if (first == std::string_view::npos) return {};
  return message.substr(first, message.find_last_not_of(' ') - first + 1);
}

// The most specific cause wins: a replaced file, then a short read, then the host's errno, and the
// run-time error number only when no errno was kept.
std::string ReasonOf(const Outcome& outcome) {
  if (outcome.FileReplaced) return std::string(texts::kReplacedReason);
  if (outcome.RunTimeError == platform::kErrorReadShort) return std::string(texts::kCutShort);
  if (outcome.RunTimeErrno != 0) return std::strerror(outcome.RunTimeErrno);
  switch (outcome.RunTimeError) {
    case platform::kErrorWriteShort:
      return "a record written short";
    case dos::kAccessDenied:
      return "access denied";
    case dos::kWriteFault:
      return "write fault";
    case dos::kReadFault:
      return "read fault";
    default:
      return "DOS error";
  }
}

// The backup path is used only when the failing step is Backup, so callers that make none can pass
// an empty one.
std::string RunTimeErrorText(const Outcome& outcome, const std::string& backup) {
  std::string doing;
  switch (outcome.RunTimeStep) {
    case convert::Step::Backup:
      doing = "make the backup " + backup;
      break;
    case convert::Step::Write:
      doing = "write the converted file";
      break;
    default:
      doing = "read the file";
      break;
  }
  return "cannot " + doing + ": " + ReasonOf(outcome) + " (run-time error " +
         std::to_string(outcome.RunTimeError) + ")";
}

std::string BackupReason(const Outcome& outcome) {
  switch (outcome.Backup) {
    case BackupResult::NoFreeName:
      return std::string(texts::kNoFreeBackupName);
    case BackupResult::ShortCopy:
      return outcome.BackupErrno != 0 ? std::strerror(outcome.BackupErrno)
                                      : std::string(texts::kCopyCutShort);
    default:
      return outcome.BackupErrno != 0 ? std::strerror(outcome.BackupErrno)
                                      : std::string(texts::kCannotCreate);
  }
}

std::string LeftoverText(const std::string& leftover) {
  // Quoted for the shell: a name of this kind holds a "$".
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so each one closes the quoting, adds an
  // escaped quote and reopens it: a'b becomes 'a'\''b'.
  for (const char ch : leftover) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  quoted += "'";
  return "a half-made file " + leftover +
         " is there, left by a conversion that was killed (or one still running); once none "
         "runs there, remove it with: rm -- " +
         quoted;
}

std::string ConvertedHead(std::string_view path, const ConversionPair& pair, std::int32_t records,
                          std::int32_t leftOut) {
  std::string line;
  line.reserve(path.size() + kLineWords);
  AppendConvertedHead(line, path, pair, records, leftOut);
  return line;
}

std::string ConvertedLine(std::string_view path, const ConversionPair& pair, std::int32_t records,
                          std::int32_t leftOut, std::string_view backup) {
  std::string line;
  line.reserve(path.size() + backup.size() + kLineWords);
  AppendConvertedHead(line, path, pair, records, leftOut);
  if (backup.empty()) {
    line += ", no backup";
  } else {
    line.append(", backup ").append(Printable(backup));
  }
  return line;
}

}  // namespace program
