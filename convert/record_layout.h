#pragma once
// The household goods file versions with their record layouts, the raw
// GoodsRecord, and the field access that reading and converting need. A
// record is its bytes in the file's layout; all numbers are little-endian.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace convert {

struct TextField {
  std::uint8_t Offset;
  std::uint8_t Capacity;  // the field is Capacity + 1 bytes: length, characters
};

// The constant description of one version's record.
struct RecordLayout {
  std::uint8_t Size;
  TextField Text1;
  std::uint8_t DataBlock;  // offset of the 14 bytes copied unchanged
  TextField Text2;
  TextField Text3;
  std::uint8_t ParentLink;
  std::uint8_t NextLink;
  std::uint8_t ChildLink;
};

constexpr int kDataBlockSize = 14;

// One version of the file format.
struct FileVersion {
  std::string_view Name;  // as messages and texts name it: "v1.01/1.02"
  int Number;             // the last release that writes it, as a number: 102
  int Earliest;           // the first release that writes it: 101
  RecordLayout Layout;
};

// Every version, oldest first; a program converts a file of one version
// into the next one. The build reads the rows for the manual pages: keep
// one row a line, in this form.
inline constexpr FileVersion kFileVersions[] = {
    {"v1.01/1.02", 102, 101, {94, {0, 20}, 21, {35, 10}, {46, 35}, 82, 86, 90}},
    {"v1.03", 103, 103, {114, {0, 20}, 21, {35, 15}, {51, 50}, 102, 106, 110}},
    {"v1.04", 104, 104, {124, {0, 30}, 31, {45, 15}, {61, 50}, 112, 116, 120}},
};
inline constexpr std::size_t kFileVersionCount = std::size(kFileVersions);

// The layouts by name, for the code and the tests that mean one of them.
inline constexpr const RecordLayout& kLayout102 = kFileVersions[0].Layout;
inline constexpr const RecordLayout& kLayout103 = kFileVersions[1].Layout;
inline constexpr const RecordLayout& kLayout104 = kFileVersions[2].Layout;

// The largest record of any version.
constexpr int LargestRecord() {
  int largest = 0;
  for (const FileVersion& version : kFileVersions) {
    if (version.Layout.Size > largest) largest = version.Layout.Size;
  }
  return largest;
}
constexpr int kLargestRecord = LargestRecord();

// The version of a layout of the table; nullptr for any other layout.
const FileVersion* VersionOfLayout(const RecordLayout& layout);
// The version of a number a release or a program names (101 .. 104);
// nullptr when there is none.
const FileVersion* VersionNumbered(int number);

// One record in any layout, as raw bytes (room for the largest).
struct GoodsRecord {
  std::uint8_t Bytes[kLargestRecord];
};

// The values a converter writes into a link.
constexpr std::uint32_t LinkNone = 0;
constexpr std::uint32_t LinkMarker = 1;  // the child marker (ChildLink only)
constexpr std::uint32_t LinkPresent = 2;

// A stored link read as one of its three cases.
enum class LinkCase : std::uint8_t { Zero, One, Other };

inline std::uint32_t GetLink(const std::uint8_t* record, std::uint8_t offset) {
  const std::uint8_t* p = record + offset;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void SetLink(std::uint8_t* record, std::uint8_t offset, std::uint32_t value);
inline LinkCase CaseOf(std::uint32_t link) {
  return link == 0 ? LinkCase::Zero : link == 1 ? LinkCase::One : LinkCase::Other;
}

// The text of a field; a damaged length byte above the capacity gives the
// whole field and nothing beyond it.
std::string_view GetText(const std::uint8_t* record, TextField field);
// Stores a text cut to the field's capacity; the bytes after it are left.
void SetText(std::uint8_t* record, TextField field, std::string_view text);

// True when the record's ChildLink announces a first child that follows it
// (neither zero nor one), and when its NextLink announces a next sibling.
inline bool AnnouncesChild(const std::uint8_t* record, const RecordLayout& layout) {
  return CaseOf(GetLink(record, layout.ChildLink)) == LinkCase::Other;
}
inline bool AnnouncesNext(const std::uint8_t* record, const RecordLayout& layout) {
  return GetLink(record, layout.NextLink) != 0;
}

}  // namespace convert
