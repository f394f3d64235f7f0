#pragma once
// Text broken into lines of a given width at its spaces, for the one-line
// messages the terminal shows outside the cell screen.

#include <string>
#include <string_view>
#include <vector>

namespace platform::terminal {

// The words of `text` (ASCII, separated by spaces) in lines of at most
// `width` characters, as many words to a line as fit, one space between
// them; a word longer than the width is cut into pieces of the width.
// No lines for a width below 1.
std::vector<std::string> WrapWords(std::string_view text, int width);

}  // namespace platform::terminal
