// PNG and JPEG pictures on Windows, decoded by the system's imaging component (WIC)
// into 8-bit BGRA, whole, within the SDK's decode limit.
#include <windows.h>
#include <wincodec.h>

#include <cstdint>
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
    ComRef(const ComRef &) = delete;
    ComRef &operator=(const ComRef &) = delete;
    // For calls that return an interface through a pointer argument. Use it only while the
    // reference is empty: a pointer already held would be overwritten without being released.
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
        // A successful CoInitializeEx, including S_FALSE for a thread already initialised in this
        // mode, needs one matching CoUninitialize. A failed one must not be balanced.
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComScope(const ComScope &) = delete;
    ComScope &operator=(const ComScope &) = delete;

private:
    HRESULT hr_;
};

// Owns the decoded picture and hands it out row by row from the top, so it needs neither COM nor
// the input once built. The kind text is not copied and must outlive the object; decode() gets
// string literals for it.
class BgraSource final : public RowSource {
public:
    BgraSource(std::vector<std::uint8_t> pixels, int width, int height, const char *kind)
        : pixels_(std::move(pixels)), kind_(kind) {
        width_ = width;
        height_ = height;
    }
    bool nextRow(Luminance *row) override {
        // Asking for a row past the last one is reported as damage and does not advance next_.
        if (next_ >= height_) return fail(Problem::Damaged);
        // Rows are packed without padding, matching the stride given to CopyPixels. At width 3 the
        // stride is 12 bytes and row 2 starts at byte 24.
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

// Returns a source with problem left at None, or null with problem set to the reason.
std::unique_ptr<RowSource> decode(ByteInput &input, const GUID &container, const char *kind, Problem &problem) {
    problem = Problem::None;
    const std::uint64_t size = input.size();
    // Checked before the buffer is allocated. The DWORD bound is there because
    // InitializeFromMemory takes a 32-bit length.
    if (size > kWholeDecodeLimit || size > std::numeric_limits<DWORD>::max()) {
        problem = Problem::TooLarge;
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!input.readAt(0, bytes.data(), bytes.size())) {
        problem = Problem::CannotRead;
        return nullptr;
    }

    // Declared before the references below, so that it is destroyed after them: every interface
    // must be released before CoUninitialize runs. The stream reads from bytes without copying it,
    // so bytes has to outlive them too.
    ComScope com;
    ComRef<IWICImagingFactory> factory;
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    ComRef<IWICFormatConverter> converter;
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
    // Only the first frame is used. Its size is read before any pixel memory is reserved.
    if (FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand)) ||
        FAILED(decoder->GetFrame(0, frame.put())) || FAILED(frame->GetSize(&width, &height)) || width == 0 ||
        height == 0) {
        problem = Problem::Damaged;
        return nullptr;
    }
    // Computed in 64 bits: 40000 x 40000 pixels need 6400000000 bytes, which would wrap in 32 bits
    // and could slip under the limit.
    const std::uint64_t decoded = std::uint64_t{width} * height * 4;
    if (width > static_cast<UINT>(kMaxSourceWidth) || decoded > kWholeDecodeLimit) {
        problem = Problem::TooLarge;
        return nullptr;
    }
    std::vector<std::uint8_t> pixels;
    // Turns a failed allocation into a reported problem instead of an exception leaving the
    // decoder.
    try {
        pixels.resize(static_cast<std::size_t>(decoded));
    } catch (const std::bad_alloc &) {
        problem = Problem::NoMemory;
        return nullptr;
    }
    // The null rectangle asks for the whole picture. Decoding may happen only now, as the
    // converter pulls rows from the frame, so corrupt picture data can first show up in
    // CopyPixels.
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

// The rows keep the JPEG's own width whatever targetWidth says, so any scaling is left to the
// caller.
std::unique_ptr<RowSource> openJpeg(ByteInput &input, int targetWidth, Problem &problem) {
    static_cast<void>(targetWidth);  // the imaging component decodes at full size
    return decode(input, GUID_ContainerFormatJpeg, "JPEG", problem);
}

}  // namespace ostrel::image
