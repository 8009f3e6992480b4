// Documents that would crash or hold the server are refused, each with its reason as the
// job's message, before a byte of them reaches the printer; the server goes on printing.
#include <string>
#include <vector>

#include <cups/cups.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "hostile_documents.h"
#include "picture_files.h"
#include "print_client.h"
#include "test_documents.h"

namespace mtxapp::test {
namespace {

using ::testing::HasSubstr;
using ostrel::test::Pixels;

struct HostileCase {
    const char *what;
    const char *format;
    std::vector<std::uint8_t> (*document)();
    const char *reason;  // in the job's message; null: PAPPL's own refusal
};

std::vector<std::uint8_t> plainText() {
    const std::string text = "TOTAL 12,50\nTHANK YOU\n";
    return {text.begin(), text.end()};
}
std::vector<std::uint8_t> pdfHead() {
    const std::string text = "%PDF-1.4\n1 0 obj\n";
    return {text.begin(), text.end()};
}
std::vector<std::uint8_t> nothing() { return {}; }
std::vector<std::uint8_t> binary() {
    std::vector<std::uint8_t> bytes(5000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return bytes;
}
std::vector<std::uint8_t> hugeHeaderOnlyPng() { return headerOnlyPng(65535, 65535); }
std::vector<std::uint8_t> truncatedPng() { return firstHalf(ostrel::test::pngBytes(Pixels(576, 400, 1, 0))); }
std::vector<std::uint8_t> longPng() { return ostrel::test::pngBytes(Pixels(576, 60000, 1, 255)); }
std::vector<std::uint8_t> manyPixelsPng() { return ostrel::test::pngBytes(Pixels(8200, 8200, 1, 255)); }
std::vector<std::uint8_t> truncatedProgressiveJpeg() {
    ostrel::test::JpegOptions options;
    options.progressive = true;
    return firstHalf(ostrel::test::jpegBytes(Pixels(576, 300, 1, 80), options));
}
std::vector<std::uint8_t> fourBillionRows() { return pwgRaster(4000000000u, 16); }
std::vector<std::uint8_t> headerOnlyRaster() { return pwgRaster(100000, 0); }

TEST_F(AppWithPrinter, HostileDocumentsAreRefusedWithTheirReasonAndNothingPrints) {
    const std::vector<HostileCase> cases{
        {"octet-stream of text", "application/octet-stream", plainText,
         "not a PNG, JPEG, PWG raster or Apple raster file"},
        // PAPPL types it a PDF itself, a format the printer does not list, and aborts it.
        {"octet-stream of a PDF", "application/octet-stream", pdfHead, nullptr},
        {"octet-stream of nothing", "application/octet-stream", nothing, "not a PNG, JPEG, PWG raster or Apple raster file"},
        {"octet-stream of binary", "application/octet-stream", binary, "not a PNG, JPEG, PWG raster or Apple raster file"},
        {"PNG header of 65535 x 65535", "image/png", hugeHeaderOnlyPng, "damaged or cut short"},
        {"PNG cut in half", "image/png", truncatedPng, "damaged or cut short"},
        {"PNG of 576 x 60,000", "image/png", longPng, "mm long, more than the 5000 mm"},
        {"PNG of 8200 x 8200", "image/png", manyPixelsPng, "more than a receipt printer decodes"},
        {"progressive JPEG cut in half", "image/jpeg", truncatedProgressiveJpeg, "damaged or cut short"},
        {"PWG raster of 4 x 10^9 rows", "image/pwg-raster", fourBillionRows, "more than the 39960"},
        {"PWG raster page of 100,000 rows, header only", "image/pwg-raster", headerOnlyRaster, "more than the 39960"},
    };
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.what);
        const SentJob sent = printJob(server_->port(), kReceipts, c.format, c.document());
        if (sent.jobId == 0) {
            // Refused at the door: a client error, and no job.
            EXPECT_GE(sent.status, IPP_STATUS_ERROR_BAD_REQUEST) << sent.message << server_->logTail();
            EXPECT_LT(sent.status, IPP_STATUS_ERROR_INTERNAL) << sent.message;
            continue;
        }
        const JobState end = waitForJobEnd(server_->port(), kReceipts, sent.jobId);
        EXPECT_EQ(end.state, IPP_JSTATE_ABORTED) << server_->logTail();
        if (c.reason == nullptr) continue;
        EXPECT_THAT(end.message, HasSubstr(c.reason)) << server_->logTail();
        EXPECT_THAT(end.reasons, ::testing::Contains("document-format-error"));
    }
    // Alive, and it printed none of them.
    std::string status;
    EXPECT_EQ(server_->run({"status"}, &status), 0) << status << server_->logTail();
    EXPECT_TRUE(printer_->reports().empty());
}

// The SDK's decoders print what PAPPL's would have: a progressive JPEG, and a PNG sent as
// application/octet-stream, each as one receipt.
TEST_F(AppWithPrinter, PicturesPrintThroughTheApplicationsOwnDecoders) {
    ostrel::test::JpegOptions progressive;
    progressive.progressive = true;
    const SentJob jpeg = printJob(server_->port(), kReceipts, "image/jpeg",
                                  ostrel::test::jpegBytes(Pixels(400, 200, 1, 0), progressive));
    ASSERT_GT(jpeg.jobId, 0) << jpeg.message;
    EXPECT_EQ(waitForJobEnd(server_->port(), kReceipts, jpeg.jobId).state, IPP_JSTATE_COMPLETED) << server_->logTail();
    const std::string first = printer_->waitForPage(1, std::chrono::seconds(30));
    ASSERT_FALSE(first.empty()) << server_->logTail();
    // A black picture fitted to the head's 576 dots: black from its first dot to its last.
    const vp::test::PngImage black = vp::test::readPng(first);
    ASSERT_GT(black.height, 100);
    EXPECT_TRUE(black.black(32, black.height / 2) && black.black(32 + 575, black.height / 2)) << first;

    const SentJob png = printJob(server_->port(), kReceipts, "application/octet-stream",
                                 ostrel::test::pngBytes(Pixels(576, 100, 1, 0)));
    ASSERT_GT(png.jobId, 0) << png.message;
    EXPECT_EQ(waitForJobEnd(server_->port(), kReceipts, png.jobId).state, IPP_JSTATE_COMPLETED) << server_->logTail();
    EXPECT_FALSE(printer_->waitForPage(2, std::chrono::seconds(30)).empty()) << server_->logTail();
}

}  // namespace
}  // namespace mtxapp::test
