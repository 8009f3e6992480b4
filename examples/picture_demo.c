/* Prints a picture file (PNG, JPEG or BMP) centred on the printer at the given IPv4
 * address, then a coupon the program draws itself in memory (RGBA pixels: a grey ramp
 * under a black frame), and cuts.
 * Usage: picture_demo FILE [printer-address] [width-dots]   (default 127.0.0.1, 0) */
#include <stdio.h>
#include <stdlib.h>

#include "ostrel.h"

#define ALIGN_CENTRE 1
#define PARTIAL_CUT 1

#define COUPON_WIDTH 384
#define COUPON_HEIGHT 96

/* A coupon as an application that draws with Cairo, Qt or Skia would hand it over:
 * a 4-dot black frame around a ramp from black to white. */
static void drawCoupon(unsigned char *pixels) {
    int x, y;
    for (y = 0; y < COUPON_HEIGHT; y++) {
        for (x = 0; x < COUPON_WIDTH; x++) {
            unsigned char *p = pixels + ((size_t)y * COUPON_WIDTH + (size_t)x) * 4;
            int frame = x < 4 || y < 4 || x >= COUPON_WIDTH - 4 || y >= COUPON_HEIGHT - 4;
            unsigned char grey = frame ? 0 : (unsigned char)(255 * (x - 4) / (COUPON_WIDTH - 9));
            p[0] = p[1] = p[2] = grey;
            p[3] = 255;
        }
    }
}

int main(int argc, char **argv) {
    const char *address = argc > 2 ? argv[2] : "127.0.0.1";
    int widthDots = argc > 3 ? atoi(argv[3]) : 0;
    unsigned char *coupon;
    int result;

    if (argc < 2) {
        fprintf(stderr, "usage: picture_demo FILE [printer-address] [width-dots]\n");
        return 2;
    }
    if (OpenPort(PORT_NET, address) != 0) {
        fprintf(stderr, "picture_demo: cannot reach the printer at %s:9100\n", address);
        return 1;
    }
    result = POS_Output_PrintImageFile(argv[1], widthDots, ALIGN_CENTRE, OSTREL_IMAGE_DITHER_FLOYD_STEINBERG);
    if (result != 0) {
        fprintf(stderr, "picture_demo: %s not printed (%d)\n", argv[1], result);
        ClosePort();
        return 1;
    }
    coupon = malloc((size_t)COUPON_WIDTH * COUPON_HEIGHT * 4);
    if (coupon == NULL) {
        ClosePort();
        return 1;
    }
    drawCoupon(coupon);
    result = POS_Output_PrintImageRGBA(coupon, COUPON_WIDTH, COUPON_HEIGHT, COUPON_WIDTH * 4, 0, ALIGN_CENTRE,
                                       OSTREL_IMAGE_DITHER_FLOYD_STEINBERG);
    free(coupon);
    if (result == 0) result = POS_Control_FeedLines(48);
    if (result == 0) result = POS_Control_CutPaper(PARTIAL_CUT, 3);
    ClosePort();
    if (result != 0) {
        fprintf(stderr, "picture_demo: the coupon was not printed (%d)\n", result);
        return 1;
    }
    return 0;
}
