/*
 * Checks a JPEG's header with libjpeg and gives a picture without a leading APPn segment a JFIF
 * one. Run jpegProblem first: withLeadingAppSegment counts on the two-byte start marker being
 * there.
 */
#include "jpeg_to_jfif.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace mtxfilter {

namespace {

// base must stay the first member: stopDecoding casts libjpeg's pointer to it back to the whole
// struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void stopDecoding(j_common_ptr info) {
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    errors->base.format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

bool startsWithAppSegment(const std::vector<std::uint8_t> &jpeg) {
    return jpeg.size() >= 4 && jpeg[2] == 0xFF && jpeg[3] >= 0xE0 && jpeg[3] <= 0xEF;
}

}  // namespace

std::string jpegProblem(const std::vector<std::uint8_t> &jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || jpeg[2] != 0xFF) return "not a JPEG picture";
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    // Set after jpeg_std_error, which fills in the default handler that exits the process; libjpeg
    // needs a handler that does not return, hence the longjmp.
    errors.base.error_exit = stopDecoding;
    // No object with a destructor lives between setjmp and the longjmp that may come back.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return std::string("the JPEG picture cannot be read: ") + errors.message;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    // Only the header is parsed, so damage in the picture data after it goes unnoticed here.
    jpeg_read_header(&info, TRUE);
    jpeg_destroy_decompress(&info);
    return {};
}

std::vector<std::uint8_t> withLeadingAppSegment(const std::vector<std::uint8_t> &jpeg) {
    if (startsWithAppSegment(jpeg)) return jpeg;
    // APP0, length 16, "JFIF\0", version 1.01, units 0 (aspect ratio only) 1:1, no thumbnail.
    static const std::uint8_t kJfif[] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00,
                                         0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    // The start marker must stay first, so the 18 segment bytes go in at offset 2.
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), std::begin(kJfif), std::end(kJfif));
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

}  // namespace mtxfilter
