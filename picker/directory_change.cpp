/*
 * Relists the picker for an edited place or for the parent directory, setting Directory and
 * NameMask before each call of ReplaceListing.
 */
#include "picker/directory_change.h"

#include "kit/speaker.h"
#include "picker/listing.h"
#include "picker/paths.h"
#include "picker/prompts.h"
#include "picker/window.h"

namespace picker {
namespace {

constexpr std::string_view kTitle = "  Directory of Files  ";

}  // namespace

void ChangeDirectory(PickerState& st) {
  const String<80> oldDirectory = st.Directory;
  const String<80> oldMask = st.NameMask;
  String<80> place = st.Directory;
  Append(place, View(st.NameMask));
  String<80> edited;
  const platform::keys::Key last = EditInPromptBox(st, kTitle, View(place), edited);
  // EditInPromptBox returns 0 when the heap has no room for its screen copy, so that counts as
  // leaving too.
  if (last == 0 || last == platform::keys::Esc) return;
  st.PathArg = edited;
  SplitPathMask(st);
  ReplaceListing(st);
  if (st.Count > 0) return;
  kit::Sound(800, 200);
  st.Directory = oldDirectory;
  st.NameMask = oldMask;
  ReplaceListing(st);
}

void GoToParent(PickerState& st) {
  if (Length(st.Directory) <= 3) return;
  st.Directory = ParentDir(st.Directory);
  ReplaceListing(st);
}

}  // namespace picker
