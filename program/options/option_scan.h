#pragma once
// The programs' command lines, read with getopt_long: options anywhere
// before "--", long ones by any unique abbreviation with their value
// joined by "=" or as the next argument, short ones bundled (-qo FILE);
// every other argument, "-" itself and all after "--" come back in their
// places, so argv is never reordered. A problem is told in one line.
#include <getopt.h>

#include <string>
#include <string_view>

namespace options {

constexpr int kEnd = -1;       // no arguments left
constexpr int kOperand = 1;    // an argument that is not an option (a FILE)
constexpr int kRefused = '?';  // a usage error: the Problem tells it

struct OptionTable {
  const option* Longs;                 // ends with a zeroed entry
  const char* Shorts;                  // the short options as getopt writes them: "ho:q"
  const char* (*ValueName)(int code);  // what an option's value is: "FILE"
};

struct OptionScan {
  int Argc = 0;
  char* const* Argv = nullptr;
  const OptionTable* Table = nullptr;
  std::string Shorts;     // Table's, in getopt's mode for this scan
  bool InBundle = false;  // the last option was not the last of its argument
  int Rest = 0;           // after "--": the next operand; 0 while options are read
};

// Starts getopt_long afresh over argv.
OptionScan StartScan(int argc, const char* const* argv, const OptionTable& table);

struct OptionMet {
  int Code = kEnd;              // the option's code in the table, or one of the above
  const char* Value = nullptr;  // the option's value, or the operand
  std::string Problem;          // for kRefused: "unknown option '-x' in '-qx'"
};

OptionMet NextOption(OptionScan& scan);

// "PROG: PROBLEM; see 'PROG --help'" on standard error; the exit code of
// a usage error.
int ReportUsageError(std::string_view program, const std::string& problem);

}  // namespace options
