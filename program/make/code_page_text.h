#pragma once
// Texts from UTF-8 back into the DOS code page 437: the way back of the
// dump's decoding, so every byte the dump shows comes back as it was.
#include <string>
#include <string_view>

namespace make {

enum class Encoded { Done, OutsideCodePage, NotUtf8 };

// Appends the code page bytes of the UTF-8 text to out; on failure, the
// character that has no byte (OutsideCodePage) is in bad.
Encoded EncodeCodePage(std::string_view utf8, std::string& out, char32_t& bad);

}  // namespace make
