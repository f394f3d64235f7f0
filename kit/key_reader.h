#pragma once
// The key reader: one call waits for one key and returns its code
// (platform/keys.h). The screen is shown before every wait. Mouse movements
// and buttons become the six mouse keys; Ctrl-C is Ctrl-Break.
#include "platform/keys.h"

namespace kit {

// Looks for a mouse and sets the horizontal threshold to 1.
void KeyReaderStartup();
bool MousePresent();

// Columns the mouse must move sideways for mouse left / mouse right.
void SetMouseThreshold(int columns);
int MouseThreshold();

platform::keys::Key ReadKey();

}  // namespace kit
