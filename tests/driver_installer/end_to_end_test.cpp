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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cups/cups.h>
#include <png.h>
#include <zint.h>

#include "cups_daemon.h"
#include "instalador.h"
#include "installation.h"
#include "linux/driver_removal.h"
#include "linux/linux_driver_platform.h"
#include "linux/usb_printer_search.h"
#include "loopback_port.h"
#include "picture_files.h"
#include "printer_host.h"

namespace mtxfilter::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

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

// An 8-bit grey PNG: `grey(x, y)` for each pixel.
void writeGreyPng(const std::string &path, int width, int height, const std::function<png_byte(int, int)> &grey) {
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[static_cast<std::size_t>(x)] = grey(x, y);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// A PDF whose pages are `width` x `height` points, each drawn by its content stream;
// the font F1 is Courier.
void writePdf(const std::string &path, double width, double height, const std::vector<std::string> &pages) {
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
    };
    std::string kids;
    for (const std::string &content : pages) {
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
        std::ostringstream page;
        page << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << width << ' ' << height
             << "] /Resources << /Font << /F1 3 0 R >> >> /Contents " << objects.size() << " 0 R >>";
        objects.push_back(page.str());
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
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
    writePdf(path, 227, 283, {content.str()});
}

// Lines of 9 pt Courier text, 11 pt apart, from `top` points below the page's top edge.
std::string textLines(double pageHeight, double top, int count) {
    std::ostringstream content;
    content << "BT /F1 9 Tf 11 TL 20 " << pageHeight - top << " Td\n";
    for (int i = 0; i < count; ++i) content << "(LINE " << i << " ITEM 1.00 TOTAL) Tj T*\n";
    content << "ET\n";
    return content.str();
}

// A frame `inset` points inside the page's edges, 2 pt thick.
std::string frameDrawing(double width, double height, double inset) {
    std::ostringstream content;
    content << "0 g 2 w " << inset << ' ' << inset << ' ' << width - 2 * inset << ' ' << height - 2 * inset
            << " re S\n";
    return content.str();
}

// Where a rendered receipt is black: the first and last black rows and columns.
struct BlackBox {
    int top = -1, bottom = -1, left = -1, right = -1;
    int height() const { return bottom - top + 1; }
    int width() const { return right - left + 1; }
};

BlackBox blackBox(const vp::test::PngImage &image) {
    BlackBox box;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!image.black(x, y)) continue;
            if (box.top < 0) box.top = y;
            box.bottom = y;
            if (box.left < 0 || x < box.left) box.left = x;
            box.right = std::max(box.right, x);
        }
    }
    return box;
}

// Runs of rows with black dots: the lines of text.
int blackRuns(const vp::test::PngImage &image) {
    int runs = 0;
    bool inRun = false;
    for (int y = 0; y < image.height; ++y) {
        bool black = false;
        for (int x = 0; x < image.width && !black; ++x) black = image.black(x, y);
        if (black && !inRun) ++runs;
        inRun = black;
    }
    return runs;
}

std::uintmax_t bytesReceived(const std::string &png) {
    return fs::file_size(png.substr(0, png.size() - 4) + ".bin");
}

std::string fileText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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

    // The driver's folders: its filter in the test's cupsd, its PPD in a folder of the test's.
    varaset::LinuxLayout driverLayout() const {
        varaset::LinuxLayout layout;
        layout.driverFolder = MTX_DRIVER_DIR;
        layout.cupsFilterFolder = cups_->filterFolder();
        layout.ppdFolder = folder_ + "/ppd";
        return layout;
    }

    std::string folder_ = (fs::path(testing::TempDir()) / "cups-end-to-end").lexically_normal().string();
    std::unique_ptr<CupsDaemon> cups_;
    vp::test::PrinterHost printer_;
};

