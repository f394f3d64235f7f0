#pragma once
// The rules that decide what becomes of a FILE of a run: whether it can be
// read and replaced, whether it would convert, what a file of another
// version counts as.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/backup_names.h"
#include "convert/conversion.h"
#include "convert/outcome.h"
#include "program/named_binding.h"

namespace program {

// The part of a file's status the rules look at.
struct FileStatus {
  mode_t Mode = 0;
  std::int64_t Size = 0;
};

// Why a file cannot be read by the steps, or replaced by this user; empty
// where it can.
struct UseProblems {
  std::string Read;
  std::string Write;  // found only for writing, and only when it can be read
};

// The problems of the file of the status, looked up as name in the
// directory open as dirFd (AT_FDCWD: name is a path, links followed); the
// write problem only forWriting. One access check when there is none.
UseProblems ProblemsOf(int dirFd, const std::string& name, const FileStatus& status,
                       bool forWriting);

// Why a file that would convert cannot be converted in place by this user:
// the file or a directory it needs cannot be written, or no backup name is
// free (backupPath: where its backup goes; empty: none is made). Empty when
// it can.
std::string ConversionProblem(const Named& n, const std::string& backupPath,
                              convert::BackupNames& known);

// True when the layout's version comes after the pair's source version: a
// file of it counts as done.
bool IsNewer(const convert::RecordLayout& layout, const convert::ConversionPair& pair);

// The program that converts a file of the layout's version: the one named
// for the version after it ("convert103" for v1.01/1.02); empty for the newest.
std::string ConverterOf(const convert::RecordLayout& layout);

// What --check says of a file the steps refused (the outcome of trying);
// done tells whether the run would count it as done (already of the new
// version or newer).
std::string RefusedVerdict(const convert::Outcome& outcome, const convert::ConversionPair& pair,
                           bool& done);

}  // namespace program
