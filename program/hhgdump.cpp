// hhgdump: shows what household goods files of any version hold, as text,
// JSON Lines or CSV, without writing to them.
#include <string>

#include "platform/standard_descriptors.h"
#include "platform/standard_output.h"
#include "program/dump/files.h"
#include "program/dump/options.h"
#include "program/options/option_scan.h"

int main(int argc, char** argv) {
  platform::KeepStandardDescriptors("hhgdump");
  const dump::DumpOptions options = dump::ParseDumpOptions(argc, argv);
  switch (options.Command) {
    case dump::DumpCommand::Help:
      return platform::PrintText("hhgdump", dump::DumpUsageText());
    case dump::DumpCommand::Version:
      return platform::PrintText("hhgdump", dump::DumpVersionText());
    case dump::DumpCommand::Dump:
      return dump::DumpFiles(options);
    case dump::DumpCommand::UsageError:
      break;
  }
  return options::ReportUsageError("hhgdump", options.Problem);
}
