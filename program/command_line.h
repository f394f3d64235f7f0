#pragma once
// The programs' command line. With no arguments a program is the
// full-screen program; with file names it converts them (or, with --check,
// only says what it would do) without the full-screen interface; --help
// and --version print and end.
#include <string>
#include <string_view>
#include <vector>

#include "program/main_program.h"
#include "program/named_files.h"

namespace program {

enum class CommandForm { FullScreen, ConvertFiles, CheckFiles, Help, Version, UsageError };

struct CommandLine {
  CommandForm Form = CommandForm::FullScreen;
  std::vector<std::string> Files;  // for ConvertFiles and CheckFiles
  RunOptions Options;              // for ConvertFiles and CheckFiles
  std::string Problem;             // for UsageError: what was wrong
};

// What the usage and version texts say about a program.
struct ProgramAbout {
  std::string_view Name;                // "convert103"
  const convert::ConversionPair* Pair;  // its versions, as "v1.01/1.02 (94-byte records)"
};

// The options as getopt_long takes them: anywhere before "--", long ones
// by any unique abbreviation, short ones bundled (-qo FILE); every argument
// after "--", and every argument that does not start with "-" ("-" itself
// too), is a file. The first of --help, --version or a usage error decides
// the form. -o takes its FILE as the next argument or joined (-oFILE);
// --output as --output=FILE or the next argument.
CommandLine ParseCommandLine(int argc, const char* const* argv);

std::string UsageText(const ProgramAbout& about);
// "convert103 (hhgconvert) 1.0.0", the copyright line and the licence.
std::string VersionText(const ProgramAbout& about);

// Carries out the form and gives the exit code; the full-screen program
// ends the process itself.
int RunCommandLine(const CommandLine& command, const ProgramTexts& texts,
                   const ProgramAbout& about);

}  // namespace program
