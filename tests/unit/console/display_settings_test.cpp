// Display settings read from TALIRA.INI: every key, its default, the empty
// value, the integer conversion and the colour table.
#include <functional>
#include <optional>
#include <string>

#include "console_test_support.h"

namespace console_test {
namespace {

using console::DisplaySettings;

class DisplaySettingsTest : public RecordingConsoleTest {
 protected:
  // Each Read restarts the console so no earlier case's settings remain. It then writes or deletes
  // the file and reads it again. The reference it returns is to the current settings, so it
  // changes with the next Read.
  const DisplaySettings& Read(const std::optional<std::string>& file) {
    RestartConsole();
    if (file) {
      drive_.WriteSettings(*file);
    } else {
      std::filesystem::remove(drive_.Root() / "windows" / "TALIRA.INI");
    }
    console::ReadDisplaySettings();
    return console::CurrentDisplaySettings();
  }
};

// These defaults are the identity colour map, attribute 0x0F, factor 2, no braille, and the font
// size computed for the default work area.
void ExpectDefaults(const DisplaySettings& d) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(d.colourMap[i], i);
  EXPECT_FALSE(d.coloursFixed);
  EXPECT_FALSE(d.slowScroll);
  EXPECT_EQ(d.attribute, 0x0F);
  EXPECT_EQ(d.brailleMode, 0);
  EXPECT_EQ(d.magnification, 2);
  EXPECT_EQ(d.fontFace, "Lucida Console");
  EXPECT_EQ(d.fontWidth, 12);  // 80 cells of 12 fit 1024 pixels, of 13 they would not
  EXPECT_EQ(d.fontHeight, 28);
  EXPECT_EQ(d.fontWeight, 0);
  EXPECT_FALSE(d.maximise);
}

TEST_F(DisplaySettingsTest, FilesWithoutSettingsGiveEveryDefault) {
  std::string binary;
  // The binary bytes step by 37 modulo 256, and '[' is replaced by 0 so that no section header can
  // begin anywhere in them.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37 + 11) % 256 == '[' ? 0 : (i * 37 + 11) % 256);
  const std::optional<std::string> files[] = {
      std::nullopt,
      std::string(),
      std::string("[TEMBRIKA]\nCORLETRA=3\n"),
      std::string("[VIDEO]\n"),
      binary,
      std::string(100000, 'z'),
  };
  int index = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(index++);
    ExpectDefaults(Read(file));
    // The attribute in use must follow the default too, not only the stored settings.
    EXPECT_EQ(console::CurrentAttribute(), 0x0F);
  }
}

struct SettingCase {
  std::string file;
  std::function<void(const DisplaySettings&)> check;
};

