// The test page: a PNG of the roll's printable width, framed at its edges.
#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "test_page.h"

namespace mtxapp {
namespace {

// Rows lie one after another without padding, one byte a pixel; `at` does no range check.
struct Grey {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t at(unsigned x, unsigned y) const { return pixels[y * width + x]; }
};

Grey readBack(std::FILE *file) {
    Grey image;
    // The file was just written through the same handle, so its position is at the end.
    std::rewind(file);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here. The empty image returned then has width 0, which
    // the caller's size check rejects.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_init_io(png, file);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_GRAY);
    // PNG stores the resolution per metre: 203 / 0.0254 is 7992.1, rounded to 7992.
    EXPECT_EQ(png_get_x_pixels_per_meter(png, info), 7992u);  // 203 dpi
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (unsigned y = 0; y < image.height; ++y) png_read_row(png, image.pixels.data() + y * image.width, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

TEST(TestPage, FillsTheRollsPrintableWidthWithAFrameRampAndChecks) {
    for (unsigned width : {576u, 384u}) {
        // The temporary file disappears when closed, and the deleter closes it even when an ASSERT
        // leaves the test early.
        std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::tmpfile(), &std::fclose);
        ASSERT_TRUE(writeTestPage(file.get(), width));
        const Grey page = readBack(file.get());
        // The sizes are asserted, not just expected, because the loops below index the pixels by
        // them.
        ASSERT_EQ(page.width, width);
        ASSERT_EQ(page.height, kTestPageRows);
        for (unsigned x = 0; x < width; ++x) {
            EXPECT_EQ(page.at(x, 0), 0) << x;
            EXPECT_EQ(page.at(x, kTestPageRows - 1), 0) << x;
        }
        for (unsigned y = 0; y < kTestPageRows; ++y) {
            EXPECT_EQ(page.at(0, y), 0) << y;
            EXPECT_EQ(page.at(width - 1, y), 0) << y;
        }
        // The ramp grows lighter to the right; the checks alternate every 8 dots.
        const unsigned ramp = kTestPageRows / 4;
        // Columns 10 and width - 10 keep clear of the black frame, which would otherwise be read
        // as part of the ramp.
        EXPECT_LT(page.at(10, ramp), page.at(width / 2, ramp));
        EXPECT_LT(page.at(width / 2, ramp), page.at(width - 10, ramp));
        const unsigned checks = kTestPageRows * 3 / 4;
        // Columns 16 and 24 are one check apart: 16 / 8 is 2 and 24 / 8 is 3, so they fall in
        // neighbouring checks.
        EXPECT_NE(page.at(16, checks), page.at(24, checks));
    }
}

TEST(TestPage, NoFileOrNoWidthIsAFailure) {
    EXPECT_FALSE(writeTestPage(nullptr, 576));
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::tmpfile(), &std::fclose);
    // The file is valid here, so the refusal can only come from the width of 4 dots.
    EXPECT_FALSE(writeTestPage(file.get(), 4));
}

}  // namespace
}  // namespace mtxapp