TEST_F(CupsEndToEnd, TheInstalledQueuePrintsAPictureDotForDotAndAPdfWhoseCodeReadsBack) {
    varaset::LinuxLayout layout = driverLayout();
    const varaset::LinuxDriverPlatform platform(layout, varaset::Connection{printer_.address()});
    ASSERT_EQ(installWithTheWindow(platform).toStdString(),
              "Instalação Concluída: Driver instalado com sucesso!\n\nVocê já pode conectar e utilizar a impressora.")
        << cups_->logTail();
    EXPECT_THAT(run("lpstat -d"), HasSubstr("Vorn_Printer_MTX-R410"));
    EXPECT_THAT(run("lpstat -v Vorn_Printer_MTX-R410"), HasSubstr("socket://" + printer_.address() + ":9100/?snmp=false"));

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

    // The picture is the only black on the receipt: its frame's top-left corner is the
    // first black dot, and it lies within the print area.
    const BlackBox box = blackBox(receipt);
    ASSERT_GE(box.top, 0) << printed;
    const int top = box.top;
    const int left = box.left;
    ASSERT_GE(left, kMarginDots);
    ASSERT_LE(left + static_cast<int>(picture[0].size()), kMarginDots + 576);
    ASSERT_LE(top + static_cast<int>(picture.size()), receipt.height);
    // Black and white pixels stay black and white dots through the grey raster and the
    // ditherer, every row in its place.
    const int height = static_cast<int>(picture.size());
    int wrongDots = 0;
    for (int y = 0; y < height; ++y) {
        const std::string &expected = picture[static_cast<std::size_t>(y)];
        for (int x = 0; x < static_cast<int>(expected.size()); ++x) {
            if (receipt.black(left + x, top + y) != (expected[static_cast<std::size_t>(x)] == '#')) ++wrongDots;
        }
    }
    EXPECT_EQ(box.width(), static_cast<int>(picture[0].size()));
    EXPECT_EQ(box.height(), height);
    EXPECT_EQ(wrongDots, 0) << "in " << printed;

    // The PDF page: its QR code reads back from the rendered receipt.
    const std::string pdf = folder_ + "/receipt.pdf";
    writeQrPdf(pdf, "MTX-R410 via CUPS");
    ASSERT_THAT(run("lp -d Vorn_Printer_MTX-R410 -o PageSize=80.08x99.84mm '" + pdf + "'"), HasSubstr("request id"));
    const std::string receiptPng = printer_.waitForPage(2, std::chrono::seconds(90));
    ASSERT_FALSE(receiptPng.empty()) << cups_->logTail();
    EXPECT_EQ(run("zbarimg --quiet '" + receiptPng + "' 2>/dev/null"), "QR-Code:MTX-R410 via CUPS\n") << "in " << receiptPng;
}

