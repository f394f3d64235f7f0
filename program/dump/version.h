#pragma once
// Opening a file for the dump, read-only, and choosing the version to read
// it as.
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/record_layout.h"
#include "convert/record_reader.h"
#include "platform/dos/files.h"

namespace dump {

// A file opened read-only: read-only files and media are shown too.
struct DumpSource {
  std::string Path;
  platform::dos::OwnedFd Fd;
  std::int64_t Size = 0;
};

// Opens the path read-only; empty, or why it cannot be read.
std::string OpenSource(DumpSource& source, const std::string& path);
void CloseSource(DumpSource& source);

// A reading of the source from its first record, as records of the layout.
void StartPass(platform::dos::File& pass, const DumpSource& source,
               const convert::RecordLayout& layout);

// The version a file is read as and the shape of its tree; no layout and a
// reason when it is refused.
struct VersionChoice {
  const convert::RecordLayout* Layout = nullptr;
  convert::TreeShape Shape;
  std::string Problem;
};

// The version whose record size divides the file's size, whose first record
// has no parent and whose tree takes in every record; when none does, the
// one version whose size and first record fit. None, or several equally:
// refused. A layout given (--as) is taken whatever the file holds.
VersionChoice ChooseVersion(const DumpSource& source, const convert::RecordLayout* as);

// "1.01/1.02", "1.03" or "1.04".
std::string VersionNumber(const convert::RecordLayout& layout);

// The layout of a version named as VersionNumber names it, or by one of
// its releases ("1.01", "1.02", "1.03", "1.04"); nullptr for any other name.
const convert::RecordLayout* LayoutNamed(std::string_view name);

// The releases a version may be named by: "1.01, 1.02, 1.03 or 1.04".
std::string ReleaseNames();

}  // namespace dump
