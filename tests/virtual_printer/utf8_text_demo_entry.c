/* The UTF-8 text example itself, built into the test program under another name, so the
 * test runs exactly the calls that users run. */
#define main utf8_text_demo_main
#include "utf8_text_demo.c"
