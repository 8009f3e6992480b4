/* The receipt demo itself, built into the test program under another name, so the test
 * runs exactly the calls that users run. */
#define main receipt_demo_main
#include "receipt_demo.c"
