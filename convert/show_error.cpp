#include "convert/show_error.h"

#include "convert/colours.h"
#include "kit/key_reader.h"
#include "kit/screen_write.h"
#include "kit/speaker.h"
#include "kit/text_colours.h"

namespace convert {
namespace {

constexpr int kMessageBack = kit::kRed;  // the background of every message window

}  // namespace

void ShowError(std::string_view message) {
  AlertBeep();
  kit::MessageWindow window;
  kit::OpenMessageWindow(window, kMessageColumn, kMessageRow, Colours.HighlightColour, kMessageBack,
                         kit::kFrameDouble, message);
  kit::ReadKey();
  kit::CloseMessageWindow(window);
}

void AlertBeep() {
  kit::Sound(800, 150);
  kit::Sound(600, 100);
}

}  // namespace convert
