#pragma once
// ShowError, the one way a failure reaches the user, and its two-tone alert.
#include <string_view>

#include "kit/message_window.h"
#include "platform/dos/directory_lock.h"

namespace convert {

// Where every message window opens: its top-left corner.
constexpr int kMessageColumn = 10;
constexpr int kMessageRow = 21;

// AlertBeep, then the message (at most 80 characters shown) in a red
// double-framed window at kMessageColumn, kMessageRow, until a key is
// pressed; then the cells and the cursor under the window come back.
void ShowError(std::string_view message);

// The wait for a directory's lock that another program holds, as the
// full-screen program shows it: kLockWaitMessage in a window at
// kMessageColumn, kMessageRow while it waits, on the console's clock; Esc
// gives the wait up.
constexpr std::string_view kLockWaitMessage =
    " Another program holds the lock: waiting (Esc gives up) ";
platform::dos::LockWait WaitOnScreen();

// 800 Hz for 150 ms, then 600 Hz for 100 ms.
void AlertBeep();

}  // namespace convert
