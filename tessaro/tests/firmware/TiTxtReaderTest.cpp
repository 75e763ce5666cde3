/*
 * Checks the TI-TXT reader, which turns text into addressed blocks ready for download. Real files
 * and their rewritten variants are compared with the image srec_cat makes, and small texts written
 * here pin down the block sizes, the line handling and the errors. Blocks are flattened to a byte
 * map where only the content matters, and reduced to their sizes where the splitting matters.
 */
#include <gtest/gtest.h>

#include "FirmwareFiles.h"
#include "tessaro/comm/TiTxtReader.h"

namespace {

using namespace tessaro;
using firmware_test::Image;

// Block limits vanish here, so two different splits of the same data compare equal.
Image ImageOf(const TiTxtImage& t) {
  Image image;
  for (const TiTxtBlock& b : t.Blocks) {
    for (qsizetype i = 0; i < b.Bytes.size(); ++i) image[b.Address + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(b.Bytes[i]);
  }
  return image;
}

std::vector<int> Sizes(const TiTxtImage& t) {
  std::vector<int> sizes;
  for (const TiTxtBlock& b : t.Blocks) sizes.push_back(static_cast<int>(b.Bytes.size()));
  return sizes;
}

// Byte b of line l is (l + b) & 0xFF, so neighbouring lines differ. Each value takes three
// characters with its blank, so 100 values make a line of 300.
QByteArray Lines(int count, int bytesPerLine, const char* address = "@C000") {
  QByteArray text = QByteArray(address) + "\r\n";
  for (int l = 0; l < count; ++l) {
    for (int b = 0; b < bytesPerLine; ++b) text += QByteArray::number((l + b) & 0xFF, 16).rightJustified(2, '0') + ' ';
    text += "\r\n";
  }
  return text + "q\r\n";
}

TEST(TiTxtReader, EveryFileAndVariantGivesSrecCatsImage) {
  QTemporaryDir dir;
  for (const auto& v : firmware_test::Variants(dir)) {
    const TiTxtImage t = ReadTiTxt(firmware_test::ReadAll(v.path));
    EXPECT_EQ(t.Status, 0) << v.label.toStdString();
    EXPECT_EQ(ImageOf(t), firmware_test::SrecImage(v.path)) << v.label.toStdString();
    for (const TiTxtBlock& b : t.Blocks) {
      EXPECT_LE(b.Bytes.size(), kTiTxtBlockSize) << v.label.toStdString();
      // The sum is the address behind the last byte, so 0x10000 itself is allowed.
      EXPECT_LE(b.Address + b.Bytes.size(), 0x10000u) << v.label.toStdString();
    }
    // The separate line counter must agree with the lines the reader went through.
    EXPECT_EQ(CountTiTxtLines(firmware_test::ReadAll(v.path)), t.Lines) << v.label.toStdString();
  }
}

TEST(TiTxtReader, TheTestFilesInBlocks) {
  const TiTxtImage blinky = ReadTiTxt(firmware_test::ReadAll(firmware_test::TestDataFile("udl_blinky.txt")));
  ASSERT_EQ(blinky.Status, 0);
  EXPECT_EQ(Sizes(blinky), (std::vector<int>{78, 4, 4, 22}));
  EXPECT_EQ(blinky.Blocks[0].Address, 0xC000u);  // "@c000"
  // 0xFFEA plus the 22 bytes of this block is 0x10000, so it fills memory up to its last byte.
  EXPECT_EQ(blinky.Blocks[3].Address, 0xFFEAu);
  EXPECT_EQ(blinky.Lines, 14);  // the "q" line included

  // "q" without a line end.
  const QByteArray patchText = firmware_test::ReadAll(firmware_test::TestDataFile("ti_patch.txt"));
  ASSERT_TRUE(patchText.endsWith('q'));
  const TiTxtImage patch = ReadTiTxt(patchText);
  EXPECT_EQ(patch.Status, 0);
  EXPECT_EQ(Sizes(patch), (std::vector<int>{194}));
  EXPECT_EQ(patch.Lines, 15);
}

// Data is collected line by line and written once more than 224 bytes wait. With lines of 67, four
// make 268: 240 go out and 28 stay. Three more make 229, of which 228 go so that the block ends at
// an even address; the last byte and the eighth line make 68. From 0xC001 the first block is 239
// bytes, ending at 0xC0F0, and the next 230 go out whole.
TEST(TiTxtReader, BlockBoundaries) {
  const struct {
    const char* what;
    QByteArray text;
    std::vector<int> sizes;
  } cases[] = {
      {"14 lines of 16: 224 bytes wait for the end", Lines(14, 16), {224}},
      {"15 lines of 16: one block of 240", Lines(15, 16), {240}},
      {"31 lines of 16", Lines(31, 16), {240, 240, 16}},
      {"20 lines of 32: never more than 240", Lines(20, 32), {240, 240, 160}},
      {"8 lines of 67: over 224 writes what there is, up to 240, ending even", Lines(8, 67), {240, 228, 68}},
      {"8 lines of 67 from an odd address", Lines(8, 67, "@C001"), {239, 230, 67}},
      {"one line of 250", Lines(1, 250), {240, 10}},
      {"an @ line writes what is collected", "@C000\n01 02 03\n@C010\n04\nq\n", {3, 1}},
      {"a section going on where the last ends is one run", "@0200\n01 02 03\n@0203\n04\nq\n", {4}},
  };
  for (const auto& c : cases) {
    const TiTxtImage t = ReadTiTxt(c.text);
    EXPECT_EQ(t.Status, 0) << c.what;
    EXPECT_EQ(Sizes(t), c.sizes) << c.what;
  }
}

TEST(TiTxtReader, LinesAreReadWholeWithEitherLineEnd) {
  // Two values and LF alone: both bytes (a three-character scan would lose the last).
  EXPECT_EQ(ImageOf(ReadTiTxt("@0200\n01 02\nq\n")), (Image{{0x200, 1}, {0x201, 2}}));
  EXPECT_EQ(ImageOf(ReadTiTxt("@0200\r\n01 02\r\nq\r\n")), (Image{{0x200, 1}, {0x201, 2}}));
  // Trailing blanks, tabs, one-digit values, lower case, no final line end.
  EXPECT_EQ(ImageOf(ReadTiTxt("@0200 \r\n1 a\tFF  \r\nq")), (Image{{0x200, 1}, {0x201, 10}, {0x202, 0xFF}}));
  // A line of 100 values, 300 characters: every one of them.
  EXPECT_EQ(ImageOf(ReadTiTxt(Lines(1, 100, "@0200"))).size(), 100u);
}

// The reader leaves odd addresses as they are; the padding belongs to the frame. Two bytes at
// 0xFFFE still fit, and the section behind "q" gives no block.
TEST(TiTxtReader, OddAddressesSectionsAndTheEnd) {
  const TiTxtImage t = ReadTiTxt("@C001\n01 02 03\n@FFFE\nAA BB\nq\n@1000\n77\n");
  EXPECT_EQ(t.Status, 0);
  ASSERT_EQ(t.Blocks.size(), 2u);
  EXPECT_EQ(t.Blocks[0].Address, 0xC001u);
  EXPECT_EQ(t.Blocks[1].Address, 0xFFFEu);
  EXPECT_EQ(t.Blocks[1].Bytes, QByteArray("\xAA\xBB"));
  EXPECT_EQ(t.Lines, 5);  // nothing after "q" is read
  EXPECT_EQ(CountTiTxtLines("@C001\n01 02 03\n@FFFE\nAA BB\nq\n@1000\n77\n"), 5);
  // Without "q" the file ends at its end.
  EXPECT_EQ(Sizes(ReadTiTxt("@C000\n01 02")), (std::vector<int>{2}));
}

// Blocks completed before the error stay in the result: the "@D000" line closes the 2 bytes at
// 0xC000, so they remain when ZZ fails. Bytes still being collected are dropped, as the 01 before
// the upper-case Q shows. A file that yields no data at all is an error too.
TEST(TiTxtReader, BadInputFailsWith97BeforeItsBlock) {
  const struct {
    const char* what;
    QByteArray text;
    std::vector<int> sizesBefore;
  } cases[] = {
      {"empty", "", {}},
      {"only q", "q\n", {}},
      {"an address and no data", "@C000\nq\n", {}},
      {"data before the first @", "01 02\n@C000\n03\n", {}},
      {"three digits", "@C000\n123\n", {}},
      {"not hexadecimal", "@C000\n01 0G\n", {}},
      {"address past 0xFFFF", "@10000\n01\n", {}},
      {"bad address", "@C0X0\n01\n", {}},
      {"empty address", "@\n01\n", {}},
      {"block reaching past 0xFFFF", "@FFFE\n01 02 03\n", {}},
      {"a good block, then a bad token", "@C000\n01 02\n@D000\n03 ZZ\n", {2}},
      {"upper-case Q is no end", "@C000\n01\nQ\n", {}},
  };
  for (const auto& c : cases) {
    const TiTxtImage t = ReadTiTxt(c.text);
    EXPECT_EQ(t.Status, 97) << c.what;
    EXPECT_EQ(Sizes(t), c.sizesBefore) << c.what;
  }
}

}  // namespace
