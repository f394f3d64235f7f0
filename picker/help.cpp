/*
 * Draws a modal help box over the picker window and waits for one key. The text lines sit in
 * tables of row, key label and description, and the picker's options decide which tables are
 * drawn. The state passed in is only read, for the box's place and for the line about sorting and
 * zoom. The screen copy lives on the heap between a mark and its release, so nothing outlasts the
 * call.
 */
#include "picker/help.h"

#include "kit/key_reader.h"
#include "kit/screen_copy.h"
#include "kit/screen_write.h"
#include "kit/text_colours.h"
#include "picker/key_labels.h"
#include "picker/options.h"
#include "picker/prompts.h"
#include "picker/screen_save.h"
#include "platform/heap.h"

namespace picker {
namespace {

namespace heap = platform::heap;

// Must stay equal to the prompt box's width, because PromptLeft tests the right edge with that
// number.
constexpr int kHelpWidth = 55;
constexpr int kHelpHeight = 14;

struct HelpLine {
  // Rows 1 to 12 lie inside the frame; 0 and 13 are its borders, which carry the key notice and
  // the state line.
  int Row;  // below HelpTop
  KeyLabelId Label;
  std::string_view Text;
};

constexpr HelpLine kSortLines[] = {
    {2, kLabelAltD, "sort in native DOS order"},
    {3, kLabelAltN, "sort alphabetically by file Name"},
    {4, kLabelAltE, "sort alphabetically by file Extension"},
    {5, kLabelAltS, "sort by file Size"},
    {6, kLabelAltT, "sort by date/Time of file"},
    {7, kLabelAltO, "sort in ascending or descending Order"},
};
constexpr HelpLine kZoomLine = {9, kLabelAltZ, "toggle long/short box size"};
constexpr HelpLine kDirLines[] = {
    {11, kLabelAltC, "change to new drive/directory"},
    {12, kLabelAltB, "backup to parent directory"},
};

std::string_view SortKeyText(std::uint8_t sortKey) {
  // The order must follow the sort key values from kSortDos up; a key outside the range adds no
  // text to the state line.
  constexpr std::string_view texts[] = {" DOS", " NAME", " EXT", " SIZE", " TIME"};
  return sortKey >= kSortDos && sortKey <= kSortTime ? texts[sortKey - kSortDos]
                                                     : std::string_view();
}

void WriteLine(int left, int top, const HelpLine& line) {
  const std::string_view label = KeyLabel(line.Label);
  kit::WriteAt(left + 4, top + line.Row, Options.KeyFore, Options.FrameBack, label);
  // The text begins three columns after the label, so descriptions line up only under labels of
  // equal length.
  kit::WriteAt(left + 7 + static_cast<int>(label.size()), top + line.Row, Options.FrameFore,
               Options.FrameBack, line.Text);
}

void DrawHelpBox(const PickerState& st, int left, int top) {
  kit::DrawBox(left, top, left + kHelpWidth - 1, top + kHelpHeight - 1, Options.FrameFore,
               Options.FrameBack, kit::kFrameSingle, true);
  kit::WriteCentred(left, left + kHelpWidth, top + kHelpHeight - 1, Options.KeyFore,
                    Options.FrameBack, View(HelpStateLine(st)));
  if (Options.SortEnabled) {
    for (const HelpLine& line : kSortLines) WriteLine(left, top, line);
  } else {
    kit::WriteCentred(left, left + kHelpWidth, top + 3, Options.FrameFore, Options.FrameBack,
                      "SORTING DISABLED");
  }
  if (Options.ZoomEnabled) WriteLine(left, top, kZoomLine);
  if (Options.DirChangeEnabled) {
    for (const HelpLine& line : kDirLines) WriteLine(left, top, line);
  }
  kit::WriteCentred(left, left + kHelpWidth, top, Options.FrameFore + kit::kBlink,
                    Options.FrameBack, " press any key ... ");
}

}  // namespace

String<80> HelpStateLine(const PickerState& st) {
  // At its longest, with NAME, DESCENDING and not zoomed, the line has 49 characters and fits the
  // 53 columns between the corners.
  String<80> line = platform::Str<80>(" Current: ");
  Append(line, SortKeyText(st.SortKey));
  Append(line, st.Ascending ? " in ASCENDING order" : " in DESCENDING order");
  Append(line, st.Zoomed ? " (Zoomed) " : " (not zoomed) ");
  return line;
}

void HelpScreen(const PickerState& st) {
  // The box takes the window's place unless it would pass the screen's edge,
  // by the prompt box's rule for its column.
  const int left = PromptLeft(st);
  const int rows = kit::ScreenRows();
  // On 25 rows a BoxTop of 11 still fits, ending on row 24; 12 would not, and the box moves to row
  // 4.
  const int top = st.BoxTop + kHelpHeight > rows ? (rows - kHelpHeight) / 2 - 1 : st.BoxTop;
  const heap::Mark mark = heap::TakeMark();
  void* copy = SaveScreenOnHeap();
  if (!copy) return;
  DrawHelpBox(st, left, top);
  // The key is dropped here, so it does not also act as a picker command.
  kit::ReadKey();
  // The copy must be written back before the release frees its block.
  kit::RestoreScreen(copy, kit::ScreenCells());
  heap::Release(mark);
}

}  // namespace picker
