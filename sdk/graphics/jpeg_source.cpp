// JPEG pictures through libjpeg-turbo: baseline and progressive, grey, colour and CMYK,
// turned upright by their EXIF orientation. An upright (or only mirrored) picture is
// decoded row by row; one that must be turned is decoded whole first. A picture much
// wider than it prints is decoded at 1/2, 1/4 or 1/8 of its size by the library itself.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

#include "graphics/exif_orientation.h"
#include "graphics/image_source.h"
#include "graphics/picture_encoder.h"

namespace ostrel::image {
namespace {

// Block size for both the marker walk and the library's input.
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kApp1 = JPEG_APP0 + 1;

// Reads bytes one at a time from a ByteInput, a block at a time underneath.
class ByteCursor {
public:
    explicit ByteCursor(ByteInput &input) : input_(input), block_(kReadChunk) {}
    // The byte at `at`, or -1 past the end.
    int at(std::uint64_t position) {
        if (position >= input_.size()) return -1;
        // A block starts at the position asked for, so a forward walk loads each stretch once,
        // while a step back before start_ loads again.
        if (position < start_ || position >= start_ + filled_) {
            start_ = position;
            filled_ = static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, input_.size() - position));
            if (!input_.readAt(start_, block_.data(), filled_)) {
                // Forgets the block, so that bytes of a failed read are never handed out.
                filled_ = 0;
                return -1;
            }
        }
        return block_[static_cast<std::size_t>(position - start_)];
    }

private:
    ByteInput &input_;
    std::vector<std::uint8_t> block_;
    std::uint64_t start_ = 0;
    std::size_t filled_ = 0;
};

// Walks the markers and the entropy-coded data up to EOI without decoding: a file cut
// short is found before any row is printed.
Problem checkMarkers(ByteInput &input) {
    ByteCursor bytes(input);
    // Starts behind the two SOI bytes, which openPicture has already matched.
    std::uint64_t position = 2;
    for (;;) {
        // at() gives -1 past the end, which fails this test as well, so a file without EOI counts
        // as damaged. Extra FF bytes before a marker are fill.
        if (bytes.at(position) != 0xFF) return Problem::Damaged;
        while (bytes.at(position) == 0xFF) ++position;
        const int marker = bytes.at(position++);
        if (marker < 0) return Problem::Damaged;
        if (marker == 0xD9) return Problem::None;
        // These markers stand alone, with no length field behind them.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        const int high = bytes.at(position);
        const int low = bytes.at(position + 1);
        // The length includes its own two bytes, so a value under 2 cannot be right.
        if (high < 0 || low < 0 || (high << 8 | low) < 2) return Problem::Damaged;
        // For a segment whose FF is at 2, position is now 4; a length of 16 moves it to 20, where
        // the next marker must start.
        position += static_cast<std::uint64_t>(high << 8 | low);
        if (position > input.size()) return Problem::Damaged;
        // After SOS the length covers only the scan header, and the coded data behind it has to be
        // searched for its end.
        if (marker != 0xDA) continue;
        // Entropy-coded data: FF 00 is a data byte, FF D0..D7 a restart, FF FF fill.
        for (;;) {
            const int byte = bytes.at(position);
            if (byte < 0) return Problem::Damaged;
            if (byte != 0xFF) {
                ++position;
                continue;
            }
            const int next = bytes.at(position + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                position += 2;
            } else if (next == 0xFF) {
                // Moves on by one byte only, as the second FF may be the start of a marker.
                ++position;
            } else {
                // Position stays on the FF, which the outer loop reads as the next marker. A
                // progressive file comes back to the inner loop for each scan.
                break;
            }
        }
    }
}

struct ErrorManager {
    // Must stay the first member: onError casts the library's pointer to it back to the whole
    // struct.
    jpeg_error_mgr library;
    std::jmp_buf jump;
};

// The library expects this handler not to return. It jumps to the setjmp made last, so start and
// readScanline each set one before calling the library.
[[noreturn]] void onError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
}
// Drops warnings and traces, so data the library can patch over goes on decoding and nothing
// reaches stderr.
void onMessage(j_common_ptr, int) {}

struct InputManager {
    // First for the same reason as in ErrorManager: the callbacks cast cinfo->src back.
    jpeg_source_mgr library;
    ByteInput *input;
    std::uint64_t offset;
    std::vector<JOCTET> buffer;
};

