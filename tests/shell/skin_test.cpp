/*
 * Tests three helpers of the skin: reading skin colours from an ini text over a base set, taking
 * the program's folder from its path, and checking a bitmap before its pixels are used. Bitmap
 * builds the bytes of a little-endian bitmap file with adjustable header fields. Each picture case
 * changes fields of a valid default, so the result shows which rule refuses it. A valid picture
 * must also give back its pixel offset, width and height as written.
 */
#include "shell/skin.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace lmr {
namespace {

// Section and key names ignore case and blanks around '=' are allowed. A value counts only as
// exactly six hex digits; any other key, value or line leaves the base colour.
TEST(ParseSkinIni, ReadsColoursPerElementAndIgnoresTheRest) {
  const std::string ini =
      "; comment\r\n[Caption]\r\ncolor = 102030\r\nTEXT=abcdef\r\n[listbox]\nbogus=123456\ncolor=zz0000\n"
      "text=0A0B0C\n[button]\ntext=1234567\nno equals sign\n";
  TSkinColors base;
  TSkinColors c = ParseSkinIni(ini, base);
  // The six digits are read as one number in the order written, with no byte swapping.
  EXPECT_EQ(c.caption, 0x102030u);
  EXPECT_EQ(c.captionText, 0xABCDEFu);
  EXPECT_EQ(c.listbox, base.listbox);  // not a colour
  EXPECT_EQ(c.listboxText, 0x0A0B0Cu);
  EXPECT_EQ(c.buttonText, base.buttonText);  // seven digits
  EXPECT_EQ(c.panel, base.panel);
  // Garbage is no skin setting at all.
  std::string garbage(300, '\0');
  // Arbitrary bytes, i times 37 cut to a char; the caption must stay the base one.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 37);
  EXPECT_EQ(ParseSkinIni(garbage, base).caption, base.caption);
}

TEST(ProgramFolderOf, CutsAfterTheLastBackslashOrDriveColon) {
  EXPECT_EQ(ProgramFolderOf(std::string("D:\\Tools\\wizard.exe")), "D:\\Tools\\");
  EXPECT_EQ(ProgramFolderOf(std::string("D:wizard.exe")), "D:\\");
  EXPECT_EQ(ProgramFolderOf(std::string("\\\\server\\share\\w.exe")), "\\\\server\\share\\");
  // A bare name with no folder gives just a backslash.
  EXPECT_EQ(ProgramFolderOf(std::string("wizard.exe")), "\\");
  // A folder outside windows-1251 keeps its letters.
  EXPECT_EQ(ProgramFolderOf(std::u16string(u"D:\\Sch\u00FCler \u04D8\\w.exe")), u"D:\\Sch\u00FCler \u04D8\\");
  EXPECT_EQ(ProgramFolderOf(std::u16string(u"D:w.exe")), u"D:\\");
}

// A bitmap file: the file header, a 40-byte info header, and `pixelBytes`
// bytes of pixels; fields as given.
struct Bitmap {
  // The defaults describe a valid picture 6 pixels wide and 2 rows high, at 24 bits a pixel,
  // without compression.
  std::uint32_t pixelOffset = 54, infoSize = 40;
  std::int32_t width = 6, height = 2;
  std::uint16_t planes = 1, bits = 24;
  std::uint32_t compression = 0;
  // 6 pixels times 3 bytes is 18 bytes a row, padded to a multiple of 4, which is 20; two rows
  // give 40.
  std::size_t pixelBytes = 2 * 20;  // two rows of 18 bytes padded to 20
  std::string magic = "BM";

