// convert104: converts household goods files from v1.03 to v1.04.
#include "program/command_line.h"
#include "program/main_program.h"

namespace {

const program::ProgramTexts kTexts = {
    &convert::kPair104,
    {
        "  These are the available HOUSEHOLD GOODS FILES.  Select a  ",
        "  file to convert from v1.03 format to v1.04 format    ",
        "  using <ENTER>.  After conversion the v1.03 file will ",
        "  have an extension of '.$HG'.                              ",
        "               (Press ESC when complete)                    ",
    },
};

const program::ProgramAbout kAbout = {"convert104", "v1.03 (114-byte records)",
                                      "v1.04 (124-byte records)"};

}  // namespace

int main(int argc, char** argv) {
  return program::RunCommandLine(program::ParseCommandLine(argc, argv), kTexts, kAbout);
}
