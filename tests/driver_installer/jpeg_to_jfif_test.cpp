// The JPEG pre-filter: a JFIF segment in front of a picture that has no APPn segment after
// its start marker (what CUPS's picture filters need to open it), the picture's data and
// pixels untouched; other pictures pass as they are; what is no readable JPEG is named.
#include <sys/wait.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <jpeglib.h>

#include "jpeg_to_jfif.h"
#include "picture_files.h"

namespace mtxfilter {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ostrel::test::withoutLeadingAppSegments;

// Makes small JPEG pictures in memory, takes away their leading APPn segments and checks what the
// pre-filter makes of them, byte for byte and pixel for pixel. picture() draws the known pixels,
// and decode() reads a JPEG back through libjpeg, giving a Decoded whose ok stays false when
// libjpeg reports a fatal error. The first tests call the filter's functions directly; the last
// one runs the built program through a shell and compares its output, its error text and its exit
// status.
struct Decoded {
    bool ok = false;
    int width = 0, height = 0, components = 0;
    Bytes pixels;
};

// base has to stay the first member: the error handler is given a pointer to the jpeg_error_mgr
// and casts it to the whole struct to reach jump.
struct JumpingErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

Decoded decode(const Bytes &jpeg) {
    Decoded decoded;
    // Zeroed, so that jpeg_destroy_decompress finds no memory manager to release if creating the
    // decompressor is what fails.
    jpeg_decompress_struct info{};
    JumpingErrors errors{};
    info.err = jpeg_std_error(&errors.base);
    // libjpeg's own error_exit ends the process, and a replacement must not return to the library
    // either, so this one jumps back to the setjmp below.
    errors.base.error_exit = [](j_common_ptr common) { std::longjmp(reinterpret_cast<JumpingErrors *>(common->err)->jump, 1); };
    // Has to be armed before the first libjpeg call that can fail. setjmp gives 0 on the way in
    // and 1 when the handler jumps here.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // The output sizes are valid only after jpeg_start_decompress. A colour picture of 120 by 80
    // has a stride of 120 * 3 = 360 bytes, so 28800 bytes in all.
    const std::size_t stride = static_cast<std::size_t>(info.output_width) * info.output_components;
    Bytes pixels(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the row pointer moves on by one stride
        // per call and the loop ends by itself.
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // The sizes are copied out before the decompressor that holds them is destroyed.
    decoded = {true, static_cast<int>(info.output_width), static_cast<int>(info.output_height), info.output_components,
               std::move(pixels)};
    jpeg_destroy_decompress(&info);
    return decoded;
}

// A grey or colour picture with a gradient and a dark square, so that every pixel counts.
Bytes picture(int channels, ostrel::test::JpegOptions options) {
    ostrel::test::Pixels pixels(120, 80, channels);
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 120; ++x) {
            std::uint8_t *p = pixels.at(x, y);
            // Neighbouring pixels and channels differ: x 10, y 5, channel 1 gives 20 + 5 + 40 =
            // 65. Larger sums wrap, as 238 + 79 + 80 = 397 becomes 141 in the last corner of
            // channel 2.
            for (int c = 0; c < channels; ++c) p[c] = static_cast<std::uint8_t>((x * 2 + y + c * 40) % 256);
            if (x >= 40 && x < 80 && y >= 20 && y < 60) std::fill_n(p, channels, 0);
        }
    }
    return ostrel::test::jpegBytes(pixels, options);
}

struct PictureCase {
    const char *name;
    int channels;
    ostrel::test::JpegOptions options;
};

const std::vector<PictureCase> kPictures{
    {"baseline grey", 1, {95, false, 0}},
    {"baseline colour", 3, {90, false, 0}},
    {"progressive grey", 1, {95, true, 0}},
    {"progressive colour", 3, {85, true, 0}},
    {"progressive colour with EXIF", 3, {85, true, 6}},
};

