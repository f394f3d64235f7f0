/*
 * Turns the argument vector of hhgdump into one DumpOptions value and composes the help and
 * version texts. ParseDumpOptions walks the arguments through the shared option scan, collecting
 * files and flags as it goes, and leaves early through Only when help, the version or a problem
 * settles the command. Rules that depend on the whole command line are checked after the walk. The
 * names that --as accepts come from version.cpp, for the parser as well as for the help text.
 */
#include "program/dump/options.h"

#include <utility>

#include "convert/printable.h"
#include "program/dump/version.h"
#include "program/options/option_scan.h"

namespace dump {
namespace {

// Builds a fresh result, so files and flags gathered before the deciding option are dropped and
// Form and As keep their defaults.
DumpOptions Only(DumpCommand command, std::string problem = "") {
  DumpOptions options;
  options.Command = command;
  options.Problem = std::move(problem);
  return options;
}

// The codes of long-only options start at 256, above every character code, so none can be mistaken
// for a short option such as 'h'.
enum : int { kJson = 256, kCsv, kData, kAs, kVersion };

constexpr option kOptions[] = {
    {"json", no_argument, nullptr, kJson},
    {"csv", no_argument, nullptr, kCsv},
    {"data", no_argument, nullptr, kData},
    {"as", required_argument, nullptr, kAs},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The code can be ignored because --as is the one option in the table that takes a value.
const char* ValueName(int) { return "VERSION"; }

constexpr options::OptionTable kTable = {kOptions, "h", ValueName};

}  // namespace

DumpOptions ParseDumpOptions(int argc, const char* const* argv) {
  DumpOptions options;
  bool json = false;
  bool csv = false;
  // The local variable options does not hide the namespace here: a name before :: is looked up
  // among namespaces and types only.
  options::OptionScan scan = options::StartScan(argc, argv, kTable);
  for (options::OptionMet met = options::NextOption(scan); met.Code != options::kEnd;
       met = options::NextOption(scan)) {
    switch (met.Code) {
      case options::kOperand:
        options.Files.emplace_back(met.Value);
        break;
      case 'h':
        return Only(DumpCommand::Help);
      case kVersion:
        return Only(DumpCommand::Version);
      case kJson:
        json = true;
        break;
      case kCsv:
        csv = true;
        break;
      case kData:
        options.Data = true;
        break;
      case kAs:
        // A repeated --as replaces the earlier one, but an unknown name ends the parse at once,
        // even if a good one would follow.
        options.As = LayoutNamed(met.Value);
        if (options.As == nullptr) {
          return Only(DumpCommand::UsageError, "unknown version '" + convert::Printable(met.Value) +
                                                   "' (" + ReleaseNames() + ")");
        }
        break;
      default:
        return Only(DumpCommand::UsageError, met.Problem);
    }
  }
  // Checked after the loop, so the order of the two does not matter and "--json --csv --help"
  // still shows the help. With both forms and no FILE, this is the problem told.
  if (json && csv) return Only(DumpCommand::UsageError, "--json and --csv exclude each other");
  if (options.Files.empty()) return Only(DumpCommand::UsageError, "no FILE given");
  options.Form = json ? DumpForm::Json : csv ? DumpForm::Csv : DumpForm::Text;
  return options;
}

std::string DumpUsageText() {
  return "Usage: hhgdump [--json | --csv] [--data] [--as=VERSION] [--] FILE...\n"
         "\n"
         "Shows what household goods files (*.HHG) of any version hold: their\n"
         "rooms and goods, in file order, as text, JSON Lines or CSV. The files are\n"
         "only read, never written.\n"
         "\n"
         "A file is read as the version whose record size and first record fit it\n"
         "and whose tree takes in every record; when no version takes in every\n"
         "record but exactly one fits otherwise, that one is used and the records\n"
         "after its tree (those a conversion leaves out) are shown as such.\n"
         "\n"
         "Options:\n"
         "  --json          one JSON object per record (JSON Lines)\n"
         "  --csv           CSV (RFC 4180) with a header row\n"
         "  --data          with the text form: each record's 14-byte data block in hex\n"
         "  --as=VERSION    read every FILE as " +
         ReleaseNames() +
         "\n"
         "  -h, --help      show this text and exit\n"
         "  --version       show the version and licence and exit\n"
         "  --              end of the options: every argument after it is a FILE\n"
         "\n"
         "A FILE - is standard input (./- is a file named -).\n"
         "\n"
         "The texts are shown in UTF-8 from the DOS code page 437; the text form\n"
         "writes control characters as \\xNN and a backslash as \\\\.\n"
         "\n"
         "Exit status:\n"
         "  0  every FILE was shown\n"
         "  1  a FILE was refused or could not be read (or shown only in part)\n"
         "  2  a usage error\n"
         "\n"
         "The manual page tells more: man hhgdump\n";
}

// The converters' text, with this program's name.
std::string DumpVersionText() {
  return "hhgdump (hhgconvert) " HHG_VERSION
         "\n"
         "Copyright (c) 2026 the hhgconvert developers\n"
         "License: MIT <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace dump
