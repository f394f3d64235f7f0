// Terminfo look-ups for the harness, apart from the rest because <term.h>
// defines a macro for every capability name.
#include "tests/e2e/harness.h"
// <term.h> last of all: its macros would rename whatever follows it.
#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace e2e {
namespace {

// Loads a terminal type's description as the current one; false when
// terminfo does not know it.
bool Load(const std::string& term) {
  int error = 0;
  return setupterm(term.c_str(), STDOUT_FILENO, &error) == OK;
}

void Unload() {
  if (cur_term != nullptr) del_curterm(cur_term);
}

}  // namespace

bool TermKnown(const std::string& term) {
  const bool known = Load(term);
  if (known) Unload();
  return known;
}

std::string TerminfoString(const std::string& term, const char* capability) {
  if (!Load(term)) return {};
  const char* s = tigetstr(capability);
  std::string value = (s == nullptr || s == reinterpret_cast<const char*>(-1)) ? "" : s;
  Unload();
  return value;
}

}  // namespace e2e
