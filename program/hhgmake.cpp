// hhgmake: writes a household goods file of any version from the records
// hhgdump shows, in JSON Lines or CSV.
#include <string>

#include "platform/standard_descriptors.h"
#include "platform/standard_output.h"
#include "program/make/options.h"
#include "program/make/run.h"
#include "program/options/option_scan.h"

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
  return options::ReportUsageError("hhgmake", options.Problem);
}