  // Writes the 14-byte file header and the 40-byte info header, then the pixel bytes; 14 + 40 =
  // 54, the default pixel offset.
  std::string Bytes() const {
    std::string b = magic;
    // Appends the n low bytes of v, least significant first.
    auto put = [&b](std::uint32_t v, int n) {
      for (int i = 0; i < n; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // The file size is always counted as 54 header bytes plus pixelBytes, whatever pixelOffset or
    // infoSize say.
    put(static_cast<std::uint32_t>(54 + pixelBytes), 4);
    put(0, 4);
    put(pixelOffset, 4);
    put(infoSize, 4);
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(planes, 2);
    put(bits, 2);
    put(compression, 4);
    put(0, 20);
    return b + std::string(pixelBytes, '\x7F');
  }
};

TEST(CheckSkinPicture, AcceptsOnlyPicturesWhoseDataHoldsEveryPromisedPixel) {
  struct Case {
    const char* what;
    Bitmap bitmap;
    bool valid;
  };
  // Starts from the valid default and applies the fields the given lambda sets.
  auto with = [](auto change) {
    Bitmap b;
    change(b);
    return b;
  };
  // The file is 94 bytes, so offset 54 + 41 = 95 starts past the end and offset 40 falls inside
  // the 54 header bytes. An info size of 108 needs more than the 40 bytes between the file header
  // and the pixels. INT32_MAX pixels of 3 bytes make a row larger than 32 bits can hold.
  const Case cases[] = {
      {"three faces of two pixels, two rows", Bitmap(), true},
      {"stored top-down", with([](Bitmap& b) { b.height = -2; }), true},
      {"one pixel byte short", with([](Bitmap& b) { b.pixelBytes -= 1; }), false},
      {"header promises far more than the data holds",
       with([](Bitmap& b) { b.width = 3000, b.height = 3000, b.pixelBytes = 100; }), false},
      {"rows whose size overflows 32 bits", with([](Bitmap& b) { b.width = INT32_MAX, b.height = 3; }), false},
      {"height of the most negative number", with([](Bitmap& b) { b.height = INT32_MIN; }), false},
      {"no rows", with([](Bitmap& b) { b.height = 0; }), false},
      {"narrower than three faces", with([](Bitmap& b) { b.width = 2; }), false},
      {"negative width", with([](Bitmap& b) { b.width = -6; }), false},
      {"pixels said to start beyond the data", with([](Bitmap& b) { b.pixelOffset = 54 + 41; }), false},
      {"pixels said to start inside the headers", with([](Bitmap& b) { b.pixelOffset = 40; }), false},
      {"info header too short", with([](Bitmap& b) { b.infoSize = 12; }), false},
      {"info header larger than the room before the pixels", with([](Bitmap& b) { b.infoSize = 108; }), false},
      {"8 bits a pixel", with([](Bitmap& b) { b.bits = 8; }), false},
      {"compressed", with([](Bitmap& b) { b.compression = 1; }), false},
      {"two planes", with([](Bitmap& b) { b.planes = 2; }), false},
      {"not a bitmap file", with([](Bitmap& b) { b.magic = "PK"; }), false},
  };
  for (const Case& c : cases) {
    const auto picture = CheckSkinPicture(c.bitmap.Bytes());
    EXPECT_EQ(picture.has_value(), c.valid) << c.what;
    // Fields are compared only for pictures that are valid and accepted.
    if (picture && c.valid) {
      EXPECT_EQ(picture->pixelOffset, c.bitmap.pixelOffset) << c.what;
      EXPECT_EQ(picture->width, c.bitmap.width) << c.what;
      EXPECT_EQ(picture->height, c.bitmap.height) << c.what;
    }
  }
  const std::string whole = Bitmap().Bytes();
  // Cuts to 0, 2, 13 and 53 bytes end before the magic, right after it, one byte short of the file
  // header, and one byte short of both headers; none may be accepted.
  for (std::size_t cut : {std::size_t{0}, std::size_t{2}, std::size_t{13}, std::size_t{53}}) {
    EXPECT_FALSE(CheckSkinPicture(whole.substr(0, cut))) << "cut to " << cut << " bytes";
  }
}

}  // namespace
}  // namespace lmr
