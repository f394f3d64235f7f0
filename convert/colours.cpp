#include "convert/colours.h"

#include <cstdint>

#include "kit/line_editor.h"
#include "kit/screen_write.h"

namespace convert {
namespace {

constexpr ColourScheme kColourDisplay = {15, 14, 1};
constexpr ColourScheme kMonochromeDisplay = {15, 15, 0};
constexpr std::uint16_t kColourSegment = 0xB800;

}  // namespace

ColourScheme Colours = kColourDisplay;

void ColourStartup() {
  Colours = kit::VideoSegment() == kColourSegment ? kColourDisplay : kMonochromeDisplay;
  kit::SetFieldColours(Colours.HighlightColour, Colours.BackgroundColour);
}

}  // namespace convert