void initSource(j_decompress_ptr) {}
boolean fillInput(j_decompress_ptr cinfo) {
    auto *source = reinterpret_cast<InputManager *>(cinfo->src);
    const std::uint64_t left = source->input->size() > source->offset ? source->input->size() - source->offset : 0;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, source->buffer.size()));
    if (count == 0 || !source->input->readAt(source->offset, source->buffer.data(), count)) {
        // Running dry is an error and leaves through onError. No end marker is made up, so missing
        // data does not turn into grey rows.
        ERREXIT(cinfo, JERR_INPUT_EOF);
    }
    source->offset += count;
    source->library.next_input_byte = source->buffer.data();
    source->library.bytes_in_buffer = count;
    return TRUE;
}
void skipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto *source = reinterpret_cast<InputManager *>(cinfo->src);
    auto skip = static_cast<std::size_t>(count);
    // With 30 bytes left in the block and 100 to skip, 70 remain after the refill and are taken
    // from the new block. At the end of the input fillInput jumps out, which ends the loop.
    while (skip > source->library.bytes_in_buffer) {
        skip -= source->library.bytes_in_buffer;
        source->library.bytes_in_buffer = 0;
        fillInput(cinfo);
    }
    source->library.next_input_byte += skip;
    source->library.bytes_in_buffer -= skip;
}
void termSource(j_decompress_ptr) {}

class JpegSource final : public RowSource {
public:
    explicit JpegSource(ByteInput &input) {
        // jpeg_std_error fills in all handlers, so the two replacements have to come after it. The
        // library is given pointers to members of this object, which therefore must not be moved
        // or copied.
        cinfo_.err = jpeg_std_error(&errors_.library);
        errors_.library.error_exit = onError;
        errors_.library.emit_message = onMessage;
        input_.input = &input;
        input_.offset = 0;
        input_.library = {};
        input_.library.init_source = initSource;
        input_.library.fill_input_buffer = fillInput;
        input_.library.skip_input_data = skipInput;
        input_.library.resync_to_restart = jpeg_resync_to_restart;
        input_.library.term_source = termSource;
    }
    ~JpegSource() override {
        if (created_) jpeg_destroy_decompress(&cinfo_);
    }

    Problem start(int targetWidth);
    bool nextRow(Luminance *row) override;
    const char *kind() const override { return "JPEG"; }

private:
    Problem problemOfError() const;
    bool readScanline(Luminance *row);
    bool decodeWhole();

    jpeg_decompress_struct cinfo_{};
    ErrorManager errors_{};
    InputManager input_{};
    bool created_ = false;
    int orientation_ = 1;
    bool cmyk_ = false;
    bool adobeInverted_ = false;
    std::vector<JSAMPLE> scanline_;
    std::vector<Luminance> storedRow_;
    std::vector<Luminance> whole_;  // the stored picture, for the orientations that turn it
    // The display row that nextRow gives next when it reads from whole_.
    int next_ = 0;
};

Problem JpegSource::problemOfError() const {
    switch (errors_.library.msg_code) {
        case JERR_OUT_OF_MEMORY: return Problem::NoMemory;
        // Raised when the library's own arrays would pass max_memory_to_use and it has no
        // temporary storage to turn to.
        case JERR_NO_BACKING_STORE: return Problem::TooLarge;
        default: return Problem::Damaged;
    }
}

Problem JpegSource::start(int targetWidth) {
    input_.buffer.resize(kReadChunk);
    // A library error in the calls below lands here. The jump runs no destructors, so locals alive
    // across those calls must be plain values; the vectors are members for that reason too.
    if (setjmp(errors_.jump)) return problemOfError();
    jpeg_create_decompress(&cinfo_);
    created_ = true;
    // Creating the struct clears what was in it apart from err, so the source, the memory limit
    // and the marker saving are set after that and before the header is read.
    cinfo_.src = &input_.library;
    cinfo_.mem->max_memory_to_use = static_cast<long>(kWholeDecodeLimit);
    jpeg_save_markers(&cinfo_, kApp1, 0xFFFF);
    jpeg_read_header(&cinfo_, TRUE);
    for (jpeg_saved_marker_ptr marker = cinfo_.marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker == kApp1) {
            // A file can hold several APP1 segments, and one without EXIF gives 1, so the search
            // goes on until one asks for a change.
            const int found = exifOrientation(marker->data, marker->data_length);
            if (found != 1) {
                orientation_ = found;
                break;
            }
        }
    }
    switch (cinfo_.jpeg_color_space) {
        case JCS_GRAYSCALE: cinfo_.out_color_space = JCS_GRAYSCALE; break;
        case JCS_CMYK:
        case JCS_YCCK:
            // The library turns YCCK into CMYK but neither into RGB, so readScanline does the last
            // step.
            cinfo_.out_color_space = JCS_CMYK;
            cmyk_ = true;
            // Files with an Adobe marker are taken to store their inks inverted, 255 meaning no
            // ink.
            adobeInverted_ = cinfo_.saw_Adobe_marker;
            break;
        default: cinfo_.out_color_space = JCS_RGB; break;
    }
    // The print width applies to the upright picture, so for a turned one the stored height is
    // compared.
    const auto orientedWidth = static_cast<int>(swapsSides(orientation_) ? cinfo_.image_height : cinfo_.image_width);
    const int target = targetWidth > 0 ? targetWidth : std::min(orientedWidth, kPrintAreaDots);
    // The largest reduction that still leaves at least the printed width.
    for (unsigned denominator : {8u, 4u, 2u}) {
        // A width of 4000 for 576 dots gives 500 at 1/8, too few, and 1000 at 1/4, so 1/4 is used.
        // If no reduction fits, the full size stays.
        if ((static_cast<unsigned>(orientedWidth) + denominator - 1) / denominator >= static_cast<unsigned>(target)) {
            cinfo_.scale_num = 1;
            cinfo_.scale_denom = denominator;
            break;
        }
    }
    jpeg_start_decompress(&cinfo_);
    // The output sizes are final only after jpeg_start_decompress, and include the reduction.
    const auto storedWidth = static_cast<int>(cinfo_.output_width);
    const auto storedHeight = static_cast<int>(cinfo_.output_height);
    scanline_.resize(static_cast<std::size_t>(storedWidth) * static_cast<std::size_t>(cinfo_.output_components));
    storedRow_.resize(static_cast<std::size_t>(storedWidth));
    width_ = swapsSides(orientation_) ? storedHeight : storedWidth;
    height_ = swapsSides(orientation_) ? storedWidth : storedHeight;
    // Orientations 1 and 2 keep the row order and can be streamed. The others need the last row or
    // a whole column first.
    if (orientation_ > 2) {
        const std::size_t bytes = static_cast<std::size_t>(storedWidth) * static_cast<std::size_t>(storedHeight) * sizeof(Luminance);
        if (bytes > kWholeDecodeLimit) return Problem::TooLarge;
        if (!decodeWhole()) return problem_;
    }
    return Problem::None;
}

