#pragma once
// The record layouts of the three household goods file versions, the raw
// GoodsRecord, and the field access that reading and converting need. A
// record is its bytes in the file's layout; all numbers are little-endian.
#include <cstdint>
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
constexpr int kLargestRecord = 124;

extern const RecordLayout kLayout102;  // v1.01/1.02, 94 bytes
extern const RecordLayout kLayout103;  // v1.03, 114 bytes
extern const RecordLayout kLayout104;  // v1.04, 124 bytes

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

std::uint32_t GetLink(const std::uint8_t* record, std::uint8_t offset);
void SetLink(std::uint8_t* record, std::uint8_t offset, std::uint32_t value);
LinkCase CaseOf(std::uint32_t link);

// The text of a field; a damaged length byte above the capacity gives the
// whole field and nothing beyond it.
std::string_view GetText(const std::uint8_t* record, TextField field);
// Stores a text cut to the field's capacity; the bytes after it are left.
void SetText(std::uint8_t* record, TextField field, std::string_view text);

// True when the record's ChildLink announces a first child that follows it
// (neither zero nor one), and when its NextLink announces a next sibling.
bool AnnouncesChild(const std::uint8_t* record, const RecordLayout& layout);
bool AnnouncesNext(const std::uint8_t* record, const RecordLayout& layout);

}  // namespace convert
