// One line in each of eleven languages printed through the SDK, rendered by the virtual
// printer and read back with Tesseract; the same line rendered ideally (pango-view, grey,
// in the same font at the same size) is read the same way. Each line must read back
// nearly as well as its ideal rendering: ratios of the two, so that a font or OCR update
// moves both. Lines the character tables hold must stay text.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "ostrel.h"
#include "picture_files.h"
#include "printer_host.h"
#include "scratch_path.h"

namespace vp {
namespace {

using test::PrinterHost;

struct Grey {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values;  // 0 black, 255 white
    std::uint8_t at(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
};

Grey readGrey(const std::string &path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Grey grey;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return grey;
    image.format = PNG_FORMAT_GRAY;
    grey.values.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, grey.values.data(), 0, nullptr)) return {};
    grey.width = static_cast<int>(image.width);
    grey.height = static_cast<int>(image.height);
    return grey;
}

// The inked part of the picture with a white margin, each pixel made `scale` x `scale`
// (Tesseract reads text best when it is some 30 pixels high or more), written as PNG.
bool writeInkScaled(const Grey &grey, int scale, const std::string &path) {
    int left = grey.width, right = -1, top = grey.height, bottom = -1;
    for (int y = 0; y < grey.height; ++y) {
        for (int x = 0; x < grey.width; ++x) {
            if (grey.at(x, y) >= 128) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return false;
    constexpr int kMargin = 10;
    const int width = (right - left + 1 + 2 * kMargin) * scale;
    const int height = (bottom - top + 1 + 2 * kMargin) * scale;
    ostrel::test::Pixels pixels(width, height, 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int sx = x / scale - kMargin + left;
            const int sy = y / scale - kMargin + top;
            if (sx >= left && sx <= right && sy >= top && sy <= bottom) *pixels.at(x, y) = grey.at(sx, sy);
        }
    }
    ostrel::test::writeFile(path, ostrel::test::pngBytes(pixels));
    return true;
}

std::string output(const std::string &command) {
    std::string text;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
    pclose(pipe);
    return text;
}

std::u32string codePoints(const std::string &utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k) c = c << 6 | (utf8[i + k] & 0x3F);
        i += static_cast<std::size_t>(length);
        // Spacing is the OCR's guess, most of all between CJK characters; it marks the
        // direction of runs with LRM and RLM.
        if (c != ' ' && c != '\n' && c != '\t' && c != 0x3000 && c != 0x0C && c != 0x200E && c != 0x200F) {
            out.push_back(c);
        }
    }
    return out;
}

// 1 - edit distance / length, over code points without spaces.
double characterAccuracy(const std::string &read, const std::string &truth) {
    const std::u32string a = codePoints(read);
    const std::u32string b = codePoints(truth);
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return 1.0 - std::min(1.0, double(row[b.size()]) / double(b.size()));
}

std::string ocr(const std::string &png, const char *language) {
    return output("tesseract '" + png + "' stdout -l " + language + " --psm 7 2>/dev/null");
}

struct LanguageCase {
    const char *language;
    const char *tesseract;
    const char *text;
    bool tablesHoldIt;
    const char *mustRead = "";  // read back as it stands: numbers left to right
    // Tesseract puts the runs of a line of two directions in an order of its own.
    bool runsInAnyOrder = false;
};

// The words of a text sorted, for comparing lines whose runs the OCR may reorder.
std::string sortedWords(std::string text) {
    for (const char *mark : {"\u200E", "\u200F"}) {
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, 3);
    }
    std::vector<std::string> words;
    std::string word;
    for (const char c : text + " ") {
        if (c == ' ' || c == '\n') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    std::sort(words.begin(), words.end());
    std::string joined;
    for (const std::string &w : words) joined += w + " ";
    return joined;
}

void PrintTo(const LanguageCase &c, std::ostream *out) { *out << c.language; }

class PicturedTextOcr : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(PicturedTextOcr, ReadsBackNearlyAsWellAsTheIdealRendering) {
    const LanguageCase &c = GetParam();
    ASSERT_NE(output("command -v tesseract"), "") << "tesseract-ocr is not installed";
    ASSERT_NE(output("command -v pango-view"), "") << "pango1.0-tools is not installed";
    constexpr int kScale = 3;
    const std::string name = std::string("ocr-") + c.language;

