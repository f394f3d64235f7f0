/*
 * Works in two steps joined by one CommandLine value. ParseCommandLine scans argv, gathers files
 * and options, and after the scan checks the combinations that no single option can reveal; it
 * prints nothing itself, and a mistake comes back as the UsageError form with its text in Problem.
 * RunCommandLine then picks the action by Form alone and returns the exit code, so it relies on
 * the parser having settled which fields are filled. The usage and version texts are built from
 * ProgramAbout, which lets several programs share this code.
 */
#include "program/command_line.h"

#include <string_view>
#include <utility>

#include "platform/standard_output.h"
#include "program/main_program.h"
#include "program/named_files.h"
#include "program/options/option_scan.h"

namespace program {
namespace {

// Starts from a fresh CommandLine instead of changing the one being filled, so files and options
// met before --help, --version or a mistake do not travel on with the result.
CommandLine Only(CommandForm form, std::string problem = "") {
  CommandLine command;
  command.Form = form;
  command.Problem = std::move(problem);
  return command;
}

// A version as the usage text names it: "v1.03 (114-byte records)".
std::string Described(const convert::RecordLayout& layout) {
  return std::string(convert::VersionOf(layout)) + " (" + std::to_string(layout.Size) +
         "-byte records)";
}

// The one value an option takes is -o's FILE.
const char* ValueName(int) { return "FILE"; }

}  // namespace

// Form keeps its default, FullScreen, unless --check or a file changes it, so "-q" with no file
// still selects the full-screen program. Returning from inside the loop is what lets the first of
// --help, --version or a mistake win: in "--help --bogus" the second argument is never scanned,
// while in "--bogus --help" the mistake decides.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine command;
  RunOptions& options = command.Options;
  bool check = false;
  // Kept apart from options.Output because an empty string there cannot tell an absent -o from one
  // given an empty value.
  bool output = false;
  // Codes for the long options that have no letter. Starting at 256 puts them above the value of
  // every unsigned char, so kCheck, kNoBackup (257) and kVersion (258) cannot be taken for 'h',
  // 'o' or 'q' in the switch below.
  enum : int { kCheck = 256, kNoBackup, kVersion };
  // The long options with a letter return that letter, so both spellings reach the same case. The
  // all-null entry ends the table and has to stay last.
  static const option kLong[] = {{"check", no_argument, nullptr, kCheck},
                                 {"help", no_argument, nullptr, 'h'},
                                 {"no-backup", no_argument, nullptr, kNoBackup},
                                 {"output", required_argument, nullptr, 'o'},
                                 {"quiet", no_argument, nullptr, 'q'},
                                 {"version", no_argument, nullptr, kVersion},
                                 {nullptr, 0, nullptr, 0}};
  // The colon marks o as taking a value, matching required_argument above; the two tables have to
  // agree on this for each option with both spellings.
  static const options::OptionTable kTable = {kLong, "ho:q", ValueName};
  options::OptionScan scan = options::StartScan(argc, argv, kTable);
  for (options::OptionMet met = options::NextOption(scan); met.Code != options::kEnd;
       met = options::NextOption(scan)) {
    switch (met.Code) {
      case options::kOperand:
        command.Files.emplace_back(met.Value);
        break;
      case 'h':
        return Only(CommandForm::Help);
      case kVersion:
        return Only(CommandForm::Version);
      case kCheck:
        check = true;
        break;
      case kNoBackup:
        options.NoBackup = true;
        break;
      case 'q':
        options.Quiet = true;
        break;
      case 'o':
        // A second -o replaces the first: "-o a -o b x.hhg" writes to b.
        options.Output = met.Value;
        output = true;
        break;
      default:
        return Only(CommandForm::UsageError, met.Problem);
    }
  }
  // The checks wait for the end of the scan because options may follow the files: in "house.hhg -o
  // out" the file is known first, in "-o out house.hhg" the option is. Their order decides which
  // mistake is told when several apply: "--check -o out" with no file reports the lacking FILE,
  // not the clash of the two options.
  if (output && options.Output.empty()) {
    return Only(CommandForm::UsageError, "option '-o' needs a FILE");
  }
  if (check && command.Files.empty()) {
    return Only(CommandForm::UsageError, "--check needs at least one FILE");
  }
  if (check && output) return Only(CommandForm::UsageError, "-o cannot be used with --check");
  // Reached only without --check. Zero files fail here as well as two, so -o can never lead to the
  // full-screen program.
  if (output && command.Files.size() != 1) {
    return Only(CommandForm::UsageError, "-o needs exactly one input FILE");
  }
  // No need to look at Files in this branch, since --check without a file has already returned.
  if (check) {
    command.Form = CommandForm::CheckFiles;
  } else if (!command.Files.empty()) {
    command.Form = CommandForm::ConvertFiles;
  }
  return command;
}

