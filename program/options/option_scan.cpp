#include "program/options/option_scan.h"

#include <cstdio>

#include "convert/printable.h"
#include "platform/exit_codes.h"

namespace options {
namespace {

// What getopt_long refused in the argument arg, as one line: found is '?'
// (an unknown option, or a value given to an option that takes none) or
// ':' (an option without its value); first tells whether the option was
// the first of arg. getopt_long tells the option by optopt: a known one's
// code, or 0 for an unknown long one.
std::string Refused(const OptionTable& table, int found, std::string_view arg, bool first) {
  const bool isLong = arg.starts_with("--");
  std::string name = isLong ? std::string(arg.substr(0, arg.find('='))) : "-";
  if (!isLong) name += static_cast<char>(optopt);
  if (isLong && optopt != 0) {
    // The option's whole name, also when it was abbreviated.
    for (const option* o = table.Longs; o->name != nullptr; ++o) {
      if (o->val == optopt) name = std::string("--") + o->name;
    }
  }
  if (found == ':') return "option '" + name + "' needs a " + table.ValueName(optopt);
  if (isLong && optopt != 0) return "option '" + name + "' takes no value";
  if (isLong || first) return "unknown option '" + convert::Printable(arg) + "'";
  return "unknown option '" + convert::Printable(name) + "' in '" + convert::Printable(arg) + "'";
}

}  // namespace

OptionScan StartScan(int argc, const char* const* argv, const OptionTable& table) {
  OptionScan scan;
  scan.Argc = argc;
  // In the mode "-" getopt_long never permutes argv, so the cast is safe;
  // ":" and opterr keep the messages this program's own.
  scan.Argv = const_cast<char* const*>(argv);
  scan.Table = &table;
  scan.Shorts = std::string("-:") + table.Shorts;
  optind = 0;  // glibc: start afresh
  opterr = 0;
  return scan;
}

OptionMet NextOption(OptionScan& scan) {
  OptionMet met;
  if (scan.Rest == 0) {
    const int at = optind < 1 ? 1 : optind;
    const bool first = !scan.InBundle;
    met.Code = getopt_long(scan.Argc, scan.Argv, scan.Shorts.c_str(), scan.Table->Longs, nullptr);
    met.Value = optarg;
    scan.InBundle = met.Code != kEnd && optind == at;
    if (met.Code == '?' || met.Code == ':') {
      met.Problem = Refused(*scan.Table, met.Code, scan.Argv[at], first);
      met.Code = kRefused;
    }
    if (met.Code != kEnd) return met;
    scan.Rest = optind;
  }
  if (scan.Rest < scan.Argc) {
    met.Code = kOperand;
    met.Value = scan.Argv[scan.Rest++];
  }
  return met;
}

int ReportUsageError(std::string_view program, const std::string& problem) {
  std::fprintf(stderr, "%.*s: %s; see '%.*s --help'\n", int(program.size()), program.data(),
               problem.c_str(), int(program.size()), program.data());
  return platform::kExitUsage;
}

}  // namespace options
