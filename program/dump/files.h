#pragma once
// The run of hhgdump over the files named: each file opened read-only, its
// version chosen, its records shown in file order in the chosen form, one
// at a time, so memory does not grow with the file.
#include "program/dump/options.h"

namespace dump {

// Shows the files and gives the exit code (platform/exit_codes.h): done
// when every file was shown, refused when one was refused, unreadable or
// shown only in part. Problems go to standard error as "hhgdump: FILE: reason".
int DumpFiles(const DumpOptions& options);

}  // namespace dump
