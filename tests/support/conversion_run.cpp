#include "tests/support/conversion_run.h"

#include <filesystem>
#include <memory>

#include "convert/colours.h"
#include "kit/key_reader.h"
#include "kit/line_editor.h"
#include "kit/screen_write.h"
#include "platform/heap.h"

namespace testsupport {
namespace console = platform::console;

namespace {

std::unique_ptr<MessageConsole> current;

constexpr int kLeft = 10;
constexpr int kTop = 21;
constexpr std::uint8_t kTopLeft = 201;
constexpr std::uint8_t kTopRight = 187;

}  // namespace

void MessageConsole::Present(const console::Screen& screen) {
  HeadlessConsole::Present(screen);
  if (console::CharAt(kLeft, kTop) != kTopLeft) return;
  int right = kLeft + 1;
  while (right <= console::kColumns && console::CharAt(right, kTop) != kTopRight) ++right;
  Messages.push_back(console::RowText(kTop + 1, kLeft + 1, right - kLeft - 1));
}

void StartConverter(console::HeadlessConsole& con, std::size_t heapBudget) {
  platform::heap::Start(heapBudget);
  console::TheScreen() = console::Screen{};
  console::Use(&con);
  kit::ScreenWriteStartup();
  kit::KeyReaderStartup();
  kit::LineEditorStartup();
  convert::ColourStartup();
}

void StartConverter(std::size_t heapBudget) {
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

RunResult RunConversion(const convert::ConversionPair& pair, std::string_view fileName) {
  MessageConsole& con = *current;
  con.Messages.clear();
  con.Script.clear();
  // One conversion shows at most two messages.
  console::PushKeys(con, {platform::keys::Enter, platform::keys::Enter, platform::keys::Enter});
  convert::Conversion c;
  c.Pair = &pair;
  platform::Assign(c.FileName, fileName);
  RunResult result;
  result.Checked = convert::CheckFile(c);
  result.Loaded = result.Checked && convert::LoadFile(c);
  if (result.Loaded) {
    convert::BackupFile(c);
    convert::WriteConverted(c);
  }
  result.Messages = con.Messages;
  con.Script.clear();
  return result;
}

}  // namespace testsupport
