#include "program/dump/option_parser.h"

#include <cstring>

#include "convert/printable.h"

namespace dump {
namespace {

const option* OptionWithCode(const option* options, int code) {
  for (const option* o = options; o->name != nullptr; ++o) {
    if (o->val == code) return o;
  }
  return nullptr;
}

// True for the code of an option with a short form.
bool IsShort(const OptionScan& scan, int code) {
  return code > 0 && code < 256 && std::strchr(scan.ShortOptions, code) != nullptr;
}

// "-o", or "--as" for an option with a long form only.
std::string NameOf(const OptionScan& scan, int code) {
  if (IsShort(scan, code)) return "-" + std::string(1, static_cast<char>(code));
  const option* o = OptionWithCode(scan.Options, code);
  return o != nullptr ? "--" + std::string(o->name) : "-" + std::string(1, static_cast<char>(code));
}

// What getopt_long refused, in words. getopt_long tells the option by
// optopt: 0 for an unknown long one (the argument it was given is the last
// one scanned), a known option's code for a value missing or given to one
// that takes none, and any other character for an unknown short one.
std::string Refused(const OptionScan& scan, int result) {
  if (result == ':')
    return "option '" + NameOf(scan, optopt) + "' needs a " + scan.ValueName(optopt);
  if (optopt == 0) {
    return "unknown option '" +
           convert::Printable(scan.Args[static_cast<std::size_t>(optind - 1)]) + "'";
  }
  if (OptionWithCode(scan.Options, optopt) != nullptr) {
    const option* o = OptionWithCode(scan.Options, optopt);
    return "option '--" + std::string(o->name) + "' takes no value";
  }
  return "unknown option '-" + convert::Printable(std::string(1, static_cast<char>(optopt))) + "'";
}

}  // namespace

void StartScan(OptionScan& scan, int argc, const char* const* argv, const option* options,
               const char* shortOptions, const char* (*valueName)(int code)) {
  scan.Strings.assign(argv, argv + argc);
  scan.Args.clear();
  for (std::string& s : scan.Strings) scan.Args.push_back(s.data());
  scan.Args.push_back(nullptr);
  scan.Options = options;
  scan.ShortOptions = shortOptions;
  scan.ValueName = valueName;
  optind = 0;  // glibc: start afresh
  opterr = 0;
}

OptionMet NextOption(OptionScan& scan) {
  OptionMet met;
  const int argc = static_cast<int>(scan.Args.size()) - 1;
  met.Code = getopt_long(argc, scan.Args.data(), scan.ShortOptions, scan.Options, nullptr);
  met.Value = optarg;
  if (met.Code == '?' || met.Code == ':') {
    met.Problem = Refused(scan, met.Code);
    met.Code = '?';
  }
  return met;
}

std::vector<std::string> Operands(const OptionScan& scan) {
  std::vector<std::string> files;
  for (std::size_t i = static_cast<std::size_t>(optind); i + 1 < scan.Args.size(); ++i) {
    files.emplace_back(scan.Args[i]);
  }
  return files;
}

}  // namespace dump
