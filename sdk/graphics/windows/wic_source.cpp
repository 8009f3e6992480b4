// PNG and JPEG pictures on Windows, decoded by the system's imaging component (WIC)
// into 8-bit BGRA, whole, within the SDK's decode limit.
#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "graphics/image_source.h"

namespace ostrel::image {

namespace {

// Releases a COM interface when it goes out of scope.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (p_ != nullptr) p_->Release();
    }
    // A copy would release the same interface twice.
    ComRef(const ComRef &) = delete;
    ComRef &operator=(const ComRef &) = delete;
    // For calls that return an interface through a pointer. The new pointer replaces p_ without a
    // release, so put() is for a ComRef that is still empty.
    T **put() { return &p_; }
    T *operator->() const { return p_; }
    T *get() const { return p_; }

private:
    T *p_ = nullptr;
};

// COM for the calling thread for as long as the decode runs; a thread that already has
// it in another mode keeps it.
class ComScope {
public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        // S_FALSE, COM already up on this thread in the same mode, counts as success and must be
        // balanced as well; a failed start must not be.
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComScope(const ComScope &) = delete;
    ComScope &operator=(const ComScope &) = delete;

private:
    HRESULT hr_;
};

// Serves an already decoded picture row by row. It owns the pixels, so the file bytes and COM
// objects of decode may be gone when rows are read; kind must outlive it, as only the pointer is
// kept.
class BgraSource final : public RowSource {
public:
    BgraSource(std::vector<std::uint8_t> pixels, int width, int height, const char *kind)
        : pixels_(std::move(pixels)), kind_(kind) {
        width_ = width;
        height_ = height;
    }
    bool nextRow(Luminance *row) override {
        // A request past the last row is reported as damage instead of reading beyond pixels_.
        if (next_ >= height_) return fail(Problem::Damaged);
        const std::size_t stride = static_cast<std::size_t>(width_) * 4;
        toLuminance(Layout::Bgra, pixels_.data() + static_cast<std::size_t>(next_) * stride, width_, row);
        ++next_;
        return true;
    }
    const char *kind() const override { return kind_; }

private:
    std::vector<std::uint8_t> pixels_;
    const char *kind_;
    int next_ = 0;
};

// The casts come before the shifts, because a byte promoted to int could overflow when shifted by
// 24. Bytes 00 00 01 02 give 258.
std::uint32_t bigEndian32(const std::uint8_t *p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The CRC-32 that PNG uses, one bit at a time without a table. 0u - (crc & 1u) is all ones when
// the low bit is set and zero otherwise, so the polynomial is mixed in only for a set bit.
std::uint32_t crc32Of(const std::uint8_t *data, std::size_t n) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The imaging component reads past a bad checksum and a missing end, and reports a
// giant header only as a failure: the chunks are walked first, so that a PNG is damaged
// or too large here exactly when it is on Linux.
Problem pngChunksProblem(const std::vector<std::uint8_t> &png) {
    std::size_t at = 8;  // after the signature, which the caller has matched
    bool header = false;
    // A chunk takes 12 bytes besides its data: length, type and CRC. This bound also keeps the
    // subtraction in the length check below from wrapping.
    while (at + 12 <= png.size()) {
        const std::uint32_t length = bigEndian32(&png[at]);
        if (length > 0x7FFFFFFFu || length > png.size() - at - 12) return Problem::Damaged;
        const std::uint8_t *type = &png[at + 4];
        // The CRC covers type and data but not the length field. For an IHDR at offset 8 with 13
        // data bytes it covers 17 bytes from offset 12 and is stored at 29; the next chunk starts
        // at 33.
        if (crc32Of(type, length + 4) != bigEndian32(&png[at + 8 + length])) return Problem::Damaged;
        if (!header) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return Problem::Damaged;
            const std::uint32_t width = bigEndian32(type + 4);
            const std::uint32_t height = bigEndian32(type + 8);
            if (width > static_cast<std::uint32_t>(kMaxSourceWidth) || height > static_cast<std::uint32_t>(kMaxSourceWidth)) {
                return Problem::TooLarge;
            }
            header = true;
        }
        if (std::memcmp(type, "IEND", 4) == 0) return Problem::None;
        at += 12 + length;
    }
    return Problem::Damaged;
}

std::unique_ptr<RowSource> decode(ByteInput &input, const GUID &container, const char *kind, Problem &problem) {
    problem = Problem::None;
    const std::uint64_t size = input.size();
    if (size > kWholeDecodeLimit || size > std::numeric_limits<DWORD>::max()) {
        problem = Problem::TooLarge;
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!input.readAt(0, bytes.data(), bytes.size())) {
        problem = Problem::CannotRead;
        return nullptr;
    }
    if (IsEqualGUID(container, GUID_ContainerFormatPng)) {
        problem = pngChunksProblem(bytes);
        if (problem != Problem::None) return nullptr;
    }

    // Declared before the interfaces, so it is destroyed after them and COM is still up while they
    // are released.
    ComScope com;
    ComRef<IWICImagingFactory> factory;
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    ComRef<IWICFormatConverter> converter;
    // The stream reads from bytes without copying them, so bytes must outlive it. A failure here
    // comes before the picture is looked at and is reported as NoMemory, not as damage.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void **>(factory.put()))) ||
        FAILED(factory->CreateStream(stream.put())) ||
        FAILED(stream->InitializeFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()))) ||
        FAILED(factory->CreateDecoder(container, nullptr, decoder.put()))) {
        problem = Problem::NoMemory;
        return nullptr;
    }
    UINT width = 0;
    UINT height = 0;
    if (FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand)) ||
        FAILED(decoder->GetFrame(0, frame.put())) || FAILED(frame->GetSize(&width, &height)) || width == 0 ||
        height == 0) {
        problem = Problem::Damaged;
        return nullptr;
    }
    // Computed in 64 bits, as the product can pass 32: 40000 x 40000 pixels need 6,400,000,000
    // bytes.
    const std::uint64_t decoded = std::uint64_t{width} * height * 4;
    if (width > static_cast<UINT>(kMaxSourceWidth) || decoded > kWholeDecodeLimit) {
        problem = Problem::TooLarge;
        return nullptr;
    }
    std::vector<std::uint8_t> pixels;
    try {
        pixels.resize(static_cast<std::size_t>(decoded));
    } catch (const std::bad_alloc &) {
        problem = Problem::NoMemory;
        return nullptr;
    }
    // Rows are packed at width * 4 bytes with no padding, the stride that BgraSource::nextRow
    // steps by.
    if (FAILED(factory->CreateFormatConverter(converter.put())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()), pixels.data()))) {
        problem = Problem::Damaged;
        return nullptr;
    }
    return std::make_unique<BgraSource>(std::move(pixels), static_cast<int>(width), static_cast<int>(height), kind);
}

}  // namespace

std::unique_ptr<RowSource> openPng(ByteInput &input, Problem &problem) {
    return decode(input, GUID_ContainerFormatPng, "PNG", problem);
}

// A picture wider than targetWidth is returned as it is; encodePicture scales it afterwards when
// the printed size differs.
std::unique_ptr<RowSource> openJpeg(ByteInput &input, int targetWidth, Problem &problem) {
    static_cast<void>(targetWidth);  // the imaging component decodes at full size
    return decode(input, GUID_ContainerFormatJpeg, "JPEG", problem);
}

}  // namespace ostrel::image
