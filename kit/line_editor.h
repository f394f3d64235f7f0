#pragma once
// The line editor: edits a text in a field of a given width, upper-casing
// letters in upper-case mode, until Enter (the edited text) or Esc (the text
// as given). The key that ended the edit stays available as the last key.
#include <cstdint>
#include <string_view>

#include "platform/keys.h"
#include "platform/strings.h"

namespace kit {

// Defaults: field colours black on light grey.
void LineEditorStartup();
void SetFieldColours(int fore, int back);
int FieldFore();
int FieldBack();

// Edits text (cut to width, which is 1..80) at (column, row). Returns the
// key that ended the edit, Enter or Esc, also kept as LastKey().
platform::keys::Key EditLine(int column, int row, int width, bool upperCase,
                             std::string_view text, platform::String<80>& result);

platform::keys::Key LastKey();

}  // namespace kit
