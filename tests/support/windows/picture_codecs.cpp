// The picture files written with the Windows imaging component. Its encoders take a few
// pixel layouts only: grey with alpha goes out as RGBA, which decodes to the same pixels.
// It writes no progressive JPEG.
#include <windows.h>
#include <wincodec.h>

#include <cstring>
#include <stdexcept>

#include "picture_files.h"

namespace ostrel::test {

namespace {

void check(HRESULT result, const char *what) {
    // FAILED looks only at the sign bit, so success codes other than S_OK, such as S_FALSE, pass
    // as well.
    if (FAILED(result)) throw std::runtime_error(std::string("imaging component: ") + what);
}

// Owns one COM reference and releases it at the end of the scope, also when a later check()
// throws. out() hands over the bare slot without releasing what it holds, so fill each object
// once, and don't copy one: both copies would release the same reference.
template <typename T>
struct Released {
    T *p = nullptr;
    ~Released() {
        if (p != nullptr) p->Release();
    }
    T **out() { return &p; }
    T *operator->() const { return p; }
};

struct Layout {
    WICPixelFormatGUID format;
    int bytesPerChannel;
    int outChannels;  // channels in the encoder's layout (BGR order for colour)
};

// Two and four channels both take the default, RGBA or BGRA, so grey with alpha keeps its alpha.
// The order of the colours depends on the depth: BGR at 8 bits, RGB at 16.
Layout layoutOf(int channels, bool sixteen) {
    switch (channels) {
        case 1: return sixteen ? Layout{GUID_WICPixelFormat16bppGray, 2, 1} : Layout{GUID_WICPixelFormat8bppGray, 1, 1};
        case 3: return sixteen ? Layout{GUID_WICPixelFormat48bppRGB, 2, 3} : Layout{GUID_WICPixelFormat24bppBGR, 1, 3};
        default: return sixteen ? Layout{GUID_WICPixelFormat64bppRGBA, 2, 4} : Layout{GUID_WICPixelFormat32bppBGRA, 1, 4};
    }
}

// One channel of the encoder's layout at (x, y).
std::uint8_t sample(const Pixels &pixels, int x, int y, int channel, const Layout &layout) {
    const std::uint8_t *p = pixels.data.data() + (static_cast<std::size_t>(y) * pixels.width + x) * pixels.channels;
    // Only the 8-bit colour layouts are reversed. There channel 0 is blue and comes from p[2],
    // channel 2 is red and comes from p[0]; alpha, channel 3, keeps its place.
    const bool bgr = layout.bytesPerChannel == 1 && layout.outChannels >= 3;
    switch (pixels.channels) {
        case 1: return channel < 3 ? p[0] : 255;
        case 2: return channel < 3 ? p[0] : p[1];
        case 3: return bgr ? p[2 - channel] : p[channel];
        default: return channel < 3 && bgr ? p[2 - channel] : p[channel];
    }
}

// Converts the pixels to the given layout and encodes them as one frame into a stream in memory,
// then returns the stream's bytes. `option` names one encoder setting and `value` holds it in the
// variant type that setting expects; a null `option` leaves the encoder's defaults.
std::vector<std::uint8_t> encode(const Pixels &pixels, const GUID &container, const Layout &layout,
                                 const wchar_t *option, VARIANT value) {
    // The result isn't checked here: a thread already initialised in another mode gives a failure
    // code although COM works there. Only a success may be paired with CoUninitialize.
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Released<IWICImagingFactory> factory;
    check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                           reinterpret_cast<void **>(factory.out())),
          "factory");
    Released<IStream> stream;
    // TRUE makes the stream free its memory block with its last release.
    check(CreateStreamOnHGlobal(nullptr, TRUE, stream.out()), "stream");
    Released<IWICBitmapEncoder> encoder;
    check(factory->CreateEncoder(container, nullptr, encoder.out()), "encoder");
    check(encoder->Initialize(stream.p, WICBitmapEncoderNoCache), "initialize");
    Released<IWICBitmapFrameEncode> frame;
    Released<IPropertyBag2> properties;
    check(encoder->CreateNewFrame(frame.out(), properties.out()), "frame");
    if (option != nullptr) {
        PROPBAG2 name{};
        name.pstrName = const_cast<LPOLESTR>(option);
        check(properties->Write(1, &name, &value), "option");
    }
    // The options must be in the bag by now, since the frame reads them in Initialize.
    check(frame->Initialize(properties.p), "frame options");
    check(frame->SetSize(static_cast<UINT>(pixels.width), static_cast<UINT>(pixels.height)), "size");
    WICPixelFormatGUID format = layout.format;
    check(frame->SetPixelFormat(&format), "pixel format");
    // SetPixelFormat succeeds even when it swaps in the nearest layout the encoder supports, and
    // writes that one back into `format`. Rows packed for the requested layout would then be
    // misread.
    if (!IsEqualGUID(format, layout.format)) throw std::runtime_error("imaging component: pixel layout refused");