// What applications send, printed as a receipt printer prints it: each job through the
// installed queue, measured on what the virtual printer rendered and the bytes it got.
TEST_F(CupsEndToEnd, DocumentsPrintAsReceipts) {
    varaset::LinuxLayout layout = driverLayout();
    const varaset::LinuxDriverPlatform platform(layout, varaset::Connection{printer_.address()});
    ASSERT_EQ(varaset::installUnattended(platform, stdout, stderr), 0) << cups_->logTail();
    std::size_t pages = 0;
    auto print = [&](const std::string &file, const std::string &options, std::size_t receipts = 1) {
        EXPECT_THAT(run("lp -d Vorn_Printer_MTX-R410 " + options + " '" + file + "'"), HasSubstr("request id"));
        std::vector<std::string> printed;
        for (std::size_t i = 0; i < receipts; ++i) {
            printed.push_back(printer_.waitForPage(++pages, std::chrono::seconds(60)));
            EXPECT_FALSE(printed.back().empty()) << file << ": " << cups_->logTail();
        }
        return printed;
    };
    constexpr double kRoll = 227;
    constexpr int kHeadLeft = kMarginDots;
    constexpr int kHeadRight = kMarginDots + 575;

    // A text receipt on an 80 x 200 mm page, its text 30 mm below the top: no white above
    // it, none below it but the cut, and its blank rows fed rather than sent.
    const std::string receipt = folder_ + "/receipt.pdf";
    writePdf(receipt, kRoll, 567, {textLines(567, 85, 20)});
    {
        const std::string png = print(receipt, "").front();
        const vp::test::PngImage image = vp::test::readPng(png);
        const BlackBox box = blackBox(image);
        ASSERT_GE(box.top, 0) << png;
        EXPECT_LE(box.top, 2) << "white at the top of " << png;
        EXPECT_LE(image.height - 1 - box.bottom, 2) << "white at the bottom of " << png;
        EXPECT_EQ(blackRuns(image), 20) << png;
        // Sent as rows, each of the 20 lines' 31 dot rows would take 76 bytes.
        EXPECT_LE(bytesReceived(png), 20 * 31 * 76 * 4 / 10) << png;
    }

    // A receipt 1000 mm long prints at its own size: 9 pt lines stay 31 dots apart.
    const std::string longReceipt = folder_ + "/long.pdf";
    writePdf(longReceipt, kRoll, 2835, {textLines(2835, 20, 250)});
    {
        const vp::test::PngImage image = vp::test::readPng(print(longReceipt, "").front());
        EXPECT_EQ(blackRuns(image), 250);
        EXPECT_NEAR(blackBox(image).height(), 249 * 11 * 203 / 72 + 20, 40);
    }

    // An A4 page is scaled to the 72 mm line and kept whole: its frame spans the head.
    const std::string sheet = folder_ + "/a4.pdf";
    writePdf(sheet, 595, 842, {frameDrawing(595, 842, 10)});
    {
        const vp::test::PngImage image = vp::test::readPng(print(sheet, "").front());
        const BlackBox box = blackBox(image);
        EXPECT_NEAR(box.left, kHeadLeft + 576 * 10 / 595, 4);
        EXPECT_NEAR(box.right, kHeadRight - 576 * 10 / 595, 4);
        EXPECT_NEAR(box.height(), 576 * (842 - 20) / 595, 8);
    }

    // Plain text: 48 columns a line, 8 lines an inch.
    const std::string text = folder_ + "/columns.txt";
    {
        std::ofstream out(text);
        for (int line = 0; line < 10; ++line) out << line % 10 << std::string(46, 'M') << line % 10 << "\n";
    }
    {
        const vp::test::PngImage image = vp::test::readPng(print(text, "").front());
        EXPECT_EQ(blackRuns(image), 10) << "a 48-column line wraps";
        EXPECT_GE(blackBox(image).right, kHeadRight - 24);
    }

    // A 58 mm roll: its printable 48 mm (384 dots) in the middle of the head.
    const std::string narrow = folder_ + "/58mm.pdf";
    writePdf(narrow, 164.41, 200, {frameDrawing(164.41, 200, 14.17)});
    {
        const BlackBox box = blackBox(vp::test::readPng(print(narrow, "-o PageSize=58x4999.92mm").front()));
        EXPECT_NEAR(box.left, kHeadLeft + 96, 3);
        EXPECT_NEAR(box.right, kHeadLeft + 479, 3);
    }

    // Two copies: two receipts, each cut. Without a cut, the last lines are fed to the tear bar.
    const std::string small = folder_ + "/small.pdf";
    writePdf(small, kRoll, 283, {textLines(283, 20, 3)});
    for (const std::string &copy : print(small, "-n 2", 2)) {
        EXPECT_EQ(blackRuns(vp::test::readPng(copy)), 3) << copy;
        const std::string transcript = fileText(copy.substr(0, copy.size() - 4) + ".txt");
        EXPECT_THAT(transcript, HasSubstr("GS V cut")) << copy;
    }
    {
        const std::string png = print(small, "-o MtxCut=None").front();
        const vp::test::PngImage image = vp::test::readPng(png);
        EXPECT_EQ(image.height - 1 - blackBox(image).bottom, 120) << png;
        EXPECT_THAT(fileText(png.substr(0, png.size() - 4) + ".txt"), Not(HasSubstr("GS V cut"))) << png;
    }

    // A landscape picture keeps its orientation and its own size (about 200 pixels an inch).
    const std::string landscape = folder_ + "/landscape.png";
    std::vector<std::string> picture(150, std::string(300, '.'));
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 300; ++x) {
            if (y < 10 || x < 10 || y >= 140 || x >= 290) picture[y][x] = '#';
        }
    }
    writeOneBitPng(landscape, picture);
    {
        const BlackBox box = blackBox(vp::test::readPng(print(landscape, "").front()));
        EXPECT_NEAR(box.width(), 300 * 203 / 200, 6);
        EXPECT_NEAR(box.height(), 150 * 203 / 200, 6);
    }

    // CUPS counted the pages the filter reported: one per job, two for the two copies.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string pageLog;
    while (std::chrono::steady_clock::now() < deadline &&
           (pageLog = fileText(folder_ + "/cups/logs/page_log")).find("landscape.png") == std::string::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_THAT(pageLog, HasSubstr("total 2 - localhost small.pdf"));
    EXPECT_THAT(pageLog, HasSubstr("total 1 - localhost long.pdf"));
    EXPECT_THAT(run("lpstat -W completed Vorn_Printer_MTX-R410"), HasSubstr("Vorn_Printer_MTX-R410-8"));
}

