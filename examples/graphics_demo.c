/* Prints pictures through the SDK on the printer at the given IPv4 address: a BMP logo as
 * a raster frame, a column bit image, the logo as a download image printed by its number,
 * and a CPCL label carrying the logo as a graphic.
 * Usage: graphics_demo [printer-address [logo.bmp]]   (default 127.0.0.1; without a BMP
 * the demo writes a small two-colour logo to a temporary file and uses that) */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "ostrel.h"

#define LOGO_WIDTH 96
#define LOGO_HEIGHT 48
#define LOGO_ROW_BYTES (((LOGO_WIDTH + 31) / 32) * 4)
#define IMAGE_NUMBER 1

static void put16(unsigned char *at, unsigned value) {
    at[0] = (unsigned char)(value & 0xFF);
    at[1] = (unsigned char)((value >> 8) & 0xFF);
}

static void put32(unsigned char *at, unsigned long value) {
    put16(at, (unsigned)(value & 0xFFFF));
    put16(at + 2, (unsigned)((value >> 16) & 0xFFFF));
}

/* A frame around a diamond: black where the picture should print. */
static int logoIsBlack(int x, int y) {
    int dx = x - LOGO_WIDTH / 2;
    int dy = y - LOGO_HEIGHT / 2;
    int frame = x < 3 || y < 3 || x >= LOGO_WIDTH - 3 || y >= LOGO_HEIGHT - 3;
    int diamond = abs(dx) + 2 * abs(dy) <= 36 && abs(dx) + 2 * abs(dy) >= 28;
    return frame || diamond;
}

/* Writes the logo as a 1-bit BMP (black dots stored as 0 bits, rows bottom-up). */
static int writeLogo(const char *path) {
    unsigned char header[62];
    unsigned char row[LOGO_ROW_BYTES];
    unsigned long imageSize = (unsigned long)LOGO_ROW_BYTES * LOGO_HEIGHT;
    FILE *file = fopen(path, "wb");
    int y;
    int x;
    if (file == NULL) return -1;
    memset(header, 0, sizeof header);
    header[0] = 'B';
    header[1] = 'M';
    put32(header + 2, sizeof header + imageSize);
    put32(header + 10, sizeof header);
    put32(header + 14, 40);
    put32(header + 18, LOGO_WIDTH);
    put32(header + 22, LOGO_HEIGHT);
    put16(header + 26, 1);
    put16(header + 28, 1);
    put32(header + 34, imageSize);
    /* colour table: black, white */
    memset(header + 58, 0xFF, 3);
    fwrite(header, 1, sizeof header, file);
    for (y = LOGO_HEIGHT - 1; y >= 0; --y) {
        memset(row, 0, sizeof row);
        for (x = 0; x < LOGO_WIDTH; ++x) {
            if (!logoIsBlack(x, y)) row[x / 8] |= (unsigned char)(0x80 >> (x % 8));
        }
        fwrite(row, 1, sizeof row, file);
    }
    return fclose(file) == 0 ? 0 : -1;
}

/* An 8-dot column image of 64 columns: a saw-tooth band, then a line feed to print it. */
static int printColumnImage(void) {
    unsigned char columns[64];
    static const unsigned char lineFeed[] = {0x0A};
    int i;
    for (i = 0; i < 64; ++i) columns[i] = (unsigned char)(0x80 >> (i % 8));
    if (POS_Output_PrintBitGraph(0, 64, columns, (int)sizeof columns) != 0) return -1;
    return POS_Output_PrintData(lineFeed, (int)sizeof lineFeed);
}

/* Hands the logo to the printer under IMAGE_NUMBER, then prints it by that number. */
static int printDownloadImage(const char *path) {
    int length = InitDownloadImage(path, IMAGE_NUMBER);
    int sent;
    if (length <= 0) return -1;
    sent = POS_Output_PrintData(m_lpBuffer, length);
    free(m_lpBuffer);
    m_lpBuffer = NULL;
    if (sent != 0) return -1;
    return POS_Output_PrintFlashBmp(IMAGE_NUMBER);
}

/* A 200-dot label: page header, a text line, the logo, then FORM and PRINT. */
static int printLabel(const char *path) {
    if (CPCL_PageSetup(0, 200, 1, 576) != 0) return -1;
    if (CPCL_DrawText(0, 4, 0, 30, 10, "MTX-R410 LABEL") != 0) return -1;
    if (CPCL_PrintBMP(0, 30, 60, path) != 0) return -1;
    if (CPCL_Form() != 0) return -1;
    return CPCL_Print();
}

int main(int argc, char **argv) {
    const char *address = argc > 1 ? argv[1] : "127.0.0.1";
    char logoPath[] = "/tmp/graphics_demo_logo_XXXXXX";
    const char *path = argc > 2 ? argv[2] : NULL;
    int failures = 0;

    if (path == NULL) {
        int fd = mkstemp(logoPath);
        if (fd < 0 || close(fd) != 0 || writeLogo(logoPath) != 0) {
            fprintf(stderr, "graphics_demo: cannot write the logo to %s\n", logoPath);
            return 1;
        }
        path = logoPath;
    }
    if (OpenPort(PORT_NET, address) != 0) {
        fprintf(stderr, "graphics_demo: cannot reach the printer at %s:9100\n", address);
        if (path == logoPath) unlink(logoPath);
        return 1;
    }
    if (POS_Output_PrintBmpDirect(path) != 0) {
        fprintf(stderr, "graphics_demo: raster frame of %s failed\n", path);
        ++failures;
    }
    if (printColumnImage() != 0) {
        fprintf(stderr, "graphics_demo: column bit image failed\n");
        ++failures;
    }
    if (printDownloadImage(path) != 0) {
        fprintf(stderr, "graphics_demo: download image of %s failed\n", path);
        ++failures;
    }
    if (printLabel(path) != 0) {
        fprintf(stderr, "graphics_demo: CPCL label failed\n");
        ++failures;
    }
    ClosePort();
    if (path == logoPath) unlink(logoPath);
    printf("graphics_demo: %d of 4 pictures sent\n", 4 - failures);
    return failures == 0 ? 0 : 1;
}
