// UTF-8 text printed through the SDK comes back from the virtual printer's transcript as
// the same Unicode text: the transcript's bytes are decoded with the printer's own
// character tables, following its ESC t lines.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "model/code_pages.h"
#include "ostrel.h"
#include "printer_host.h"

// Compiled as C, so it needs C linkage here to be found by the linker.
extern "C" int utf8_text_demo_main(int argc, char **argv);

namespace vp {
namespace {

using test::PrinterHost;

// Appends one code point in one to four bytes, six bits in each continuation byte. U+20AC (the
// euro sign) takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
void appendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Searches the numbers upwards, so the lowest wins if two tables share a name. An unknown name
// fails the test but still returns a usable table, so that the rest of the transcript can be read.
int tableNamed(const std::string &name) {
    for (int n = 0; n < 256; ++n) {
        if (isKnownCodePage(n) && codePageName(n) == name) return n;
    }
    ADD_FAILURE() << "no table named " << name;
    return kDefaultCodePage;
}

// The text a receipt's transcript prints, as UTF-8: text commands decoded with the table
// in force (the power-on table until an ESC t line says "now ..."), LF as a line end.
struct ReadBack {
    std::string text;
    // Counts the ESC t lines that name a table, even one already in force.
    int tableChanges = 0;
    int pictures = 0;                   // raster bit images: lines no table holds
    std::vector<std::string> problems;  // lines the printer did not understand
};

ReadBack readTranscript(const std::string &png) {
    // Swaps the four characters of ".png" for ".txt": the transcript lies beside the picture under
    // the same name.
    std::ifstream file(png.substr(0, png.size() - 4) + ".txt");
    EXPECT_TRUE(file.good()) << "no transcript beside " << png;
    ReadBack back;
    int table = kDefaultCodePage;
    const std::string textPrefix = "text \"";
    const std::string tablePrefix = "ESC t character code table: ";
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with(textPrefix)) {
            // The bound i + 1 < size stops before the last character, the closing quote, and keeps
            // line[i + 1] valid.
            for (std::size_t i = textPrefix.size(); i + 1 < line.size(); ++i) {
                unsigned byte = static_cast<unsigned char>(line[i]);
                // A byte may be written as \x and two hex digits: \x84 becomes 0x84. Adding 3 here
                // and 1 in the loop header passes all four characters.
                if (line[i] == '\\' && line[i + 1] == 'x') {
                    byte = static_cast<unsigned>(std::stoul(line.substr(i + 2, 2), nullptr, 16));
                    i += 3;
                }
                appendUtf8(back.text, decodeByte(table, static_cast<std::uint8_t>(byte)));
            }
        } else if (line.starts_with(tablePrefix)) {
            const std::size_t now = line.find(" -- now ");
            // Without a "now" part the table in force stays as it was, and the line is kept as a
            // problem.
            if (now == std::string::npos) {
                back.problems.push_back(line);
                continue;
            }
            // 8 is the length of " -- now ", so the rest of the line is the table's name.
            table = tableNamed(line.substr(now + 8));
            ++back.tableChanges;
        } else if (line.starts_with("GS v 0 raster bit image")) {
            // A picture adds nothing to the text, so its line is missing there and only this count
            // shows it.
            ++back.pictures;
        } else if (line.starts_with("LF ")) {
            back.text += '\n';
        } else if (line.find("unknown") != std::string::npos || line.find("incomplete") != std::string::npos) {
            back.problems.push_back(line);
        }
    }
    return back;
}

// Waits up to the host's default ten seconds. A missing receipt is recorded as a failure and gives
// an empty ReadBack, since ASSERT macros cannot be used in a function that returns a value.
ReadBack readFirstReceipt(PrinterHost &host) {
    const std::string png = host.waitForPage(1);
    if (png.empty()) {
        ADD_FAILURE() << "no receipt";
        return {};
    }
    return readTranscript(png);
}

// Prints the text with POS_Output_PrintStringUTF8, cuts, and reads the receipt back.
ReadBack printAndReadBack(const std::string &text) {
    // The host must outlive the reading, because its destructor deletes the folder that holds the
    // transcript.
    PrinterHost host;
    EXPECT_EQ(OpenPort(PORT_NET, host.address().c_str()), 0);
    EXPECT_EQ(POS_Output_PrintStringUTF8(text.c_str()), 0);
    EXPECT_EQ(POS_Control_CutPaper(1, 3), 0);
    ClosePort();
    return readFirstReceipt(host);
}

// The text is both what is sent and what must come back.
struct ReceiptCase {
    const char *language;
    const char *text;
};

// GoogleTest finds this by argument lookup and names a failing case by its language instead of
// dumping the struct.
void PrintTo(const ReceiptCase &c, std::ostream *out) { *out << c.language; }

class Utf8ReceiptReadBack : public ::testing::TestWithParam<ReceiptCase> {};

// Equal text alone would not show how it was printed. At least one table change proves that an ESC
// t line was sent and understood, and zero pictures that no line fell back to a raster image.
TEST_P(Utf8ReceiptReadBack, TranscriptDecodesToTheSameText) {
    const ReadBack back = printAndReadBack(GetParam().text);
    EXPECT_EQ(back.text, GetParam().text);
    EXPECT_EQ(back.problems, std::vector<std::string>{});
    EXPECT_GE(back.tableChanges, 1);
    EXPECT_EQ(back.pictures, 0);
}

