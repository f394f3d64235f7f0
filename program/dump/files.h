#pragma once
// The run of hhgdump over the files named: each file opened read-only, its
// version chosen, its records shown in file order in the chosen form, one
// at a time, so memory does not grow with the file.
#include "program/dump/options.h"

namespace dump {

// Exit codes.
constexpr int kExitShown = 0;    // every file was shown
constexpr int kExitRefused = 1;  // a file was refused, unreadable or shown only in part
constexpr int kExitUsage = 2;

// Shows the files and gives the exit code; problems go to standard error as
// "hhgdump: FILE: reason".
int DumpFiles(const DumpOptions& options);

}  // namespace dump
