#pragma once
// The text of one entry's cell: the short form (name in 12 columns) or the
// long form (name, size or <DIR>, date, time, attribute letters).
#include <cstdint>

#include "picker/state.h"

namespace picker {

String<80> FormatEntry(const DirEntry& entry, bool longForm);
String<4> AttrLetters(std::uint8_t attr);

// Name, and "." with Ext when there is one.
String<12> FileName(const DirEntry& entry);
// The decimal digits of a number (a minus sign only for a negative one).
String<12> Decimal(long long value);

}  // namespace picker