// A PDF is rendered on a page of its own length, not the roll's 5 m: the raster the filter
// reads for a 150 mm receipt is about 1,200 rows of 576 dots (the 5 m page was 39,960), a
// 500 mm receipt keeps its length and an A4 page is scaled to the roll, its print to the
// 72 mm line, on a page 908 rows long.
TEST_F(CupsEndToEnd, APdfIsRenderedOnAPageOfItsOwnLength) {
    varaset::LinuxLayout layout = driverLayout();
    const varaset::LinuxDriverPlatform platform(layout, varaset::Connection{printer_.address()});
    ASSERT_EQ(varaset::installUnattended(platform, stdout, stderr), 0) << cups_->logTail();
    std::size_t pages = 0;
    // The printed receipt and the raster rows the filter read for it (from CUPS's log).
    auto print = [&](const std::string &file) {
        EXPECT_THAT(run("lp -d Vorn_Printer_MTX-R410 '" + file + "'"), HasSubstr("request id"));
        const std::string png = printer_.waitForPage(++pages, std::chrono::seconds(60));
        EXPECT_FALSE(png.empty()) << file << ": " << cups_->logTail();
        const std::string marker = "raster read: ";
        std::size_t at = std::string::npos;
        std::string log;
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            log = fileText(folder_ + "/cups/logs/error_log");
            at = log.rfind("[Job " + std::to_string(pages) + "] " + marker);
            if (at != std::string::npos) break;
        }
        EXPECT_NE(at, std::string::npos) << cups_->logTail();
        const double rows = at == std::string::npos
                                ? 0
                                : std::strtod(log.c_str() + log.find(marker, at) + marker.size(), nullptr) / 576;
        return std::make_pair(png, rows);
    };
    constexpr double kRoll = 227;

    const std::string receipt = folder_ + "/receipt150.pdf";
    writePdf(receipt, kRoll, 425.2, {textLines(425.2, 20, 30)});
    {
        const auto [png, rows] = print(receipt);
        EXPECT_NEAR(rows, 150 * 8, 20) << png;
        EXPECT_EQ(blackRuns(vp::test::readPng(png)), 30) << png;
    }

    const std::string longReceipt = folder_ + "/receipt500.pdf";
    writePdf(longReceipt, kRoll, 1417.3, {textLines(1417.3, 20, 120)});
    {
        const auto [png, rows] = print(longReceipt);
        EXPECT_NEAR(rows, 500 * 8, 40) << png;
        const vp::test::PngImage image = vp::test::readPng(png);
        EXPECT_EQ(blackRuns(image), 120) << png;
        EXPECT_NEAR(blackBox(image).height(), 119 * 11 * 203 / 72 + 20, 40) << png;
    }

    // A ticket shorter than it is wide prints upright at its own size: on the 5 m page it
    // was turned a quarter, as a landscape page on portrait paper.
    const std::string ticket = folder_ + "/ticket.pdf";
    writePdf(ticket, kRoll, 100, {textLines(100, 20, 5)});
    {
        const auto [png, rows] = print(ticket);
        EXPECT_NEAR(rows, 100.0 * 203 / 72, 6) << png;
        EXPECT_EQ(blackRuns(vp::test::readPng(png)), 5) << png;
    }

    const std::string sheet = folder_ + "/a4.pdf";
    writePdf(sheet, 595, 842, {frameDrawing(595, 842, 10)});
    {
        const auto [png, rows] = print(sheet);
        EXPECT_NEAR(rows, 842.0 * kRoll / 595 * 203 / 72, 10) << png;
        const BlackBox box = blackBox(vp::test::readPng(png));
        EXPECT_NEAR(box.left, kMarginDots + 576 * 10 / 595, 4);
        EXPECT_NEAR(box.right, kMarginDots + 575 - 576 * 10 / 595, 4);
        EXPECT_NEAR(box.height(), 576 * (842 - 20) / 595, 8);
    }
}

