#include "picker/dialog.h"

#include "kit/key_reader.h"
#include "kit/screen_copy.h"
#include "kit/screen_write.h"
#include "picker/directory_change.h"
#include "picker/entry_line.h"
#include "picker/help.h"
#include "picker/listing.h"
#include "picker/options.h"
#include "picker/paging.h"
#include "picker/paths.h"
#include "picker/prompts.h"
#include "picker/sorting.h"
#include "picker/window.h"

namespace picker {
namespace {

namespace keys = platform::keys;
using keys::Key;

void RedrawWindow(const PickerState& st) {
  DrawFrame(st);
  DrawHeader(st);
  DrawList(st);
}

// The bottom border on another row, with the list rows between.
void SetBottom(PickerState& st, int bottom) {
  st.BoxBottom = static_cast<std::uint8_t>(bottom);
  st.ListRows = static_cast<std::uint8_t>(st.BoxBottom - st.ListTop - 1);
}

void SwitchForm(PickerState& st) {
  st.LongForm = !st.LongForm;
  st.Columns = st.LongForm ? 1 : Options.ShortColumns;
  kit::RestoreScreen(st.ScreenCopy, kit::ScreenCells());
  ComputeLayout(st);
  if (st.Zoomed) SetBottom(st, Options.ZoomBottom);
  Repage(st);
  RedrawWindow(st);
}

// The zoom only grows the window and keeps it on the screen.
void SwitchZoom(PickerState& st) {
  const bool zoom = !st.Zoomed;
  if (zoom && (Options.ZoomBottom <= st.BoxBottom || Options.ZoomBottom > kit::ScreenRows()))
    return;
  kit::RestoreScreen(st.ScreenCopy, kit::ScreenCells());
  st.Zoomed = zoom;
  SetBottom(st, zoom ? Options.ZoomBottom : st.NormalBottom);
  PageEnd(st);
  // A highlight below a smaller page moves up to its last entry (a larger
  // page still holds it).
  if (st.Cursor > st.LastShown) st.Cursor = st.LastShown;
  RedrawWindow(st);
}

// A left-button press on an entry of the page other than the highlighted
// one moves the highlight there (a click moves the bar, a click on the bar
// chooses). True when it did.
bool MoveToPressedEntry(PickerState& st) {
  const kit::MouseCell press = kit::LastPress();
  if (!press.Known) return false;
  const int k = EntryAtCell(st, press.Column, press.Row);
  if (k == 0 || k == st.Cursor) return false;
  MoveTo(st, k);
  return true;
}

// Enter or the left button: a file is the chosen name; a directory is
// entered (or, with DirSelectEnabled, chosen). True when the dialog ends.
bool ChooseEntry(PickerState& st) {
  const DirEntry* entry = EntryAt(st, st.Cursor);
  if (!entry) return false;
  const String<80> name = platform::Str<80>(View(FileName(*entry)));
  if (!IsDirectory(entry->Attr)) {
    st.ChosenName = st.Directory;
    Append(st.ChosenName, View(name));
    return true;
  }
  st.Directory = Equal(name, "..") ? ParentDir(st.Directory) : SubdirPath(st, name);
  if (Options.DirSelectEnabled) {
    st.ChosenName = RemoveBackslash(st.Directory);
    return true;
  }
  ReplaceListing(st);
  return false;
}

// While the listing is empty the file-name prompt stands in for the keys;
// true when it ends the dialog.
bool PromptWhileEmpty(PickerState& st, std::int16_t& code) {
  while (st.Count == 0) {
    const int result = EmptyListingPrompt(st);
    if (result == kPromptNamed) return true;
    if (result == kPromptNoName) {
      code = kPickNoName;
      return true;
    }
  }
  return false;
}

Key ToCapital(Key key) { return key >= 'a' && key <= 'z' ? static_cast<Key>(key - 32) : key; }

// Acts on one key; true when it ends the dialog. A key that does not apply
// does nothing.
bool ActOnKey(PickerState& st, Key key, std::int16_t& code) {
  switch (key) {
    case keys::Enter:
      return ChooseEntry(st);
    case keys::MouseLeftButton:
      return !MoveToPressedEntry(st) && ChooseEntry(st);
    case keys::Esc:
    case keys::MouseRightButton:
      code = kPickLeft;
      st.ChosenName = String<80>{};
      return true;
    case keys::Down:
    case keys::MouseDown:
      if (st.Cursor + st.Columns <= st.Count) StepForward(st, st.Columns);
      return false;
    case keys::Up:
    case keys::MouseUp:
      if (st.Cursor > st.Columns) StepBack(st, st.Columns);
      return false;
    case keys::Right:
      if (st.Cursor < st.Count) StepForward(st, 1);
      return false;
    case keys::Left:
      if (st.Cursor > 1) StepBack(st, 1);
      return false;
    case keys::MouseRight:
      if (!InLastColumn(st, st.Cursor) && st.Cursor < st.LastShown) MoveTo(st, st.Cursor + 1);
      return false;
    case keys::MouseLeft:
      if (!InFirstColumn(st, st.Cursor)) MoveTo(st, st.Cursor - 1);
      return false;
    case keys::Home:
      HomeKey(st);
      return false;
    case keys::End:
      EndKey(st);
      return false;
    case keys::CtrlHome:
      if (st.Cursor > 1) GoTop(st);
      return false;
    case keys::CtrlEnd:
      if (st.Cursor < st.Count) GoBottom(st);
      return false;
    case keys::PgUp:
      if (st.Cursor > 1) PageUp(st);
      return false;
    case keys::PgDn:
      if (st.Cursor < st.Count) PageDown(st);
      return false;
    case keys::Space:
      if (Options.ToggleEnabled) SwitchForm(st);
      return false;
    case keys::F1:
      if (Options.HelpEnabled) HelpScreen(st);
      return false;
    case keys::Alt('Z'):
      if (Options.ZoomEnabled) SwitchZoom(st);
      return false;
    case keys::Alt('D'):
      ChooseSortKey(st, kSortDos);
      return false;
    case keys::Alt('N'):
      ChooseSortKey(st, kSortName);
      return false;
    case keys::Alt('E'):
      ChooseSortKey(st, kSortExt);
      return false;
    case keys::Alt('S'):
      ChooseSortKey(st, kSortSize);
      return false;
    case keys::Alt('T'):
      ChooseSortKey(st, kSortTime);
      return false;
    case keys::Alt('O'):
      ToggleOrder(st);
      return false;
    case keys::Alt('C'):
      if (Options.DirChangeEnabled) ChangeDirectory(st);
      return false;
    case keys::Alt('B'):
      if (Options.DirChangeEnabled) GoToParent(st);
      return false;
    default:
      if (key >= 33 && key <= 126 && Options.TypingEnabled) {
        return TypedNameKey(st, static_cast<char>(key));
      }
      return false;
  }
}

}  // namespace

void RunDialog(PickerState& st, std::int16_t& code) {
  if (PromptWhileEmpty(st, code)) return;
  bool ended = false;
  while (!ended) {
    ended = ActOnKey(st, ToCapital(kit::ReadKey()), code);
    if (PromptWhileEmpty(st, code)) return;
  }
}

}  // namespace picker
