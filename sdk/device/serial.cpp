// Serial transport entry points. The line is not driven yet: every call fails cleanly.
#include "ostrel.h"

extern "C" {
OSTREL_API int serialFd = -1;
}

extern "C" OSTREL_API int Kvex_serial_open(const char *) { return -1; }
extern "C" OSTREL_API int Kvex_serial_close(void) { return -1; }
extern "C" OSTREL_API int Kvex_serial_write(const unsigned char *, int) { return -1; }
extern "C" OSTREL_API int Kvex_serial_read(unsigned char *, int, int) { return -1; }
