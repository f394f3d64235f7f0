#include "platform/terminal/terminal_type.h"
// <term.h> last of all: it defines a macro for every capability name.
#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace platform::terminal {

bool TerminalTypeKnown(const char* term) {
  int error = 0;
  TERMINAL* const before = cur_term;
  if (setupterm(term, STDOUT_FILENO, &error) != OK) return false;
  del_curterm(cur_term);
  set_curterm(before);
  return true;
}

}  // namespace platform::terminal