// The last case mixes accented Latin letters of several languages with Cyrillic inside a single
// line.
INSTANTIATE_TEST_SUITE_P(
    Languages, Utf8ReceiptReadBack,
    ::testing::Values(
        ReceiptCase{"Portuguese",
                    "Padaria São João\n"
                    "Pão de açúcar   2 × R$ 3,50\n"
                    "Café com leite      R$ 4,20\n"
                    "Atenção: não há troco acima de R$ 100,00\n"
                    "Obrigado pela preferência! Volte sempre.\n"},
        ReceiptCase{"Spanish",
                    "Panadería El Niño\n"
                    "Cañas y jamón ibérico   12,50 €\n"
                    "¿Algo más? ¡Gracias por su compra!\n"},
        ReceiptCase{"French",
                    "Boulangerie « Chez Hélène »\n"
                    "Crème brûlée, œufs, pain complet\n"
                    "Total à payer : 15,00 €  Merci, à bientôt !\n"},
        ReceiptCase{"Russian",
                    "Кафе «Ёлка»\n"
                    "Борщ с хлебом          350,00 руб.\n"
                    "Итого: 1 250,00 руб. Спасибо за покупку!\n"},
        ReceiptCase{"Polish",
                    "Sklep Żabka, Łódź\n"
                    "Zażółć gęślą jaźń     23,45 zł\n"
                    "Dziękujemy, zapraszamy ponownie!\n"},
        ReceiptCase{"MixedScripts", "Olá, Grüße aus Łódź, привет, ¿qué tal?\n"}));

// Every character of every table the printer knows, sent as UTF-8, comes back: the
// SDK's tables (from iconv) and the printer's agree byte for byte.
TEST(Utf8TextReadBack, EveryCharacterOfThePrintersTablesComesBack) {
    // The set sends a character found in several tables just once, in code point order.
    std::set<char32_t> characters;
    for (int n = 0; n < 256; ++n) {
        if (!isKnownCodePage(n)) continue;
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const char32_t c = decodeByte(n, static_cast<std::uint8_t>(byte));
            // U+FFFD is Unicode's replacement character, here the sign of a byte without a
            // character in that table.
            if (c != 0xFFFD) characters.insert(c);
        }
    }
    std::string text;
    int onLine = 0;
    for (char32_t c : characters) {
        appendUtf8(text, c);
        // Breaks the text into lines of 40 characters: 100 characters would give 40, 40 and 20,
        // the last closed by the line feed after the loop.
        if (++onLine == 40) {
            text += '\n';
            onLine = 0;
        }
    }
    text += '\n';
    const ReadBack back = printAndReadBack(text);
    EXPECT_EQ(back.text, text);
    EXPECT_EQ(back.problems, std::vector<std::string>{});
}

// A line with a character in none of the tables prints as a picture; the lines around
// it stay text.
TEST(Utf8TextReadBack, LineWithACharacterInNoTableComesBackAsAPicture) {
    PrinterHost host;
    ASSERT_EQ(OpenPort(PORT_NET, host.address().c_str()), 0);
    ASSERT_EQ(POS_Output_PrintStringUTF8("Preço\nPreço ✓ 10 ₽ → ok\nFim\n"), 0);
    ASSERT_EQ(POS_Control_CutPaper(1, 3), 0);
    ClosePort();
    const std::string png = host.waitForPage(1);
    ASSERT_FALSE(png.empty());
    const ReadBack back = readTranscript(png);
    // The whole middle line is gone, its "Preço", "10" and "ok" and its line end included: one
    // character without a table turns its entire line into the picture.
    EXPECT_EQ(back.text, "Preço\nFim\n");
    EXPECT_EQ(back.pictures, 1);
}

TEST(Utf8TextReadBack, ExampleProgramPrintsItsLinesAndIsRefusedItsLatin1) {
    PrinterHost host;
    // A copy, because argv needs writable characters and address() returns a const reference.
    std::string address = host.address();
    char program[] = "utf8_text_demo";
    // The closing nullptr follows the C convention for argv and is not counted in the 2 passed as
    // argc.
    std::vector<char *> argv = {program, address.data(), nullptr};
    ::testing::internal::CaptureStdout();
    const int exitCode = utf8_text_demo_main(2, argv.data());
    // Ends the capture before the first check, so that failure messages reach the real output.
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(output.find("utf8_text_demo: Latin-1 text gives -2\n"), std::string::npos) << output;
    const ReadBack back = readFirstReceipt(host);
    // The exact picture count and text together also show that the refused Latin-1 string left no
    // text on the receipt.
    EXPECT_EQ(back.pictures, 7);
    EXPECT_EQ(back.text,
              "Português: Pão de açúcar, 2 × R$ 3,50\n"
              "Español: ¿Jamón ibérico? ¡Sí! 12,50 €\n"
              "Français: Crème brûlée et œufs, 8,90 €\n"
              "Русский: Борщ с хлебом, 350 руб.\n"
              "Polski: Zażółć gęślą jaźń, 23,45 zł\n");
}

}  // namespace
}  // namespace vp