// A grey photo goes to the filter as grey and comes out in the dots of the dithering and
// brightness chosen: three flat patches (10 %, 50 % and 75 % grey) in a black frame.
TEST_F(CupsEndToEnd, AGreyPhotoPrintsInTheDotsOfTheChosenDitheringAndBrightness) {
    varaset::LinuxLayout layout = driverLayout();
    const varaset::LinuxDriverPlatform platform(layout, varaset::Connection{printer_.address()});
    ASSERT_EQ(varaset::installUnattended(platform, stdout, stderr), 0) << cups_->logTail();
    constexpr int kFrame = 2;
    constexpr int kPatch = 96;
    const png_byte greys[] = {230, 128, 64};
    const std::string photo = folder_ + "/photo.png";
    writeGreyPng(photo, 2 * kFrame + 3 * kPatch, 2 * kFrame + kPatch, [&](int x, int y) -> png_byte {
        if (x < kFrame || y < kFrame || x >= kFrame + 3 * kPatch || y >= kFrame + kPatch) return 0;
        return greys[(x - kFrame) / kPatch];
    });
    int pages = 0;
    // Each patch's dots, 8 dots in from its edges, as rows of 0 and 1.
    auto printPatches = [&](const std::string &options) {
        EXPECT_THAT(run("lp -d Vorn_Printer_MTX-R410 -o ppi=203 " + options + " '" + photo + "'"), HasSubstr("request id"));
        const std::string png = printer_.waitForPage(++pages, std::chrono::seconds(60));
        std::vector<std::vector<std::vector<bool>>> patches(3);
        if (png.empty()) {
            ADD_FAILURE() << options << ": " << cups_->logTail();
            return patches;
        }
        const vp::test::PngImage image = vp::test::readPng(png);
        const BlackBox box = blackBox(image);
        EXPECT_EQ(box.width(), 2 * kFrame + 3 * kPatch) << png;
        for (int i = 0; i < 3; ++i) {
            for (int y = 8; y < kPatch - 8; ++y) {
                std::vector<bool> row;
                for (int x = 8; x < kPatch - 8; ++x) {
                    row.push_back(image.black(box.left + kFrame + i * kPatch + x, box.top + kFrame + y));
                }
                patches[static_cast<std::size_t>(i)].push_back(row);
            }
        }
        return patches;
    };
    auto share = [](const std::vector<std::vector<bool>> &dots) {
        double black = 0;
        for (const auto &row : dots) black += static_cast<double>(std::count(row.begin(), row.end(), true));
        return dots.empty() ? 0.0 : black / static_cast<double>(dots.size() * dots[0].size());
    };
    auto repeatsEvery8Dots = [](const std::vector<std::vector<bool>> &dots) {
        for (std::size_t y = 8; y < dots.size(); ++y) {
            for (std::size_t x = 8; x < dots[y].size(); ++x) {
                if (dots[y][x] != dots[y - 8][x] || dots[y][x] != dots[y][x - 8]) return false;
            }
        }
        return !dots.empty();
    };

    // The defaults: error diffusion, and the brightness that lightens: a 10 % grey gets
    // fewer than 10 % dots, a 50 % grey fewer than half.
    const auto diffused = printPatches("");
    const double light = share(diffused[0]);
    const double middle = share(diffused[1]);
    const double dark = share(diffused[2]);
    EXPECT_GT(light, 0.05);
    EXPECT_LT(light, 0.10);
    EXPECT_GT(middle, 0.40);
    EXPECT_LT(middle, 0.50);
    EXPECT_GT(dark, middle + 0.15);
    EXPECT_LT(dark, 0.75);
    EXPECT_FALSE(repeatsEvery8Dots(diffused[1]));

    // Ordered: the same tones in the 8 x 8 pattern.
    const auto ordered = printPatches("-o MtxDithering=Ordered");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(repeatsEvery8Dots(ordered[static_cast<std::size_t>(i)])) << "patch " << i;
        EXPECT_NEAR(share(ordered[static_cast<std::size_t>(i)]), share(diffused[static_cast<std::size_t>(i)]), 0.03)
            << "patch " << i;
    }

    // Darker: more dots in the middle greys.
    const auto darker = printPatches("-o MtxBrightness=Darker");
    EXPECT_GT(share(darker[1]), middle + 0.1);
}

// The queue a virtual COM port gets: CUPS's serial backend on the port at the
// configurator's line settings, here the virtual printer's pseudo-terminal.
TEST_F(CupsEndToEnd, AQueueOnTheSerialBackendPrintsThroughTheSerialPort) {
    varaset::LinuxLayout layout = driverLayout();
    const varaset::LinuxDriverPlatform platform(layout, varaset::Connection{printer_.address()});
    ASSERT_EQ(varaset::installUnattended(platform, stdout, stderr), 0) << cups_->logTail();
    vp::ServerOptions options;
    options.pty = true;
    vp::test::PrinterHost serialPrinter(options);
    const std::string uri = varaset::serialUri(serialPrinter.server().ptyPath());
    ASSERT_EQ(std::system(("lpadmin -p Serial_MTX-R410 -E -v '" + uri + "' -P '" + folder_ +
                           "/ppd/mtx-r410.ppd' 2>/dev/null").c_str()),
              0)
        << cups_->logTail();
    const std::string small = folder_ + "/small.pdf";
    writePdf(small, 227, 283, {textLines(283, 20, 3)});
    ASSERT_THAT(run("lp -d Serial_MTX-R410 '" + small + "'"), HasSubstr("request id"));
    const std::string png = serialPrinter.waitForPage(1, std::chrono::seconds(60));
    ASSERT_FALSE(png.empty()) << cups_->logTail();
    EXPECT_EQ(blackRuns(vp::test::readPng(png)), 3) << png;
}