TEST_F(DisplaySettingsTest, EachKeyAndItsValues) {
  // The attribute is the low byte of (background << 4) | foreground: 1 and 31 give 0x1F, and 257
  // and $0E give 0x101E, cut to 0x1E. An empty CORLETRA gives foreground 7; an empty CORFUNDO and
  // the word verde both count as 0. In the yes/no keys, sim and S mean yes, and NAO and empty mean
  // no. Only CANTOTELA=NAO maximises. FONTE is cut to 79 characters. An empty LARGURALETRA keeps
  // the computed 12, but ALTURALETRA=alto gives 0. Section and key names ignore case, and blanks
  // and the CR are trimmed.
  const SettingCase cases[] = {
      {"[VIDEO]\nCORLETRA=\n", [](const DisplaySettings& d) { EXPECT_EQ(d.attribute, 0x07); }},
      {"[VIDEO]\nCORFUNDO=1\nCORLETRA=14\n", [](const DisplaySettings& d) { EXPECT_EQ(d.attribute, 0x1E); }},
      {"[VIDEO]\nCORFUNDO=\nCORLETRA=2\n", [](const DisplaySettings& d) { EXPECT_EQ(d.attribute, 0x02); }},
      // A foreground above 15 spills into the background nibble.
      {"[VIDEO]\nCORFUNDO=1\nCORLETRA=31\n", [](const DisplaySettings& d) { EXPECT_EQ(d.attribute, 0x1F); }},
      {"[VIDEO]\nCORFUNDO=2\nCORLETRA=33\n", [](const DisplaySettings& d) { EXPECT_EQ(d.attribute, 0x21); }},
      {"[VIDEO]\nCORFUNDO=257\nCORLETRA=$0E\n", [](const DisplaySettings& d) { EXPECT_EQ(d.attribute, 0x1E); }},
      {"[VIDEO]\nCORLETRA=verde\n", [](const DisplaySettings& d) { EXPECT_EQ(d.attribute, 0x00); }},
      {"[VIDEO]\nCORESFIXAS=sim\nLENTO=S\n",
       [](const DisplaySettings& d) {
         EXPECT_TRUE(d.coloursFixed);
         EXPECT_TRUE(d.slowScroll);
       }},
      {"[VIDEO]\nCORESFIXAS=NAO\nLENTO=\n",
       [](const DisplaySettings& d) {
         EXPECT_FALSE(d.coloursFixed);
         EXPECT_FALSE(d.slowScroll);
       }},
      {"[VIDEO]\nAMPLIF=4x\n", [](const DisplaySettings& d) { EXPECT_EQ(d.magnification, 4); }},
      {"[VIDEO]\nAMPLIF=9\n", [](const DisplaySettings& d) { EXPECT_EQ(d.magnification, 1); }},
      {"[VIDEO]\nAMPLIF=7\n", [](const DisplaySettings& d) { EXPECT_EQ(d.magnification, 7); }},
      {"[VIDEO]\nAMPLIF=8\n", [](const DisplaySettings& d) { EXPECT_EQ(d.magnification, 0); }},
      {"[VIDEO]\nAMPLIF=\n", [](const DisplaySettings& d) { EXPECT_EQ(d.magnification, 2); }},
      {"[VIDEO]\nAMPLIF=34\n", [](const DisplaySettings& d) { EXPECT_EQ(d.magnification, 3); }},
      {"[BRAILLE]\nMODO=2\n", [](const DisplaySettings& d) { EXPECT_EQ(d.brailleMode, 2); }},
      {"[BRAILLE]\nMODO=3\n", [](const DisplaySettings& d) { EXPECT_EQ(d.brailleMode, 3); }},
      {"[BRAILLE]\nMODO=\n", [](const DisplaySettings& d) { EXPECT_EQ(d.brailleMode, 0); }},
      {"[BRAILLE]\nMODO=5\n", [](const DisplaySettings& d) { EXPECT_EQ(d.brailleMode, 1); }},
      {"[VIDEO]\nFONTE=Courier New\n", [](const DisplaySettings& d) { EXPECT_EQ(d.fontFace, "Courier New"); }},
      {"[VIDEO]\nFONTE=\n", [](const DisplaySettings& d) { EXPECT_EQ(d.fontFace, ""); }},
      {"[VIDEO]\nFONTE=" + std::string(200, 'f') + "\n",
       [](const DisplaySettings& d) { EXPECT_EQ(d.fontFace, std::string(79, 'f')); }},
      {"[VIDEO]\nLARGURALETRA=10\nALTURALETRA=0x14\n",
       [](const DisplaySettings& d) {
         EXPECT_EQ(d.fontWidth, 10);
         EXPECT_EQ(d.fontHeight, 20);
       }},
      {"[VIDEO]\nLARGURALETRA=\nALTURALETRA=alto\n",
       [](const DisplaySettings& d) {
         EXPECT_EQ(d.fontWidth, 12);
         EXPECT_EQ(d.fontHeight, 0);
       }},
      {"[VIDEO]\nPESOLETRA=700\n", [](const DisplaySettings& d) { EXPECT_EQ(d.fontWeight, 700); }},
      {"[VIDEO]\nCANTOTELA=NAO\n", [](const DisplaySettings& d) { EXPECT_TRUE(d.maximise); }},
      {"[VIDEO]\nCANTOTELA=SIM\n", [](const DisplaySettings& d) { EXPECT_FALSE(d.maximise); }},
      {"[VIDEO]\nCANTOTELA=S\n", [](const DisplaySettings& d) { EXPECT_FALSE(d.maximise); }},
      {"[VIDEO]\nCANTOTELA=s\n", [](const DisplaySettings& d) { EXPECT_FALSE(d.maximise); }},
      {"[VIDEO]\nCANTOTELA=\n", [](const DisplaySettings& d) { EXPECT_FALSE(d.maximise); }},
      {"[VIDEO]\nTABCORES=\n",
       [](const DisplaySettings& d) {
         for (int i = 0; i < 16; ++i) EXPECT_EQ(d.colourMap[i], i);
       }},
      {"[video]\n  corletra = 12  \r\n", [](const DisplaySettings& d) { EXPECT_EQ(d.attribute, 0x0C); }},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.file);
    c.check(Read(c.file));
  }
}

