// What the README says beside the drawer tester's screenshots about the windows' colour
// and the warning's face is what the windows show.
#include <QFontInfo>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "drawer_window.h"
#include "fake_printer.h"
#include "printer_option.h"

namespace tillbell::test {
namespace {

// The README's section on the drawer tester, up to the next section.
std::string drawerTesterSection() {
    std::ifstream file(README);
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    const std::size_t start = all.find("## The cash drawer tester");
    if (start == std::string::npos) return {};
    const std::size_t end = all.find("\n## ", start + 1);
    return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(DrawerTesterReadme, SaysWhichColourAndFaceTheWindowsShow) {
    ostrel::test::FakePrinter printer;
    DrawerTester tester(*ostrel::binding::parsePrinterOption("net:" + printer.address()));
    const std::string section = drawerTesterSection();
    ASSERT_NE(section, "");
    // Read without line breaks, as the text flows.
    std::string flowing = section;
    for (char &c : flowing) c = c == '\n' ? ' ' : c;

    EXPECT_EQ(tester.F_Gaveta->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_NE(flowing.find("The main window is black"), std::string::npos);
    EXPECT_NE(flowing.find("X has no desktop colour"), std::string::npos);

    const QFontInfo face(tester.warningLabel().font());
    const std::string shown = face.family().toStdString() + " " + face.styleName().toStdString();
    EXPECT_EQ(shown, "DejaVu Sans Bold Oblique");
    EXPECT_NE(flowing.find("The warning's text is " + shown + ", " + std::to_string(face.pixelSize()) + " pixels high"),
              std::string::npos)
        << section;
}

}  // namespace
}  // namespace tillbell::test
