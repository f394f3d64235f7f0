#include "program/dump/option_parser.h"

#include <cstring>
#include <string_view>

#include "convert/printable.h"

namespace dump {
namespace {

// The long option named by "--NAME" or "--NAME=VALUE".
std::string_view LongName(std::string_view arg) {
  arg.remove_prefix(2);
  return arg.substr(0, arg.find('='));
}

// "--a, --b": the long options that begin with the name.
std::string Candidates(const option* options, std::string_view name, int& count) {
  std::string list;
  count = 0;
  for (const option* o = options; o->name != nullptr; ++o) {
    if (std::string_view(o->name).substr(0, name.size()) != name) continue;
    if (count++ > 0) list += ", ";
    list += "--";
    list += o->name;
  }
  return list;
}

const option* OptionWithCode(const option* options, int code) {
  for (const option* o = options; o->name != nullptr; ++o) {
    if (o->val == code) return o;
  }
  return nullptr;
}

// What getopt_long refused, in words.
std::string Refused(const OptionScan& scan, int result) {
  const std::string_view arg = scan.Args[static_cast<std::size_t>(optind - 1)];
  const bool isLong = arg.substr(0, 2) == "--";
  if (result == ':') {
    const option* o = OptionWithCode(scan.Options, optopt);
    const std::string name = isLong && o != nullptr
                                 ? "--" + std::string(o->name)
                                 : "-" + std::string(1, static_cast<char>(optopt));
    return "option '" + name + "' needs a " + scan.ValueName(optopt);
  }
  if (isLong && optopt != 0) {
    return "option '--" + convert::Printable(LongName(arg)) + "' takes no value";
  }
  if (isLong) {
    int count = 0;
    const std::string list = Candidates(scan.Options, LongName(arg), count);
    if (count > 1) {
      return "option '" + convert::Printable(arg) + "' is ambiguous (" + list + ")";
    }
    return "unknown option '" + convert::Printable(arg) + "'";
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
