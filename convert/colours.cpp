#include "convert/colours.h"

#include "convert/file_services.h"
#include "kit/key_reader.h"
#include "kit/line_editor.h"
#include "kit/message_window.h"
#include "kit/screen_write.h"

namespace convert {
namespace {

constexpr ColourScheme kColourDisplay = {15, 14, 1};
constexpr ColourScheme kMonochromeDisplay = {15, 15, 0};
constexpr std::uint16_t kColourSegment = 0xB800;
constexpr int kMessageBack = 4;  // red, the background of every message window
constexpr int kMessageColumn = 10;
constexpr int kMessageRow = 21;
constexpr int kDoubleFrame = 2;

}  // namespace

ColourScheme Colours = kColourDisplay;

void ColourStartup() {
  Colours = kit::VideoSegment() == kColourSegment ? kColourDisplay : kMonochromeDisplay;
  kit::SetFieldColours(Colours.HighlightColour, Colours.BackgroundColour);
}

void ShowError(std::string_view message) {
  AlertBeep();
  kit::MessageWindow window;
  kit::OpenMessageWindow(window, kMessageColumn, kMessageRow, Colours.HighlightColour,
                         kMessageBack, kDoubleFrame, message);
  kit::ReadKey();
  kit::CloseMessageWindow(window);
}

}  // namespace convert
