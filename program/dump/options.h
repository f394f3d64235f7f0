#pragma once
// The command line of hhgdump: the output form, the version to read the
// files as, and the files.
#include <string>
#include <vector>

#include "convert/record_layout.h"

namespace dump {

enum class DumpForm { Text, Json, Csv };
enum class DumpCommand { Dump, Help, Version, UsageError };

struct DumpOptions {
  DumpCommand Command = DumpCommand::Dump;
  DumpForm Form = DumpForm::Text;
  bool Data = false;                          // the text form shows each data block
  const convert::RecordLayout* As = nullptr;  // nullptr: each file's version is found
  std::vector<std::string> Files;
  std::string Problem;  // for UsageError: what was wrong
};

// Options may stand anywhere before "--"; every argument after it, and
// every argument that does not start with "-" (and "-" itself), is a file.
// The first of --help, --version or a wrong option decides the command.
DumpOptions ParseDumpOptions(int argc, const char* const* argv);

std::string DumpUsageText();
std::string DumpVersionText();  // "hhgdump (hhgconvert) 1.0.0\n", copyright, licence

}  // namespace dump