TEST_F(DisplaySettingsTest, TheFontIsCreatedFromTheSettings) {
  // The face and weight come from the file, while the size is still the computed one.
  Read("[VIDEO]\nFONTE=Courier New\nPESOLETRA=700\n");
  ASSERT_TRUE(rec_->fontSpec.has_value());
  EXPECT_EQ(rec_->fontSpec->face, "Courier New");
  EXPECT_EQ(rec_->fontSpec->width, 12);
  EXPECT_EQ(rec_->fontSpec->height, 28);
  EXPECT_EQ(rec_->fontSpec->weight, 700);
}

TEST_F(DisplaySettingsTest, TheComputedFontSizeFollowsTheWorkArea) {
  rec_->workArea = {0, 0, 1280, 800};
  const DisplaySettings& d = Read(std::nullopt);
  EXPECT_EQ(d.fontWidth, 16);
  EXPECT_EQ(d.fontHeight, 30);
  // Only the size of the work area counts, not its origin: 900 - 100 by 650 - 50 is 800 by 600.
  rec_->workArea = {100, 50, 900, 650};  // 800 x 600
  EXPECT_EQ(Read(std::nullopt).fontWidth, 10);
  EXPECT_EQ(Read(std::nullopt).fontHeight, 22);
}

// The two bounds below check that the frame, the caption and the computed grid fit the work area
// together. With a 4-pixel frame and a 30-pixel caption, height 28 would need 8 + 30 + 700 = 738 >
// 734 pixels, while 27 needs 713.
TEST_F(DisplaySettingsTest, TheComputedCellsLetTheWholeGridFitTheWorkArea) {
  struct Case {
    platform::Rect work;
    platform::FrameMetrics frame;
    int width, height;
  } const cases[] = {
      {{0, 0, 1024, 734}, {0, 0, 0, 1024, 768}, 12, 28},   // 13 would cut off column 80
      {{0, 0, 1024, 734}, {4, 4, 30, 1024, 768}, 12, 27},  // a frame and a caption
      {{0, 0, 1024, 600}, {0, 0, 0, 1024, 600}, 12, 22},   // the proportions, as before
      {{0, 0, 1920, 1040}, {0, 0, 0, 1920, 1080}, 24, 39},
  };
  for (const Case& c : cases) {
    rec_->workArea = c.work;
    rec_->frame = c.frame;
    const DisplaySettings& d = Read(std::nullopt);
    EXPECT_EQ(d.fontWidth, c.width) << c.work.right;
    EXPECT_EQ(d.fontHeight, c.height) << c.work.bottom;
    EXPECT_LE(2 * c.frame.frameWidth + 80 * d.fontWidth, c.work.right - c.work.left);
    EXPECT_LE(2 * c.frame.frameHeight + c.frame.captionHeight + 25 * d.fontHeight, c.work.bottom - c.work.top);
  }
}

