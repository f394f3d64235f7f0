#pragma once
// The path texts of the picker: Directory kept in its canonical form (drive,
// colon, path, a trailing backslash), and the split of a path-and-mask text.
#include "picker/state.h"

namespace picker {

// Splits PathArg into Directory and NameMask, falling back on StartDir.
void SplitPathMask(PickerState& st);

// A trailing backslash added (an empty text becomes "\"), cut to 80.
String<80> AddBackslash(const String<80>& path);
// One trailing backslash removed, if there is one.
String<80> RemoveBackslash(const String<80>& path);
// The text up to and including the backslash before the last component:
// C:\A\B\ gives C:\A\; a text without one gives an empty text.
String<80> ParentDir(const String<80>& path);
// Directory followed by the name, with a trailing backslash added.
String<80> SubdirPath(const PickerState& st, const String<80>& name);

}  // namespace picker
