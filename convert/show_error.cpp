/*
 * Puts failures and lock waits in a window over the screen: a failure blocks until a key, a wait
 * is driven through the returned callbacks.
 */
#include "convert/show_error.h"

#include <memory>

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

platform::dos::LockWait WaitOnScreen() {
  // Shared so the window and its saved cells outlive this call, and copies of the callback close
  // the one that was opened.
  auto window = std::make_shared<kit::MessageWindow>();
  platform::dos::LockWait wait;
  wait.Waiting = [window](bool waiting) {
    if (waiting) {
      kit::OpenMessageWindow(*window, kMessageColumn, kMessageRow, Colours.HighlightColour,
                             Colours.BackgroundColour, kit::kFrameDouble, kLockWaitMessage);
    } else {
      kit::CloseMessageWindow(*window);
      // Closing only restores the cells; this shows them without waiting for the next key read.
      platform::console::Present();
    }
  };
  // A timeout gives 0, so waiting goes on; a key other than Esc just ends this pause early.
  wait.Pause = [](int ms) { return kit::ReadKeyWithin(ms) != platform::keys::Esc; };
  wait.Now = [] { return platform::console::Current().NowMs(); };
  return wait;
}

void AlertBeep() {
  kit::Sound(800, 150);
  kit::Sound(600, 100);
}

}  // namespace convert
