/* An application of the installed SDK, built outside this source tree: prints a short
 * ticket on the printer at the given IPv4 address, cuts the paper and tells whether the
 * paper roll is still there.
 *
 *   cc ticket.c $(pkg-config --cflags --libs ostrel) -o ticket
 *   cmake -S . -B build && cmake --build build        (find_package(Ostrel), see CMakeLists.txt)
 *
 * Usage: ticket PRINTER-ADDRESS */
#include <stdio.h>

#include "ostrel.h"

#define PARTIAL_CUT 1
#define PAPER_ROLL_SENSOR 4

int main(int argc, char **argv) {
    int paper;

    if (argc != 2) {
        fprintf(stderr, "usage: ticket PRINTER-ADDRESS\n");
        return 2;
    }
    if (OpenPort(PORT_NET, argv[1]) != 0) {
        fprintf(stderr, "ticket: cannot reach the printer at %s:9100\n", argv[1]);
        return 1;
    }
    if (POS_Control_ReSet() != 0 || POS_Output_PrintString("Ticket 0042\nThank you!\n") != 0 ||
        POS_Control_FeedLines(48) != 0 || POS_Control_CutPaper(PARTIAL_CUT, 3) != 0) {
        fprintf(stderr, "ticket: the printer did not take the ticket\n");
        ClosePort();
        return 1;
    }
    paper = POS_Status_RTQueryTypeStatus(PAPER_ROLL_SENSOR);
    ClosePort();
    if (paper < 0) {
        fprintf(stderr, "ticket: no paper status from the printer (%d)\n", paper);
        return 1;
    }
    printf("ticket: printed; paper %s\n", paper ? "end" : "present");
    return 0;
}
