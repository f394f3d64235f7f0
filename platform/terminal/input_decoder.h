#pragma once
// Turning what the terminal sends into the console's key and mouse events.
// ncurses' keypad has already turned the sequences terminfo knows into its
// key codes; the decoder maps those, takes the common key sequences that
// terminfo did not define (see KeySequences), reads Esc and Alt-letters,
// UTF-8 characters, the meta bit and the mouse reports, and swallows the
// rest.

#include <span>

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/terminal/mouse_reports.h"

namespace platform::terminal {

constexpr int kNoInput = -1;

// One read of the terminal's input: a byte, an ncurses key code, or
// kNoInput when nothing arrives within waitMs (0: only what is waiting).
struct InputSource {
  int (*Read)(void* context, int waitMs);
  void* Context;
};

// An ncurses key code and the key it stands for.
struct CursesKey {
  int CursesCode;
  keys::Key Code;
};

struct DecoderState {
  bool Utf8 = true;
  CursesKey Named[16] = {};  // the codes ncurses assigns at run time (Ctrl-Home and the like)
  int NamedCount = 0;
  HeldButtons Held;
};

// A key sequence as terminals send it, the bytes after its Esc.
struct KeySequence {
  const char* Bytes;
  keys::Key Code;
};

// The CSI and SS3 forms of the cursor and editing keys, Home and End in
// their xterm, vt220 and rxvt forms, F1..F10 in the xterm, vt220 and
// Linux-console forms, and Ctrl-Home, Ctrl-End, Ctrl-Left and Ctrl-Right,
// taken whatever the terminal type says.
std::span<const KeySequence> KeySequences();

// Adds a run-time key code; silently ignored once the table is full.
void AddRuntimeKey(DecoderState& state, int cursesCode, keys::Key code);

// The key of an ncurses key code, 0 when it is none the system knows.
keys::Key KeyOfCursesCode(int cursesCode, const DecoderState& state);

// Decodes the input that begins with first (already read), reading what
// belongs to it from source. False when it is nothing the system knows.
bool DecodeInput(int first, const InputSource& source, DecoderState& state,
                 console::InputEvent& event);

}  // namespace platform::terminal
