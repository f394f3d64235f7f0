#pragma once
// The utility module: copying a file, a file's size, the name and extension
// parts of a DOS path, and the two-tone alert.
#include <cstdint>
#include <string_view>

#include "platform/strings.h"

namespace convert {

// CopyFile results.
constexpr std::uint8_t kCopied = 0;
constexpr std::uint8_t kCopySameName = 1;     // the names are equal as strings
constexpr std::uint8_t kCopyNoSource = 2;     // the source fails to open
constexpr std::uint8_t kCopyNoDestination = 3;  // cannot be created, or is the source itself
constexpr std::uint8_t kCopyShortWrite = 4;   // the destination took fewer bytes

// Copies source to a newly created destination through one 2048-byte
// buffer. A failed copy leaves no destination behind, also when a run-time
// error stops the program in the middle of it.
std::uint8_t CopyFile(std::string_view source, std::string_view destination);

// The size in bytes of a file opened for reading and writing; -1 when it
// cannot be opened.
std::int32_t FileSizeOf(std::string_view name);

// The name part of a path: after the last "\" or ":", up to the first ".",
// at most 8 characters.
platform::String<8> NameOfPath(std::string_view path);
// The extension without its dot (at most 3 characters); "" when there is
// none, and "." itself when the extension is only the dot.
platform::String<3> ExtOfPath(std::string_view path);

// 800 Hz for 150 ms, then 600 Hz for 100 ms.
void AlertBeep();

}  // namespace convert