// One stored row as luminance, into storedRow_.
bool JpegSource::readScanline(Luminance *row) {
    // The jump point set in start is dead once start has returned, so each scanline sets its own.
    if (setjmp(errors_.jump)) return fail(problemOfError());
    JSAMPROW line = scanline_.data();
    if (jpeg_read_scanlines(&cinfo_, &line, 1) != 1) return fail(Problem::Damaged);
    const auto count = static_cast<int>(cinfo_.output_width);
    if (cinfo_.out_color_space == JCS_GRAYSCALE) {
        toLuminance(Layout::Grey, scanline_.data(), count, row);
    } else if (!cmyk_) {
        toLuminance(Layout::Rgb, scanline_.data(), count, row);
    } else {
        for (int x = 0; x < count; ++x) {
            const JSAMPLE *p = scanline_.data() + 4 * x;
            // Gives the light that an ink lets through, whichever way it is stored; each colour is
            // then dimmed by black. Stored inverted, cyan 255 and black 128 give 255 * 128 / 255 =
            // 128 for red.
            auto paper = [&](int ink) { return adobeInverted_ ? ink : 255 - ink; };
            auto channel = [&](int i) { return static_cast<std::uint8_t>(paper(p[i]) * paper(p[3]) / 255); };
            row[x] = luminanceOfRgb(channel(0), channel(1), channel(2));
        }
    }
    return true;
}

bool JpegSource::decodeWhole() {
    const auto storedWidth = static_cast<std::size_t>(cinfo_.output_width);
    whole_.resize(storedWidth * cinfo_.output_height);
    for (std::size_t y = 0; y < cinfo_.output_height; ++y) {
        // readScanline has already recorded the problem, which start then returns.
        if (!readScanline(whole_.data() + y * storedWidth)) return false;
    }
    return true;
}

bool JpegSource::nextRow(Luminance *row) {
    const auto storedWidth = static_cast<int>(cinfo_.output_width);
    const auto storedHeight = static_cast<int>(cinfo_.output_height);
    if (orientation_ == 1) {
        if (!readScanline(row)) return false;
    } else if (orientation_ == 2) {
        // Goes through storedRow_ because reverse_copy needs separate source and target ranges.
        if (!readScanline(storedRow_.data())) return false;
        std::reverse_copy(storedRow_.begin(), storedRow_.end(), row);
    } else {
        for (int x = 0; x < width_; ++x) {
            // The library is no longer involved here: start has filled whole_, and each display
            // dot is looked up in it.
            const StoredPosition at = storedPosition(orientation_, x, next_, storedWidth, storedHeight);
            row[x] = whole_[static_cast<std::size_t>(at.row) * static_cast<std::size_t>(storedWidth) + static_cast<std::size_t>(at.column)];
        }
    }
    ++next_;
    return true;
}

}  // namespace

std::unique_ptr<RowSource> openJpeg(ByteInput &input, int targetWidth, Problem &problem) {
    // Runs before the decoder is made, so a truncated file is refused at the cost of one extra
    // pass over it.
    problem = checkMarkers(input);
    if (problem != Problem::None) return nullptr;
    // The decoder keeps a pointer to input, which must outlive the returned source.
    auto source = std::make_unique<JpegSource>(input);
    problem = source->start(targetWidth);
    if (problem != Problem::None) return nullptr;
    return source;
}

}  // namespace ostrel::image
