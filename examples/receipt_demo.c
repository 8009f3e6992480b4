/* Prints a demonstration receipt through the SDK on the printer at the given IPv4
 * address, pulses the cash drawer and shows the printer's four real-time statuses. With
 * a picture file (PNG, JPEG or BMP) the receipt starts with it as the shop's logo.
 * Usage: receipt_demo [printer-address] [logo]   (default 127.0.0.1, no logo) */
#include <stdio.h>

#include "ostrel.h"

/* Font flags of POS_Control_SetPrintFontE(). */
#define FONT_A 1
#define FONT_B 0

#define ALIGN_LEFT 0
#define ALIGN_CENTRE 1

#define BARCODE_CODE39 69 /* data count in one byte */
#define HRI_BELOW 2
#define BARCODE_QR 2
#define QR_LEVEL_M 'M'

#define PARTIAL_CUT 1

/* Text is UTF-8: POS_Output_PrintStringUTF8() selects the printer's character table. */

/* Each SDK call returns 0 on success; this counts the calls that did not. */
static int failures = 0;

static void check(int result) {
    if (result != 0) failures++;
}

static void printHeader(const char *logo) {
    check(POS_Control_ReSet());
    if (logo != NULL) check(POS_Output_PrintImageFile(logo, 0, ALIGN_CENTRE, OSTREL_IMAGE_DITHER_FLOYD_STEINBERG));
    check(POS_Control_AlignType(ALIGN_CENTRE));
    check(POS_Control_SetPrintFontE(FONT_A, 1, 1, 1, 0)); /* bold, double width and height */
    check(POS_Output_PrintStringUTF8("MTX-R410 CAFÉ\n"));
    check(POS_Control_SetPrintFontE(FONT_B, 0, 0, 0, 0));
    check(POS_Output_PrintStringUTF8("Rua das Flores 12, Lisboa\n\n"));
}

static void printItems(void) {
    check(POS_Control_AlignType(ALIGN_LEFT));
    check(POS_Control_SetPrintPosition(24)); /* left margin */
    check(POS_Control_SetPrintFontE(FONT_A, 0, 0, 0, 0));
    check(POS_Output_PrintStringUTF8("Café expresso            2,50\n"));
    check(POS_Output_PrintStringUTF8("Pão de queijo            1,80\n"));
    check(POS_Control_SetPrintFontE(FONT_A, 1, 0, 0, 1)); /* bold, underlined */
    check(POS_Output_PrintStringUTF8("TOTAL                    4,30\n"));
    check(POS_Control_SetPrintFontE(FONT_A, 0, 0, 0, 0));
    check(POS_Control_SetPrintPosition(0));
}

static void printCodes(void) {
    check(POS_Control_AlignType(ALIGN_CENTRE));
    check(POS_Output_PrintBar1code(BARCODE_CODE39, 2, 80, HRI_BELOW, "R410-000123"));
    check(POS_Output_PrintBar2code(BARCODE_QR, 0, QR_LEVEL_M, 4, "https://example.com/r/000123"));
    check(POS_Control_SetPrintFontE(FONT_B, 0, 0, 0, 0));
    check(POS_Output_PrintStringUTF8("\nObrigado pela preferência!\n"));
}

static void finishReceipt(void) {
    check(POS_Control_FeedLines(48)); /* dots */
    check(POS_Control_CutPaper(PARTIAL_CUT, 3));
    check(POS_Control_CashDraw(0, 25, 250)); /* pin 2: 50 ms on, 500 ms off */
}

struct StatusQuery {
    int type;
    const char *name;
    const char *whenSet;
    const char *whenClear;
};

static const struct StatusQuery statusQueries[] = {
    {1, "drawer connector", "high", "low"},
    {2, "cover", "open", "closed"},
    {3, "cutter", "error", "ok"},
    {4, "paper", "end", "present"},
};

static void showStatuses(void) {
    size_t i;
    for (i = 0; i < sizeof statusQueries / sizeof statusQueries[0]; i++) {
        const struct StatusQuery *query = &statusQueries[i];
        int result = POS_Status_RTQueryTypeStatus(query->type);
        if (result < 0) {
            printf("receipt_demo: %s: no valid answer (%d)\n", query->name, result);
        } else {
            printf("receipt_demo: %s: %s\n", query->name, result > 0 ? query->whenSet : query->whenClear);
        }
    }
}

int main(int argc, char **argv) {
    const char *address = argc > 1 ? argv[1] : "127.0.0.1";
    const char *logo = argc > 2 ? argv[2] : NULL;

    if (OpenPort(PORT_NET, address) != 0) {
        fprintf(stderr, "receipt_demo: cannot reach the printer at %s:9100\n", address);
        return 1;
    }
    failures = 0;
    printHeader(logo);
    printItems();
    printCodes();
    finishReceipt();
    showStatuses();
    ClosePort();

    if (failures != 0) {
        fprintf(stderr, "receipt_demo: %d commands failed\n", failures);
        return 1;
    }
    return 0;
}
