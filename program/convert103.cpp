// convert103: converts household goods files from v1.01/1.02 to v1.03.
#include "platform/standard_descriptors.h"
#include "program/command_line.h"
#include "program/main_program.h"

namespace {

// From the table of versions: the version before v1.03 and v1.03.
static_assert(convert::HasPairInto(103), "no such version");
constexpr convert::ConversionPair kPair = convert::PairInto(103);

const program::ProgramTexts kTexts = {
    &kPair,
    {
        "  These are the available HOUSEHOLD GOODS FILES.  Select a  ",
        "  file to convert from v1.01/1.02 format to v1.03 format    ",
        "  using <ENTER>.  After conversion the v1.01/1.02 file will ",
        "  have an extension of '.$HG'.                              ",
        "               (Press ESC when complete)                    ",
    },
};

const program::ProgramAbout kAbout = {"convert103", &kPair};

}  // namespace

int main(int argc, char** argv) {
  platform::KeepStandardDescriptors(kAbout.Name);
  return program::RunCommandLine(program::ParseCommandLine(argc, argv), kTexts, kAbout);
}