// A USB device as sysfs shows it: its ids, its serial number, and for a virtual COM port
// the tty its interface made.
void plantUsbDevice(const std::string &devices, const std::string &name, const std::string &product,
                    const std::string &serial, const std::string &tty = "") {
    const std::string device = devices + "/" + name;
    fs::create_directories(device);
    std::ofstream(device + "/idVendor") << "0483\n";
    std::ofstream(device + "/idProduct") << product << "\n";
    std::ofstream(device + "/serial") << serial << "\n";
    if (!tty.empty()) fs::create_directories(device + "/" + name + ":1.0/tty/" + tty);
}

// The questions the queue step asks CUPS: which URI the MTX-R410 on USB has (a stand-in
// for the usb backend lists three printers; sysfs is a planted folder) and whether a
// default printer exists.
TEST_F(CupsEndToEnd, CupsAnswersTheUsbPrinterAndTheDefaultPrinterQuestions) {
    const std::string backend = cups_->backendFolder() + "/usb";
    fs::remove(backend);
    std::ofstream(backend) << "#!/bin/sh\n"
                           << "echo 'direct usb://Other/Printer \"Other Printer\" \"Other Printer USB\" "
                              "\"MFG:Other;MDL:Printer;\" \"\"'\n"
                           << "echo 'direct usb://Generic/Thermal?serial=R7 \"Generic Thermal\" \"Thermal USB\" "
                              "\"MFG:Generic;MDL:Thermal 80;\" \"\"'\n"
                           << "echo 'direct usb://Vorn/MTX-R410?serial=42 \"Vorn MTX-R410\" \"Vorn MTX-R410 USB\" "
                              "\"MFG:Vorn;MDL:MTX-R410;\" \"\"'\n";
    fs::permissions(backend, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    struct Case {
        const char *name;
        std::function<void(const std::string &)> plant;
        std::string uri;
    };
    const std::vector<Case> cases{
        {"nothing in sysfs: the listing that names the model", [](const std::string &) {},
         "usb://Vorn/MTX-R410?serial=42"},
        {"0483:5720 with another 1284 id: by its serial number",
         [](const std::string &devices) {
             plantUsbDevice(devices, "1-1", "1d6b", "x");
             plantUsbDevice(devices, "1-2", "5720", "R7");
         },
         "usb://Generic/Thermal?serial=R7"},
        {"0483:5740: the serial backend on its port",
         [](const std::string &devices) { plantUsbDevice(devices, "1-3", "5740", "", "ttyACM3"); },
         "serial:/dev/ttyACM3?baud=9600+bits=8+parity=none+flow=none"},
    };
    for (const Case &c : cases) {
        const std::string devices = folder_ + "/sysfs/" + std::to_string(&c - cases.data());
        fs::create_directories(devices);
        c.plant(devices);
        EXPECT_EQ(varaset::cupsPrintSystem(devices).findUsbPrinter(), c.uri) << c.name << "\n" << cups_->logTail();
    }

    const varaset::PrintSystem cups = varaset::cupsPrintSystem();
    EXPECT_FALSE(cups.hasDefaultPrinter());
    ASSERT_EQ(std::system("lpadmin -p Other -E -v socket://127.0.0.1:9 && lpadmin -d Other"), 0) << cups_->logTail();
    EXPECT_TRUE(cups.hasDefaultPrinter());
}

// What a stream written by the installation says, read back whole.
std::string readBack(std::FILE *file) {
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(static_cast<char>(c));
    return text;
}

using Stream = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

// Installed with the real install and lpadmin into the test's cupsd, then removed again:
// the queue, the filter in CUPS's filter folder and the PPD go, and a second removal
// finds nothing to do.
TEST_F(CupsEndToEnd, UninstallRemovesTheQueueTheFilterAndThePpd) {
    varaset::LinuxLayout layout = driverLayout();
    layout.udevRulesFolder = folder_ + "/rules.d";
    const varaset::LinuxDriverPlatform platform(layout, varaset::Connection{printer_.address()});
    Stream out(std::tmpfile(), &std::fclose);
    Stream err(std::tmpfile(), &std::fclose);
    ASSERT_EQ(varaset::installUnattended(platform, out.get(), err.get()), 0) << readBack(err.get()) << cups_->logTail();
    ASSERT_THAT(run("lpstat -v Vorn_Printer_MTX-R410 2>&1"), HasSubstr("socket://"));
    const std::string filter = layout.cupsFilterFolder + "/rastertomtxr410";
    const std::string jpegFilter = layout.cupsFilterFolder + "/mtxr410-jpegtojfif";
    const std::string ppd = layout.ppdFolder + "/mtx-r410.ppd";
    ASSERT_TRUE(fs::exists(filter));
    ASSERT_TRUE(fs::exists(jpegFilter));
    ASSERT_TRUE(fs::exists(ppd));

    Stream removed(std::tmpfile(), &std::fclose);
    EXPECT_EQ(varaset::uninstallUnattended(platform, removed.get(), err.get()), 0) << readBack(err.get());
    EXPECT_EQ(readBack(removed.get()), "Impressora removida: Vorn_Printer_MTX-R410\nArquivo removido: " + filter +
                                           "\nArquivo removido: " + jpegFilter + "\nArquivo removido: " + ppd +
                                           "\nDriver removido com sucesso!\n");
    EXPECT_THAT(run("lpstat -v 2>&1"), Not(HasSubstr("Vorn_Printer_MTX-R410")));
    EXPECT_THAT(run("lp -d Vorn_Printer_MTX-R410 /etc/hostname 2>&1"), Not(HasSubstr("request id")));
    EXPECT_FALSE(fs::exists(filter));
    EXPECT_FALSE(fs::exists(jpegFilter));
    EXPECT_FALSE(fs::exists(ppd));

    Stream again(std::tmpfile(), &std::fclose);
    EXPECT_EQ(varaset::uninstallUnattended(platform, again.get(), err.get()), 0);
    EXPECT_EQ(readBack(again.get()), "Nada a remover: o driver não está instalado.\n");
}

// The JPEGs cameras, phones and image editors write: baseline and progressive, grey and
// colour, with an EXIF orientation, and without any APPn segment (which CUPS's picture
// filters could not open, so that the job stopped at the driver); each prints its dark
// square at its size.
TEST_F(CupsEndToEnd, CommonJpegsPrint) {
    varaset::LinuxLayout layout = driverLayout();
    const varaset::LinuxDriverPlatform platform(layout, varaset::Connection{printer_.address()});
    Stream out(std::tmpfile(), &std::fclose);
    Stream err(std::tmpfile(), &std::fclose);
    ASSERT_EQ(varaset::installUnattended(platform, out.get(), err.get()), 0) << readBack(err.get()) << cups_->logTail();

    struct Case {
        const char *name;
        int channels;
        ostrel::test::JpegOptions options;
        bool bare;  // no APPn segment
    };
    const std::vector<Case> cases{
        {"baseline grey", 1, {95, false, 0}, false},
        {"baseline colour", 3, {95, false, 0}, false},
        {"progressive grey", 1, {95, true, 0}, false},
        {"progressive colour", 3, {90, true, 0}, false},
        {"progressive colour with EXIF orientation", 3, {85, true, 1}, false},
        {"progressive colour without an APP segment", 3, {85, true, 0}, true},
        {"progressive grey without an APP segment", 1, {90, true, 0}, true},
        {"baseline colour without an APP segment", 3, {90, false, 0}, true},
    };
    std::size_t pages = 0;
    for (const Case &c : cases) {
        // White, with a black square in its middle third.
        ostrel::test::Pixels pixels(300, 150, c.channels, 255);
        for (int y = 50; y < 100; ++y) {
            for (int x = 100; x < 200; ++x) std::fill_n(pixels.at(x, y), c.channels, 0);
        }
        const std::string jpeg = folder_ + "/picture-" + std::to_string(pages) + ".jpg";
        const std::vector<std::uint8_t> bytes = ostrel::test::jpegBytes(pixels, c.options);
        ostrel::test::writeFile(jpeg, c.bare ? ostrel::test::withoutLeadingAppSegments(bytes) : bytes);
        ASSERT_THAT(run("lp -d Vorn_Printer_MTX-R410 -o ppi=203 '" + jpeg + "'"), HasSubstr("request id")) << c.name;
        const std::string printed = printer_.waitForPage(++pages, std::chrono::seconds(60));
        ASSERT_FALSE(printed.empty()) << c.name << "\n" << run("lpstat -l -o 2>&1") << cups_->logTail();
        const BlackBox box = blackBox(vp::test::readPng(printed));
        EXPECT_NEAR(box.width(), 100, 2) << c.name << " in " << printed;
        EXPECT_NEAR(box.height(), 50, 2) << c.name << " in " << printed;
    }

    // A damaged picture: its job stops with the reason, and the next job prints.
    const std::string damaged = folder_ + "/damaged.jpg";
    ostrel::test::writeFile(damaged, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01});
    ASSERT_THAT(run("lp -d Vorn_Printer_MTX-R410 '" + damaged + "'"), HasSubstr("request id"));
    ostrel::test::Pixels black(40, 40, 1, 0);
    const std::string next = folder_ + "/next.jpg";
    ostrel::test::writeFile(next, ostrel::test::jpegBytes(black, {95, true, 0}));
    ASSERT_THAT(run("lp -d Vorn_Printer_MTX-R410 '" + next + "'"), HasSubstr("request id"));
    EXPECT_FALSE(printer_.waitForPage(++pages, std::chrono::seconds(60)).empty()) << cups_->logTail();
    std::ifstream log(folder_ + "/cups/logs/error_log");
    const std::string logText(std::istreambuf_iterator<char>(log), {});
    EXPECT_THAT(logText, HasSubstr("] the JPEG picture cannot be read: ")) << cups_->logTail();
}

