// convert103: converts household goods files from v1.01/1.02 to v1.03.
#include "program/command_line.h"
#include "program/main_program.h"

namespace {

const program::ProgramTexts kTexts = {
    &convert::kPair103,
    {
        "  These are the available HOUSEHOLD GOODS FILES.  Select a  ",
        "  file to convert from v1.01/1.02 format to v1.03 format    ",
        "  using <ENTER>.  After conversion the v1.01/1.02 file will ",
        "  have an extension of '.$HG'.                              ",
        "               (Press ESC when complete)                    ",
    },
};

const program::ProgramAbout kAbout = {"convert103", "v1.01/1.02 (94-byte records)",
                                      "v1.03 (114-byte records)"};

}  // namespace

int main(int argc, char** argv) {
  return program::RunCommandLine(program::ParseCommandLine(argc, argv), kTexts, kAbout);
}
