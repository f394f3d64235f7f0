#pragma once
// The run of hhgmake: the input read whole and found sound, then the file
// put where it goes in one step; a refusal leaves no output at all.
#include "program/make/options.h"

namespace make {

// Makes the file and gives the exit code; problems go to standard error
// as "hhgmake: FILE:LINE: reason".
int MakeFile(const MakeOptions& options);

}  // namespace make
