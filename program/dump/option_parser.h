#pragma once
// The command lines of hhgdump and hhgmake, read with getopt_long: unique
// abbreviations of long options, bundled short options, a value as the
// next argument or joined with "=", "--" ending the options, a lone "-" a
// FILE. Every problem is told in the words of the converters' messages.
#include <getopt.h>

#include <string>
#include <vector>

namespace dump {

// One option met, or the end of the options.
struct OptionMet {
  int Code = -1;      // the option's value in its table; -1 at the end; '?' a problem
  const char* Value;  // its argument, if it takes one
  std::string Problem;
};

// The argv getopt_long permutes: the program's own, so the caller's stays
// as it was. Starts getopt_long afresh.
struct OptionScan {
  std::vector<char*> Args;
  std::vector<std::string> Strings;
  const option* Options = nullptr;               // ends with a zeroed entry
  const char* ShortOptions = "";                 // begins with ':'
  const char* (*ValueName)(int code) = nullptr;  // "FILE": what an option's value is
};

void StartScan(OptionScan& scan, int argc, const char* const* argv, const option* options,
               const char* shortOptions, const char* (*valueName)(int code));

// The next option; the Problem of '?' names it, escaped.
OptionMet NextOption(OptionScan& scan);

// The arguments after the options (the FILEs), once NextOption has ended.
std::vector<std::string> Operands(const OptionScan& scan);

}  // namespace dump
