#include "convert/record_layout.h"

#include <algorithm>
#include <cstring>

namespace convert {

const FileVersion* VersionOfLayout(const RecordLayout& layout) {
  for (const FileVersion& version : kFileVersions) {
    if (&version.Layout == &layout) return &version;
  }
  return nullptr;
}

const FileVersion* VersionNumbered(int number) {
  for (const FileVersion& version : kFileVersions) {
    if (number >= version.Earliest && number <= version.Number) return &version;
  }
  return nullptr;
}

std::uint32_t GetLink(const std::uint8_t* record, std::uint8_t offset) {
  const std::uint8_t* p = record + offset;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void SetLink(std::uint8_t* record, std::uint8_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

LinkCase CaseOf(std::uint32_t link) {
  return link == 0 ? LinkCase::Zero : link == 1 ? LinkCase::One : LinkCase::Other;
}

std::string_view GetText(const std::uint8_t* record, TextField field) {
  const std::size_t length = std::min(record[field.Offset], field.Capacity);
  return std::string_view(reinterpret_cast<const char*>(record + field.Offset + 1), length);
}

void SetText(std::uint8_t* record, TextField field, std::string_view text) {
  const std::size_t length = std::min<std::size_t>(text.size(), field.Capacity);
  record[field.Offset] = static_cast<std::uint8_t>(length);
  if (length > 0) std::memcpy(record + field.Offset + 1, text.data(), length);
}

bool AnnouncesChild(const std::uint8_t* record, const RecordLayout& layout) {
  return CaseOf(GetLink(record, layout.ChildLink)) == LinkCase::Other;
}

bool AnnouncesNext(const std::uint8_t* record, const RecordLayout& layout) {
  return GetLink(record, layout.NextLink) != 0;
}

}  // namespace convert
