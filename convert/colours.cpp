/*
 * Picks one of two fixed colour schemes by the video segment, which must already be known when
 * ColourStartup runs.
 */
#include "convert/colours.h"

#include <cstdint>

#include "kit/line_editor.h"
#include "kit/screen_write.h"
#include "kit/text_colours.h"

namespace convert {
namespace {

constexpr ColourScheme kColourDisplay = {kit::kWhite, kit::kYellow, kit::kBlue};
constexpr ColourScheme kMonochromeDisplay = {kit::kWhite, kit::kWhite, kit::kBlack};
constexpr std::uint16_t kColourSegment = 0xB800;

}  // namespace

ColourScheme Colours = kColourDisplay;

void ColourStartup() {
  Colours = kit::VideoSegment() == kColourSegment ? kColourDisplay : kMonochromeDisplay;
  // Must follow the assignment above: set earlier, the fields would be yellow on blue on a
  // monochrome display too.
  kit::SetFieldColours(Colours.HighlightColour, Colours.BackgroundColour);
}

}  // namespace convert
