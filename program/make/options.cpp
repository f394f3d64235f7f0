/*
 * Turns the command line into a MakeOptions value and composes the help and version texts. A
 * static table describes the options to a scanner, and the parse loop handles one scan result at a
 * time, setting operands aside because their number can be judged only at the end. Nothing is
 * printed or opened here: a bad command line comes back as the UsageError command with its reason
 * in Problem. Help, version or a faulty argument ends the loop at once, so the first of them
 * decides the result.
 */
#include "program/make/options.h"

#include <utility>
#include <vector>

#include "convert/printable.h"
#include "program/dump/version.h"
#include "program/options/option_scan.h"

namespace make {
namespace {

// Starts from fresh defaults, so an early return drops the options gathered so far: "--csv -h"
// gives Help with Csv false.
MakeOptions Only(MakeCommand command, std::string problem = "") {
  MakeOptions options;
  options.Command = command;
  options.Problem = std::move(problem);
  return options;
}

// Numbered from 256, above every character code, so a long option without a letter cannot collide
// with one such as 'o' (111).
enum : int { kAs = 256, kCsv, kVersion };

// By the getopt_long convention the zero entry ends the table. "output" and "help" carry their
// letters as codes, so both spellings reach the same case below.
constexpr option kOptions[] = {
    {"as", required_argument, nullptr, kAs},     {"csv", no_argument, nullptr, kCsv},
    {"output", required_argument, nullptr, 'o'}, {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion}, {nullptr, 0, nullptr, 0},
};

// Only 'o' and kAs take a value, so a further option with one needs its own answer here.
const char* ValueName(int code) { return code == 'o' ? "FILE" : "VERSION"; }

// The colon gives -o a value; the letters must stay in step with kOptions.
constexpr options::OptionTable kTable = {kOptions, "ho:", ValueName};

}  // namespace

MakeOptions ParseMakeOptions(int argc, const char* const* argv) {
  MakeOptions options;
  std::vector<std::string> files;
  options::OptionScan scan = options::StartScan(argc, argv, kTable);
  for (options::OptionMet met = options::NextOption(scan); met.Code != options::kEnd;
       met = options::NextOption(scan)) {
    switch (met.Code) {
      case options::kOperand:
        files.emplace_back(met.Value);
        break;
      case 'h':
        return Only(MakeCommand::Help);
      case kVersion:
        return Only(MakeCommand::Version);
      case kCsv:
        options.Csv = true;
        break;
      case kAs:
        options.As = dump::LayoutNamed(met.Value);
        // A null As later means that the records choose the version, so an unknown name must stop
        // here.
        if (options.As == nullptr) {
          return Only(MakeCommand::UsageError, "unknown version '" + convert::Printable(met.Value) +
                                                   "' (" + dump::ReleaseNames() + ")");
        }
        break;
      case 'o':
        options.Output = met.Value;
        // An empty Output stands for standard output, so "--output=" is refused rather than sent
        // there.
        if (options.Output.empty())
          return Only(MakeCommand::UsageError, "option '-o' needs a FILE");
        break;
      default:
        return Only(MakeCommand::UsageError, met.Problem);
    }
  }
  // Judged after the loop, so a help option met after two FILEs still gives the help.
  if (files.size() > 1) return Only(MakeCommand::UsageError, "only one FILE may be given");
  if (!files.empty()) options.Input = files.front();
  return options;
}

std::string MakeUsageText() {
  return "Usage: hhgmake [--as=VERSION] [--csv] [-o FILE] [--] [FILE]\n"
         "\n"
         "Writes a household goods file (*.HHG) from the records hhgdump shows: its\n"
         "JSON Lines (hhgdump --json), or with --csv its CSV with the header row\n"
         "(hhgdump --csv). FILE - or no FILE reads standard input (./- is a file\n"
         "named -); the input is only read.\n"
         "\n"
         "The tree comes from each record's record and parent numbers: parent 0 (or\n"
         "null, or empty) for a top-level record, otherwise an earlier record on\n"
         "the path of the record before it. Records are written as the converters\n"
         "write them, in the same order; records after the tree (in_tree false)\n"
         "are left out. The texts are written in the DOS code page 437.\n"
         "\n"
         "Options:\n"
         "  --as=VERSION       write the file as " +
         dump::ReleaseNames() +
         "\n"
         "                     (without it: the version the records name)\n"
         "  --csv              read CSV (RFC 4180) with a header row\n"
         "  -o, --output=FILE  write the file to FILE (made new, or replaced whole\n"
         "                     keeping its mode and owner); without it, or with\n"
         "                     -o -, to standard output, which is never a terminal\n"
         "  -h, --help         show this text and exit\n"
         "  --version          show the version and licence and exit\n"
         "  --                 end of the options: the argument after it is the FILE\n"
         "\n"
         "A problem in the input is told as FILE:LINE: reason, and nothing is\n"
         "written at all.\n"
         "\n"
         "Exit status:\n"
         "  0  the file was written\n"
         "  1  the input was refused, or the file could not be written\n"
         "  2  a usage error\n"
         "\n"
         "The manual page tells more: man hhgmake\n";
}

// The converters' text, with this program's name.
std::string MakeVersionText() {
  // HHG_VERSION must be a string literal, as it is joined to its neighbours at compile time.
  return "hhgmake (hhgconvert) " HHG_VERSION
         "\n"
         "Copyright (c) 2026 the hhgconvert developers\n"
         "License: MIT <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace make
