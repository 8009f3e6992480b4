/* A plain C99 application of the SDK: it opens a TCP session to a printer stand-in that
 * it runs on a thread of its own, sends bytes, reads a reply, asks the error status,
 * closes, and checks that the diagnostic log holds the session's lines. */
#define _POSIX_C_SOURCE 200809L
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "ostrel.h"

/* Set by main before pthread_create and closed after pthread_join, so the printer thread can read
   it without a lock. */
static int listenFd = -1;
/* Filled by the printer thread alone. main reads the bytes and receivedLen after pthread_join,
   which makes the unlocked access well ordered. */
static unsigned char received[64];
static size_t receivedLen = 0;

static int fail(const char *what) {
    fprintf(stderr, "session_check: %s\n", what);
    return 1;
}

/* Answers "hi" to the bytes 1B 40 and 0x12 (no error) to DLE EOT 3, then records the rest. */
static void *printerStandIn(void *unused) {
    int fd = accept(listenFd, NULL, NULL);
    (void)unused;
    if (fd < 0) return NULL;
    for (;;) {
        ssize_t n = recv(fd, received + receivedLen, sizeof received - receivedLen, 0);
        if (n <= 0) break;
        receivedLen += (size_t)n;
        /* Both replies depend on the total received so far: 2 bytes for the reset, then 2 + 3 = 5
           with the status query. The count 2 is seen because main waits for "hi" before it sends
           the query; bytes sent ahead could arrive in the same recv and skip that reply. */
        if (receivedLen == 2 && memcmp(received, "\x1b\x40", 2) == 0) send(fd, "hi", 2, 0);
        if (receivedLen == 5 && memcmp(received + 2, "\x10\x04\x03", 3) == 0) send(fd, "\x12", 1, 0);
    }
    close(fd);
    return NULL;
}

/* The port is fixed at 9100, so a free endpoint is found by varying the loopback address instead.
   Returns the listening socket and leaves its address in `address`, or returns -1 after 100 failed
   attempts. */
static int listenOnLoopback(char *address, size_t size) {
    int attempt;
    /* The process id keeps two runs started in the same second from drawing the same addresses. */
    srand((unsigned)time(NULL) ^ (unsigned)getpid());
    for (attempt = 0; attempt < 100; ++attempt) {
        struct sockaddr_in sa;
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        snprintf(address, size, "127.%d.%d.%d", 1 + rand() % 254, 1 + rand() % 254, 1 + rand() % 254);
        memset(&sa, 0, sizeof sa);
        sa.sin_family = AF_INET;
        sa.sin_port = htons(9100);
        inet_pton(AF_INET, address, &sa.sin_addr);
        if (bind(fd, (struct sockaddr *)&sa, sizeof sa) == 0 && listen(fd, 1) == 0) return fd;
        close(fd);
    }
    return -1;
}

/* A log that does not exist yet counts as 0 bytes, so logSince then reads from its start. */
static long fileSize(const char *path) {
    long size = 0;
    FILE *f = fopen(path, "rb");
    if (f == NULL) return 0;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    fclose(f);
    return size;
}

/* The log lines written since `offset`. */
static char *logSince(long offset) {
    /* Static so that the pointer stays valid after the return; another call overwrites it. At most
       8191 bytes are read, which leaves room for the terminator strstr needs. */
    static char text[8192];
    size_t n;
    FILE *f = fopen("/tmp/kvexLog.log", "rb");
    text[0] = '\0';
    if (f == NULL) return text;
    fseek(f, offset, SEEK_SET);
    n = fread(text, 1, sizeof text - 1, f);
    text[n] = '\0';
    fclose(f);
    return text;
}

int main(void) {
    char address[32];
    char reply[3] = {0};
    unsigned char reset[2] = {0x1b, 0x40};
    PortAttribute attr;
    pthread_t printer;
    /* Taken before the port is opened, so lines left by earlier runs cannot satisfy the checks at
       the end. */
    long logStart = fileSize("/tmp/kvexLog.log");
    const char *log;

    listenFd = listenOnLoopback(address, sizeof address);
    if (listenFd < 0) return fail("no free loopback address");
    /* The socket already listens here, so the kernel can complete OpenPort's connection even
       before the thread reaches accept. */
    pthread_create(&printer, NULL, printerStandIn, NULL);

    if (OpenPort(PORT_NET, address) != 0) return fail("OpenPort(PORT_NET) failed");
    if (socketFd < 0) return fail("socketFd not set after open");

    emptyAttribute(&al);
    al.cmdBuf = reset;
    al.cmdBufLen = 2;
    if (writeData(&al) != 2) return fail("writeData did not send 2 bytes");

    attr.portType = PORT_NET;
    emptyAttribute(&attr);
    attr.cmdBuf = (unsigned char *)reply;
    /* Two of the three zeroed bytes are filled; the third stays as the terminator for strcmp. */
    attr.cmdBufLen = 2;
    if (readData(&attr) != 2 || strcmp(reply, "hi") != 0) return fail("readData did not return the reply");

    if (QueryErrState() != 0) return fail("QueryErrState did not decode 0x12 as 0");
    if (ClosePort() != 0) return fail("ClosePort failed");
    if (socketFd != -1) return fail("socketFd not reset by close");
    /* The closed connection makes recv return 0 or less, which ends the thread's loop; without
       ClosePort first, this join would wait forever. */
    pthread_join(printer, NULL);
    close(listenFd);

    if (receivedLen != 5 || memcmp(received, "\x1b\x40\x10\x04\x03", 5) != 0)
        return fail("the printer did not receive exactly 1B 40 10 04 03");

    log = logSince(logStart);
    if (strstr(log, "[Kvex_net_open() ok ret=0\n]\r\n") == NULL) return fail("log lacks the open line");
    if (strstr(log, "[written_bytes=2]\r\n") == NULL) return fail("log lacks the write trace");
    /* The trace is in hexadecimal: 68 is the 'h' of "hi". */
    if (strstr(log, "[pBuf[0]=68]\r\n") == NULL) return fail("log lacks the read trace");
    if (strstr(log, "[KVEXHWPrinter Kvex_net_close() finished.]\r\n") == NULL) return fail("log lacks the close line");
    if (strstr(log, "[Kvex_net_close() ok ret=0\n]\r\n") == NULL) return fail("log lacks the close outcome");
    puts("session_check: ok");
    return 0;
}
