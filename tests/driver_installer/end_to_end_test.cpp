// The whole road on a real CUPS: the driver installer adds the queue for the virtual
// printer over loopback TCP to a cupsd the test starts, and `lp` prints a PNG picture and
// a PDF page through the PPD, CUPS's own filters, our filter and the socket backend.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cups/cups.h>
#include <png.h>
#include <zint.h>

#include "cups_daemon.h"
#include "instalador.h"
#include "linux/linux_driver_platform.h"
#include "printer_host.h"

namespace mtxfilter::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr int kRollDots = 640;
constexpr int kMarginDots = 32;

// What a command writes on standard output.
std::string run(const std::string &command) {
    std::string output;
    if (FILE *pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        ::pclose(pipe);
    }
    return output;
}

// A 1-bit picture, '#' black: a frame, a checkerboard and a diagonal, so that a dot that
// moves or flips shows.
std::vector<std::string> testPicture() {
    const int width = 72;
    const int height = 40;
    std::vector<std::string> rows(height, std::string(width, '.'));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            const bool checker = x >= 8 && x < 56 && y >= 8 && y < 32 && (x / 4 + y / 4) % 2 == 0;
            const bool diagonal = x == y + 20;
            if (frame || checker || diagonal) rows[y][x] = '#';
        }
    }
    return rows;
}

void writeOneBitPng(const std::string &path, const std::vector<std::string> &rows) {
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    const auto width = static_cast<png_uint_32>(rows[0].size());
    png_set_IHDR(png, info, width, static_cast<png_uint_32>(rows.size()), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row((width + 7) / 8);
    for (const std::string &dots : rows) {
        std::fill(row.begin(), row.end(), 0xFF);  // 1 is white in a grey PNG
        for (std::size_t x = 0; x < dots.size(); ++x) {
            if (dots[x] == '#') row[x / 8] &= static_cast<png_byte>(~(0x80 >> (x % 8)));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// A one-page PDF, 80 x 100 mm, with a QR code drawn as filled squares, 6 dots a module.
void writeQrPdf(const std::string &path, const std::string &data) {
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    symbol->symbology = BARCODE_QRCODE;
    ASSERT_LT(ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.data()),
                              static_cast<int>(data.size())),
              ZINT_ERROR);
    const double module = 6 * 72.0 / 203;
    const double left = 40;
    const double top = 283 - 30;
    std::ostringstream content;
    content << "0 g\n";
    for (int row = 0; row < symbol->rows; ++row) {
        for (int column = 0; column < symbol->width; ++column) {
            if (((symbol->encoded_data[row][column >> 3] >> (column & 7)) & 1) == 0) continue;
            content << left + column * module << ' ' << top - (row + 1) * module << ' ' << module << ' ' << module
                    << " re\n";
        }
    }
    content << "f\n";
    const std::string stream = content.str();
    const std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 227 283] /Resources << >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << pdf;
}

// The driver installer's window, as a user runs it: tick the box, press "Instalar", and
// the text of the dialog that follows.
QString installWithTheWindow(const varaset::DriverPlatform &platform) {
    varaset::TForm1 form(platform);
    form.show();
    auto *agree = form.findChild<QCheckBox *>("CB_IAgree");
    QTest::mouseClick(agree, Qt::LeftButton, {}, QPoint(8, agree->height() / 2));
    QString seen;
    std::function<void()> answer = [&] {
        auto *dialog = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            QTimer::singleShot(0, answer);
            return;
        }
        seen = dialog->windowTitle() + ": " + dialog->text();
        dialog->accept();
    };
    QTimer::singleShot(0, answer);
    QTest::mouseClick(form.findChild<QPushButton *>("BtnInstalar"), Qt::LeftButton);
    return seen;
}

class CupsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        cups_ = std::make_unique<CupsDaemon>(folder_ + "/cups");
        if (!cups_->failure().empty()) GTEST_SKIP() << "no cupsd of the test's own: " << cups_->failure();
        // The programs started by the test read the variable; this process's libcups keeps
        // the server it first talked to unless told.
        ::setenv("CUPS_SERVER", cups_->server().c_str(), 1);
        cupsSetServer(cups_->server().c_str());
    }

    std::string folder_ = (fs::path(testing::TempDir()) / "cups-end-to-end").lexically_normal().string();
    std::unique_ptr<CupsDaemon> cups_;
    vp::test::PrinterHost printer_;
};

