// USB transport entry points. No device is driven yet: opening fails as if no printer
// were attached, and closing with nothing open succeeds.
#include "ostrel.h"

extern "C" OSTREL_API int Kvex_usb_open(void) { return -3; }
extern "C" OSTREL_API int Kvex_usb_close(void) { return 0; }
extern "C" OSTREL_API int Kvex_usb_write(const unsigned char *, int, int) { return -1; }
extern "C" OSTREL_API int Kvex_usb_read(unsigned char *, int, int) { return -1; }
