#pragma once
// The directory listing and the path operations that keep Directory in its
// canonical form.
#include <cstdint>

#include "picker/state.h"

namespace picker {

// Reads Directory anew into an empty listing (directory pass, file pass).
void ReadListing(PickerState& st);
// One find-first / find-next pass over Directory + pattern.
void ReadPass(PickerState& st, const String<80>& pattern, std::uint8_t searchAttr);

// Splits PathArg into Directory and NameMask, falling back on StartDir.
void SplitPathMask(PickerState& st);

String<80> AddBackslash(const String<80>& path);
String<80> RemoveBackslash(const String<80>& path);
String<80> ParentDir(const String<80>& path);
// Directory with a backslash, the name, and a trailing backslash.
String<80> SubdirPath(const PickerState& st, const String<80>& name);

bool IsDirectory(std::uint8_t attr);

}  // namespace picker
