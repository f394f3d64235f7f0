// hhgmake: writes a household goods file of any version from the records
// hhgdump shows, in JSON Lines or CSV.
#include <cstdio>
#include <string>

#include "platform/exit_codes.h"
#include "platform/standard_descriptors.h"
#include "platform/standard_output.h"
#include "program/make/options.h"
#include "program/make/run.h"

int main(int argc, char** argv) {
  platform::KeepStandardDescriptors("hhgmake");
  const make::MakeOptions options = make::ParseMakeOptions(argc, argv);
  switch (options.Command) {
    case make::MakeCommand::Help:
      return platform::PrintText("hhgmake", make::MakeUsageText());
    case make::MakeCommand::Version:
      return platform::PrintText("hhgmake", make::MakeVersionText());
    case make::MakeCommand::Make:
      return make::MakeFile(options);
    case make::MakeCommand::UsageError:
      break;
  }
  std::fprintf(stderr, "hhgmake: %s; see 'hhgmake --help'\n", options.Problem.c_str());
  return platform::kExitUsage;
}
