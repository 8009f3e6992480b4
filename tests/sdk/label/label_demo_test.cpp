/*
 * Runs the demo's main function inside the test process against a fake printer, then checks its
 * exit code, the bytes that reached the printer and the text it wrote to standard output. Each
 * test registers its own answer to the status request before the run, because the demo asks for
 * the status and prints the outcome within that single call. The same run therefore covers both
 * the no-fault and the fault message.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "printer_session.h"

extern "C" int label_demo_main(int argc, char **argv);

namespace ostrel::test {
namespace {

const std::string kCpclLabel =
    "! 0 200 200 400 1\r\nPW 576\r\n"
    "BOX 10 10 566 390 2\r\n"
    "TEXT 4 0 30 30 MTX-R410 LABEL\r\n"
    "BARCODE-TEXT 24 0 5\r\n"
    "BARCODE 128 1 1 60 30 100 R410-000123\r\n"
    "BARCODE QR 380 190 M 2 U 5\r\nMA,https://example.com/r/000123\r\nENDQR\r\n"
    "LINE 30 360 546 360 2\r\n"
    "FORM\r\n"
    "PRINT\r\n";

const std::string kTsplLabel =
    "SIZE 60 mm,40 mm\r\n"
    "GAP 2mm,0mm\r\n"
    "CLS\r\n"
    "BOX 8,8,472,312,2\r\n"
    "TEXT 24,24,\"TSS24.BF2\",0,1,1,\"MTX-R410 LABEL\"\r\n"
    "BARCODE 24,80,\"128\",60,1,0,2,4,\"R410-000123\"\r\n"
    "QRCODE 330,150,M,4,A,0,\"https://example.com/r/000123\"\r\n"
    "PRINT 1,1\r\n";

const Bytes kStatusRequest = {0x1B, 0x21, 0x3F};

struct DemoRun {
    int exitCode;
    std::string output;
};

DemoRun runDemo(const FakePrinter &printer) {
    std::string address = printer.address();
    char program[] = "label_demo";
    // main takes writable char pointers, so the program name and address sit in local buffers that
    // outlive the call. The closing nullptr is argv[argc] and is not counted in argc.
    std::vector<char *> argv = {program, address.data(), nullptr};
    ::testing::internal::CaptureStdout();
    int exitCode = label_demo_main(2, argv.data());
    return {exitCode, ::testing::internal::GetCapturedStdout()};
}

TEST(LabelDemo, SendsBothLabelsAndReadsTheStatus) {
    FakePrinter printer;
    printer.reply(kStatusRequest, {0x00});
    DemoRun run = runDemo(printer);

    EXPECT_EQ(run.exitCode, 0);
    // Once the demo has disconnected, no more bytes can follow, so the comparison below sees the
    // whole transfer.
    ASSERT_TRUE(printer.waitForDisconnect());
    Bytes expected = textBytes(kCpclLabel + kTsplLabel);
    expected.insert(expected.end(), kStatusRequest.begin(), kStatusRequest.end());
    EXPECT_EQ(printer.received(), expected);
    EXPECT_THAT(run.output, ::testing::HasSubstr("label_demo: printer status: no fault\n"));
}

TEST(LabelDemo, ShowsTheFaultByte) {
    FakePrinter printer;
    printer.reply(kStatusRequest, {0x04});
    DemoRun run = runDemo(printer);

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.output, ::testing::HasSubstr("label_demo: printer status: fault or no answer (status byte 0x04)\n"));
}

}  // namespace
}  // namespace ostrel::test
