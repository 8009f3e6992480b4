/* Prints a short receipt through the SDK on the printer at the given IPv4 address.
 * Usage: receipt_demo [printer-address]   (default 127.0.0.1) */
#include <stdio.h>
#include <string.h>

#include "ostrel.h"

static int sendText(const char *text) {
    emptyAttribute(&al);
    al.cmdBuf = (unsigned char *)text;
    al.cmdBufLen = 0; /* NUL-terminated text */
    return writeData(&al) == (int)strlen(text) ? 0 : -1;
}

static int sendBytes(const unsigned char *bytes, int len) {
    emptyAttribute(&al);
    al.cmdBuf = (unsigned char *)bytes;
    al.cmdBufLen = len;
    return writeData(&al) == len ? 0 : -1;
}

int main(int argc, char **argv) {
    const char *address = argc > 1 ? argv[1] : "127.0.0.1";
    static const unsigned char reset[] = {0x1b, 0x40};
    static const unsigned char centre[] = {0x1b, 0x61, 0x01};
    static const unsigned char left[] = {0x1b, 0x61, 0x00};
    static const unsigned char feedAndCut[] = {0x1b, 0x64, 0x03, 0x1d, 0x56, 0x01};
    int failures = 0;
    int status;

    if (OpenPort(PORT_NET, address) != 0) {
        fprintf(stderr, "receipt_demo: cannot reach the printer at %s:9100\n", address);
        return 1;
    }
    failures += sendBytes(reset, sizeof reset);
    failures += sendBytes(centre, sizeof centre);
    failures += sendText("MTX-R410 DEMO\n");
    failures += sendBytes(left, sizeof left);
    failures += sendText("Coffee              2.50\n");
    failures += sendText("Croissant           1.80\n");
    failures += sendText("TOTAL               4.30\n");
    failures += sendBytes(feedAndCut, sizeof feedAndCut);

    status = QueryErrState();
    printf("receipt_demo: error status %d\n", status);
    ClosePort();
    if (failures != 0) {
        fprintf(stderr, "receipt_demo: %d sends failed\n", -failures);
        return 1;
    }
    return 0;
}
