// hhgmake: writes a household goods file of any version from the records
// hhgdump shows, in JSON Lines or CSV.
#include <cstdio>
#include <string>

#include "platform/exit_codes.h"
#include "program/make/options.h"
#include "program/make/run.h"

namespace {

int Print(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written) return platform::kExitDone;
  std::fputs("hhgmake: cannot write to standard output\n", stderr);
  return platform::kExitRefused;
}

}  // namespace

int main(int argc, char** argv) {
  const make::MakeOptions options = make::ParseMakeOptions(argc, argv);
  switch (options.Command) {
    case make::MakeCommand::Help:
      return Print(make::MakeUsageText());
    case make::MakeCommand::Version:
      return Print(make::MakeVersionText());
    case make::MakeCommand::Make:
      return make::MakeFile(options);
    case make::MakeCommand::UsageError:
      break;
  }
  std::fprintf(stderr, "hhgmake: %s; see 'hhgmake --help'\n", options.Problem.c_str());
  return platform::kExitUsage;
}