TEST(JpegToJfif, APictureWithoutAnAppSegmentGetsAJfifOneAndDecodesAsBefore) {
    for (const PictureCase &c : kPictures) {
        const Bytes bare = withoutLeadingAppSegments(picture(c.channels, c.options));
        // After FF D8 FF, byte 3 tells the kind of the first segment, and E0 is APP0. Were it
        // still there, the filter would have nothing to add.
        ASSERT_NE(bare[3], 0xE0) << c.name;

        const Bytes fixed = withLeadingAppSegment(bare);

        // The added segment is 18 bytes: 2 for its marker and 16 for the length it states, 0x0010,
        // which counts the length field itself.
        ASSERT_EQ(fixed.size(), bare.size() + 18) << c.name;
        EXPECT_EQ(Bytes(fixed.begin(), fixed.begin() + 11),
                  (Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00}))
            << c.name;
        // The input goes on from its offset 2, behind the start marker, at 2 + 18 = 20 in the
        // output. The nine bytes from 11 to 19 are not compared.
        EXPECT_EQ(Bytes(fixed.begin() + 20, fixed.end()), Bytes(bare.begin() + 2, bare.end())) << c.name;
        EXPECT_EQ(jpegProblem(fixed), "") << c.name;
        const Decoded before = decode(bare);
        const Decoded after = decode(fixed);
        ASSERT_TRUE(before.ok && after.ok) << c.name;
        EXPECT_EQ(after.width, before.width) << c.name;
        EXPECT_EQ(after.height, before.height) << c.name;
        EXPECT_EQ(after.components, before.components) << c.name;
        EXPECT_TRUE(after.pixels == before.pixels) << c.name;
    }
}

TEST(JpegToJfif, APictureWithAnAppSegmentPassesUnchanged) {
    for (const PictureCase &c : kPictures) {
        const Bytes jpeg = picture(c.channels, c.options);
        // Makes sure that the unstripped picture really starts with such a segment: E0 for JFIF,
        // E1 for EXIF.
        ASSERT_GE(jpeg[3], 0xE0) << c.name;
        EXPECT_EQ(withLeadingAppSegment(jpeg), jpeg) << c.name;
        EXPECT_EQ(jpegProblem(jpeg), "") << c.name;
    }
}

TEST(JpegToJfif, WhatIsNoReadableJpegIsNamed) {
    const Bytes good = picture(3, {90, true, 0});
    struct Case {
        const char *name;
        Bytes bytes;
        std::string problem;
    };
    // The first two lack the start marker FF D8 and are refused outright. The last two have it but
    // run out of data, so their expected text is a prefix that ends where the reason begins.
    const std::vector<Case> cases{
        {"empty", {}, "not a JPEG picture"},
        {"a PNG named .jpg", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, "not a JPEG picture"},
        {"a start marker and nothing else", {0xFF, 0xD8, 0xFF, 0xE0}, "the JPEG picture cannot be read: "},
        {"cut inside its header", Bytes(good.begin(), good.begin() + 30), "the JPEG picture cannot be read: "},
    };
    for (const Case &c : cases) EXPECT_THAT(jpegProblem(c.bytes), StartsWith(c.problem)) << c.name;
}

// The program as CUPS starts it: the picture on standard input or in the file named last,
// the result on standard output; a refusal is an ERROR line and status 1.
TEST(JpegPrefilterProgram, PassesThePictureOnOrStopsTheJobWithTheReason) {
    const std::string folder = testing::TempDir() + "/jpeg-prefilter";
    std::filesystem::create_directories(folder);
    const Bytes bare = withoutLeadingAppSegments(picture(3, {90, true, 0}));
    const Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    struct Case {
        const char *name;
        Bytes input;
        bool asFile;
        int status;
        Bytes out;
        std::string err;
    };
    const std::vector<Case> cases{
        {"standard input", bare, false, 0, withLeadingAppSegment(bare), ""},
        {"file", bare, true, 0, withLeadingAppSegment(bare), ""},
        {"not a JPEG", png, false, 1, {}, "ERROR: not a JPEG picture\n"},
    };
    for (const Case &c : cases) {
        const std::string input = folder + "/picture.jpg";
        // Both ways of input read this same file, either named as the last argument or redirected
        // to standard input.
        ostrel::test::writeFile(input, c.input);
        // CUPS passes job, user, title, copies and options, and a sixth argument only when the
        // picture is in a file. The single quotes keep spaces in the paths together.
        const std::string command = "'" + std::string(MTX_JPEG_FILTER) + "' 7 alice title 1 ''" +
                                    (c.asFile ? " '" + input + "'" : " < '" + input + "'") + " > '" + folder +
                                    "/out' 2> '" + folder + "/err'";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not an exit code, so WEXITSTATUS means something only
        // after this check.
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.name;
        std::ifstream out(folder + "/out", std::ios::binary);
        // The stream iterators take the bytes as they are, white space included, and the refused
        // case expects no output at all.
        EXPECT_TRUE(Bytes(std::istreambuf_iterator<char>(out), {}) == c.out) << c.name;
        std::ifstream err(folder + "/err");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(err), {}), c.err) << c.name;
    }
}

}  // namespace
}  // namespace mtxfilter
