/*
 * Makes the sample documents in memory: a PDF written out by hand around a QR code, and a grey
 * ramp encoded as JPEG. For the PDF, zint's module matrix becomes a stream of filled rectangles,
 * which is wrapped in four numbered objects. Their byte offsets are noted while the text grows,
 * because the cross-reference table at the end needs them. The ramp comes back as bytes, which
 * writeFile can put on disk.
 */
#include "test_documents.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include <zint.h>

#include "picture_files.h"

namespace mtxapp::test {

void writeFile(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A one-page PDF, 80 x 100 mm, with a QR code drawn as filled squares, 6 dots a module.
bool writeQrPdf(const std::string &path, const std::string &data) {
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    symbol->symbology = BARCODE_QRCODE;
    // Zint's warnings are below ZINT_ERROR and still leave a usable symbol; on an error nothing
    // has been written to the path yet.
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.data()),
                        static_cast<int>(data.size())) >= ZINT_ERROR) {
        return false;
    }
    // PDF units are 1/72 inch, so 6 dots at 203 dpi are about 2.13 units.
    const double module = 6 * 72.0 / 203;
    std::ostringstream content;
    content << "0 g\n";
    for (int row = 0; row < symbol->rows; ++row) {
        for (int column = 0; column < symbol->width; ++column) {
            // Modules are packed eight to a byte, lowest bit first: column 10 is bit 2 of byte 1.
            // Light modules draw nothing.
            if (((symbol->encoded_data[row][column >> 3] >> (column & 7)) & 1) == 0) continue;
            // PDF's y axis points up and `re` takes the lower left corner, hence row + 1: row 0
            // has its top edge at 253 and later rows go down.
            content << 40 + column * module << ' ' << 253 - (row + 1) * module << ' ' << module << ' ' << module
                    << " re\n";
        }
    }
    content << "f\n";
    const std::string stream = content.str();
    const std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 227 283] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's "n 0 obj" line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        // A cross-reference entry must be exactly 20 bytes, which the space before the newline
        // completes.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << pdf;
    return true;
}

// A photo: a grey ramp from black on the left to white on the right.
std::vector<std::uint8_t> rampJpeg(int width, int height) {
    ostrel::test::Pixels pixels(width, height, 1);
    for (int y = 0; y < height; ++y) {
        // Dividing by width - 1 makes the last column exactly 255; the width must therefore be at
        // least 2.
        for (int x = 0; x < width; ++x) *pixels.at(x, y) = static_cast<std::uint8_t>(x * 255 / (width - 1));
    }
    return ostrel::test::jpegBytes(pixels);
}

}  // namespace mtxapp::test
