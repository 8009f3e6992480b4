// Applies the receipt commands to the receipt being printed: modes, text, codes, pictures.
#pragma once

#include <map>
#include <string>

#include "decoder/command.h"
#include "model/receipt_model.h"

namespace vp {

class ReceiptPrinter {
public:
    explicit ReceiptPrinter(FontId defaultFont) : model_(defaultFont) {}

    // Returns a note for the transcript when the command could not be carried out fully.
    std::string apply(const Command &command);

    ReceiptModel &model() { return model_; }
    // ESC @ as well as the modes of the barcode commands.
    void initialize();

private:
    std::string printBarcode(const Command &command);
    std::string printSymbol(MatrixSymbology symbology, std::string_view data, const MatrixOptions &options);
    std::string apply2DFunction(const Bytes &data);
    std::string printColumnImage(const Command &command);
    std::string printRasterImage(const Command &command);
    void printRasterRow(const Command &command);
    std::string storeImage(const Command &command);
    std::string printStoredImage(int number);

    ReceiptModel model_;
    int barcodeWidth_ = 3;
    int barcodeHeight_ = 162;
    HriPosition hriPosition_ = HriPosition::None;
    FontId hriFont_ = FontId::A;
    MatrixSymbology selected2D_ = MatrixSymbology::Pdf417;
    MatrixOptions qr_;
    MatrixOptions pdf417_;
    std::string qrData_;
    std::string pdf417Data_;
    std::map<int, Bitmap> storedImages_;
};

}  // namespace vp
