#pragma once
// Household goods files of any version and shape, for the generator tool,
// the tests and the benchmarks. A file is made from the depths of its
// records in pre-order; the links follow from the depths: a record has a
// child when the next record is one level deeper, and a next sibling when a
// later record at its own depth comes before any shallower one. Text fields
// are zero after their text, so a v1.01/1.02 file converts byte for byte
// into the v1.03 file of the same options (when the texts fit both).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "convert/record_layout.h"

namespace hhggen {

// One record, field by field.
struct RecordFields {
  std::string Text1, Text2, Text3;
  std::array<std::uint8_t, convert::kDataBlockSize> Data{};
  std::uint32_t Parent = 0, Next = 0, Child = 0;
};

inline std::string RecordBytes(const convert::RecordLayout& layout, const RecordFields& fields) {
  std::string bytes(layout.Size, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
  convert::SetText(p, layout.Text1, fields.Text1);
  convert::SetText(p, layout.Text2, fields.Text2);
  convert::SetText(p, layout.Text3, fields.Text3);
  std::copy(fields.Data.begin(), fields.Data.end(), p + layout.DataBlock);
  convert::SetLink(p, layout.ParentLink, fields.Parent);
  convert::SetLink(p, layout.NextLink, fields.Next);
  convert::SetLink(p, layout.ChildLink, fields.Child);
  return bytes;
}

inline std::string FileBytes(const convert::RecordLayout& layout,
                             const std::vector<RecordFields>& records) {
  std::string bytes;
  for (const RecordFields& r : records) bytes += RecordBytes(layout, r);
  return bytes;
}

inline const convert::RecordLayout* LayoutOf(int version) {
  const convert::FileVersion* found = convert::VersionNumbered(version);
  return found == nullptr ? nullptr : &found->Layout;
}

enum class Shape { Flat, Deep, Wide, Household, Random };
enum class Texts { Numbered, Household, Full, Empty };

// A link value of 0 below means "arbitrary": random non-zero values (for a
// ChildLink never one, which would be the child marker; a chosen one is
// used in NextLink only).
struct ShapeOptions {
  int Version = 102;
  Shape TheShape = Shape::Household;
  std::int64_t Records = 100;
  std::uint32_t Seed = 1;
  std::uint32_t PresentLink = 2;  // NextLink and ChildLink of an existing record
  std::uint32_t ChildParent = 2;  // ParentLink of every record that is not top-level
  std::uint32_t FirstParent = 0;  // ParentLink of the first record
  std::int64_t MarkerEvery = 0;   // every k-th record without a child gets ChildLink 1
  Texts TheTexts = Texts::Numbered;
  std::int64_t Trailing = 0;  // records after the tree, belonging to no tree
};

// The depth of every record in pre-order.
inline std::vector<std::int32_t> DepthsOf(const ShapeOptions& o, std::mt19937& rng) {
  std::vector<std::int32_t> depths;
  depths.reserve(static_cast<std::size_t>(o.Records));
  auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  while (static_cast<std::int64_t>(depths.size()) < o.Records) {
    const std::int32_t i = static_cast<std::int32_t>(depths.size());
    switch (o.TheShape) {
      case Shape::Flat:
        depths.push_back(0);
        break;
      case Shape::Deep:
        depths.push_back(i);
        break;
      case Shape::Wide:
        depths.push_back(i == 0 ? 0 : 1);
        break;
      case Shape::Household: {
        // A room, its goods, now and then a piece of furniture with contents.
        depths.push_back(0);
        for (int g = 3 + below(28); g > 0 && static_cast<std::int64_t>(depths.size()) < o.Records;
             --g) {
          depths.push_back(1);
          if (below(8) == 0) {
            for (int k = 1 + below(5);
                 k > 0 && static_cast<std::int64_t>(depths.size()) < o.Records; --k) {
              depths.push_back(2);
            }
          }
        }
        break;
      }
      case Shape::Random: {
        const std::int32_t last = i == 0 ? -1 : depths.back();
        const int step = below(10);
        // Mostly a sibling, often a child, now and then back up some levels.
        std::int32_t d = step < 5 ? last : step < 8 ? last + 1 : (last > 0 ? below(last + 1) : 0);
        depths.push_back(d < 0 ? 0 : d);
        break;
      }
    }
  }
  return depths;
}

// Whether each record has a next sibling: a later record at its depth comes
// before any shallower one.
inline std::vector<bool> NextFlagsOf(const std::vector<std::int32_t>& depths) {
  std::vector<bool> hasNext(depths.size(), false);
  std::vector<bool> seen;  // seen[d]: a record at depth d follows with none shallower between
  for (std::size_t i = depths.size(); i-- > 0;) {
    const auto d = static_cast<std::size_t>(depths[i]);
    seen.resize(d + 1, false);  // what was seen deeper is behind a shallower record
    hasNext[i] = seen[d];
    seen[d] = true;
  }
  return hasNext;
}

inline std::string Numbered(std::string_view prefix, std::int64_t n) {
  std::string text(prefix);
  text += std::to_string(n);
  return text;
}

// Fills a text to the capacity with characters that vary with the record.
inline std::string FullText(int capacity, std::int64_t n, char first) {
  std::string text(static_cast<std::size_t>(capacity), ' ');
  for (int k = 0; k < capacity; ++k)
    text[static_cast<std::size_t>(k)] = static_cast<char>(first + (n + k) % 26);
  return text;
}

inline void FillTexts(const ShapeOptions& o, const convert::RecordLayout& layout, RecordFields& r,
                      std::int64_t n, std::int32_t depth, std::mt19937& rng) {
  static const char* const kRooms[] = {"KITCHEN",     "LIVING ROOM", "BEDROOM 1", "BEDROOM 2",
                                       "GARAGE",      "BASEMENT",    "ATTIC",     "STUDY",
                                       "DINING ROOM", "BATHROOM"};
  static const char* const kGoods[] = {"SOFA",      "TELEVISION", "REFRIGERATOR", "TABLE",
                                       "CHAIR",     "LAMP",       "BOOKCASE",     "RUG",
                                       "STEREO",    "DESK",       "BED",          "DRESSER",
                                       "MICROWAVE", "WASHER",     "DRYER",        "PIANO"};
  static const char* const kNotes[] = {"GOOD CONDITION",          "BOUGHT NEW 1991",
                                       "GIFT FROM PARENTS",       "NEEDS REPAIR",
                                       "ANTIQUE, APPRAISED 1989", "SERIAL NO. ON BACK"};
  switch (o.TheTexts) {
    case Texts::Empty:
      break;
    case Texts::Numbered:
      r.Text1 = Numbered("RECORD ", n);
      r.Text2 = Numbered("D", depth);
      r.Text3 = Numbered("ITEM NUMBER ", n);
      break;
    case Texts::Full:
      r.Text1 = FullText(layout.Text1.Capacity, n, 'A');
      r.Text2 = FullText(layout.Text2.Capacity, n, 'a');
      r.Text3 = FullText(layout.Text3.Capacity, n, 'A');
      break;
    case Texts::Household:
      if (depth == 0) {
        r.Text1 = kRooms[rng() % std::size(kRooms)];
        r.Text3 = "ROOM";
      } else {
        r.Text1 = kGoods[rng() % std::size(kGoods)];
        r.Text2 = std::to_string(5 + rng() % 2000);
        r.Text2.insert(0, 1, '$');
        r.Text2 += ".00";
        r.Text3 = kNotes[rng() % std::size(kNotes)];
      }
      break;
  }
}

inline void FillData(RecordFields& r, std::int64_t n, std::int32_t depth) {
  for (int k = 0; k < 8; ++k)
    r.Data[static_cast<std::size_t>(k)] =
        static_cast<std::uint8_t>(static_cast<std::uint64_t>(n) >> (8 * k));
  for (int k = 0; k < 4; ++k)
    r.Data[static_cast<std::size_t>(8 + k)] =
        static_cast<std::uint8_t>(static_cast<std::uint32_t>(depth) >> (8 * k));
  r.Data[12] = 0xA5;
  r.Data[13] = 0x5A;
}

// A ChildLink of one would be the child marker: a chosen one applies to
// NextLink only, and an announcing ChildLink gets 2.
inline std::uint32_t LinkValue(std::uint32_t chosen, bool childLink, std::mt19937& rng) {
  if (chosen == 1 && childLink) return 2;
  if (chosen != 0) return chosen;
  std::uint32_t v = 0;
  while (v == 0 || (childLink && v == 1)) v = static_cast<std::uint32_t>(rng());
  return v;
}

// Generates the file, handing each record's bytes to emit(std::string_view).
template <typename Emit>
bool Generate(const ShapeOptions& o, Emit&& emit) {
  const convert::RecordLayout* layout = LayoutOf(o.Version);
  if (layout == nullptr || o.Records < 0 || o.Trailing < 0) return false;
  std::mt19937 rng(o.Seed);
  // Link values draw from their own generator, so the shape and the texts
  // do not depend on them.
  std::mt19937 linkRng(o.Seed ^ 0x5bd1e995u);
  const std::vector<std::int32_t> depths = DepthsOf(o, rng);
  const std::vector<bool> hasNext = NextFlagsOf(depths);
  std::int64_t leaves = 0;
  for (std::size_t i = 0; i < depths.size(); ++i) {
    const auto n = static_cast<std::int64_t>(i);
    const bool hasChild = i + 1 < depths.size() && depths[i + 1] == depths[i] + 1;
    RecordFields r;
    FillTexts(o, *layout, r, n, depths[i], rng);
    FillData(r, n, depths[i]);
    r.Parent = i == 0           ? o.FirstParent
               : depths[i] == 0 ? 0
                                : LinkValue(o.ChildParent, false, linkRng);
    r.Next = hasNext[i] ? LinkValue(o.PresentLink, false, linkRng) : 0;
    if (hasChild) {
      r.Child = LinkValue(o.PresentLink, true, linkRng);
    } else if (o.MarkerEvery > 0 && ++leaves % o.MarkerEvery == 0) {
      r.Child = convert::LinkMarker;
    }
    emit(std::string_view(RecordBytes(*layout, r)));
  }
  for (std::int64_t t = 0; t < o.Trailing; ++t) {
    RecordFields r;
    r.Text1 = Numbered("TRAILING ", t);
    FillData(r, o.Records + t, -1);
    r.Parent = static_cast<std::uint32_t>(linkRng());
    r.Next = static_cast<std::uint32_t>(linkRng());
    r.Child = static_cast<std::uint32_t>(linkRng());
    emit(std::string_view(RecordBytes(*layout, r)));
  }
  return true;
}

// The whole file in memory.
inline std::string GenerateBytes(const ShapeOptions& o) {
  std::string bytes;
  Generate(o, [&bytes](std::string_view record) { bytes += record; });
  return bytes;
}

// The file written record by record, never whole in memory; false when it
// could not be written.
inline bool WriteGenerated(const std::string& path, const ShapeOptions& o) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  Generate(o, [f](std::string_view r) { std::fwrite(r.data(), 1, r.size(), f); });
  return std::fclose(f) == 0;
}

}  // namespace hhggen
