// The conversion of one FILE (or standard input) to -o: a new file, the
// file there replaced, or standard output; the FILE is only read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/errors.h"
#include "platform/runtime_error.h"
#include "program/named_run.h"
#include "program/standard_input.h"

namespace program {
namespace dos = platform::dos;

namespace {

// Why the converted file cannot go to the existing output path (bound into
// existing when it can); empty when it can, or when nothing is there.
std::string OutputProblem(const std::string& output, const dos::BoundFile& input,
                          dos::BoundFile& existing) {
  struct stat named {};
  if (lstat(output.c_str(), &named) != 0) return "";
  // A link is followed only where the kernel's rule for protected links
  // would follow it, whatever the system's setting.
  if (struct stat dir{};
      S_ISLNK(named.st_mode) && (stat(dos::HostDirectoryOf(output).c_str(), &dir) != 0 ||
                                 !dos::MayFollowLink(named, dir, geteuid()))) {
    return std::string(texts::kForeignLink);
  }
  FileId id;
  if (!IdAt(output, id)) return std::strerror(errno);
  if (id == IdOf(input)) return std::string(texts::kIsTheInput);
  struct stat st {};
  if (stat(output.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::string(texts::kNotRegular);
  }
  errno = 0;
  if (const int code = dos::BindHostPath(existing, output); code != dos::kOk) {
    return BindProblem(code, output);
  }
  // The link bound must be the link judged above.
  struct stat link {};
  if (S_ISLNK(named.st_mode) &&
      (fstatat(dos::NamedDirectoryOf(existing), std::string(dos::HostNameOf(output)).c_str(), &link,
               AT_SYMLINK_NOFOLLOW) != 0 ||
       link.st_dev != named.st_dev || link.st_ino != named.st_ino)) {
    return std::string(texts::kReplacedReason);
  }
  return "";
}

// True when standard output is the file of the input: writing there would
// change the file being converted (">> FILE", "1<> FILE").
bool StandardOutputIsInput(const Named& n) {
  struct stat out {};
  return fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == n.File.Device &&
         out.st_ino == n.File.Inode;
}

// The input bound and opened for reading: standard input spooled, or the
// FILE; -1 after the reason has been told.
int OpenInput(Run& run, const std::string& input, Named& n) {
  n.Path = input;
  std::string problem;
  if (input == "-") {
    const int fd = TakeStandardInput(problem);
    if (fd < 0) {
      Complain(run.Voice, "-", problem);
      return -1;
    }
    struct stat st {};
    fstat(fd, &st);
    n.File.HostPath = "-";
    n.File.Device = st.st_dev;
    n.File.Inode = st.st_ino;
    n.File.Mode = S_IFREG | 0666;  // a new output's, as a shell's redirection makes it
    return fd;
  }
  n = std::move(BindAll({input}, false, run.Held).front());
  if (n.Problem.empty()) problem = Rebind(n, run.Held);
  if (!n.Problem.empty() || !problem.empty()) {
    Complain(run.Voice, input, n.Problem.empty() ? problem : n.Problem);
    return -1;
  }
  const int fd = OpenForReading(n, problem);
  if (fd < 0) Complain(run.Voice, n.Path, problem);
  return fd;
}

// Tells what the conversion of input to the output came to; true when it
// counts as done.
bool TellOutcome(Run& run, const std::string& input, const convert::Outcome& outcome,
                 const std::vector<std::string>& messages) {
  const std::string& output = run.Options.Output;
  const bool toStdout = output == "-";
  if (outcome.Reached == convert::kConverted) {
    if (!toStdout) {
      Say(run.Voice, ConvertedHead(input, *run.Pair, outcome.RecordsLoaded,
                                   outcome.Records - outcome.RecordsLoaded) +
                         ", written to " + Printable(output));
    }
    return true;
  }
  if (outcome.FileChanged) {
    Complain(run.Voice, output, texts::kOutputChangedMeanwhile);
    return false;
  }
  if (outcome.RunTimeError != 0 && outcome.RunTimeStep == convert::Step::Write) {
    // A fault of the output is told of the output.
    if (toStdout) {
      ComplainOfOutput(run.Voice, ReasonOf(outcome));
    } else {
      Complain(run.Voice, output, RunTimeErrorText(outcome, ""));
    }
    return false;
  }
  const std::string where = toStdout ? std::string(texts::kStandardOutput) : output;
  return TellNotConverted(run, input, outcome, messages, "", where);
}

}  // namespace

bool ConvertToOutput(Run& run, const std::string& input) {
  const std::string& output = run.Options.Output;
  const bool toStdout = output == "-";
  if (toStdout && isatty(STDOUT_FILENO)) {
    Complain(run.Voice, "-", texts::kNoTerminalOut);
    return false;
  }
  if (input == "-" && isatty(STDIN_FILENO)) {
    Complain(run.Voice, "-", texts::kNoTerminalIn);
    return false;
  }
  // Standard input is judged as it was given, before it is spooled.
  if (struct stat in{}, out{}; toStdout && input == "-" && fstat(STDIN_FILENO, &in) == 0 &&
                               fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(in.st_mode) &&
                               in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
    Complain(run.Voice, "-", texts::kStandardOutputIsInput);
    return false;
  }
  Named n;
  const int fd = OpenInput(run, input, n);
  if (fd < 0) return false;
  if (toStdout && input != "-" && StandardOutputIsInput(n)) {
    Complain(run.Voice, "-", texts::kStandardOutputIsInput);
    close(fd);
    return false;
  }
  const std::string where = toStdout ? std::string(texts::kStandardOutput) : output;
  // Nothing to convert: an error here, so a pipeline whose first stage
  // failed never leaves an empty output.
  if (struct stat st{}; fstat(fd, &st) == 0 && st.st_size == 0) {
    Complain(run.Voice, input, std::string(texts::kEmptyToOutput) + where);
    close(fd);
    return false;
  }
  std::vector<std::string> messages;
  convert::ConversionRequest request = RequestFor(run, n.Path, n.File, messages);
  request.Source.ReadFd = fd;
  request.Backup.Rule = convert::BackupRule::None;
  dos::BoundFile existing;
  if (toStdout) {
    request.Target.Kind = convert::TargetKind::Descriptor;
    request.Target.Fd = STDOUT_FILENO;
  } else {
    request.Target.Kind = convert::TargetKind::Path;
    request.Target.HostPath = output;
    if (const std::string problem = OutputProblem(output, n.File, existing); !problem.empty()) {
      Complain(run.Voice, output, std::string(texts::kCannotWriteThere) + problem);
      close(fd);
      return false;
    }
    if (dos::IsBound(existing)) request.Target.Existing = &existing;
  }
  const convert::Outcome outcome = convert::ConvertFile(request);
  TellLeftover(run, input, outcome);
  const bool done = TellOutcome(run, input, outcome, messages);
  platform::ReleaseStopSignals();
  close(fd);
  return done;
}

}  // namespace program