// The documents the README prints with lp, with its options: each comes out as a receipt.
TEST_F(CupsEndToEnd, TheReadmesExampleDocumentsPrint) {
    varaset::LinuxLayout layout = driverLayout();
    const varaset::LinuxDriverPlatform platform(layout, varaset::Connection{printer_.address()});
    Stream out(std::tmpfile(), &std::fclose);
    Stream err(std::tmpfile(), &std::fclose);
    ASSERT_EQ(varaset::installUnattended(platform, out.get(), err.get()), 0) << readBack(err.get()) << cups_->logTail();
    struct Case {
        const char *document;
        const char *options;
        int minimumHeight;  // dots of print at least
    };
    const std::vector<Case> cases{
        {"receipt.pdf", "", 400},
        {"photo.jpg", "", 200},
        {"dark-photo.jpg", "-o MtxBrightness=Lighter", 200},
        {"logo.png", "-o ppi=203 -o MtxDithering=Ordered", 20},
    };
    std::size_t pages = 0;
    for (const Case &c : cases) {
        const std::string path = std::string(MTX_EXAMPLES) + "/" + c.document;
        ASSERT_THAT(run("lp -d Vorn_Printer_MTX-R410 " + std::string(c.options) + " '" + path + "'"),
                    HasSubstr("request id"))
            << c.document;
        const std::string printed = printer_.waitForPage(++pages, std::chrono::seconds(90));
        ASSERT_FALSE(printed.empty()) << c.document << "\n" << cups_->logTail();
        const BlackBox box = blackBox(vp::test::readPng(printed));
        EXPECT_GE(box.height(), c.minimumHeight) << c.document << " in " << printed;
        EXPECT_GE(box.width(), 100) << c.document << " in " << printed;
    }
}

