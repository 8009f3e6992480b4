// A 40-line receipt of which 10 lines are in scripts the character tables do not hold
// (Greek, Vietnamese, Arabic, Hebrew, Chinese, Japanese, Korean, Thai, Hindi, Arabic with
// numbers): from the POS_Output_PrintStringUTF8 calls to the bytes on a loopback printer.
// The same 10 lines sent as full-width pictures through the image path
// (POS_Output_PrintImageRGBA, threshold), as an application that draws its lines itself
// would, give the bytes to compare with: `bytes_over_image_path` is the SDK's bytes for
// the 10 lines divided by those.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "fake_printer.h"
#include "ostrel.h"

namespace {

using ostrel::test::Bytes;
using ostrel::test::FakePrinter;

const std::vector<std::string> &otherScripts() {
    static const std::vector<std::string> lines = {
        "Ελληνικά: Καλημέρα, ευχαριστούμε\n", "Tiếng Việt: Cảm ơn quý khách\n", "العربية: شكرا لزيارتكم\n",
        "עברית: תודה רבה על הקנייה\n",       "中文：谢谢您的光临欢迎再来\n",       "日本語：ありがとうございました\n",
        "한국어: 감사합니다 또 오세요\n",      "ไทย: ขอบคุณที่ใช้บริการ\n",           "हिन्दी: खरीदारी के लिए धन्यवाद\n",
        "المجموع 1250.00 ريال\n"};
    return lines;
}

std::vector<std::string> receiptLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) lines.push_back("Pão de açúcar " + std::to_string(i) + "      2 × R$ 3,50\n");
    for (std::size_t i = 0; i < otherScripts().size(); ++i) {
        lines.insert(lines.begin() + static_cast<long>(3 + i * 3), otherScripts()[i]);
    }
    return lines;
}

// The raster rows of a stream (ESC a n GS v 0 ...), each as a full-width RGBA picture.
struct Picture {
    int height = 0;
    std::vector<unsigned char> rgba;
};

std::vector<Picture> fullWidthPictures(const Bytes &bytes) {
    std::vector<Picture> pictures;
    for (std::size_t at = 0; at + 11 <= bytes.size(); ++at) {
        if (!(bytes[at] == 0x1B && bytes[at + 1] == 'a' && bytes[at + 3] == 0x1D && bytes[at + 4] == 'v')) continue;
        const int widthBytes = bytes[at + 7] | bytes[at + 8] << 8;
        const int rows = bytes[at + 9] | bytes[at + 10] << 8;
        Picture picture;
        picture.height = rows;
        picture.rgba.assign(static_cast<std::size_t>(576) * rows * 4, 255);
        const std::size_t data = at + 11;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < widthBytes * 8 && x < 576; ++x) {
                const std::uint8_t byte = bytes[data + static_cast<std::size_t>(y) * widthBytes + x / 8];
                if (byte & (0x80 >> (x % 8))) {
                    unsigned char *pixel = &picture.rgba[(static_cast<std::size_t>(y) * 576 + x) * 4];
                    pixel[0] = pixel[1] = pixel[2] = 0;
                }
            }
        }
        pictures.push_back(std::move(picture));
        at = data + static_cast<std::size_t>(widthBytes) * rows - 1;
    }
    return pictures;
}

// The printer's count of received bytes once nothing more arrives.
std::size_t settled(const FakePrinter &printer) {
    std::size_t size = printer.received().size();
    while (printer.waitForBytes(size + 1, std::chrono::milliseconds(200))) size = printer.received().size();
    return size;
}

void BM_Receipt40LinesWith10InOtherScripts(benchmark::State &state) {
    const std::vector<std::string> lines = receiptLines();
    FakePrinter printer;
    if (OpenPort(PORT_NET, printer.address().c_str()) != 0) {
        state.SkipWithError("cannot open the loopback printer");
        return;
    }
    std::size_t receiptBytes = 0;
    std::size_t before = settled(printer);
    for (auto _ : state) {
        for (const std::string &line : lines) {
            if (POS_Output_PrintStringUTF8(line.c_str()) != 0) state.SkipWithError("print failed");
        }
        // The bytes are on the printer's side when the call returns, but reading them
        // is the printer's job: wait outside the measured time.
        state.PauseTiming();
        const std::size_t now = settled(printer);
        receiptBytes = now - before;
        before = now;
        state.ResumeTiming();
    }

    // The 10 lines alone, ours and through the image path.
    for (const std::string &line : otherScripts()) POS_Output_PrintStringUTF8(line.c_str());
    settled(printer);
    const Bytes all = printer.received();
    const Bytes ours(all.begin() + static_cast<long>(before), all.end());
    const std::vector<Picture> pictures = fullWidthPictures(ours);
    const std::size_t imageStart = all.size();
    for (const Picture &picture : pictures) {
        POS_Output_PrintImageRGBA(picture.rgba.data(), 576, picture.height, 576 * 4, 576, 0, 1);
    }
    const std::size_t imageBytes = settled(printer) - imageStart;
    ClosePort();
    state.counters["receipt_bytes"] = static_cast<double>(receiptBytes);
    state.counters["other_script_bytes"] = static_cast<double>(ours.size());
    state.counters["image_path_bytes"] = static_cast<double>(imageBytes);
    state.counters["bytes_over_image_path"] = imageBytes == 0 ? 0.0 : double(ours.size()) / double(imageBytes);
}
BENCHMARK(BM_Receipt40LinesWith10InOtherScripts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
