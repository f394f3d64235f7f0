#pragma once
// The command line of hhgmake: the input form, the version to write, the
// output and the input.
#include <string>

#include "convert/record_layout.h"

namespace make {

enum class MakeCommand { Make, Help, Version, UsageError };

struct MakeOptions {
  MakeCommand Command = MakeCommand::Make;
  bool Csv = false;                           // the input is CSV, else JSON Lines
  const convert::RecordLayout* As = nullptr;  // nullptr: the version the records name
  std::string Output;                         // empty: standard output
  std::string Input = "-";                    // "-": standard input
  std::string Problem;                        // for UsageError: what was wrong
};

MakeOptions ParseMakeOptions(int argc, const char* const* argv);

std::string MakeUsageText();
std::string MakeVersionText();  // "hhgmake (hhgconvert) 1.0.0\n", copyright, licence

}  // namespace make
