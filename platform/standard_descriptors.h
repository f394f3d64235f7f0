#pragma once
// Descriptors 0 to 2 held open for the whole run. A program started with
// one of them closed (`prog <&- 2>&-`) would give that number to the first
// file it opens, and its messages would be written into the file.
#include <string_view>

namespace platform {

// Opens each of descriptors 0 to 2 that is closed on nullDevice in the mode
// contrary to its use, as gnulib's stdopen does: 0 for writing, 1 and 2 for
// reading. No file can then take those numbers, and a write to a closed
// standard output still fails (EBADF). False when one could not be opened.
bool OpenStandardDescriptors(const char* nullDevice = "/dev/null");

// Called first in a program's main, before anything is opened: the above,
// and when it fails, a line on standard error (where that is open) and exit
// code 1, so that no file is opened under those numbers.
void KeepStandardDescriptors(std::string_view program);

}  // namespace platform
