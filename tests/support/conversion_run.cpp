/*
 * Starts the converter on a headless console and runs single conversions, collecting the text of
 * the message windows on the way. RunConversion queues keys and calls ConvertFile; each screen
 * presented meanwhile passes through MessageConsole::Present, which fills Messages for the result.
 * The console is shared through current, so StartConverter(heapBudget) must run before Console,
 * PushAnswers or RunConversion.
 */
#include "tests/support/conversion_run.h"

#include <filesystem>
#include <memory>

#include "convert/show_error.h"
#include "kit/text_colours.h"
#include "platform/heap.h"
#include "program/module_startup.h"

namespace testsupport {
namespace console = platform::console;

namespace {

std::unique_ptr<MessageConsole> current;

}  // namespace

void MessageConsole::Present(const console::Screen& screen) {
  HeadlessConsole::Present(screen);
  // ShowError's window, as the user sees it: its double frame's top-left
  // corner where every message window opens, on the red of messages; the
  // text runs to the top-right corner.
  constexpr std::uint8_t kTopLeft = 201;
  constexpr std::uint8_t kTopRight = 187;
  const int left = convert::kMessageColumn;
  const int top = convert::kMessageRow;
  const console::Cell corner = console::CellAt(left, top);
  // The mask keeps the three background bits: 0x4F and 0x4E both give 4, whatever the text colour.
  if (corner.Ch != kTopLeft || (corner.Attr >> 4 & 0x7) != kit::kRed) return;
  int right = left + 1;
  while (right < console::kColumns && console::CellAt(right, top).Ch != kTopRight) ++right;
  // With corners at columns 10 and 44, the text is the 33 cells from column 11.
  Messages.push_back(console::RowText(top + 1, left + 1, right - left - 1));
}

void StartConverter(console::HeadlessConsole& con, std::size_t heapBudget) {
  platform::heap::Start(heapBudget);
  console::TheScreen() = console::Screen{};
  console::Use(&con);
  program::StartModules();
}

void StartConverter(std::size_t heapBudget) {
  // Destroys the previous console, so references taken from Console() earlier dangle.
  current = std::make_unique<MessageConsole>();
  StartConverter(*current, heapBudget);
}

MessageConsole& Console() { return *current; }

void WorkDirTest::SetUp() {
  work = dir / "WORK";
  std::filesystem::create_directory(work);
  cwd = std::make_unique<ScopedCwd>(work);
  StartConverter();
}

void PushAnswers() {
  MessageConsole& con = *current;
  con.Messages.clear();
  con.Script.clear();
  // Unused keys stay in Script until RunConversion clears it.
  console::PushKeys(con, {platform::keys::Enter, platform::keys::Enter, platform::keys::Enter});
}

RunResult RunConversion(const convert::ConversionPair& pair, std::string_view fileName) {
  MessageConsole& con = *current;
  PushAnswers();
  convert::ConversionRequest request;
  request.Pair = &pair;
  platform::Assign(request.Source.FileName, fileName);
  RunResult result;
  result.Outcome = convert::ConvertFile(request);
  // A file that passed the check but was not converted gives Checked true and Loaded false.
  result.Checked = result.Outcome.Reached != convert::kNotChecked;
  result.Loaded = result.Outcome.Reached == convert::kConverted;
  result.Messages = con.Messages;
  con.Script.clear();
  return result;
}

}  // namespace testsupport
