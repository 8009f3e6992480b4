#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "printer_session.h"

extern "C" int receipt_demo_main(int argc, char **argv);

namespace ostrel::test {
namespace {

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Bytes kReceipt = concat({
    // header: reset, centred, font A bold double size, then font B
    {0x1B, 0x40, 0x1B, 0x61, 0x01, 0x1B, 0x21, 0x38},
    // each text line with accents selects PC860 (ESC t 3) before its first one
    textBytes("MTX-R410 CAF"),
    {0x1B, 0x74, 0x03, 0x90, 0x0A},
    {0x1B, 0x21, 0x01},
    textBytes("Rua das Flores 12, Lisboa\n\n"),
    // items: left, margin 24, font A; the total bold and underlined; margin back to 0
    {0x1B, 0x61, 0x00, 0x1D, 0x4C, 0x18, 0x00, 0x1B, 0x21, 0x00},
    textBytes("Caf"),
    {0x1B, 0x74, 0x03, 0x82},
    textBytes(" expresso            2,50\nP"),
    {0x1B, 0x74, 0x03, 0x84},
    textBytes("o de queijo            1,80\n"),
    {0x1B, 0x21, 0x88},
    textBytes("TOTAL                    4,30\n"),
    {0x1B, 0x21, 0x00, 0x1D, 0x4C, 0x00, 0x00},
    // codes: centred CODE39 with HRI below, QR level M, then font B text
    {0x1B, 0x61, 0x01, 0x1D, 0x77, 0x02, 0x1D, 0x68, 0x50, 0x1D, 0x48, 0x02, 0x1D, 0x6B, 0x45, 0x0B},
    textBytes("R410-000123"),
    {0x1D, 0x5A, 0x02, 0x1B, 0x5A, 0x00, 0x4D, 0x04, 0x1C, 0x00},
    textBytes("https://example.com/r/000123"),
    {0x1B, 0x21, 0x01},
    textBytes("\nObrigado pela prefer"),
    {0x1B, 0x74, 0x03, 0x88},
    textBytes("ncia!\n"),
    // feed 48 dots, feed 3 lines and cut partially, drawer pulse on pin 2
    {0x1B, 0x4A, 0x30, 0x1B, 0x64, 0x03, 0x1D, 0x56, 0x01, 0x1B, 0x70, 0x00, 0x19, 0xFA},
    // the four real-time status requests
    {0x10, 0x04, 0x01, 0x10, 0x04, 0x02, 0x10, 0x04, 0x03, 0x10, 0x04, 0x04},
});

struct DemoRun {
    int exitCode;
    std::string output;
};

// Runs the demo's main() against the fake printer and keeps what it printed.
DemoRun runDemo(const FakePrinter &printer, std::string logo = {}) {
    std::string address = printer.address();
    char program[] = "receipt_demo";
    std::vector<char *> argv = {program, address.data()};
    if (!logo.empty()) argv.push_back(logo.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    int exitCode = receipt_demo_main(static_cast<int>(argv.size()) - 1, argv.data());
    return {exitCode, ::testing::internal::GetCapturedStdout()};
}

TEST(ReceiptDemo, PrintsTheReceiptPulsesTheDrawerAndShowsTheFourStatuses) {
    FakePrinter printer;
    printer.reply({0x10, 0x04, 0x01}, {0x12});
    printer.reply({0x10, 0x04, 0x02}, {0x16});
    printer.reply({0x10, 0x04, 0x03}, {0x12});
    printer.reply({0x10, 0x04, 0x04}, {0x72});
    auto [exitCode, output] = runDemo(printer);
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(printer.waitForDisconnect());
    EXPECT_EQ(printer.received(), kReceipt);
    EXPECT_THAT(output, ::testing::HasSubstr("receipt_demo: drawer connector: low\n"
                                             "receipt_demo: cover: open\n"
                                             "receipt_demo: cutter: ok\n"
                                             "receipt_demo: paper: end\n"));
}

// The demo's logo (examples/logo.png, 288 x 144) goes out centred right after the reset,
// as one raster image; the receipt follows unchanged.
TEST(ReceiptDemo, WithLogo_PrintsThePictureAfterTheReset) {
    FakePrinter printer;
    auto [exitCode, output] = runDemo(printer, OSTREL_DEMO_LOGO);
    EXPECT_EQ(exitCode, 0) << output;
    ASSERT_TRUE(printer.waitForDisconnect());
    const Bytes received = printer.received();
    const Bytes head = {0x1B, 0x40, 0x1B, 0x61, 0x01, 0x1D, 0x76, 0x30, 0x00, 36, 0x00, 144, 0x00};
    ASSERT_GT(received.size(), head.size() + 36 * 144);
    EXPECT_EQ(Bytes(received.begin(), received.begin() + static_cast<long>(head.size())), head);
    const Bytes rest(received.begin() + static_cast<long>(head.size() + 36 * 144), received.end());
    EXPECT_EQ(rest, Bytes(kReceipt.begin() + 2, kReceipt.end()));
}

TEST(ReceiptDemo, SilentPrinter_ShowsThatNoValidAnswerCame) {
    FakePrinter printer;
    printer.hangUpOn({0x10, 0x04, 0x01}, FakePrinter::Hangup::Close);
    auto [exitCode, output] = runDemo(printer);
    EXPECT_EQ(exitCode, 0);
    EXPECT_THAT(output, ::testing::HasSubstr("receipt_demo: drawer connector: no valid answer (-3)\n"));
}

}  // namespace
}  // namespace ostrel::test
