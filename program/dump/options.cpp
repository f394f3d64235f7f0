/*
 * Turns the command line into a DumpOptions and supplies the help and version texts.
 * ParseDumpOptions walks the arguments once, gathering files and flags; help, version or a wrong
 * option ends the walk at once with a fresh result from Only. Rules that need the whole line, such
 * as two forms at once or no file, are checked after the walk.
 */
#include "program/dump/options.h"

#include <string_view>
#include <utility>

#include "convert/printable.h"

namespace dump {
namespace {

// Starts from default options, so files and flags gathered before the deciding argument are
// dropped.
DumpOptions Only(DumpCommand command, std::string problem = "") {
  DumpOptions options;
  options.Command = command;
  options.Problem = std::move(problem);
  return options;
}

// The layout of a release named as "1.03": the version that release writes.
const convert::RecordLayout* LayoutNamed(std::string_view version) {
  // The length is tested first, which makes the reads at 2 and 3 below valid; "1.3" and "1.030"
  // both stop here.
  if (version.size() != 4 || version.substr(0, 2) != "1.") return nullptr;
  const char tens = version[2];
  const char units = version[3];
  if (tens < '0' || tens > '9' || units < '0' || units > '9') return nullptr;
  // "1.03" gives 100 + 0 * 10 + 3 = 103. A number that no version has comes back as null and is
  // passed on as null.
  const convert::FileVersion* found =
      convert::VersionNumbered(100 + (tens - '0') * 10 + (units - '0'));
  // Points into the found version's entry and copies nothing, so the entry must outlive the
  // options.
  return found == nullptr ? nullptr : &found->Layout;
}

}  // namespace

DumpOptions ParseDumpOptions(int argc, const char* const* argv) {
  DumpOptions options;
  bool json = false;
  bool csv = false;
  bool optionsEnded = false;
  constexpr std::string_view kAs = "--as=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The size test comes before arg[0], so an empty argument is not indexed and counts as a file,
    // as "-" does. Once "--" was seen, even "--json" or a second "--" is a file name.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.Files.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      // Leaves before the checks below, so "--json --csv --help" still shows the help.
      return Only(DumpCommand::Help);
    } else if (arg == "--version") {
      return Only(DumpCommand::Version);
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--csv") {
      csv = true;
    } else if (arg == "--data") {
      options.Data = true;
    } else if (arg.substr(0, kAs.size()) == kAs) {
      // A repeated --as replaces the one before. "--as" without "=" does not match the prefix and
      // ends as an unknown option.
      options.As = LayoutNamed(arg.substr(kAs.size()));
      if (options.As == nullptr) {
        return Only(DumpCommand::UsageError, "unknown version in '" + convert::Printable(arg) +
                                                 "' (1.01, 1.02, 1.03 or 1.04)");
      }
    } else {
      return Only(DumpCommand::UsageError, "unknown option '" + convert::Printable(arg) + "'");
    }
  }
  // Tested after the loop so the order of the two does not matter; an unknown option anywhere
  // before "--" is reported first.
  if (json && csv) return Only(DumpCommand::UsageError, "--json and --csv exclude each other");
  if (options.Files.empty()) return Only(DumpCommand::UsageError, "no FILE given");
  options.Form = json ? DumpForm::Json : csv ? DumpForm::Csv : DumpForm::Text;
  return options;
}

// Keep this in step with the options ParseDumpOptions takes and the versions its --as message
// lists.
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
         "  --as=VERSION    read every FILE as 1.01, 1.02, 1.03 or 1.04\n"
         "  -h, --help      show this text and exit\n"
         "  --version       show the version and licence and exit\n"
         "  --              end of the options: every argument after it is a FILE\n"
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
