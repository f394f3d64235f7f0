#include "picker/pick_file.h"

#include "kit/cursor.h"
#include "kit/screen_copy.h"
#include "picker/dialog.h"
#include "picker/listing.h"
#include "picker/options.h"
#include "picker/paths.h"
#include "picker/screen_save.h"
#include "picker/window.h"
#include "platform/dos/dos.h"
#include "platform/heap.h"

namespace picker {
namespace {

namespace heap = platform::heap;

void StartState(PickerState& st) {
  OutOfMemory = false;
  st.Zoomed = false;
  st.LongForm = Options.StartLongForm != 0;
  st.Ascending = Options.InitialAscending == 1;
  st.SortKey = Options.InitialSortKey;
  st.Columns = st.LongForm ? 1 : Options.ShortColumns;
}

// Copies the screen and notes the cursor, then hides it; sets OutOfMemory
// when the heap has no room for the copy.
void SaveScreenAndCursor(PickerState& st) {
  st.ScreenCopy = SaveScreenOnHeap();
  if (!st.ScreenCopy) {
    OutOfMemory = true;
    return;
  }
  st.SavedCursor = kit::GetCursor();
  kit::HideCursor();
}

// Puts back the screen (with RestoreEnabled) and the cursor, and frees all
// memory of the call.
void RestoreScreenAndCursor(const PickerState& st) {
  if (Options.RestoreEnabled) kit::RestoreScreen(st.ScreenCopy, kit::ScreenCells());
  kit::RestoreCursor(st.SavedCursor);
  heap::Release(st.PickerMark);
}

}  // namespace

String<80> PickFile(std::string_view mask, std::int16_t& code) {
  PickerState st;
  Assign(st.PathArg, mask);
  st.PickerMark = heap::TakeMark();
  StartState(st);
  SaveScreenAndCursor(st);
  if (OutOfMemory) {
    code = kPickOutOfMemory;
    return String<80>{};
  }
  if (!platform::dos::GetCurrentDir(0, st.StartDir)) {
    RestoreScreenAndCursor(st);
    code = kPickNoCurrentDir;
    return String<80>{};
  }
  code = kPickChosen;
  SplitPathMask(st);
  ComputeLayout(st);
  st.NormalBottom = st.BoxBottom;
  ReloadListing(st);
  if (OutOfMemory) {
    code = kPickOutOfMemory;
    st.ChosenName = String<80>{};
  } else {
    RunDialog(st, code);
  }
  RestoreScreenAndCursor(st);
  return st.ChosenName;
}

}  // namespace picker
