#include "picker/prompts.h"

#include "kit/line_editor.h"
#include "kit/screen_copy.h"
#include "kit/screen_write.h"
#include "picker/listing.h"
#include "picker/options.h"
#include "picker/paths.h"
#include "picker/screen_save.h"
#include "picker/window.h"
#include "platform/heap.h"

namespace picker {
namespace {

namespace heap = platform::heap;

constexpr int kPromptWidth = 55;
constexpr int kFieldWidth = 53;
constexpr std::string_view kNoFilesTitle = "  No files  - enter filename  ";
constexpr std::string_view kTypedNameTitle = "  Enter filename (or Esc)  ";

bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

// A mask or a directory ending in a backslash: the listing is read anew.
bool IsListingRequest(const String<80>& name) {
  return HasWildcard(View(name)) || LastChar(name) == '\\';
}

bool IsPlainName(const String<80>& name) {
  return View(name).find_first_of("\\:") == std::string_view::npos;
}

void ReadNewListing(PickerState& st) {
  st.PathArg = st.ChosenName;
  SplitPathMask(st);
  ReplaceListing(st);
}

// A text ending in a colon names a drive: its listing with "*.*".
void AddMaskToDrive(String<80>& name) {
  if (LastChar(name) == ':') Append(name, "*.*");
}

// Acts on the text typed in ChosenName: a mask or a directory ending in a
// backslash is listed (false); a plain name becomes a file of the listed
// directory, and any other name is taken as typed (true).
bool TakeTypedName(PickerState& st) {
  if (IsListingRequest(st.ChosenName)) {
    ReadNewListing(st);
    return false;
  }
  if (IsPlainName(st.ChosenName)) {
    String<80> full = st.Directory;
    Append(full, View(st.ChosenName));
    st.ChosenName = full;
  }
  return true;
}

}  // namespace

int PromptLeft(const PickerState& st) { return st.BoxLeft + kPromptWidth > 80 ? 11 : st.BoxLeft; }

platform::keys::Key EditInPromptBox(const PickerState& st, std::string_view title,
                                    std::string_view text, String<80>& result) {
  const heap::Mark mark = heap::TakeMark();
  void* copy = SaveScreenOnHeap();
  if (!copy) return 0;
  const int left = PromptLeft(st);
  kit::DrawBox(left, st.BoxTop, left + kPromptWidth - 1, st.BoxTop + 2, Options.FrameFore,
               Options.FrameBack, kit::kFrameDouble, true);
  kit::WriteCentred(left, left + kPromptWidth, st.BoxTop, Options.KeyFore, Options.FrameBack,
                    title);
  const platform::keys::Key last =
      kit::EditLine(left + 1, st.BoxTop + 1, kFieldWidth, true, text, result);
  kit::RestoreScreen(copy, kit::ScreenCells());
  heap::Release(mark);
  return last;
}

String<80> AskFileName(const PickerState& st, char firstChar) {
  const std::string_view title = firstChar ? kTypedNameTitle : kNoFilesTitle;
  const std::string_view text = firstChar ? std::string_view(&firstChar, 1) : std::string_view();
  String<80> name;
  const platform::keys::Key last = EditInPromptBox(st, title, text, name);
  if (last == 0 || last == platform::keys::Esc) return String<80>{};
  return name;
}

int EmptyListingPrompt(PickerState& st) {
  st.ChosenName = AskFileName(st, 0);
  if (Length(st.ChosenName) == 0) return kPromptNoName;
  if (!IsListingRequest(st.ChosenName)) AddMaskToDrive(st.ChosenName);
  return TakeTypedName(st) ? kPromptNamed : kPromptNewListing;
}

bool TypedNameKey(PickerState& st, char firstChar) {
  st.ChosenName = AskFileName(st, firstChar);
  if (Length(st.ChosenName) == 0) return false;
  AddMaskToDrive(st.ChosenName);
  return TakeTypedName(st);
}

}  // namespace picker
