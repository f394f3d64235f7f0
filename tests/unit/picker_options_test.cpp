/*
 * After StartPicker the shared Options must hold the built-in defaults, with one set of colours
 * for a colour screen and another for monochrome. Other picker tests start from these values, so a
 * changed default can alter their results too.
 */
#include "picker/options.h"

#include <gtest/gtest.h>

#include "tests/support/picker_fixture.h"

namespace {

using picker::Options;

TEST(PickerStartup, ColourDefaults) {
  testsupport::StartPicker(/*monochrome=*/false);
  EXPECT_EQ(Options.FrameFore, 7);
  EXPECT_EQ(Options.FrameBack, 1);
  EXPECT_EQ(Options.KeyFore, 14);
  EXPECT_EQ(Options.ListBack, 0);
  EXPECT_EQ(Options.FileFore, 15);
  EXPECT_EQ(Options.DirFore, 14);
  EXPECT_EQ(Options.BarFore, 0);
  EXPECT_EQ(Options.BarBack, 3);
}

// Only 0, 7 and 15 occur here, and the selection bar is 0 on 7.
TEST(PickerStartup, MonochromeDefaults) {
  testsupport::StartPicker(/*monochrome=*/true);
  EXPECT_EQ(Options.FrameFore, 15);
  EXPECT_EQ(Options.FrameBack, 0);
  EXPECT_EQ(Options.KeyFore, 15);
  EXPECT_EQ(Options.ListBack, 0);
  EXPECT_EQ(Options.FileFore, 15);
  EXPECT_EQ(Options.DirFore, 7);
  EXPECT_EQ(Options.BarFore, 0);
  EXPECT_EQ(Options.BarBack, 7);
}

TEST(PickerStartup, SettingsAndMouseThreshold) {
  testsupport::StartPicker();
  EXPECT_EQ(kit::MouseThreshold(), 3);
  const picker::PickerOptions& o = Options;
  // Zero leaves the box's column, row and height to ComputeLayout.
  EXPECT_EQ(o.BoxColumn, 0);
  EXPECT_EQ(o.BoxRow, 0);
  EXPECT_EQ(o.ShownRows, 0);
  // 0x31 is the directory bit 0x10 together with archive 0x20 and read-only 0x01.
  EXPECT_EQ(o.ListAttributes, 0x31);
  EXPECT_EQ(o.BoxStyle, 1);
  EXPECT_EQ(o.StartLongForm, 1);
  EXPECT_EQ(o.ShortColumns, 5);
  EXPECT_EQ(o.HeaderEnabled, 1);
  EXPECT_EQ(o.RestoreEnabled, 1);
  EXPECT_EQ(o.HelpEnabled, 1);
  EXPECT_EQ(o.ToggleEnabled, 1);
  EXPECT_EQ(o.ZoomEnabled, 1);
  EXPECT_EQ(o.ZoomBottom, 25);
  EXPECT_EQ(o.SortEnabled, 1);
  EXPECT_EQ(o.InitialSortKey, picker::kSortDos);
  EXPECT_EQ(o.InitialAscending, 1);
  EXPECT_EQ(o.DirChangeEnabled, 1);
  EXPECT_EQ(o.DirSelectEnabled, 0);
  EXPECT_EQ(o.TypingEnabled, 1);
}

}  // namespace
