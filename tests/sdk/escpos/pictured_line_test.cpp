// Lines the character tables do not hold go out as raster bit images of their rows, at
// the character size and alignment the SDK last sent; lines they hold stay text.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "printer_session.h"

namespace ostrel::test {
namespace {

constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t GS = 0x1D;

#ifndef _WIN32

// One row of a pictured line as it arrived: ESC a n, then GS v 0 with its data.
struct RasterRow {
    int align = -1;
    int widthBytes = 0;
    int rows = 0;
    std::size_t inkDots = 0;
};

// The bytes split into raster rows and the other bytes (text and commands), in order.
struct Stream {
    std::vector<RasterRow> pictures;
    Bytes other;
    std::vector<std::size_t> picturesBefore;  // for each byte of `other`, the pictures before it
};

Stream split(const Bytes &bytes) {
    Stream stream;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (at + 11 <= bytes.size() && bytes[at] == ESC && bytes[at + 1] == 'a' && bytes[at + 3] == GS &&
            bytes[at + 4] == 'v' && bytes[at + 5] == '0') {
            RasterRow row;
            row.align = bytes[at + 2];
            row.widthBytes = bytes[at + 7] | bytes[at + 8] << 8;
            row.rows = bytes[at + 9] | bytes[at + 10] << 8;
            const std::size_t data = at + 11;
            const std::size_t size = static_cast<std::size_t>(row.widthBytes) * static_cast<std::size_t>(row.rows);
            if (data + size > bytes.size()) {
                ADD_FAILURE() << "raster image cut short at " << at;
                break;
            }
            for (std::size_t i = data; i < data + size; ++i) row.inkDots += static_cast<std::size_t>(__builtin_popcount(bytes[i]));
            stream.pictures.push_back(row);
            at = data + size;
            continue;
        }
        stream.other.push_back(bytes[at++]);
        stream.picturesBefore.push_back(stream.pictures.size());
    }
    return stream;
}

class PicturedLine : public PrinterSession {
protected:
    void SetUp() override {
        PrinterSession::SetUp();
        // The printer's power-on modes, whatever earlier tests of this program set.
        ASSERT_EQ(POS_Control_ReSet(), 0);
        ASSERT_EQ(POS_Output_SetPicturedTextFont(nullptr, 0), 0);
        sent();
    }
    void TearDown() override {
        POS_Control_ReSet();
        POS_Output_SetPicturedTextFont(nullptr, 0);
        PrinterSession::TearDown();
    }
};

TEST_F(PicturedLine, LineNoTableHolds_IsOneRasterRowAndNoText) {
    ASSERT_EQ(POS_Output_PrintStringUTF8("Ελληνικά ✓\n"), 0);
    const Stream stream = split(sent());
    ASSERT_EQ(stream.pictures.size(), 1u);
    EXPECT_EQ(stream.pictures[0].align, 0);
    EXPECT_EQ(stream.pictures[0].rows, 30);  // font A's 24 dots and the line spacing
    EXPECT_GT(stream.pictures[0].widthBytes, 5);
    EXPECT_LT(stream.pictures[0].widthBytes, 72);
    EXPECT_GT(stream.pictures[0].inkDots, 200u);
    EXPECT_EQ(stream.other, Bytes{});  // the picture is the line's feed
}

TEST_F(PicturedLine, HeldLinesAroundItStayText) {
    ASSERT_EQ(POS_Output_PrintStringUTF8("Pão\nשלום 42\nFim\n"), 0);
    const Stream stream = split(sent());
    ASSERT_EQ(stream.pictures.size(), 1u);
    EXPECT_EQ(stream.other, (Bytes{'P', ESC, 't', 3, 0x84, 'o', '\n', 'F', 'i', 'm', '\n'}));
    // Pão and its line feed before the picture, Fim after it.
    EXPECT_EQ(stream.picturesBefore[6], 0u);
    EXPECT_EQ(stream.picturesBefore[7], 1u);
}

struct ModeCase {
    const char *what;
    int align;
    int isFont;  // 1 font A, 0 font B
    int doubleWidth;
    int doubleHeight;
    int rows;
};

void PrintTo(const ModeCase &c, std::ostream *out) { *out << c.what; }

class PicturedLineModes : public PicturedLine, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PicturedLineModes, FollowsAlignmentAndCharacterSize) {
    const ModeCase &c = GetParam();
    ASSERT_EQ(POS_Output_PrintStringUTF8("Ωμέγα\n"), 0);
    const Stream single = split(sent());
    ASSERT_EQ(single.pictures.size(), 1u);
    ASSERT_EQ(POS_Control_AlignType(c.align), 0);
    ASSERT_EQ(POS_Control_SetPrintFontE(c.isFont, 0, c.doubleWidth, c.doubleHeight, 0), 0);
    sent();
    ASSERT_EQ(POS_Output_PrintStringUTF8("Ωμέγα\n"), 0);
    const Stream stream = split(sent());
    ASSERT_EQ(stream.pictures.size(), 1u);
    EXPECT_EQ(stream.pictures[0].align, c.align);
    EXPECT_EQ(stream.pictures[0].rows, c.rows);
    const double widthRatio = double(stream.pictures[0].widthBytes) / single.pictures[0].widthBytes;
    const double expected = (c.doubleWidth ? 2.0 : 1.0) * (c.isFont ? 1.0 : 17.0 / 24.0);
    EXPECT_NEAR(widthRatio, expected, 0.25 * expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PicturedLineModes,
    ::testing::Values(ModeCase{"CentredFontA", 1, 1, 0, 0, 30}, ModeCase{"RightFontA", 2, 1, 0, 0, 30},
                      ModeCase{"DoubleHeight", 0, 1, 0, 1, 60}, ModeCase{"DoubleWidth", 0, 1, 1, 0, 30},
                      ModeCase{"DoubleBoth", 1, 1, 1, 1, 60}, ModeCase{"FontB", 0, 0, 0, 0, 21}));

TEST_F(PicturedLine, ResetReturnsToThePowerOnModes) {
    ASSERT_EQ(POS_Control_AlignType(2), 0);
    ASSERT_EQ(POS_Control_SetPrintFontE(1, 0, 1, 1, 0), 0);
    ASSERT_EQ(POS_Control_ReSet(), 0);
    sent();
    ASSERT_EQ(POS_Output_PrintStringUTF8("Ωμέγα\n"), 0);
    const Stream stream = split(sent());
    ASSERT_EQ(stream.pictures.size(), 1u);
    EXPECT_EQ(stream.pictures[0].align, 0);
    EXPECT_EQ(stream.pictures[0].rows, 30);
}

TEST_F(PicturedLine, LineTooLongForOneRow_WrapsIntoRowsNoneWiderThanThePaper) {
    std::string line;
    for (int i = 0; i < 30; ++i) line += "καλημέρα ";
    ASSERT_EQ(POS_Output_PrintStringUTF8((line + "\n").c_str()), 0);
    const Stream stream = split(sent());
    ASSERT_GE(stream.pictures.size(), 3u);
    std::size_t ink = 0;
    for (const RasterRow &row : stream.pictures) {
        EXPECT_LE(row.widthBytes, 72);
        EXPECT_EQ(row.rows, 30);
        ink += row.inkDots;
    }
    // Every word is drawn: the same ink as the words printed one line each.
    std::size_t wordInk = 0;
    ASSERT_EQ(POS_Output_PrintStringUTF8("καλημέρα\n"), 0);
    wordInk = split(sent()).pictures.at(0).inkDots;
    EXPECT_NEAR(double(ink), 30.0 * double(wordInk), 0.05 * 30.0 * double(wordInk));
}

TEST_F(PicturedLine, ChineseWrapsBetweenCharacters) {
    std::string line;
    for (int i = 0; i < 40; ++i) line += "谢谢";
    ASSERT_EQ(POS_Output_PrintStringUTF8(line.c_str()), 0);
    const Stream stream = split(sent());
    ASSERT_EQ(stream.pictures.size(), 3u);  // 80 characters of 20 dots, 28 to a row of 576
    // Full rows: no space to break at, so the rows end where the next character would pass.
    EXPECT_GE(stream.pictures[0].widthBytes, 68);
    EXPECT_GE(stream.pictures[1].widthBytes, 68);
}

TEST_F(PicturedLine, TextLeftOnThePrintersLine_IsEndedBeforeThePicture) {
    ASSERT_EQ(POS_Output_PrintString("Total: "), 0);
    ASSERT_EQ(POS_Output_PrintStringUTF8("١٢٣ ✓\n"), 0);
    const Stream stream = split(sent());
    ASSERT_EQ(stream.pictures.size(), 1u);
    EXPECT_EQ(stream.other, textBytes("Total: \n"));
    EXPECT_EQ(stream.picturesBefore.back(), 0u);
    // A finished line needs no feed, and a text that sent nothing leaves it finished.
    ASSERT_EQ(POS_Output_PrintStringUTF8("Fim\n"), 0);
    ASSERT_EQ(POS_Output_PrintStringUTF8("\xEF\xBB\xBF"), 0);
    sent();
    ASSERT_EQ(POS_Output_PrintStringUTF8("✓\n"), 0);
    EXPECT_EQ(split(sent()).other, Bytes{});
    // Text of this function left open is ended the same way.
    ASSERT_EQ(POS_Output_PrintStringUTF8("Olá "), 0);
    sent();
    ASSERT_EQ(POS_Output_PrintStringUTF8("✓\n"), 0);
    EXPECT_EQ(split(sent()).other, textBytes("\n"));
}

TEST_F(PicturedLine, LineLongerThanTheLimit_ReturnsMinus5AndSendsNothing) {
    std::string text = "Pão\n";
    while (text.size() < 4 + 4097) text += "✓";
    EXPECT_EQ(POS_Output_PrintStringUTF8(text.c_str()), -5);
    EXPECT_EQ(sent(), Bytes{});
    EXPECT_TRUE(logHas(printerText(
        "POS_Output_PrintStringUTF8() line the tables do not hold too long! len=4098,max=4096")));
    // Lines the tables hold have no such limit.
    EXPECT_EQ(POS_Output_PrintStringUTF8(std::string(20000, 'x').c_str()), 0);
}

TEST_F(PicturedLine, EmojiAndUnassignedCodePoints_PrintAsShapesNeverFail) {
    for (const char *line : {"😀 ok\n", "\xF3\xB0\x80\x80 \xF0\x9F\xAB\xB8\n", "\xE0\xB8\x81\xCC\x81\xCC\x81\xCC\x81\n"}) {
        SCOPED_TRACE(line);
        ASSERT_EQ(POS_Output_PrintStringUTF8(line), 0);
        const Stream stream = split(sent());
        ASSERT_EQ(stream.pictures.size(), 1u);
        EXPECT_GT(stream.pictures[0].inkDots, 20u);  // a glyph or the missing-glyph box
    }
}

std::string fontFileOf(const char *family) {
    std::string command = std::string("fc-match -f '%{file}' '") + family + "'";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    char path[512] = {};
    const std::size_t got = std::fread(path, 1, sizeof path - 1, pipe);
    pclose(pipe);
    return std::string(path, got);
}

struct FontCase {
    const char *what;
    std::string font;
    int emDots;
    int code;
};

void PrintTo(const FontCase &c, std::ostream *out) { *out << c.what; }

class PicturedTextFont : public PicturedLine, public ::testing::WithParamInterface<FontCase> {};

TEST_P(PicturedTextFont, AnswersItsCode) {
    EXPECT_EQ(POS_Output_SetPicturedTextFont(GetParam().font.c_str(), GetParam().emDots), GetParam().code);
    EXPECT_EQ(sent(), Bytes{});
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, PicturedTextFont,
    ::testing::Values(FontCase{"InstalledFamily", "DejaVu Sans", 0, 0},
                      FontCase{"FamilyInAnotherCase", "dejavu serif", 24, 0},
                      FontCase{"FontFile", fontFileOf("DejaVu Sans Mono"), 20, 0},
                      FontCase{"EmptyIsTheDefault", "", 0, 0},
                      FontCase{"UnknownFamily", "No Such Family Ostrel", 0, -2},
                      FontCase{"MissingFile", "/nonexistent/font.ttf", 0, -2},
                      FontCase{"FileThatIsNoFont", "/etc/passwd", 0, -2},
                      FontCase{"EmTooSmall", "DejaVu Sans", 7, -1},
                      FontCase{"EmTooLarge", "DejaVu Sans", 97, -1}));

TEST_F(PicturedLine, FontNotFound_KeepsTheFontInForce) {
    ASSERT_EQ(POS_Output_SetPicturedTextFont("DejaVu Sans", 36), 0);
    ASSERT_EQ(POS_Output_SetPicturedTextFont("No Such Family Ostrel", 12), -2);
    ASSERT_EQ(POS_Output_PrintStringUTF8("Ωμέγα\n"), 0);
    const Stream stream = split(sent());
    ASSERT_EQ(stream.pictures.size(), 1u);
    EXPECT_EQ(stream.pictures[0].rows, 54);  // an em and a half of 36 dots
}

#else

TEST(PicturedTextFontWindows, NotAvailableInThisBuild) {
    EXPECT_EQ(POS_Output_SetPicturedTextFont("Arial", 0), -3);
}

#endif

}  // namespace
}  // namespace ostrel::test
