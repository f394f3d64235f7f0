/*
 * Works out where the picker window stands, paints its parts and maps screen cells back to
 * entries. ComputeLayout has to run before the drawing, which takes its coordinates from the
 * fields set there. A display index becomes an entry by walking the links from one end of the
 * list, and becomes a screen cell by its distance from FirstShown. ReloadListing joins the steps
 * for a new listing: frame, read, header, sort, then the first page.
 */
#include "picker/window.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "kit/screen_write.h"
#include "picker/entry_line.h"
#include "picker/key_labels.h"
#include "picker/listing.h"
#include "picker/options.h"
#include "picker/paging.h"
#include "picker/sorting.h"
#include "platform/heap.h"

namespace picker {
namespace {

using platform::Append;
using platform::Length;
using platform::View;

constexpr std::string_view kEnterSymbol = "\x11\xD9";  // the Enter key's arrow
constexpr char kShortened = '\x11';                    // marks a title cut at its start
constexpr char kShadowChar = '\xDB';
// The distance from BoxLeft to BoxRight, so the box covers 55 columns, 53 of them inside the
// frame.
constexpr int kLongWidth = 54;
// Leaves twelve characters for the entry's line between the two blanks DrawCell adds.
constexpr int kCellWidth = 14;

std::uint8_t U8(int value) { return static_cast<std::uint8_t>(value); }

// ComputeLayout gives both the same row when there is no header, so that equality serves as the
// flag.
bool HasHeader(const PickerState& st) { return st.ListTop != st.BoxTop; }

std::uint8_t FrameAttr() { return kit::Attr(Options.FrameFore, Options.FrameBack); }
std::uint8_t KeyAttr() { return kit::Attr(Options.KeyFore, Options.FrameBack); }

std::uint8_t EntryAttr(const DirEntry& entry) {
  return kit::Attr(IsDirectory(entry.Attr) ? Options.DirFore : Options.FileFore, Options.ListBack);
}

std::uint8_t BarAttr() { return kit::Attr(Options.BarFore, Options.BarBack); }

// The cell of entry k (on the page) with one blank each side of its line;
// the cells of a short-form row are kCellWidth wide, from BoxLeft + 1.
void DrawCell(const PickerState& st, int k, const DirEntry& entry, std::uint8_t attr) {
  // Entries fill a row before going down: with three columns, entry FirstShown + 4 lands in the
  // second cell of the second list row, at column BoxLeft + 15.
  const int d = k - st.FirstShown;
  const int row = st.ListTop + 1 + d / st.Columns;
  const int column = st.BoxLeft + 1 + kCellWidth * (d % st.Columns);
  String<80> text;
  Append(text, ' ');
  Append(text, View(FormatEntry(entry, st.LongForm)));
  Append(text, ' ');
  kit::WriteAttr(column, row, attr, View(text));
}

bool OnPage(const PickerState& st, int k) { return k >= st.FirstShown && k <= st.LastShown; }

// Sorting leaves the links alone and knows no direction; a reversed view is only this walk taken
// the other way.
DirEntry* Step(const PickerState& st, const DirEntry* entry) {
  return st.Ascending ? entry->Next : entry->Prev;
}

}  // namespace

// ---- geometry ----

void ComputeLayout(PickerState& st) {
  const int rows = kit::ScreenRows();
  // The extra 1 makes the inside exactly as wide as the cells: five short columns give 71, with 70
  // columns between the sides.
  const int width = st.LongForm ? kLongWidth : Options.ShortColumns * kCellWidth + 1;
  // A wanted column too far right is pulled back until the right side stands at column 80. Any
  // value outside 1..80 centres the box, the long form from column 13 to 67.
  int left = (Options.BoxColumn >= 1 && Options.BoxColumn <= 80)
                 ? std::min<int>(Options.BoxColumn, 80 - width)
                 : (80 - width) / 2;
  left = std::max(left, 1);
  const int listRows = (Options.ShownRows >= 1 && Options.ShownRows <= 23) ? Options.ShownRows : 8;
  int top = (Options.BoxRow >= 1 && Options.BoxRow <= rows - 2) ? Options.BoxRow : 5;
  // The header puts four rows above the list's top line. A box that starts too low goes without
  // it: on a screen of 25 rows, a top of 18 still has one and 19 does not.
  const bool header = Options.HeaderEnabled && top + 4 < rows - 2;
  int listTop = header ? top + 4 : top;
  int bottom = listTop + listRows + 1;
  // A box running off the bottom moves up whole and keeps its list rows. On 25 rows, a top of 12
  // with a header and ten list rows would end at 27, so the box becomes rows 10 to 25 with ListTop
  // at 14.
  if (bottom > rows) {
    bottom = rows;
    listTop = bottom - listRows - 1;
    top = header ? listTop - 4 : listTop;
  }
  st.BoxLeft = U8(left);
  st.BoxRight = U8(left + width);
  st.BoxTop = U8(top);
  st.ListTop = U8(listTop);
  st.BoxBottom = U8(bottom);
  st.ListRows = U8(listRows);
}

// ---- frame, header, title ----

void DrawFrame(const PickerState& st) {
  if (HasHeader(st)) {
    kit::ClearRect(st.BoxLeft, st.BoxTop, st.BoxRight, st.ListTop - 1, Options.FrameFore,
                   Options.FrameBack);
    kit::ClearRect(st.BoxLeft, st.ListTop, st.BoxRight, st.BoxBottom, Options.FileFore,
                   Options.ListBack);
  } else {
    kit::ClearRect(st.BoxLeft, st.BoxTop, st.BoxRight, st.BoxBottom, Options.FileFore,
                   Options.ListBack);
  }

  const int style = Options.BoxStyle;
  const bool shadowed = style >= kit::kFrameShadowed && style < 2 * kit::kFrameShadowed;
  kit::DrawBox(st.BoxLeft, st.BoxTop, st.BoxRight, st.BoxBottom, Options.FrameFore,
               Options.FrameBack, shadowed ? style - kit::kFrameShadowed : style);

  // The shadow lies one column right of the box and one row below it, so it is left out when
  // either would be off the screen.
  if (shadowed && st.BoxRight < 80 && st.BoxBottom < kit::ScreenRows()) {
    for (int row = st.BoxTop + 1; row <= st.BoxBottom + 1; ++row) {
      kit::WriteAttr(st.BoxRight + 1, row, kit::kShadowAttr, std::string_view(&kShadowChar, 1));
    }
    const std::string shadow(static_cast<std::size_t>(st.BoxRight - st.BoxLeft), kShadowChar);
    kit::WriteAttr(st.BoxLeft + 1, st.BoxBottom + 1, kit::kShadowAttr, shadow);
  }

  if (HasHeader(st)) {
    kit::DrawHLine(st.BoxLeft + 1, st.BoxRight - 1, st.ListTop, Options.FrameFore,
                   Options.FrameBack, style);
    const kit::FrameChars chars = kit::FrameOf(style);
    const char leftEnd = static_cast<char>(chars.SeparatorLeft);
    const char rightEnd = static_cast<char>(chars.SeparatorRight);
    // The line covers only the inside, so the junction characters replace the frame's side
    // characters here, after DrawBox has drawn them.
    kit::WriteAttr(st.BoxLeft, st.ListTop, FrameAttr(), std::string_view(&leftEnd, 1));
    kit::WriteAttr(st.BoxRight, st.ListTop, FrameAttr(), std::string_view(&rightEnd, 1));
  }
}

void DrawTitle(const PickerState& st) {
  String<80> title = st.Directory;
  Append(title, View(st.NameMask));
  const int width = st.BoxRight - st.BoxLeft;
  const int row = HasHeader(st) ? st.BoxTop + 2 : st.BoxTop;
  // In a long-form box the limit is 52 characters. A longer title keeps its last 50 with a header,
  // or 51 when it stands on the frame's top line, plus the marker.
  if (static_cast<int>(Length(title)) > width - 2) {
    // Keep the end: the mask and the innermost directories.
    const int keep = std::max(HasHeader(st) ? width - 4 : width - 3, 0);
    const std::string_view all = View(title);
    String<80> cut;
    Append(cut, kShortened);
    Append(cut, all.substr(all.size() -
                           std::min<std::size_t>(static_cast<std::size_t>(keep), all.size())));
    title = cut;
  }
  kit::WriteAttr(st.BoxLeft + 2, row, FrameAttr(), View(title));
}

void DrawHeader(const PickerState& st) {
  if (!HasHeader(st)) {
    DrawTitle(st);
    return;
  }
  const int left = st.BoxLeft;
  const int right = st.BoxRight;
  const int top = st.BoxTop;
  const int files = st.Count - st.DirCount;

  if (!st.LongForm && st.Columns < 3) {
    DrawTitle(st);
    kit::WriteAttr(left + 2, top + 1, KeyAttr(), kEnterSymbol);
    kit::WriteAttr(left + 5, top + 1, FrameAttr(), "Select");
    kit::WriteAttr(left + 2, top + 3, FrameAttr(), "Files: ");
    kit::WriteAttr(left + 9, top + 3, FrameAttr(), View(Decimal(files)));
    return;
  }

  kit::ClearRect(left + 1, top + 1, right - 1, st.ListTop - 1, Options.FrameFore,
                 Options.FrameBack);
  kit::WriteAttr(left + 2, top + 3, FrameAttr(), "Matching files: ");
  kit::WriteAttr(left + 18, top + 3, FrameAttr(), View(Decimal(files)));
  String<40> total = platform::Str<40>("Total bytes: ");
  Append(total, View(Decimal(st.TotalBytes)));
  // Aligned right, so the text ends one blank short of the frame however many digits the total
  // has.
  kit::WriteAttr(right - static_cast<int>(Length(total)) - 1, top + 3, FrameAttr(), View(total));

  const std::string_view helpLabel = KeyLabel(kLabelF1);
  const std::string_view toggleLabel = KeyLabel(kLabelSpace);
  const int toggleLength = static_cast<int>(toggleLabel.size());
  if (Options.HelpEnabled) {
    kit::WriteAttr(left + 2, top + 1, KeyAttr(), helpLabel);
    kit::WriteAttr(left + 3 + static_cast<int>(helpLabel.size()), top + 1, FrameAttr(), "Help");
  }
  const int enterColumn = left - 1 + (right - left) / 2 - (toggleLength + 7) / 2;
  kit::WriteAttr(enterColumn, top + 1, KeyAttr(), kEnterSymbol);
  kit::WriteAttr(enterColumn + 3, top + 1, FrameAttr(), "Select");
  if (Options.ToggleEnabled) {
    const int spaceColumn = right - toggleLength - 8;
    kit::WriteAttr(spaceColumn, top + 1, KeyAttr(), toggleLabel);
    kit::WriteAttr(spaceColumn + toggleLength + 1, top + 1, FrameAttr(), "Toggle");
  }
  // Drawn last, because the clearing above also blanks the title's row.
  DrawTitle(st);
}

// ---- entries ----

DirEntry* EntryAt(const PickerState& st, int k) {
  DirEntry* entry = st.Ascending ? st.Head : st.Tail;
  // The cost grows with k, so drawing a whole page should step along the list as DrawList does,
  // not call this for each entry.
  for (int i = 1; i < k && entry; ++i) entry = Step(st, entry);
  return entry;
}

String<80> EntryFileName(const PickerState& st, int k) {
  const DirEntry* entry = EntryAt(st, k);
  return entry ? platform::Str<80>(View(FileName(*entry))) : String<80>{};
}

void DrawEntry(const PickerState& st, int k) {
  if (!OnPage(st, k)) return;
  if (const DirEntry* entry = EntryAt(st, k)) DrawCell(st, k, *entry, EntryAttr(*entry));
}

void DrawBar(const PickerState& st, int k) {
  // DrawCell does no check of its own; an index off the page would be drawn outside the list rows.
  if (!OnPage(st, k)) return;
  if (const DirEntry* entry = EntryAt(st, k)) DrawCell(st, k, *entry, BarAttr());
}

void DrawList(const PickerState& st) {
  // The last page may not fill its bottom row: 22 entries in 8 rows of 3 leave two cells that
  // nothing below draws, where older entries could stay visible.
  if (st.Columns > 1 && st.LastShown == st.Count) {
    kit::ClearRect(st.BoxLeft + 1, st.BoxBottom - 1, st.BoxRight - 1, st.BoxBottom - 1,
                   Options.FileFore, Options.ListBack);
  }
  // One walk to the first entry of the page, then along the list; the bar is
  // drawn on the way.
  const int last = std::min<int>(st.LastShown, st.Count);
  DirEntry* entry = st.FirstShown <= last ? EntryAt(st, st.FirstShown) : nullptr;
  for (int k = st.FirstShown; k <= last && entry; ++k, entry = Step(st, entry)) {
    DrawCell(st, k, *entry, k == st.Cursor ? BarAttr() : EntryAttr(*entry));
  }
}

// The inverse of DrawCell's placing. With three columns, the third list row and an offset of 20
// give FirstShown + 2 * 3 + 1. Display indexes start at 1, which leaves 0 free to mean no entry.
int EntryAtCell(const PickerState& st, int column, int row) {
  const int listRow = row - (st.ListTop + 1);
  const int offset = column - (st.BoxLeft + 1);
  if (listRow < 0 || listRow >= st.ListRows) return 0;
  if (offset < 0 || offset >= st.BoxRight - st.BoxLeft - 1) return 0;
  const int listColumn = st.LongForm ? 0 : offset / kCellWidth;
  if (listColumn >= st.Columns) return 0;
  const int k = st.FirstShown + listRow * st.Columns + listColumn;
  return k <= st.LastShown ? k : 0;
}

// ---- a new listing ----

void ReloadListing(PickerState& st) {
  DrawFrame(st);
  ReadListing(st);
  // Has to follow the read, since it shows the listing's counts and byte total.
  DrawHeader(st);
  // A fresh listing is already in directory order, so kSortDos needs no sort. The sort must
  // precede GoFirst, or the page would show entries in the order they were read.
  if (st.SortKey != kSortDos) SortListing(st);
  if (st.Count > 0) {
    GoFirst(st);
  } else {
    kit::WriteAt(st.BoxLeft + 2, st.ListTop + 1, Options.FileFore, Options.ListBack,
                 "No files ... ");
  }
}

void ReplaceListing(PickerState& st) {
  // Pointers to entries of the old listing are invalid from here on. DrawFrame, which runs before
  // the new read, touches no entry.
  platform::heap::Release(st.ListingMark);
  ReloadListing(st);
}

}  // namespace picker
