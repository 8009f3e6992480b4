/*
 * Checks what POS_Output_PrintStringUTF8 puts on the wire for UTF-8 text, along with its return
 * codes and log lines. The fixtures open a session to a fake printer for each test; a test makes
 * its calls and then asks sent(), which pushes an end marker through and returns the bytes that
 * came before it. An empty result therefore means that nothing was sent, not that bytes are still
 * on their way. Two case tables carry the bulk of the checks: one pairs texts with expected bytes,
 * the other pairs malformed texts with the offset to be logged.
 */
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "printer_session.h"

namespace ostrel::test {
namespace {

using PrintStringUtf8Test = PrinterSession;

// ESC t n switches the character table for bytes from 0x80 up; ASCII is the same in the tables
// used here, so it needs no switch.
constexpr std::uint8_t ESC = 0x1B;

struct EncodedCase {
    const char *what;
    const char *text;
    // The whole expected output, table changes included, so a needless or missing ESC t fails the
    // case.
    Bytes bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct; a failure then shows the case name.
void PrintTo(const EncodedCase &c, std::ostream *out) { *out << c.what; }

class PrintStringUtf8Bytes : public PrinterSession, public ::testing::WithParamInterface<EncodedCase> {};

TEST_P(PrintStringUtf8Bytes, SendsTheTableBytes) {
    EXPECT_EQ(POS_Output_PrintStringUTF8(GetParam().text), 0);
    EXPECT_EQ(sent(), GetParam().bytes);
}

// A change goes right before the first character that needs it, and a letter is held until its
// combining mark has been seen: "Cafe" with U+0301 gives C, a, f, then ESC t 3 and the single byte
// 0x82, with no plain e ahead of it.
INSTANTIATE_TEST_SUITE_P(
    Texts, PrintStringUtf8Bytes,
    ::testing::Values(
        EncodedCase{"AsciiGoesOutAsItIsWithoutEscT", "Total 12,50\n", textBytes("Total 12,50\n")},
        EncodedCase{"ControlBytesPassUnchanged", "a\tb\r\n\x1b!\x08", textBytes("a\tb\r\n\x1b!\x08")},
        EncodedCase{"PortugueseInPc860",
                    "Açúcar e pão",
                    {'A', ESC, 't', 3, 0x87, 0xA3, 'c', 'a', 'r', ' ', 'e', ' ', 'p', 0x84, 'o'}},
        EncodedCase{"StaysInTheTableWhileItHoldsTheText", "Grüße", {'G', 'r', ESC, 't', 3, 0x81, 0xE1, 'e'}},
        // PC860 holds ã but not ×: PC850 holds both, so one change instead of two.
        EncodedCase{"PicksTheTableHoldingTheLongestRun",
                    "Pão 2 × 3",
                    {'P', ESC, 't', 2, 0xC6, 'o', ' ', '2', ' ', 0x9E, ' ', '3'}},
        EncodedCase{"EuroPicksPc858AheadOfWpc1252",
                    "Preço 5 €",
                    {'P', 'r', 'e', ESC, 't', 19, 0x87, 'o', ' ', '5', ' ', 0xD5}},
        // ó is in PC860 too, but Ł after it only in PC852.
        EncodedCase{"ChangesOnlyWhereTheTextNeedsIt",
                    "Ж ó Ł",
                    {ESC, 't', 17, 0x86, ' ', ESC, 't', 18, 0xA2, ' ', 0x9D}},
#ifdef _WIN32
        // The Windows build has no text layout: such lines stay in the tables.
        EncodedCase{"CharacterInNoTableIsAQuestionMark", "✓ ok", textBytes("? ok")},
#endif
        // A letter and its combining accent are the precomposed letter the table holds.
        EncodedCase{"CombiningAcuteBecomesThePrecomposedLetter", "Cafe\xCC\x81", {'C', 'a', 'f', ESC, 't', 3, 0x82}},
        EncodedCase{"CombiningTildeAndCedilla",
                    "Pa\xCC\x83o c\xCC\xA7",
                    {'P', ESC, 't', 3, 0x84, 'o', ' ', 0x87}},
        EncodedCase{"CombiningDiaeresisOnCyrillic", "\xD0\x95\xCC\x88", {ESC, 't', 17, 0xF0}},
        EncodedCase{"ByteOrderMarkAtTheStartIsDropped", "\xEF\xBB\xBFOlá", {'O', 'l', ESC, 't', 3, 0xA0}}));

TEST_F(PrintStringUtf8Test, EachCallSelectsItsTableAgain) {
    // Between two calls the printer may have been reset, switched off or fed raw bytes.
    ASSERT_EQ(POS_Output_PrintStringUTF8("ç"), 0);
    ASSERT_EQ(POS_Output_PrintStringUTF8("ç"), 0);
    // One sent() covers both calls: four bytes each, with the selection repeated although table 3
    // is still in force.
    EXPECT_EQ(sent(), (Bytes{ESC, 't', 3, 0x87, ESC, 't', 3, 0x87}));
}

// The text is three bytes long, so it is not refused with -1 as empty; once the mark is dropped
// nothing is left to send, which counts as success.
TEST_F(PrintStringUtf8Test, OnlyAByteOrderMark_SendsNothingAndSucceeds) {
    EXPECT_EQ(POS_Output_PrintStringUTF8("\xEF\xBB\xBF"), 0);
    EXPECT_EQ(sent(), Bytes{});
}

#ifdef _WIN32
// len counts the bytes to send, not characters: question mark, space, ESC t 3, 0x87, space and
// question mark make 8.
TEST_F(PrintStringUtf8Test, LogCountsTheCharactersNoTableHolds) {
    ASSERT_EQ(POS_Output_PrintStringUTF8("✓ ç ₽"), 0);
    EXPECT_EQ(printerTexts(),
              (std::vector<std::string>{
                  printerText("POS_Output_PrintStringUTF8() begin..."),
                  printerText("POS_Output_PrintStringUTF8() ready Kvex_serial_write(),unprintable=2(first U+2713),"
                              "tableChanges=1,len=8,text=✓ ç ₽"),
                  printerText("POS_Output_PrintStringUTF8() Kvex_serial_write() Success!"),
              }));
}
#endif

// P, ESC t 3, 0x84, o and the line feed make len=7, while the logged text stays in UTF-8 as it was
// passed.
TEST_F(PrintStringUtf8Test, LogOfATextEveryTableCharacterOfWhichPrints) {
    ASSERT_EQ(POS_Output_PrintStringUTF8("Pão\n"), 0);
    EXPECT_TRUE(logHas(printerText(
        "POS_Output_PrintStringUTF8() ready Kvex_serial_write(),unprintable=0,tableChanges=1,len=7,text=Pão\n")));
}

TEST_F(PrintStringUtf8Test, NullOrEmptyText_ReturnsMinus1AndSendsNothing) {
    EXPECT_EQ(POS_Output_PrintStringUTF8(nullptr), -1);
    EXPECT_EQ(POS_Output_PrintStringUTF8(""), -1);
    EXPECT_EQ(sent(), Bytes{});
    EXPECT_TRUE(logHas(printerText("POS_Output_PrintStringUTF8() (text==NULL)||(strlen(text)==0)!")));
}

struct InvalidCase {
    const char *what;
    const char *text;
    // Counted in bytes up to the start of the bad sequence: in "Olá" followed by 0xC3 it is 4,
    // because á takes two bytes.
    std::size_t offset;
};

void PrintTo(const InvalidCase &c, std::ostream *out) { *out << c.what; }

class PrintStringUtf8Invalid : public PrinterSession, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(PrintStringUtf8Invalid, ReturnsMinus2AndSendsNothing) {
    EXPECT_EQ(POS_Output_PrintStringUTF8(GetParam().text), -2);
    EXPECT_EQ(sent(), Bytes{});
    EXPECT_TRUE(logHas(printerText("POS_Output_PrintStringUTF8() text is not valid UTF-8! offset=" +
                                   std::to_string(GetParam().offset))));
}

// The literal in CutBeforeAscii is split because A is a hex digit and would otherwise become part
// of the \x82 escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, PrintStringUtf8Invalid,
    ::testing::Values(InvalidCase{"LoneContinuationByte", "ab\x80", 2},
                      InvalidCase{"Latin1InsteadOfUtf8", "P\xE3o", 1},
                      InvalidCase{"OverlongSlash", "\xC0\xAF", 0},
                      InvalidCase{"OverlongTwoByteLead", "\xC1\xBF", 0},
                      InvalidCase{"OverlongThreeBytes", "x\xE0\x80\xAF", 1},
                      InvalidCase{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", 0},
                      InvalidCase{"Surrogate", "\xED\xA0\x80", 0},
                      InvalidCase{"PastU10FFFF", "\xF4\x90\x80\x80", 0},
                      InvalidCase{"LeadByteF5", "\xF5\x80\x80\x80", 0},
                      InvalidCase{"ByteFF", "\xFF", 0},
                      InvalidCase{"CutAtTheEnd", "Olá\xC3", 4},
                      InvalidCase{"CutBeforeAscii", "\xE2\x82" "A", 0},
                      // Valid accented text first: still nothing is sent.
                      InvalidCase{"AfterValidAccents", "Ação ok \xE2\x82", 10}));

TEST_F(PrintStringUtf8Test, TextLongerThanOneTransfer_ArrivesWhole) {
    std::string text = "ação ";
    Bytes expected{'a', ESC, 't', 3, 0x87, 0x84, 'o', ' '};
    for (int i = 0; i < 250000; ++i) {
        text += "ação ";
        expected.insert(expected.end(), {'a', 0x87, 0x84, 'o', ' '});
    }
    ASSERT_EQ(POS_Output_PrintStringUTF8(text.c_str()), 0);
    const Bytes got = sent();
    // Equal sizes must be certain first: std::mismatch below walks the expected bytes over the
    // length of the received ones.
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "first difference at " << (std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin());
}

// Uses no PrinterSession, since that fixture would open a port. len=6 is O, l, ESC t 3 and 0xA0,
// so the text had been encoded before the write failed.
TEST(PrintStringUtf8ClosedPort, NotSentInFull_ReturnsMinus3) {
    expectWriteFailuresOnClosedPort({{"POS_Output_PrintStringUTF8", [] { return POS_Output_PrintStringUTF8("Olá"); }, -3}});
    EXPECT_TRUE(logHas(printerText("POS_Output_PrintStringUTF8() Kvex_serial_write() fail! ret=-1,len=6,sent=0")));
}

}  // namespace
}  // namespace ostrel::test