    PrinterHost host;
    ASSERT_EQ(OpenPort(PORT_NET, host.address().c_str()), 0);
    ASSERT_EQ(POS_Control_ReSet(), 0);
    ASSERT_EQ(POS_Output_PrintStringUTF8((std::string(c.text) + "\n").c_str()), 0);
    ASSERT_EQ(POS_Control_CutPaper(1, 3), 0);
    ClosePort();
    const std::string page = host.waitForPage(1);
    ASSERT_FALSE(page.empty());
    std::ifstream transcript(page.substr(0, page.size() - 4) + ".txt");
    bool raster = false;
    for (std::string line; std::getline(transcript, line);) raster |= line.starts_with("GS v 0");
    EXPECT_EQ(raster, !c.tablesHoldIt);

    const std::string printed = ostrel::test::scratchPath((name + "-printed.png").c_str());
    ASSERT_TRUE(writeInkScaled(readGrey(page), kScale, printed));

    // The ideal: the SDK's default font at its em of 20 dots, grey, no hinting.
    const std::string textFile = ostrel::test::scratchPath((name + ".txt").c_str());
    std::ofstream(textFile) << c.text;
    const std::string rendered = ostrel::test::scratchPath((name + "-pango.png").c_str());
    ASSERT_EQ(output("pango-view -q --pixels --font='Noto Sans 20' --hinting=none --margin=4 -o '" + rendered +
                     "' '" + textFile + "' 2>&1"),
              "");
    const std::string ideal = ostrel::test::scratchPath((name + "-ideal.png").c_str());
    ASSERT_TRUE(writeInkScaled(readGrey(rendered), kScale, ideal));

    const std::string readPrinted = ocr(printed, c.tesseract);
    const std::string readIdeal = ocr(ideal, c.tesseract);
    const auto comparable = [&c](const std::string &text) { return c.runsInAnyOrder ? sortedWords(text) : text; };
    const double printedAccuracy = characterAccuracy(comparable(readPrinted), comparable(c.text));
    const double idealAccuracy = characterAccuracy(comparable(readIdeal), comparable(c.text));
    std::printf("OCR %-11s printed %.2f  ideal %.2f  read \"%s\"\n", c.language, printedAccuracy, idealAccuracy,
                std::string(readPrinted.substr(0, readPrinted.find('\n'))).c_str());
    ASSERT_GT(idealAccuracy, 0.0) << "Tesseract reads nothing of the ideal rendering: " << readIdeal;
    EXPECT_GE(printedAccuracy, 0.85 * idealAccuracy) << "read: " << readPrinted << "ideal read: " << readIdeal;
    EXPECT_NE(readPrinted.find(c.mustRead), std::string::npos) << "read: " << readPrinted;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PicturedTextOcr,
    ::testing::Values(LanguageCase{"Portuguese", "por", "Pão de açúcar e café com leite", true},
                      LanguageCase{"Russian", "rus", "Борщ с хлебом и сметаной", true},
                      LanguageCase{"Greek", "ell", "Καλημέρα, ευχαριστούμε πολύ", false},
                      LanguageCase{"Vietnamese", "vie", "Cảm ơn quý khách đã mua hàng", false},
                      LanguageCase{"Arabic", "ara", "شكرا لزيارتكم متجرنا", false},
                      LanguageCase{"Hebrew", "heb", "תודה רבה על הקנייה", false},
                      LanguageCase{"Chinese", "chi_sim", "谢谢您的光临欢迎再来", false},
                      LanguageCase{"Japanese", "jpn", "ありがとうございました", false},
                      LanguageCase{"Korean", "kor", "감사합니다 또 오세요", false},
                      LanguageCase{"Thai", "tha", "ขอบคุณที่ใช้บริการ", false},
                      LanguageCase{"Hindi", "hin", "आपकी खरीदारी के लिए धन्यवाद", false},
                      // Numbers inside right-to-left text stay left to right.
                      LanguageCase{"ArabicNumbers", "ara", "المجموع 2024 ريال", false, "2024"},
                      LanguageCase{"HebrewNumbers", "heb", "המחיר 1375 שקל", false, "1375"},
                      LanguageCase{"LatinAndArabic", "ara+eng", "Total: المجموع 99.50 ريال", false, "99.50", true}));

}  // namespace
}  // namespace vp