    // Rows are packed without padding: 5 pixels of 8-bit BGR take 15 bytes, 5 of 16-bit RGBA take
    // 40.
    const UINT stride = static_cast<UINT>(pixels.width * layout.outChannels * layout.bytesPerChannel);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * pixels.height);
    for (int y = 0; y < pixels.height; ++y) {
        std::uint8_t *out = rows.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < pixels.width; ++x) {
            for (int c = 0; c < layout.outChannels; ++c) {
                const std::uint8_t v = sample(pixels, x, y, c, layout);
                for (int b = 0; b < layout.bytesPerChannel; ++b) *out++ = v;  // 16 bits: v * 257
            }
        }
    }
    check(frame->WritePixels(static_cast<UINT>(pixels.height), stride, static_cast<UINT>(rows.size()), rows.data()),
          "pixels");
    // The frame has to be committed before its encoder; the file is complete only after both.
    check(frame->Commit(), "commit frame");
    check(encoder->Commit(), "commit");

    STATSTG stat{};
    check(stream->Stat(&stat, STATFLAG_NONAME), "stat");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
    // Writing left the stream's position away from the start, so reading needs a seek back to 0.
    LARGE_INTEGER start{};
    check(stream->Seek(start, STREAM_SEEK_SET, nullptr), "seek");
    ULONG read = 0;
    check(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), "read");
    bytes.resize(read);
    if (SUCCEEDED(started)) CoUninitialize();
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> pngBytes(const Pixels &pixels, PngOptions options) {
    VARIANT interlace{};
    interlace.vt = VT_BOOL;
    // A VT_BOOL holds VARIANT_TRUE, which is -1, not 1.
    interlace.boolVal = options.interlaced ? VARIANT_TRUE : VARIANT_FALSE;
    return encode(pixels, GUID_ContainerFormatPng, layoutOf(pixels.channels, options.sixteenBits), L"InterlaceOption",
                  interlace);
}

std::vector<std::uint8_t> jpegBytes(const Pixels &pixels, JpegOptions options) {
    if (options.progressive) throw std::runtime_error("the imaging component writes no progressive JPEG");
    VARIANT quality{};
    quality.vt = VT_R4;
    // The encoder takes the quality as a fraction from 0 to 1: 90 becomes 0.9.
    quality.fltVal = static_cast<float>(options.quality) / 100.0f;
    // Anything but one channel goes out as 24-bit colour: grey is repeated in all three channels
    // and alpha is dropped.
    const Layout layout = pixels.channels == 1 ? Layout{GUID_WICPixelFormat8bppGray, 1, 1}
                                               : Layout{GUID_WICPixelFormat24bppBGR, 1, 3};
    std::vector<std::uint8_t> jpeg = encode(pixels, GUID_ContainerFormatJpeg, layout, L"ImageQuality", quality);
    // Orientation 0 leaves the JPEG without an orientation block.
    if (options.orientation != 0 && jpeg.size() > 2) {
        // The orientation block goes right after the start-of-image marker, as libjpeg puts it.
        const std::vector<std::uint8_t> exif = exifWithOrientation(options.orientation);
        // The segment's length counts its own two bytes but not the marker, high byte first: 34
        // bytes of data give 36, stored as 0x00 0x24.
        const std::size_t length = exif.size() + 2;
        std::vector<std::uint8_t> segment = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                                             static_cast<std::uint8_t>(length & 0xFF)};
        segment.insert(segment.end(), exif.begin(), exif.end());
        jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    }
    return jpeg;
}

}  // namespace ostrel::test
