// convert104: converts household goods files from v1.03 to v1.04.
#include "platform/standard_descriptors.h"
#include "program/command_line.h"
#include "program/main_program.h"

namespace {

// From the table of versions: the version before v1.04 and v1.04.
static_assert(convert::HasPairInto(104), "no such version");
constexpr convert::ConversionPair kPair = convert::PairInto(104);

const program::ProgramTexts kTexts = {
    &kPair,
    {
        "  These are the available HOUSEHOLD GOODS FILES.  Select a  ",
        "  file to convert from v1.03 format to v1.04 format    ",
        "  using <ENTER>.  After conversion the v1.03 file will ",
        "  have an extension of '.$HG'.                              ",
        "               (Press ESC when complete)                    ",
    },
};

const program::ProgramAbout kAbout = {"convert104", &kPair};

}  // namespace

int main(int argc, char** argv) {
  platform::KeepStandardDescriptors(kAbout.Name);
  return program::RunCommandLine(program::ParseCommandLine(argc, argv), kTexts, kAbout);
}
