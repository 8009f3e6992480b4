/* Prints UTF-8 text in five languages on the printer at the given IPv4 address: the SDK
 * picks the printer's character table for each run of text, and prints a line no table
 * holds as a picture of it. Also shows that text which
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
    "Sem tabela: ✓ → ★\n", /* no table holds these: the line prints as a picture */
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