// No scheduler where libcups looks (a loopback port nothing listens on): the real
// installation says so and how to start CUPS, and puts nothing in place.
TEST(CupsNotRunning, InstallSaysSoAndHowToStartCupsAndInstallsNothing) {
    const int port = ostrel::test::freeLoopbackPort();
    ASSERT_GT(port, 0);
    const std::string server = "127.0.0.1:" + std::to_string(port);
    ::setenv("CUPS_SERVER", server.c_str(), 1);
    cupsSetServer(server.c_str());
    const std::string folder = (fs::path(testing::TempDir()) / "no-cups").lexically_normal().string();
    varaset::LinuxLayout layout;
    layout.driverFolder = MTX_DRIVER_DIR;
    layout.cupsFilterFolder = folder + "/filter";
    layout.ppdFolder = folder + "/ppd";
    layout.udevRulesFolder = folder + "/rules.d";
    const varaset::LinuxDriverPlatform platform(layout, varaset::Connection{"127.0.0.1"});
    Stream out(std::tmpfile(), &std::fclose);
    Stream err(std::tmpfile(), &std::fclose);

    EXPECT_EQ(varaset::installUnattended(platform, out.get(), err.get()), 1);

    EXPECT_EQ(readBack(err.get()), "Erro na Instalação: O CUPS não está em execução: inicie-o com \"systemctl start "
                                   "cups\" (ou \"service cups start\") e tente de novo.\n");
    EXPECT_FALSE(fs::exists(layout.cupsFilterFolder + "/rastertomtxr410"));
    EXPECT_FALSE(fs::exists(layout.ppdFolder + "/mtx-r410.ppd"));
}

}  // namespace
}  // namespace mtxfilter::test
