/*
 * Finds rows of the version table, and reads or writes single fields of a raw record at the
 * offsets its layout gives.
 */
#include "convert/record_layout.h"

#include <algorithm>
#include <cstring>

namespace convert {

const FileVersion* VersionOfLayout(const RecordLayout& layout) {
  for (const FileVersion& version : kFileVersions) {
    // Compares addresses, so an equal copy of a row's layout is not found.
    if (&version.Layout == &layout) return &version;
  }
  return nullptr;
}

const FileVersion* VersionNumbered(int number) {
  for (const FileVersion& version : kFileVersions) {
    // 101 and 102 both give the first row.
    if (number >= version.Earliest && number <= version.Number) return &version;
  }
  return nullptr;
}

void SetLink(std::uint8_t* record, std::uint8_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::string_view GetText(const std::uint8_t* record, TextField field) {
  // A length byte of 200 in a field of capacity 20 gives 20 characters.
  const std::size_t length = std::min(record[field.Offset], field.Capacity);
  return std::string_view(reinterpret_cast<const char*>(record + field.Offset + 1), length);
}

void SetText(std::uint8_t* record, TextField field, std::string_view text) {
  const std::size_t length = std::min<std::size_t>(text.size(), field.Capacity);
  record[field.Offset] = static_cast<std::uint8_t>(length);
  if (length > 0) std::memcpy(record + field.Offset + 1, text.data(), length);
}

}  // namespace convert
