// Printing the pictures applications have: PNG, JPEG and BMP files, and RGBA pixels in
// memory, dithered and sent as raster bit images.
#include <new>
#include <string>

#include "device/command.h"
#include "device/log_text.h"
#include "graphics/dither.h"
#include "graphics/image_source.h"
#include "graphics/picture_encoder.h"
#include "ostrel.h"

using ostrel::logPrinter;
namespace image = ostrel::image;
namespace dither = ostrel::dither;

// The public header repeats these internal limits; changing one side alone stops the build.
static_assert(OSTREL_IMAGE_MAX_WIDTH == image::kPrintAreaDots);
static_assert(OSTREL_IMAGE_MAX_ROWS == image::kMaxPrintedRows);
static_assert(OSTREL_IMAGE_DOT_GAIN_DEFAULT == dither::kDefaultDotGain);
static_assert(OSTREL_IMAGE_DOT_GAIN_MAX == dither::kMaxDotGain);
static_assert(OSTREL_IMAGE_DECODE_LIMIT == image::kWholeDecodeLimit);

namespace {

// Shared by both print functions. optionsOf copies it into each print's options, so a new value
// counts from the next print on.
int gDotGain = dither::kDefaultDotGain;

// The result codes of one function for the refusals past its argument checks.
struct Codes {
    // Both print functions fill these by position, so the field order decides which code a caller
    // gets.
    int cannotRead;
    int notAPicture;
    int damaged;
    int tooLarge;
    int noMemory;
    int notSent;
};

// The same problem has a different number in each public function, so the table comes from the
// caller. None gives 0, the success code.
int codeOf(image::Problem problem, const Codes &codes) {
    switch (problem) {
        case image::Problem::CannotRead: return codes.cannotRead;
        case image::Problem::NotAPicture: return codes.notAPicture;
        case image::Problem::Damaged: return codes.damaged;
        case image::Problem::TooLarge: return codes.tooLarge;
        case image::Problem::NoMemory: return codes.noMemory;
        case image::Problem::None: break;
    }
    return 0;
}

const char *describe(image::Problem problem) {
    switch (problem) {
        case image::Problem::CannotRead: return "cannot read the picture";
        case image::Problem::NotAPicture: return "not a PNG, JPEG or BMP picture this SDK reads";
        case image::Problem::Damaged: return "damaged picture";
        case image::Problem::TooLarge: return "picture too large";
        case image::Problem::NoMemory: return "out of memory";
        case image::Problem::None: break;
    }
    return "";
}

// The checks both functions share, in their parameter order: 0 when all pass, else 1, 2
// or 3 for the first that fails.
int checkPrintOptions(const char *function, int widthDots, int align, int ditherMethod) {
    // 0 passes, as it stands for a width taken from the picture.
    if (widthDots < 0 || widthDots > image::kPrintAreaDots) {
        logPrinter("%s() widthDots is invalid(0-%d)! widthDots=%d", function, image::kPrintAreaDots, widthDots);
        return 1;
    }
    if (align < 0 || align > 2) {
        logPrinter("%s() align is invalid(0,1,2)! align=%d", function, align);
        return 2;
    }
    // Past this test the number can be cast to dither::Method, which optionsOf does without
    // looking again.
    if (ditherMethod < 0 || ditherMethod >= dither::kMethodCount) {
        logPrinter("%s() dither is invalid(0-%d)! dither=%d", function, dither::kMethodCount - 1, ditherMethod);
        return 3;
    }
    return 0;
}

// For failures before printPicture takes over: logs the reason and gives the code to return.
int refuse(const char *function, image::Problem problem, const Codes &codes) {
    logPrinter("%s() %s!", function, describe(problem));
    return codeOf(problem, codes);
}

// Plans the size, then lets the encoder pull rows from the source and hand finished bytes to the
// sending callback. The size is checked before the first byte goes out, so a picture that is too
// long prints nothing. A later failure can come after some bands were sent, which is why the log
// gives their number.
int printPicture(const char *function, image::RowSource &source, const image::PrintOptions &options, const Codes &codes) {
    int width = 0;
    int height = 0;
    if (image::plannedSize(source, options, width, height) != image::Problem::None) {
        logPrinter("%s() picture too large! %dx%d would print more than %d rows at %d dots", function, source.width(),
                   source.height(), image::kMaxPrintedRows, width);
        return codes.tooLarge;
    }
    logPrinter("%s() %s %dx%d to %dx%d dots,align=%d,dither=%d,dotGain=%d", function, source.kind(), source.width(),
               source.height(), width, height, options.align, static_cast<int>(options.method), options.dotGain);
    // The callback can only tell the encoder true or false, so the value sendBytes returned is
    // kept here for the log.
    int failedSend = 0;
    const image::EncodeResult result =
        image::encodePicture(source, options, [&](const std::uint8_t *bytes, std::size_t count) {
            const int sent = ostrel::sendBytes(bytes, static_cast<int>(count));
            // A partial write counts as a failure, like an error code.
            if (sent == static_cast<int>(count)) return true;
            failedSend = sent;
            return false;
        });
    // Tested before the problem field, so a failed send gets its own code whatever that field
    // holds.
    if (result.sendFailed) {
        // bands counts those already sent, so the one that failed is the next: after 3 good bands
        // the log names band 4.
        logPrinter("%s() Kvex_serial_write() fail! ret=%d,band=%d", function, failedSend, result.bands + 1);
        return codes.notSent;
    }
    if (result.problem != image::Problem::None) {
        logPrinter("%s() %s! bands sent before=%d", function, describe(result.problem), result.bands);
        return codeOf(result.problem, codes);
    }
    logPrinter("%s() Kvex_serial_write() Success! bands=%d,bytes=%zu", function, result.bands, result.bytes);
    return 0;
}

// Call this only after checkPrintOptions has passed, since the values are taken as they are.
image::PrintOptions optionsOf(int widthDots, int align, int ditherMethod) {
    image::PrintOptions options;
    options.widthDots = widthDots;
    options.align = align;
    options.method = static_cast<dither::Method>(ditherMethod);
    options.dotGain = gDotGain;
    return options;
}

}  // namespace

