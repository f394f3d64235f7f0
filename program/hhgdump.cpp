// hhgdump: shows what household goods files of any version hold, as text,
// JSON Lines or CSV, without writing to them.
#include <cstdio>
#include <string>

#include "platform/exit_codes.h"
#include "program/dump/files.h"
#include "program/dump/options.h"

namespace {

int Print(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written) return platform::kExitDone;
  std::fputs("hhgdump: cannot write to standard output\n", stderr);
  return platform::kExitRefused;
}

}  // namespace

int main(int argc, char** argv) {
  const dump::DumpOptions options = dump::ParseDumpOptions(argc, argv);
  switch (options.Command) {
    case dump::DumpCommand::Help:
      return Print(dump::DumpUsageText());
    case dump::DumpCommand::Version:
      return Print(dump::DumpVersionText());
    case dump::DumpCommand::Dump:
      return dump::DumpFiles(options);
    case dump::DumpCommand::UsageError:
      break;
  }
  std::fprintf(stderr, "hhgdump: %s; see 'hhgdump --help'\n", options.Problem.c_str());
  return platform::kExitUsage;
}
