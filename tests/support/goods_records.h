#pragma once
// Household goods records and small files written out by the conversion
// tests.
#include <cstdint>
#include <string>
#include <vector>

#include "convert/record_layout.h"
#include "tools/hhg_shapes.h"

namespace testsupport {

// A record named by its first text: the other texts made from it, its first
// data byte the text's first letter, and the three links.
inline hhggen::RecordFields GoodsRecord(const std::string& text1, std::uint32_t parent,
                                        std::uint32_t next, std::uint32_t child) {
  hhggen::RecordFields r;
  r.Text1 = text1;
  r.Text2 = "T2";
  r.Text3 = "T3 " + text1;
  r.Data[0] = static_cast<std::uint8_t>(text1.empty() ? 0 : text1[0]);
  r.Parent = parent;
  r.Next = next;
  r.Child = child;
  return r;
}

// The seed of a household file made without one.
inline constexpr std::uint32_t kDefaultSeed = hhggen::ShapeOptions{}.Seed;

// A generated household file of a version (102, 103 or 104): the seed
// picks its texts and links, trailing records follow the tree and belong
// to none.
inline std::string HouseholdFile(int version, std::int64_t records,
                                 std::uint32_t seed = kDefaultSeed, std::int64_t trailing = 0) {
  hhggen::ShapeOptions o;
  o.Version = version;
  o.Records = records;
  o.Seed = seed;
  o.Trailing = trailing;
  o.TheTexts = hhggen::Texts::Household;
  return hhggen::GenerateBytes(o);
}

// A file of one record with all links zero, in a layout.
inline std::string OneSofa(const convert::RecordLayout& layout) {
  return hhggen::FileBytes(layout, {GoodsRecord("SOFA", 0, 0, 0)});
}

}  // namespace testsupport
