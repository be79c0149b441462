// The real window's console font with the sizes a damaged settings file can
// ask for: whatever the size, the cell stays within what a screen shows and a
// glyph is drawn into a mask of the cell's size.
#include <gtest/gtest.h>

#include <climits>

#include "platform/sdl/console_font.h"

namespace platform::sdl {
namespace {

TEST(ConsoleFont, ExtremeSizesGiveACellAScreenCanShow) {
  struct Case {
    int width, height;
  } const cases[] = {{100000000, 100000000}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {INT_MIN, 28}, {13, INT_MIN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    ConsoleFont font;
    font.Create(FontSpec{"DejaVu Sans Mono", c.width, c.height, 0});
    const FontMetrics m = font.Metrics();
    EXPECT_GE(m.averageWidth, 1);
    EXPECT_LE(m.averageWidth, 1024);
    EXPECT_GE(m.height, 1);
    EXPECT_LE(m.height, 1024 * 2);  // a negative size is the character's height; its line is a little taller
    EXPECT_EQ(font.Glyph('W').size(),
              static_cast<std::size_t>(m.averageWidth) * static_cast<std::size_t>(m.height));
  }
  ReleaseFontLookup();
}

}  // namespace
}  // namespace platform::sdl
