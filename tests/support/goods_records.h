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

// A file of one record with all links zero, in a layout.
inline std::string OneSofa(const convert::RecordLayout& layout) {
  return hhggen::FileBytes(layout, {GoodsRecord("SOFA", 0, 0, 0)});
}

}  // namespace testsupport