// Set values are bounded in size by the 1024 by 734 work area, and the bound keeps the sign, so
// the most negative value becomes -1024 and -734; -20 is within bounds and stays. The font that is
// created gets the same width.
TEST_F(DisplaySettingsTest, ExtremeFontSizesAreKeptToTheWorkArea) {
  struct Case {
    const char* value;
    std::int32_t width, height;  // work area 1024 x 734
  } const cases[] = {
      {"100000000", 1024, 734}, {"2147483647", 1024, 734}, {"-2147483648", -1024, -734}, {"-20", -20, -20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const DisplaySettings& d =
        Read(std::string("[VIDEO]\nLARGURALETRA=") + c.value + "\nALTURALETRA=" + c.value + "\n");
    EXPECT_EQ(d.fontWidth, c.width);
    EXPECT_EQ(d.fontHeight, c.height);
    ASSERT_TRUE(rec_->fontSpec.has_value());
    EXPECT_EQ(rec_->fontSpec->width, c.width);
  }
}

struct IntegerCase {
  const char* text;
  std::int32_t value;
  bool whole;
};

// Leading spaces and one sign are accepted, but a tab is not. A '$', 'x' or '0x' prefix means hex.
// value holds the leading digits, and whole is false if anything follows, even a blank. At 11
// nines the reading stops with nine digits, before the value passes the int32 range. $FFFFFFFF
// wraps to -1.
TEST_F(DisplaySettingsTest, IntegerConversion) {
  const IntegerCase cases[] = {
      {"12", 12, true},          {"  -7", -7, true},        {"+3", 3, true},
      {"$1F", 31, true},         {"x1f", 31, true},         {"0x10", 16, true},
      {"-$10", -16, true},       {"4x", 4, false},          {"abc", 0, false},
      {"", 0, false},            {"-", 0, false},           {"$", 0, false},
      {"12 ", 12, false},        {"1,2", 1, false},         {"2147483647", 2147483647, true},
      {"-2147483648", INT32_MIN, true},                     {"99999999999", 999999999, false},
      {"$FFFFFFFF", -1, true},   {"007", 7, true},          {"\t5", 0, false},
  };
  for (const IntegerCase& c : cases) {
    const console::detail::IntegerValue v = console::detail::ParseInteger(c.text);
    EXPECT_EQ(v.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(v.whole, c.whole) << '"' << c.text << '"';
  }
}

struct ColourTableCase {
  const char* value;
  std::vector<int> firstEntries;  // the map starts as the identity
};

TEST_F(DisplaySettingsTest, ColourTableParsing) {
  // Items fill the map from entry 0 in order, and each value is kept in a byte, so 300 is stored
  // as 44. There is no check against 15, so 16 is stored. An item without a leading number stores
  // 0 and stops the parsing. A leading blank stores only the first number. Eighteen items set all
  // sixteen entries.
  const ColourTableCase cases[] = {
      {"15,14", {15, 14, 2, 3}},
      {"4,1", {4, 1, 2, 3}},
      // A blank after a comma: the next item reaches the following comma,
      // its leading number is stored and parsing stops.
      {"4, 1,9,9", {4, 1, 2, 3}},
      {"1,x,3", {1, 0, 2, 3}},
      {"7,,9", {7, 0, 2, 3}},
      {"300,2", {44, 2, 2, 3}},
      {" 5,6", {5, 1, 2, 3}},
      {"5,6 ", {5, 6, 2, 3}},
      {"16", {16, 1, 2, 3}},
      {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const ColourTableCase& c : cases) {
    std::uint8_t map[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    console::detail::ParseColourTable(c.value, map);
    for (std::size_t i = 0; i < c.firstEntries.size(); ++i) {
      EXPECT_EQ(map[i], c.firstEntries[i]) << '"' << c.value << "\" entry " << i;
    }
  }
  // Through the settings file too (the reader trims the value).
  EXPECT_EQ(Read("[VIDEO]\nTABCORES=3,2,1\n").colourMap[0], 3);
  EXPECT_EQ(console::CurrentDisplaySettings().colourMap[2], 1);
  EXPECT_EQ(console::CurrentDisplaySettings().colourMap[3], 3);
}

}  // namespace
}  // namespace console_test
