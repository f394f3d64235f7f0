/*
 * Runs the interactive converter from start to exit. RunProgram starts the platform, then
 * alternates between SelectFile, which draws the instruction panel and lets the user pick a file,
 * and ConvertFile, until a pick ends without a choice. The texts and the conversion pair come from
 * the caller, so the same loop serves different converters.
 */
#include "program/main_program.h"

#include "convert/colours.h"
#include "convert/show_error.h"
#include "kit/screen_write.h"
#include "picker/pick_file.h"
#include "platform/console.h"
#include "platform/exit_codes.h"
#include "platform/heap.h"
#include "platform/runtime_error.h"
#include "platform/terminal/terminal.h"
#include "program/module_startup.h"

namespace program {
using convert::Colours;
using convert::ConvertFile;
namespace {

constexpr std::string_view kMask = "*.HHG";

constexpr int kPanelLeft = 9;
constexpr int kPanelTop = 17;
constexpr int kPanelRight = 70;
constexpr int kPanelBottom = 25;
constexpr int kTextColumn = 10;
// The rows lie inside the frame, whose borders are rows 17 and 25; row 23 stays blank to set the
// last text apart.
constexpr int kTextRows[kPanelTexts] = {19, 20, 21, 22, 24};

// Ends the program: the screen is shown cleared before the terminal is put back.
[[noreturn]] void EndProgram() {
  kit::ClearScreen();
  platform::console::Present();
  platform::Exit(platform::kExitDone);
}

}  // namespace

void StartProgram() {
  platform::heap::Start(platform::heap::DefaultBudget());
  // Without a terminal the program exits here with its own code, before the modules start.
  if (!platform::terminal::StartTerminal()) platform::Exit(platform::kExitNoTerminal);
  StartModules();
}

void ShowInstructions(const ProgramTexts& texts) {
  kit::DrawBox(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, Colours.HighlightColour,
               Colours.BackgroundColour, kit::kFrameDouble);
  for (int i = 0; i < kPanelTexts; ++i) {
    const int fore = i == kPanelTexts - 1 ? Colours.HighlightColour : Colours.TextColour;
    kit::WriteAt(kTextColumn, kTextRows[i], fore, Colours.BackgroundColour, texts.Panel[i]);
  }
}

bool SelectFile(const ProgramTexts& texts, platform::String<80>& fileName) {
  kit::ClearScreen();
  ShowInstructions(texts);
  std::int16_t code = 0;
  // fileName is assigned whatever the outcome, so a caller may use it only when true is returned.
  fileName = picker::PickFile(kMask, code);
  if (code == picker::kPickChosen) return true;
  kit::ClearScreen();
  return false;
}

void RunProgram(const ProgramTexts& texts) {
  StartProgram();
  bool done = false;
  while (!done) {
    // One cycle's conversion; only what it wrote to disk outlives it.
    convert::ConversionRequest request;
    // The request is new in each cycle, so the pair and the wait setting have to be filled in
    // again.
    request.Pair = texts.Pair;
    request.Backup.Wait = convert::WaitOnScreen();
    if (!SelectFile(texts, request.Source.FileName)) {
      done = true;
    } else {
      ConvertFile(request);
    }
  }
  // Does not return, so neither does RunProgram.
  EndProgram();
}

}  // namespace program
