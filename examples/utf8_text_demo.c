/* Prints UTF-8 text in twelve languages on the printer at the given IPv4 address: the
 * SDK picks the printer's character table for each run of text, and prints each line no
 * table holds (Greek, Arabic, Hebrew, Chinese, Japanese, Thai, Hindi) as a picture of it,
 * shaped and in reading order. Also shows that text which
 * is not UTF-8 (here Latin-1) is refused and nothing of it is sent.
 * Usage: utf8_text_demo [printer-address]   (default 127.0.0.1) */
#include <stdio.h>

#include "ostrel.h"

#define PARTIAL_CUT 1

static const char *const lines[] = {
    "Português: Pão de açúcar, 2 × R$ 3,50\n",
    "Español: ¿Jamón ibérico? ¡Sí! 12,50 €\n",
    "Français: Crème brûlée et œufs, 8,90 €\n",
    "Русский: Борщ с хлебом, 350 руб.\n",
    "Polski: Zażółć gęślą jaźń, 23,45 zł\n",
    /* No table holds these: each line prints as a picture. */
    "Ελληνικά: Καλημέρα, 12,50 €\n",
    "العربية: شكرا لزيارتكم، 45 ريال\n",
    "עברית: תודה רבה, 30 ₪\n",
    "中文：谢谢光临，88 元\n",
    "日本語：ありがとうございました\n",
    "ไทย: ขอบคุณครับ 120 บาท\n",
    "हिन्दी: धन्यवाद, ₹ 250\n",
};

int main(int argc, char **argv) {
    const char *address = argc > 1 ? argv[1] : "127.0.0.1";
    int failures = 0;
    size_t i;

    if (OpenPort(PORT_NET, address) != 0) {
        fprintf(stderr, "utf8_text_demo: cannot reach the printer at %s:9100\n", address);
        return 1;
    }
    if (POS_Control_ReSet() != 0) failures++;
    for (i = 0; i < sizeof lines / sizeof lines[0]; i++) {
        if (POS_Output_PrintStringUTF8(lines[i]) != 0) failures++;
    }
    /* "P\xE3o" is Latin-1, not UTF-8: refused with -2, nothing sent. */
    printf("utf8_text_demo: Latin-1 text gives %d\n", POS_Output_PrintStringUTF8("P\xE3o\n"));
    if (POS_Control_CutPaper(PARTIAL_CUT, 3) != 0) failures++;
    ClosePort();

    if (failures != 0) {
        fprintf(stderr, "utf8_text_demo: %d calls failed\n", failures);
        return 1;
    }
    return 0;
}