TEST_F(CupsEndToEnd, TheInstalledQueuePrintsAPictureDotForDotAndAPdfWhoseCodeReadsBack) {
    varaset::LinuxLayout layout;
    layout.driverFolder = MTX_DRIVER_DIR;
    layout.cupsFilterFolder = cups_->filterFolder();
    layout.ppdFolder = folder_ + "/ppd";
    const varaset::LinuxDriverPlatform platform(layout, varaset::Connection{printer_.address()});
    ASSERT_EQ(installWithTheWindow(platform).toStdString(),
              "Instalação Concluída: Driver instalado com sucesso!\n\nVocê já pode conectar e utilizar a impressora.")
        << cups_->logTail();
    EXPECT_THAT(run("lpstat -d"), HasSubstr("Vorn_Printer_MTX-R410"));
    EXPECT_THAT(run("lpstat -v Vorn_Printer_MTX-R410"), HasSubstr("socket://" + printer_.address() + ":9100"));

    // The picture at 203 pixels per inch: one pixel a dot.
    const std::vector<std::string> picture = testPicture();
    const std::string png = folder_ + "/picture.png";
    writeOneBitPng(png, picture);
    ASSERT_THAT(run("lp -d Vorn_Printer_MTX-R410 -o ppi=203 '" + png + "'"), HasSubstr("request id"));
    const std::string printed = printer_.waitForPage(1, std::chrono::seconds(90));
    ASSERT_FALSE(printed.empty()) << cups_->logTail();
    const vp::test::PngImage receipt = vp::test::readPng(printed);
    ASSERT_EQ(receipt.width, kRollDots);
    ASSERT_GE(receipt.height, static_cast<int>(picture.size()));

    // The picture starts at the first dot of the print area, below whatever the printer
    // feeds before it; its top-left corner is the first black dot of the frame.
    int top = -1;
    for (int y = 0; y < receipt.height && top < 0; ++y) {
        if (receipt.black(kMarginDots, y)) top = y;
    }
    ASSERT_GE(top, 0);
    ASSERT_LE(top + static_cast<int>(picture.size()), receipt.height);
    // CUPS's image filter (imagetoraster) starts a picture printed at its own size at its
    // second row and repeats the last row: the print shows rows 1..H-1, then row H-1.
    const int height = static_cast<int>(picture.size());
    int wrongDots = 0;
    for (int y = 0; y < height; ++y) {
        const std::string &expected = picture[static_cast<std::size_t>(std::min(y + 1, height - 1))];
        for (int x = 0; x < static_cast<int>(expected.size()); ++x) {
            if (receipt.black(kMarginDots + x, top + y) != (expected[static_cast<std::size_t>(x)] == '#')) ++wrongDots;
        }
        for (int x = 0; x < kMarginDots; ++x) {
            if (receipt.black(x, top + y) || receipt.black(kMarginDots + static_cast<int>(expected.size()) + x, top + y)) {
                ++wrongDots;
            }
        }
    }
    EXPECT_EQ(wrongDots, 0) << "in " << printed;

    // The PDF page: its QR code reads back from the rendered receipt.
    const std::string pdf = folder_ + "/receipt.pdf";
    writeQrPdf(pdf, "MTX-R410 via CUPS");
    ASSERT_THAT(run("lp -d Vorn_Printer_MTX-R410 -o PageSize=80.08x99.84mm '" + pdf + "'"), HasSubstr("request id"));
    const std::string receiptPng = printer_.waitForPage(2, std::chrono::seconds(90));
    ASSERT_FALSE(receiptPng.empty()) << cups_->logTail();
    EXPECT_EQ(run("zbarimg --quiet '" + receiptPng + "' 2>/dev/null"), "QR-Code:MTX-R410 via CUPS\n") << "in " << receiptPng;
}

// The questions the queue step asks CUPS: which URI the MTX-R410 on USB has (a stand-in
// for the usb backend lists two printers) and whether a default printer exists.
TEST_F(CupsEndToEnd, CupsAnswersTheUsbPrinterAndTheDefaultPrinterQuestions) {
    const std::string backend = cups_->backendFolder() + "/usb";
    fs::remove(backend);
    std::ofstream(backend) << "#!/bin/sh\n"
                           << "echo 'direct usb://Other/Printer \"Other Printer\" \"Other Printer USB\" "
                              "\"MFG:Other;MDL:Printer;\" \"\"'\n"
                           << "echo 'direct usb://Vorn/MTX-R410?serial=42 \"Vorn MTX-R410\" \"Vorn MTX-R410 USB\" "
                              "\"MFG:Vorn;MDL:MTX-R410;\" \"\"'\n";
    fs::permissions(backend, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    const varaset::PrintSystem cups = varaset::cupsPrintSystem();
    EXPECT_EQ(cups.findUsbPrinter(), "usb://Vorn/MTX-R410?serial=42") << cups_->logTail();

    EXPECT_FALSE(cups.hasDefaultPrinter());
    ASSERT_EQ(std::system("lpadmin -p Other -E -v socket://127.0.0.1:9 && lpadmin -d Other"), 0) << cups_->logTail();
    EXPECT_TRUE(cups.hasDefaultPrinter());
}

}  // namespace
}  // namespace mtxfilter::test