// Reads both layouts through about.Pair, so that pointer and its Source and Target must be set.
// The two version lines thus follow the table of layouts, while the rest is fixed text that has to
// be changed by hand along with the options and exit codes.
std::string UsageText(const ProgramAbout& about) {
  // A string_view cannot be joined to a literal with +, so the name becomes a std::string first.
  const std::string name(about.Name);
  return "Usage: " + name +
         "\n"
         "       " +
         name +
         " [--no-backup] [-q] [--] FILE...\n"
         "       " +
         name +
         " --check [--] FILE...\n"
         "       " +
         name +
         " -o OUTPUT [-q] [--] FILE\n"
         "\n"
         "Converts household goods files (*.HHG) from " +
         Described(*about.Pair->Source) +
         "\n"
         "to " +
         Described(*about.Pair->Target) +
         ".\n"
         "\n"
         "With no FILE, the full-screen program: pick files in a terminal and convert\n"
         "them one by one. Each backup is NAME.$HG in the working directory, named\n"
         "from the file's DOS name.\n"
         "\n"
         "With FILEs, converts each one in place without the full-screen interface.\n"
         "Each backup goes beside its file, named from its host name with the last\n"
         "extension replaced by .$HG (house.hhg gives house.$HG), or .$HG added to a\n"
         "name without one. A file whose whole backup cannot be made is not\n"
         "converted. A file already of the new version (or newer), or empty, is left\n"
         "as it is and counts as done, so a second run changes nothing. A file named\n"
         "twice is converted once. An error in one file is reported and the run goes\n"
         "on.\n"
         "\n"
         "In both forms an older backup of the same name is kept as .$H1 to .$H9.\n"
         "To put a backup back: mv 'house.$HG' house.hhg (quote the $).\n"
         "\n"
         "Options:\n"
         "  --check              change nothing; say for each FILE whether it would\n"
         "                       be converted here, and why not\n"
         "  -o, --output=OUTPUT  write the one FILE converted to OUTPUT (created with\n"
         "                       FILE's mode under the umask, or replaced whole,\n"
         "                       keeping its own) and leave FILE as it is; no backup.\n"
         "                       OUTPUT - is standard output (never a terminal);\n"
         "                       with -o a FILE - is standard input (never a\n"
         "                       terminal either)\n"
         "      --no-backup      convert in place without making backups\n"
         "  -q, --quiet          no lines on standard output; errors still on\n"
         "                       standard error\n"
         "  -h, --help           show this text and exit\n"
         "      --version        show the version and licence and exit\n"
         "  --                   end of the options: every argument after it is a FILE\n"
         "Long options may be abbreviated (--chec), short ones given together (-qo F).\n"
         "\n"
         "Exit status:\n"
         "  0      the full-screen program was left with Esc; every FILE was\n"
         "         converted, already of the new version or empty (with --check:\n"
         "         would be converted, or is already done or empty)\n"
         "  1      a FILE was refused, could not be opened or backed up, or met an\n"
         "         error (with -o: was empty); standard output could not be\n"
         "         written; the full-screen program found no terminal\n"
         "  2      a usage error\n"
         "  129    SIGHUP (131 SIGQUIT, 143 SIGTERM) stopped a run over FILEs or\n"
         "         the full-screen program: 128 plus the signal's number\n"
         "  130    Ctrl-C stopped a run over FILEs\n"
         "  255    Ctrl-C stopped the full-screen program\n"
         "  other  the full-screen program met a run-time error, by its number\n"
         "         (100 a record read short, 101 a record written short, or a DOS\n"
         "         error number)\n"
         "\n"
         "The manual page tells more: man " +
         name + "\n";
}

// HHG_VERSION has to be a string literal macro: the compiler joins it with the literals on both
// sides of it, before any + is applied.
std::string VersionText(const ProgramAbout& about) {
  return std::string(about.Name) +
         " (hhgconvert) " HHG_VERSION
         "\n"
         "Copyright (c) 2026 the hhgconvert developers\n"
         "License: MIT <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

int RunCommandLine(const CommandLine& command, const ProgramTexts& texts,
                   const ProgramAbout& about) {
  // Each form except FullScreen returns from the switch. A form added without a case of its own
  // would fall out of it and start the full-screen program.
  switch (command.Form) {
    case CommandForm::Help:
      return platform::PrintText(about.Name, UsageText(about));
    case CommandForm::Version:
      return platform::PrintText(about.Name, VersionText(about));
    case CommandForm::ConvertFiles:
      // The conversion takes its versions from texts.Pair, the usage text from about.Pair. Both
      // must point to the same pair, or the help would describe another conversion than the one
      // run.
      return ConvertNamedFiles(*texts.Pair, command.Files, about.Name, command.Options);
    case CommandForm::CheckFiles:
      return CheckNamedFiles(*texts.Pair, command.Files, about.Name, command.Options);
    case CommandForm::UsageError:
      return options::ReportUsageError(about.Name, command.Problem);
    case CommandForm::FullScreen:
      break;
  }
  // The one form that does not return: the full-screen program ends the
  // process itself.
  RunProgram(texts);
}

}  // namespace program
