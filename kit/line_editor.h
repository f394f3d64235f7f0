#pragma once
// The line editor: edits a text in a field of a given width, upper-casing
// letters in upper-case mode, until Enter (the edited text) or Esc (the text
// as given). The key that ended the edit stays available as the last key.
//
// The field, text and blanks, shows in the field colours. The cursor starts
// just after the last character (on it when the text fills the field) and
// is shown while editing: an underline in overtype mode, a block after Ins
// (insert mode). Printable characters (32..126) overwrite or insert at the
// cursor and move it right, never past the field's last column; in insert
// mode a full field takes no more. Left, Right, Home and End move within the
// text; Backspace deletes the character before the cursor, Del the one
// under it. Every other key, and a character that finds no room, sounds the
// short beep. At the end the field shows the text handed back and the
// cursor's position, shape and visibility are put back.
#include <string_view>

#include "platform/keys.h"
#include "platform/strings.h"

namespace kit {

// Defaults: field colours black on light grey.
void LineEditorStartup();
void SetFieldColours(int fore, int back);
int FieldFore();
int FieldBack();

// Edits text (cut to width, which is 1..80 and kept on the row) at
// (column, row). Returns the key that ended the edit, Enter or Esc, also
// kept as LastKey(). Esc hands back the text the edit began with (cut to
// the width, in upper case in upper-case mode).
platform::keys::Key EditLine(int column, int row, int width, bool upperCase, std::string_view text,
                             platform::String<80>& result);

platform::keys::Key LastKey();

}  // namespace kit
