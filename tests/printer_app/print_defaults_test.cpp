// What a shop sets once and every till's job then gets: the receipt options' defaults of
// the printer reach jobs that give none; and the page types the printer lists are the
// ones it prints as they were sent.
#include <fstream>
#include <iterator>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "picture_files.h"
#include "print_client.h"

namespace mtxapp::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string transcriptOf(const std::string &page) {
    std::ifstream in(page.substr(0, page.size() - 4) + ".txt");
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(AppWithPrinter, PrintersDefaultsReachJobsThatGiveNoneOfTheirOwn) {
    std::string output;
    ASSERT_EQ(server_->run({"modify", "-d", kReceipts, "-o", "cash-drawer-pulse-default=before-job", "-o",
                            "media-cut-default=none"},
                           &output),
              0)
        << output;
    const std::vector<std::uint8_t> picture = ostrel::test::pngBytes(ostrel::test::Pixels(576, 60, 1, 0));
    ASSERT_GT(printJob(server_->port(), kReceipts, "image/png", picture).jobId, 0);
    const std::string first = printer_->waitForPage(1, std::chrono::seconds(30));
    ASSERT_FALSE(first.empty()) << server_->logTail();
    EXPECT_THAT(transcriptOf(first), HasSubstr("ESC p drawer pulse"));
    EXPECT_THAT(transcriptOf(first), Not(HasSubstr("GS V cut")));

    // A job's own option wins over the default.
    ASSERT_GT(printJob(server_->port(), kReceipts, "image/png", picture, {{"cash-drawer-pulse", "none"}}).jobId, 0);
    const std::string second = printer_->waitForPage(2, std::chrono::seconds(30));
    ASSERT_FALSE(second.empty()) << server_->logTail();
    EXPECT_THAT(transcriptOf(second), Not(HasSubstr("ESC p drawer pulse")));
}

// PAPPL hands 1-bit pages over under a header of its own: the printer lists grey pages only.
TEST_F(AppWithPrinter, OnlyGreyRasterPagesAreListed) {
    EXPECT_THAT(printerValues(server_->port(), kReceipts, "pwg-raster-document-type-supported"),
                ::testing::ElementsAre("sgray_8"));
}

}  // namespace
}  // namespace mtxapp::test
