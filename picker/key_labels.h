#pragma once
// The picker's key labels, one table in its stored order: the window's
// header shows "F1" and "Space", the help box the Alt keys.
#include <string_view>

namespace picker {

enum KeyLabelId {
  kLabelF1,
  kLabelSpace,
  kLabelAltZ,
  kLabelAltB,
  kLabelAltC,
  kLabelAltO,
  kLabelAltS,
  kLabelAltN,
  kLabelAltE,
  kLabelAltT,
  kLabelAltD
};

// The label of a key, at most five characters.
std::string_view KeyLabel(KeyLabelId id);

}  // namespace picker
