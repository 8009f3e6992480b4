/* The label demo itself, built into the test program under another name, so the test
 * runs exactly the calls that users run. */
#define main label_demo_main
#include "label_demo.c"
