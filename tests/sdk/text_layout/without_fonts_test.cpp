// A machine where fontconfig finds no font: lines the tables hold still print, lines they
// do not are refused with -4 and nothing of the text is sent, and no family can be set.
// A program of its own, so that fontconfig starts with the empty configuration.
#include <cstdlib>
#include <fstream>

#include "printer_session.h"
#include "scratch_path.h"

namespace ostrel::test {
namespace {

class WithoutFonts : public PrinterSession {
protected:
    static void SetUpTestSuite() {
        const std::string config = scratchPath("no-fonts.conf");
        std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << scratchPath("fc-cache")
                              << "</cachedir></fontconfig>\n";
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
    }
};

TEST_F(WithoutFonts, LineNoTableHolds_ReturnsMinus4AndSendsNothing) {
    EXPECT_EQ(POS_Output_PrintStringUTF8("Pão\nΩμέγα\n"), -4);
    EXPECT_EQ(sent(), Bytes{});
    EXPECT_TRUE(logHas(printerText("POS_Output_PrintStringUTF8() no font for a line the tables do not hold!")));
}

TEST_F(WithoutFonts, LinesTheTablesHold_StillPrint) {
    EXPECT_EQ(POS_Output_PrintStringUTF8("Pão\n"), 0);
    EXPECT_EQ(sent(), (Bytes{'P', 0x1B, 't', 3, 0x84, 'o', '\n'}));
}

TEST_F(WithoutFonts, NoFamilyCanBeSet) {
    EXPECT_EQ(POS_Output_SetPicturedTextFont("Noto Sans", 0), -2);
    EXPECT_EQ(POS_Output_SetPicturedTextFont("DejaVu Sans", 0), -2);
}

}  // namespace
}  // namespace ostrel::test
