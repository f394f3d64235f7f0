#pragma once
// Telling a file's version: the file read as each version whose record
// size divides its size, for the shape of its tree (no node is built). The
// one way the converters ("already v1.03", --check) and hhgdump tell it.
#include <cstdint>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/record_layout.h"
#include "convert/record_reader.h"
#include "platform/dos/bound_file.h"

namespace convert {

// The file read as one version.
struct VersionShape {
  const RecordLayout* Layout = nullptr;
  TreeShape Shape;
};

// The file open as fd (its size in bytes) read through copies of fd as
// each version of the table whose record size divides the size, oldest
// first; name is the file's in run-time errors.
std::vector<VersionShape> ShapesByVersion(int fd, std::int64_t size, const std::string& name);

// True when the shape is of a whole file of its version: the first record
// has no parent and the tree takes in every record.
bool IsWhole(const TreeShape& shape);

// What telling a refused file's other version came to.
struct OtherVersion {
  const RecordLayout* Layout = nullptr;  // none, or not one alone
  int RunTimeError = 0;                  // a run-time error while it was read (no Layout)
  int RunTimeErrno = 0;
};

// The one version other than the pair's source that the bound file is a
// whole file of; read through copies of readFd when it is not -1, otherwise
// through a descriptor of the bound file opened for reading. A run-time
// error in the reading is the caller's to take (TakeTrappedError).
OtherVersion OtherWholeVersion(const platform::dos::BoundFile& file, int readFd,
                               const ConversionPair& pair);

// The same for a caller outside a conversion: run-time errors are trapped
// while it reads, and one that comes is in the result.
OtherVersion TellOtherVersion(const platform::dos::BoundFile& file, int readFd,
                              const ConversionPair& pair);

}  // namespace convert
