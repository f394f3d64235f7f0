#pragma once
// Texts from outside (file names, the texts of records) made safe to show.
#include <string>
#include <string_view>

namespace convert {

// Text safe to send to a terminal: control characters (C0, DEL, C1), bytes
// that are not UTF-8 and "\" itself are written as \xNN and "\\".
std::string Printable(std::string_view text);

// The text as valid UTF-8: every byte that does not belong to a UTF-8
// character is replaced by U+FFFD; the rest is kept as it is.
std::string ValidUtf8(std::string_view text);

}  // namespace convert
