#pragma once
// Whether terminfo describes a terminal type, asked without ncurses keeping
// anything of the answer.
namespace platform::terminal {

bool TerminalTypeKnown(const char* term);

}  // namespace platform::terminal
