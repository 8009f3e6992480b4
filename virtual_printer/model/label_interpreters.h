// The two label languages. Each interpreter collects the drawing commands of one label
// on its page and hands the page over when the label is printed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "decoder/label_syntax.h"
#include "model/page.h"

namespace vp {

inline constexpr int kMaxLabelDots = 8192;
inline constexpr int kDefaultLabelHeight = 400;

// What a label command asks of the printer beyond drawing.
enum class LabelAction { None, PrintLabel, OpenDrawer, SelfTest, ReportName, Unsupported };

class CpclInterpreter {
public:
    LabelAction line(std::string_view text);
    void graphic(int widthBytes, int height, int x, int y, std::span<const std::uint8_t> rows);
    // The label that the last PRINT finished.
    Page takeLabel();

private:
    enum class Pending { None, Qr, Pdf417 };
    void startLabel(std::span<const std::string_view> words);
    LabelAction drawCommand(std::string_view keyword, std::span<const std::string_view> args, std::string_view text);
    void drawText(int rotation, std::span<const std::string_view> args, std::string_view text);
    void drawBarcode(int rotation, std::span<const std::string_view> args);
    void finishMatrix(std::string_view data);

    Page page_{Page::Kind::Label, 576, kDefaultLabelHeight, {}};
    int offset_ = 0;
    int align_ = 0;
    bool bold_ = false;
    bool inverse_ = false;
    int underline_ = 0;
    int spacing_ = 0;
    bool rotatePage_ = false;
    int hriOffset_ = -1;  // no text under barcodes
    Pending pending_ = Pending::None;
    std::string pendingHead_;
    std::string pendingData_;
    Page finished_;
};

class TsplInterpreter {
public:
    LabelAction command(const TsplCommand &command);
    Page takeLabel();

private:
    void drawText(const TsplCommand &command);
    void drawBarcode(const TsplCommand &command);
    void drawQr(const TsplCommand &command);

    Page page_{Page::Kind::Label, 576, kDefaultLabelHeight, {}};
    int referenceX_ = 0;
    int referenceY_ = 0;
    int codePage_ = 0;
    Page finished_;
};

}  // namespace vp