extern "C" {

OSTREL_API int POS_Output_PrintImageFile(const char *path, int widthDots, int align, int ditherMethod) {
    static constexpr const char *kName = "POS_Output_PrintImageFile";
    // In field order: -5 cannot read, -6 not a picture, -7 damaged, -8 too large, -9 no memory,
    // -10 not sent.
    static constexpr Codes kCodes{-5, -6, -7, -8, -9, -10};
    logPrinter("%s() begin...", kName);
    if (path == nullptr) {
        logPrinter("%s() path is NULL!", kName);
        return -1;
    }
    // Option failures 1, 2 and 3 become -2, -3 and -4, following on from -1 for the path.
    if (int failed = checkPrintOptions(kName, widthDots, align, ditherMethod)) return -1 - failed;
    logPrinter("%s() path=%s", kName, path);
    // The buffers behind the decoders and the scaler throw when memory runs out, and no exception
    // may leave a function that C code calls.
    try {
        std::unique_ptr<image::FileInput> file = image::FileInput::open(path);
        if (!file) {
            logPrinter("%s() open() fail! not a readable file: %s", kName, path);
            return kCodes.cannotRead;
        }
        image::Problem problem = image::Problem::None;
        // The decoder goes on reading from *file while rows are printed, so file is declared first
        // and destroyed last.
        std::unique_ptr<image::RowSource> source = image::openPicture(*file, widthDots, problem);
        if (!source) return refuse(kName, problem, kCodes);
        return printPicture(kName, *source, optionsOf(widthDots, align, ditherMethod), kCodes);
    } catch (const std::bad_alloc &) {
        return refuse(kName, image::Problem::NoMemory, kCodes);
    }
}

OSTREL_API int POS_Output_PrintImageRGBA(const unsigned char *pixels, int width, int height, int stride, int widthDots,
                                         int align, int ditherMethod) {
    static constexpr const char *kName = "POS_Output_PrintImageRGBA";
    // Pixels in memory have no file or format to fail on, so the first four problems share -7; no
    // memory is -8 and not sent is -9.
    static constexpr Codes kCodes{-7, -7, -7, -7, -8, -9};
    logPrinter("%s() begin...", kName);
    if (pixels == nullptr) {
        logPrinter("%s() pixels is NULL!", kName);
        return -1;
    }
    if (width < 1 || height < 1) {
        logPrinter("%s() width or height is invalid(>=1)! width=%d,height=%d", kName, width, height);
        return -2;
    }
    // Compared as long long because 4 * width can pass the int range: a width of 600,000,000 needs
    // 2,400,000,000 bytes.
    if (static_cast<long long>(stride) < 4LL * width) {
        logPrinter("%s() stride is invalid(>=width*4)! stride=%d,width=%d", kName, stride, width);
        return -3;
    }
    // Here the option failures become -4, -5 and -6, after the three codes used above.
    if (int failed = checkPrintOptions(kName, widthDots, align, ditherMethod)) return -3 - failed;
    // rgbaSource checks no limit itself, so the width is held to it here.
    if (width > image::kMaxSourceWidth) return refuse(kName, image::Problem::TooLarge, kCodes);
    try {
        std::unique_ptr<image::RowSource> source =
            image::rgbaSource(pixels, width, height, static_cast<std::size_t>(stride));
        return printPicture(kName, *source, optionsOf(widthDots, align, ditherMethod), kCodes);
    } catch (const std::bad_alloc &) {
        return refuse(kName, image::Problem::NoMemory, kCodes);
    }
}

OSTREL_API int POS_Output_SetImageDotGain(int percent) {
    // A refused percentage leaves the earlier setting in force.
    if (percent < dither::kMinDotGain || percent > dither::kMaxDotGain) {
        logPrinter("POS_Output_SetImageDotGain() percent is invalid(%d-%d)! percent=%d", dither::kMinDotGain,
                   dither::kMaxDotGain, percent);
        return -1;
    }
    gDotGain = percent;
    logPrinter("POS_Output_SetImageDotGain() dotGain=%d", percent);
    return 0;
}

}  // extern "C"
