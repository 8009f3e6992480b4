/*
 * Lists the label commands with the code each must return once the port is closed, and hands the
 * list to a shared helper. The CPCL and TSPL builders appear side by side because both end in the
 * same kind of failed write. The table only stores calls; building it runs none of them.
 */
#include <functional>
#include <vector>

#include "printer_session.h"

namespace ostrel::test {
namespace {

// After ClosePort the port kind stays network, so every builder reaches the closed
// transport and must report the failed write.
TEST(ClosedPort, EveryLabelCommandReportsTheFailedWrite) {
    // Arguments must stay within their accepted ranges. For many CPCL commands a refused argument
    // also gives -1, so a bad value here would match the expected code without the command ever
    // reaching the port. CPCL_PageSetup is clearer, since its range errors are -2 to -5 and -1 can
    // only mean the write. Most rows expect -1, but TSPL_GetPrinterStatus reports -3, so the code
    // is kept per row. A new command needs a row of its own to be covered.
    const std::vector<WriteFailureCase> cases = {
        {"CPCL_Print", [] { return CPCL_Print(); }, -1},
        {"CPCL_Form", [] { return CPCL_Form(); }, -1},
        {"CPCL_PageSetup", [] { return CPCL_PageSetup(0, 400, 1, 576); }, -1},
        {"CPCL_DrawText", [] { return CPCL_DrawText(0, 4, 0, 0, 0, "x"); }, -1},
        {"CPCL_DrawBarcode", [] { return CPCL_DrawBarcode(0, "128", 1, 1, 50, 0, 0, "1"); }, -1},
        {"CPCL_Draw2Barcode_QR", [] { return CPCL_Draw2Barcode_QR(0, 0, 2, 6, "M", "A"); }, -1},
        {"CPCL_Draw2Barcode_PDF417", [] { return CPCL_Draw2Barcode_PDF417(0, 0, 1, 1, 1, 1, "P"); }, -1},
        {"CPCL_DrawBox", [] { return CPCL_DrawBox(0, 0, 1, 1, 1); }, -1},
        {"CPCL_DrawLine", [] { return CPCL_DrawLine(0, 0, 1, 1, 1); }, -1},
        {"CPCL_InverseLine", [] { return CPCL_InverseLine(0, 0, 1, 1, 1); }, -1},
        {"CPCL_SetAlign", [] { return CPCL_SetAlign(1); }, -1},
        {"CPCL_SetBold", [] { return CPCL_SetBold(1); }, -1},
        {"CPCL_SetHRI", [] { return CPCL_SetHRI("OFF"); }, -1},
        {"CPCL_SetInverseText", [] { return CPCL_SetInverseText(1); }, -1},
        {"CPCL_SetPageRoate", [] { return CPCL_SetPageRoate(1); }, -1},
        {"CPCL_SetSpaceing", [] { return CPCL_SetSpaceing(1); }, -1},
        {"CPCL_SetUnderLineText", [] { return CPCL_SetUnderLineText(1); }, -1},
        {"TSPL_CLS", [] { return TSPL_CLS(); }, -1},
        {"TSPL_PageSetup", [] { return TSPL_PageSetup(60, 40); }, -1},
        {"TSPL_SetGAP", [] { return TSPL_SetGAP(2, 0); }, -1},
        {"TSPL_SetBline", [] { return TSPL_SetBline(2, 0); }, -1},
        {"TSPL_SetLabelReference", [] { return TSPL_SetLabelReference(0, 0); }, -1},
        {"TSPL_DrawLine", [] { return TSPL_DrawLine(0, 0, 1, 1); }, -1},
        {"TSPL_DrawBorder", [] { return TSPL_DrawBorder(0, 0, 1, 1, 1); }, -1},
        {"TSPL_DrawCircle", [] { return TSPL_DrawCircle(0, 0, 1, 1); }, -1},
        {"TSPL_ReverseArea", [] { return TSPL_ReverseArea(0, 0, 1, 1); }, -1},
        {"TSPL_EraseArea", [] { return TSPL_EraseArea(0, 0, 1, 1); }, -1},
        {"TSPL_PrintText", [] { return TSPL_PrintText(0, 0, 0, 0, 1, 1, "a"); }, -1},
        {"TSPL_PrintBarCode", [] { return TSPL_PrintBarCode(0, 0, "128", 50, 1, 0, 2, 4, "1"); }, -1},
        {"TSPL_PrintBarCode2D", [] { return TSPL_PrintBarCode2D(0, 0, 0, "M", 4, 0, "x"); }, -1},
        {"TSPL_Print", [] { return TSPL_Print(1, 1); }, -1},
        {"TSPL_SetPaperbackOrPaperFeed", [] { return TSPL_SetPaperbackOrPaperFeed(0, 0); }, -1},
        {"TSPL_SetPrinter", [] { return TSPL_SetPrinter(9, 0); }, -1},
        {"TSPL_SelectGodePage", [] { return TSPL_SelectGodePage(850); }, -1},
        {"TSPL_SelectCountry", [] { return TSPL_SelectCountry(49); }, -1},
        {"TSPL_Beep", [] { return TSPL_Beep(3, 100); }, -1},
        {"TSPL_OpenCashBox", [] { return TSPL_OpenCashBox(1, 1); }, -1},
        {"TSPL_GetPrinterName", [] { return TSPL_GetPrinterName(); }, -1},
        {"TSPL_PrintSelfTestTSP", [] { return TSPL_PrintSelfTestTSP(); }, -1},
        {"TSPL_GetPrinterStatus", [] { return TSPL_GetPrinterStatus(); }, -3},
    };

    // The helper is given the whole table at once, so the name in each row is what links an entry
    // to its command. Opening or closing a port is not done in this test body.
    expectWriteFailuresOnClosedPort(cases);
}

}  // namespace
}  // namespace ostrel::test
