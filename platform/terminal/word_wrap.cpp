/*
 * A single pass over the text cuts out words at the spaces, gathers them in one open line, and
 * stores that line when the next word does not fit.
 */
#include "platform/terminal/word_wrap.h"

#include <cstddef>

namespace platform::terminal {

std::vector<std::string> WrapWords(std::string_view text, int width) {
  std::vector<std::string> lines;
  if (width < 1) return lines;
  const std::size_t limit = static_cast<std::size_t>(width);
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end;
    // The 1 is the joining space: at width 7, "abc" and "def" just fit.
    if (!line.empty() && line.size() + 1 + word.size() > limit) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    // A word wider than a line fills whole lines; its rest starts the next.
    while (line.size() + word.size() > limit) {
      // At width 3, "abcdefgh" stores "abc" and "def" and leaves "gh" open.
      const std::size_t room = limit - line.size();
      line += word.substr(0, room);
      word.remove_prefix(room);
      lines.push_back(line);
      line.clear();
    }
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace platform::terminal
