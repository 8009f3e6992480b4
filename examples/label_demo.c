/* Sends one label in CPCL and one in TSPL to the label printer at the given IPv4
 * address, then reads the TSPL printer's status.
 * Usage: label_demo [printer-address]   (default 127.0.0.1) */
#include <stdio.h>

#include "ostrel.h"

#define DEMO_CODE "R410-000123"
#define DEMO_LINK "https://example.com/r/000123"

/* Each SDK call returns 0 on success; this counts the calls that did not. */
static int failures = 0;

static void check(int result) {
    if (result != 0) failures++;
}

/* A 72 mm wide, 50 mm high label (576 x 400 dots at 200 dpi). */
static void sendCpclLabel(void) {
    check(CPCL_PageSetup(0, 400, 1, 576));
    check(CPCL_DrawBox(10, 10, 566, 390, 2));
    check(CPCL_DrawText(0, 4, 0, 30, 30, "MTX-R410 LABEL"));
    check(CPCL_SetHRI("5"));
    check(CPCL_DrawBarcode(0, "128", 1, 1, 60, 30, 100, DEMO_CODE));
    check(CPCL_Draw2Barcode_QR(380, 190, 2, 5, "M", DEMO_LINK));
    check(CPCL_DrawLine(30, 360, 546, 360, 2));
    check(CPCL_Form());
    check(CPCL_Print());
}

/* A 60 mm x 40 mm label with a 2 mm gap. */
static void sendTsplLabel(void) {
    check(TSPL_PageSetup(60, 40));
    check(TSPL_SetGAP(2, 0));
    check(TSPL_CLS());
    check(TSPL_DrawBorder(8, 8, 472, 312, 2));
    check(TSPL_PrintText(24, 24, 0, 0, 1, 1, "MTX-R410 LABEL"));
    check(TSPL_PrintBarCode(24, 80, "128", 60, 1, 0, 2, 4, DEMO_CODE));
    check(TSPL_PrintBarCode2D(330, 150, 0, "M", 4, 0, DEMO_LINK));
    check(TSPL_Print(1, 1));
}

int main(int argc, char **argv) {
    const char *address = argc > 1 ? argv[1] : "127.0.0.1";
    int status;

    if (OpenPort(PORT_NET, address) != 0) {
        fprintf(stderr, "label_demo: cannot reach the printer at %s:9100\n", address);
        return 1;
    }
    failures = 0;
    sendCpclLabel();
    sendTsplLabel();
    status = TSPL_GetPrinterStatus();
    if (status == 0) {
        printf("label_demo: printer status: no fault\n");
    } else {
        printf("label_demo: printer status: fault or no answer (status byte 0x%02x)\n", gRcvBuf[0]);
    }
    ClosePort();

    if (failures != 0) {
        fprintf(stderr, "label_demo: %d commands failed\n", failures);
        return 1;
    }
    return 0;
}
