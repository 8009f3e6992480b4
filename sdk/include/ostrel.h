/*
 * ostrel.h - the public interface of the Ostrel printer SDK (MTX-R410).
 *
 * Plain C, usable from C99 and C++. The SDK drives one printer at a time over USB,
 * a serial line or TCP; all of its state is process-wide and the functions are meant
 * to be called from one thread at a time. Every operation appends lines to the
 * diagnostic log /tmp/kvexLog.log.
 *
 * Results: command functions return 0 on success and a negative code per failure
 * (codes are per function); dispatch and transport functions return byte counts
 * (0 for open and close) or negative codes.
 */
#ifndef OSTREL_H
#define OSTREL_H

#include <pthread.h>
#include <stdio.h>

/* On Windows the names come from Ostrel.dll (its import library Ostrel.dll.a, or
 * LoadLibrary); OSTREL_STATIC links the SDK's code into the program instead. */
#if defined(_WIN32)
#if defined(OSTREL_BUILDING_LIBRARY)
#define OSTREL_API __declspec(dllexport)
#elif defined(OSTREL_STATIC)
#define OSTREL_API
#else
#define OSTREL_API __declspec(dllimport)
#endif
#elif defined(OSTREL_BUILDING_LIBRARY)
#define OSTREL_API __attribute__((visibility("default")))
#else
#define OSTREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ======================================================================
 * Session, port dispatch and error state
 * ====================================================================== */

/* Port kinds for OpenPort(). */
#define PORT_USB 0    /* USB printer interface; the path is not looked at */
#define PORT_SERIAL 1 /* serial line; path = device file, e.g. "/dev/ttyS0" */
#define PORT_NET 2    /* TCP port 9100; path = printer's IPv4 address in dotted-decimal text */

/* One transfer through writeData()/readData(). */
typedef struct PortAttribute {
    int portType;           /* PORT_USB, PORT_SERIAL or PORT_NET */
    unsigned char *cmdBuf;  /* bytes to send, or where a reply goes */
    int cmdBufLen;          /* bytes to send or read; for a write, 0 = NUL-terminated text */
    int sleepTime;          /* set by the dispatcher: 5 serial read attempts, 10 ms USB time-out */
} PortAttribute;

#define OSTREL_BUF_SIZE 1024

/* The SDK's one transfer record; al.portType names the open port (USB at load). After
 * every command and query its cmdBuf is null and its lengths 0: it never keeps pointing
 * at a finished call's bytes. */
OSTREL_API extern PortAttribute al;
/* Every command is built here from index 0; gCmdBufLen is its length. */
OSTREL_API extern unsigned char gCmdBuf[OSTREL_BUF_SIZE];
OSTREL_API extern int gCmdBufLen;
/* Status replies are read into gRcvBuf; gRcvBufLen is the number of bytes asked for. */
OSTREL_API extern unsigned char gRcvBuf[OSTREL_BUF_SIZE];
OSTREL_API extern int gRcvBufLen;
/* Text of the log line being built. */
OSTREL_API extern char gLogBuf[OSTREL_BUF_SIZE];

/* Port lock, held by the serial and USB transports for each open, read and write. */
OSTREL_API extern pthread_mutex_t gPUsb_mutex;
/* Log mutex: initialised by InitGlobalVar(), taken by no SDK operation. */
OSTREL_API extern pthread_mutex_t gPLog_mutex;

/* Reserved: zero at load, read and written by no SDK operation. */
OSTREL_API extern int gLastErrorCode;
OSTREL_API extern char gLastErrorStr[1024];
OSTREL_API extern char gFuncName[128];
OSTREL_API extern char gParams[128];
OSTREL_API extern char gOtherMsg[1024];
OSTREL_API extern int gOtherMsgLen;
OSTREL_API extern char gInputDir[256];
OSTREL_API extern char gOutputDir[256];
OSTREL_API extern int gBlack_markFlag;
OSTREL_API extern int firstLogTag;
OSTREL_API extern int gDoLogFlag;

/* Opens the port of the given kind. Opening while a port is open is not supported:
 * the caller closes first (OpenPort does not close the open port for it).
 *   0   opened (USB, serial or network)
 *   -1  null path for PORT_SERIAL or PORT_NET, or the transport's open failed with -1
 *   -2..-5 (USB) the USB transport's open failure codes
 *   -5  port kind outside 0-2 ("Please enter port macros" on standard output) */
OSTREL_API int OpenPort(int portType, const char *path);

/* Closes the transport named by al.portType; al.portType keeps its value.
 *   0   closed (a USB close with nothing open also returns 0)
 *   -1  the serial or network transport had nothing open
 *   -5  port kind outside 0-2 */
OSTREL_API int ClosePort(void);

/* Sends attr->cmdBufLen bytes of attr->cmdBuf on attr->portType's transport.
 * A cmdBufLen of 0 means NUL-terminated text; its length is written back to the record.
 *   >=0 bytes sent (equals cmdBufLen when all were sent)
 *   -1  null attr or cmdBuf, negative cmdBufLen, or the transport's write failed with -1
 *   -2, -3 the serial or USB transport's write failure codes
 *   -5  port kind outside 0-2 */
OSTREL_API int writeData(PortAttribute *attr);

/* Reads up to attr->cmdBufLen bytes into attr->cmdBuf.
 *   >0  bytes received
 *   0   nothing received
 *   -1  null attr or cmdBuf, negative cmdBufLen, or the transport's read failed with -1
 *   -2  the USB transport's read failure code
 *   -5  port kind outside 0-2 */
OSTREL_API int readData(PortAttribute *attr);

/* Clears al and stores the port kind in al.portType.
 *   0   stored
 *   -1  port kind outside 0-2; al.portType unchanged */
OSTREL_API int setAttribute(int portType);

/* Clears cmdBuf, cmdBufLen and sleepTime (not portType); returns attr. */
OSTREL_API PortAttribute *emptyAttribute(PortAttribute *attr);

/* Asks the printer's error status (DLE EOT 3); the reply is awaited as by
 * POS_Status_RTQueryTypeStatus.
 *   0   no error
 *   1   unrecoverable error
 *   2   automatically recoverable error
 *   3   unrecoverable and automatically recoverable errors
 *   -1  request not sent in full, or a reply byte with other bits (e.g. cutter error)
 *   -3  no single reply byte */
OSTREL_API int QueryErrState(void);

/* Clears the buffer lengths and first bytes and initialises both locks.
 * Call only while no other thread is inside the SDK. */
OSTREL_API void InitGlobalVar(void);

/* ======================================================================
 * Diagnostic log
 * ====================================================================== */

/* Appends one time-stamped line holding the first len bytes of text (at most 1000) to
 * /tmp/kvexLog.log. A null text or len <= 0 writes nothing. A file larger than
 * MAXLOGFILESIZE is emptied instead, and that line is lost. Reports no failure. */
#define MAXLOGFILESIZE 0x100000
OSTREL_API void DoLog(const char *text, int len);

/* ======================================================================
 * Network transport (TCP port 9100)
 * ====================================================================== */

/* Connected socket, -1 when none is open. */
OSTREL_API extern int socketFd;

/* Connects to ipText:9100 (dotted-decimal IPv4; host names are not resolved), giving up
 * after 3 seconds (a switched-off printer answers nothing at all).
 *   0   connected
 *   -1  socket not created, invalid address, or no connection within the bound (socket
 *       closed again) */
OSTREL_API int Kvex_net_open(const char *ipText);

/*   0   closed
 *   -1  no socket open */
OSTREL_API int Kvex_net_close(void);

/* Sends all len bytes; a closed connection fails without raising SIGPIPE.
 *   len bytes written (also for len <= 0, when nothing is written)
 *   -1  write error */
OSTREL_API int Kvex_net_write(const unsigned char *data, int len);

/* Reads until len bytes arrived, the printer closed the connection, or 5 seconds have
 * passed since the read started (a printer that never answers); what arrived counts.
 *   >=0 bytes read
 *   -1  read error */
OSTREL_API int Kvex_net_read(unsigned char *buf, int len);

/* ======================================================================
 * Serial transport
 * ====================================================================== */

/* Descriptor of the open serial device; -1 when none is open (also at load). On Windows
 * the number of the communications handle. */
OSTREL_API extern int serialFd;

/* Bytes per write call (serial) and per bulk transfer (USB): 1024. */
OSTREL_API extern const int WRITEBYTEMAX;

/* Speeds that Kvex_set_speed() knows: name_arr[i] in bit/s (115200, 57600, 38400,
 * 19200, 9600, 4800, 2400, 1200, 300), speed_arr[i] the matching termios constant
 * (on Windows the same numbers, as the communications API takes them). */
#define OSTREL_SPEED_COUNT 9
OSTREL_API extern const int name_arr[OSTREL_SPEED_COUNT];
OSTREL_API extern const int speed_arr[OSTREL_SPEED_COUNT];

/* Opens the serial device by path (read and write, not as controlling terminal) and
 * resets the shared buffers and locks with InitGlobalVar(). The line settings stay as
 * the system had them: set them with Kvex_set_speed() and Kvex_set_parity().
 *   0   opened
 *   -1  null path, or the device cannot be opened */
OSTREL_API int Kvex_serial_open(const char *path);

/* Closes the serial device.
 *   0   closed
 *   -1  no device open */
OSTREL_API int Kvex_serial_close(void);

/* Writes len bytes in blocks of WRITEBYTEMAX, one write call per block; a short write
 * is a failure and the rest is not sent.
 *   len all bytes written
 *   0   len is 0, nothing written
 *   -1  len below 0
 *   -2  a full block was not written completely
 *   -3  the last, partial block was not written completely */
OSTREL_API int Kvex_serial_write(const unsigned char *data, int len);

/* Reads up to len bytes: `attempts` read calls (at least 1), each followed by a pause
 * of one second unless len bytes have arrived. Needs the line set to return at once
 * (Kvex_set_parity() does so); a silent printer costs `attempts` seconds.
 *   >=0 bytes read (0 up to len); 0 also for len 0 or a null buf
 *   -1  len below 0 */
OSTREL_API int Kvex_serial_read(unsigned char *buf, int len, int attempts);

/* Sets input and output speed to `speed` bit/s when it is one of name_arr; any other
 * value changes nothing. Flushes both directions before and after. */
OSTREL_API void Kvex_set_speed(int speed);

/* Sets the framing: raw input and output (ICANON, ECHO, ECHOE, ISIG, OPOST off), reads
 * that return at once (VMIN 0, VTIME 0), unread input discarded. databits 7 or 8;
 * stopbits 1 or 2; parity 'n'/'N' none, 'o'/'O' odd, 'e'/'E' even, 's'/'S' none.
 * The input parity check (INPCK) ends on for every parity but the lower-case 'n'.
 * Checked in this order: data bits, parity, stop bits.
 *   0   applied
 *   -1  the line's settings cannot be read (no device open)
 *   -2  data bits other than 7 or 8
 *   -3  unknown parity character
 *   -4  stop bits other than 1 or 2
 *   -5  the settings cannot be applied */
OSTREL_API int Kvex_set_parity(int databits, int stopbits, int parity);

/* ======================================================================
 * USB transport
 * ====================================================================== */

/* libusb types, declared here so that applications need no libusb headers. */
struct libusb_context;
struct libusb_device;
struct libusb_device_handle;
struct libusb_device_descriptor;

/* The printer's interface and bulk endpoints, filled when they are found. */
typedef struct UsbControl {
    unsigned char bInterfaceNumber;    /* interface whose setting has both endpoints */
    unsigned char bInEndpointAddress;  /* bulk IN: replies */
    unsigned char bOutEndpointAddress; /* bulk OUT: commands */
    unsigned short idVendor;           /* 0x0483 */
    unsigned short idProduct;          /* 0x5720 */
} UsbControl;

/* libusb context of the open printer; null when none is open. */
OSTREL_API extern struct libusb_context *gCtx;
/* Handle of the open printer; null when none is open (also at load). */
OSTREL_API extern struct libusb_device_handle *gDev_handle;
OSTREL_API extern UsbControl usbctrl;

/* Finds the printer 0483:5720, detaches interface 0 from its kernel driver and claims
 * it. A failed open releases what it acquired; every open creates a new context.
 *   0   opened
 *   -1  libusb could not start
 *   -2  the device list could not be read
 *   -3  no printer with a bulk IN and a bulk OUT endpoint on the bus
 *   -4  the printer could not be opened
 *   -5  interface 0 could not be claimed */
OSTREL_API int Kvex_usb_open(void);

/* Releases interface 0, closes the printer and its context.
 *   0   closed, or nothing was open
 *   -1  the interface could not be released; the printer stays open, unless it is
 *       gone from the bus (then its handle and context are freed as well) */
OSTREL_API int Kvex_usb_close(void);

/* Writes len bytes in bulk transfers of WRITEBYTEMAX, each with timeoutMs (0 waits
 * without limit; a negative value means the dispatch's 10 ms): a printer that cannot
 * take a block in time fails the write. Blocks before a failed one have been sent.
 *   len all bytes written
 *   0   len is 0, nothing written
 *   -1  len below 0
 *   -2  a full block failed or was short (also: no printer open and len >= 1024)
 *   -3  the last, partial block failed or was short (also: no printer open) */
OSTREL_API int Kvex_usb_write(const unsigned char *data, int len, int timeoutMs);

/* Waits up to about 5 seconds for the printer's reply: bulk IN transfers of up to
 * 1024 bytes are repeated until one brings at least one byte. The first len bytes
 * (at most 1024) of that transfer go to buf, zeros where nothing arrived. sleepTime
 * is not used.
 *   len a reply arrived (the count asked for, not the count that arrived)
 *   0   len is 0, buf is null, or no reply within the bound
 *   -1  len below 0
 *   -2  the transfer failed (printer unplugged, stalled) or no printer open */
OSTREL_API int Kvex_usb_read(unsigned char *buf, int len, int sleepTime);

/* Walks the null-terminated device list for the printer's ids and scans the first
 * match with FindInterface().
 *   1   the printer's endpoints were found (usbctrl filled)
 *   0   no matching device, a descriptor could not be read, or no suitable setting */
OSTREL_API int GetEndPoint(struct libusb_device **list);

/* Scans every configuration, interface and alternate setting of dev in order; the first
 * setting with a bulk IN and a bulk OUT endpoint wins, whatever its class.
 *   1   found: usbctrl holds its interface number, endpoints and desc's ids
 *   0   none found; usbctrl unchanged */
OSTREL_API int FindInterface(const struct libusb_device_descriptor *desc, struct libusb_device *dev);

/* ======================================================================
 * Receipt commands: control
 * ====================================================================== */

/* Control commands. Each builds one ESC/POS command and sends it through writeData();
 * arguments are checked in parameter order and a failed check sends nothing. A one-byte
 * field takes the low 8 bits of its argument. */

/* Feeds n lines and cuts (ESC d n, GS V m); n 0 feeds 3 lines.
 *   0   sent
 *   -1  m not 0 (full cut) or 1 (partial cut), or not sent in full
 *   -2  n < 0 */
OSTREL_API int POS_Control_CutPaper(int m, int n);

/* Prints and feeds lineDots dots (ESC J).
 *   0   sent
 *   -1  lineDots < 0, or not sent in full */
OSTREL_API int POS_Control_FeedLines(int lineDots);

/* Initialises the printer (ESC @).
 *   0   sent
 *   -1  not sent in full */
OSTREL_API int POS_Control_ReSet(void);

/* Sets the left margin in motion units (GS L, 16 bits low byte first).
 *   0   sent
 *   -1  pos < 0, or not sent in full */
OSTREL_API int POS_Control_SetPrintPosition(int pos);

/* Aligns the following lines (ESC a): 0 left, 1 centred, 2 right.
 *   0   sent
 *   -1  align not 0-2, or not sent in full */
OSTREL_API int POS_Control_AlignType(int align);

/* Print mode of single-byte characters (ESC !); every flag is 0 or 1. isFont 1 selects
 * font A, 0 font B.
 *   0   sent
 *   -1  a flag not 0 or 1 (checked in parameter order)
 *   -2  not sent in full */
OSTREL_API int POS_Control_SetPrintFontE(int isFont, int isBold, int isDoubleWidth, int isDoubleHeight,
                                         int isUnderLine);

/* Print mode of two-byte characters (FS !); every flag is 0 or 1.
 *   0   sent
 *   -1  a flag not 0 or 1 (checked in parameter order)
 *   -2  not sent in full */
OSTREL_API int POS_Control_SetPrintFontC(int isDoubleWidth, int isDoubleHeight, int isUnderLine);

/* Pulses the cash drawer (ESC p): m 0 connector pin 2, 1 pin 5; on-time t1 and off-time
 * t2 in units of 2 ms.
 *   0   sent
 *   -1  m not 0 or 1, or not sent in full
 *   -2  t1 < 0
 *   -3  t2 < 0 */
OSTREL_API int POS_Control_CashDraw(int m, int t1, int t2);

/* White-on-black printing off (0) or on (1) (GS B).
 *   0   sent
 *   -1  n not 0 or 1, or not sent in full */
OSTREL_API int POS_Control_OppositeColor(int n);

/* 90-degree rotated printing (ESC V). Writes no log lines of its own.
 *   0   sent
 *   -1  n < 0, or not sent in full */
OSTREL_API int POS_Control_SetRotaryPrint(int n);

/* Upside-down printing (ESC {). Writes no log lines of its own.
 *   0   sent
 *   -1  n < 0, or not sent in full */
OSTREL_API int POS_Control_SetInvertedPrint(int n);

/* Prints the printer's status page (GS ( A). Writes no log lines of its own.
 *   0   sent
 *   -1  not sent in full */
OSTREL_API int POS_Control_PrintTestpage(void);

/* Line spacing of n dots (ESC 3). Writes no log lines of its own.
 *   0   sent
 *   -1  n < 0, or not sent in full */
OSTREL_API int POS_Control_SetLineSpace(int n);

/* Feeds to the next black mark (FF). Writes no log lines of its own.
 *   0   sent
 *   -1  not sent in full */
OSTREL_API int POS_Control_BlackMark(void);

/* ======================================================================
 * Receipt commands: text, data and barcode output
 * ====================================================================== */

/* Sends the text's bytes unchanged (no NUL, no line end added); the printer prints them
 * when a line feed or a print command follows.
 *   0   sent
 *   -1  null or empty text
 *   -3  not sent in full */
OSTREL_API int POS_Output_PrintString(const char *printText);

/* Prints UTF-8 text, normalised first to NFC (a letter followed by a combining accent
 * becomes the accented letter). Each line (up to and with its LF) whose characters the
 * printer's single-byte character tables (ESC t) hold goes out as text in them: PC860,
 * PC850, PC858, WPC1252, PC437, PC863, PC865, PC852 and PC866, in this order of
 * preference. The SDK does not know which table the printer is in (its stored setting,
 * an earlier ESC @, another program or raw bytes may have chosen it), so each call
 * selects one with ESC t before its first character that needs one, and again only
 * where the text needs another table; text that is all ASCII is sent as it is. The
 * printer is left in the last table selected. ASCII control bytes (LF, CR, HT, ESC ...)
 * pass unchanged and a byte order mark at the start is dropped.
 * A line that holds any other character prints as a picture of the whole line (raster
 * bit images, GS v 0): shaped, in visual order for right-to-left and mixed text, in a
 * font chosen per character (see POS_Output_SetPicturedTextFont), at the height of the
 * character last set with POS_Control_SetPrintFontE (font A 24 dots, font B 17; double
 * height and width followed) with the line spacing of text, aligned as
 * POS_Control_AlignType last set it, and wrapped at the 576-dot print width between
 * words (between characters in Chinese and Japanese, between letters in a word longer
 * than a row). Its control characters are neither drawn nor sent (a tab is a space), so
 * commands belong in calls of their own; a character that no font holds prints as the
 * font's missing-glyph box. A picture starts a line of its own: when the SDK's last text
 * (POS_Output_PrintString or this function) left the printer's line unfinished, an LF
 * prints that text first; the picture's own line feed is the picture's height, so the
 * next text starts below it. Until POS_Control_ReSet, AlignType or SetPrintFontE is
 * called the SDK takes the printer's power-on state (left, font A, single size). In the Windows build such a line prints in the
 * tables, a '?' for each character they do not hold. Nothing is sent for a refused text.
 *   0   sent
 *   -1  null or empty text
 *   -2  text not valid UTF-8 (overlong forms, surrogates, past U+10FFFF, cut short)
 *   -3  not sent in full
 *   -4  no font can be found for a line the tables do not hold
 *   -5  a line the tables do not hold longer than 4096 bytes (the memory limit) */
OSTREL_API int POS_Output_PrintStringUTF8(const char *text);

/* The font of the lines POS_Output_PrintStringUTF8 prints as pictures: a fontconfig
 * family name ("Noto Sans Arabic") or the path of a font file (any name with a '/'),
 * null or empty for the default "Noto Sans"; characters it lacks are drawn in the font
 * fontconfig offers for them, the chosen family's own companions first ("Noto Sans
 * Thai"). emDots is the em size in dots at single height, 0 (the default) for five
 * sixths of the character height (20 dots with font A); it doubles with double
 * height. Kept until the library is unloaded.
 *   0   set
 *   -1  emDots not 0 or 8-96
 *   -2  font not found: a family fontconfig does not have, or a file that is no
 *       scalable font
 *   -3  pictured lines not available in this build (Windows) */
OSTREL_API int POS_Output_SetPicturedTextFont(const char *font, int emDots);

/* Sends printByteSize bytes unchanged, 0x00 included: for commands the SDK has no
 * function for.
 *   0   sent
 *   -1  null printByte
 *   -2  printByteSize <= 0
 *   -3  not sent in full */
OSTREL_API int POS_Output_PrintData(const unsigned char *printByte, int printByteSize);

/* Prints the buffer and feeds lines lines (ESC d).
 *   0   sent
 *   -1  lines < 0, or not sent in full */
OSTREL_API int POS_Output_PrintBuffAndFeedLines(int lines);

/* Linear barcode with module width w, height h dots and HRI position n (0 none, 1 above,
 * 2 below, 3 both), in one command. Symbology m: 0-6 (data ends with NUL) or 65-73 (data
 * count in one byte): 0/65 UPC-A, 1/66 UPC-E, 2/67 EAN-13, 3/68 EAN-8, 4/69 CODE39,
 * 5/70 ITF, 6/71 CODABAR, 72 CODE93, 73 CODE128.
 *   0   sent
 *   -1  n not 0-3
 *   -2  m not 0-6 or 65-73
 *   -3  not sent in full
 *   -4  null hriTextStr, or data too long (more than 1011 bytes for m 0-6, more than 255
 *       for m 65-73) */
OSTREL_API int POS_Output_PrintBar1code(int m, int w, int h, int n, const char *hriTextStr);

/* Two-dimensional barcode (GS Z iType, then ESC Z v r k with the 16-bit data length and
 * the data), module size k 1-6. iType 0 PDF417: v columns 1-30, r error correction 0-8;
 * 1 Data Matrix: v 0-144, r 8-144; 2 QR Code: v version 0-40 (0 automatic), r the level
 * letter 'L', 'M', 'Q' or 'H'.
 *   0   sent
 *   -1  null or empty dataStr
 *   -2  PDF417 v out of range, or not sent in full
 *   -3  PDF417 r out of range
 *   -4  Data Matrix v out of range
 *   -5  Data Matrix r out of range
 *   -6  QR Code v out of range
 *   -7  QR Code r not 'L', 'M', 'Q' or 'H'
 *   -8  iType not 0-2
 *   -9  k not 1-6
 *   -10 dataStr longer than 1014 bytes */
OSTREL_API int POS_Output_PrintBar2code(int iType, int v, int r, int k, const char *dataStr);

/* Prints the bitmap stored in the printer's flash memory under number n (FS P). Writes
 * no log lines of its own.
 *   0   sent
 *   -1  n < 0, or not sent in full */
OSTREL_API int POS_Output_PrintFlashBmp(int n);

/* Sends the bytes of the file at path unchanged, in pieces of 1024 bytes, so files of
 * any size go out. An empty file sends nothing.
 *   0   every byte of the file sent
 *   -1  null or empty path
 *   -2  the file cannot be opened
 *   -3  the file cannot be read (for example a directory); earlier pieces were sent
 *   -4  a piece not sent in full; earlier pieces were sent */
OSTREL_API int POS_Output_SendLocalFile(const char *path);

/* ======================================================================
 * Receipt commands: status and identity queries
 * ====================================================================== */

/* Real-time status request DLE EOT type, then one reply byte read into gRcvBuf, reduced
 * to one condition:
 *   type 1 (printer status): 4 drawer kick connector pin 3 high, 0 low
 *   type 2 (off-line status): 2 cover open, 0 closed
 *   type 3 (error status): 3 cutter error, 0 none
 *   type 4 (paper roll sensor): 1 paper end, 0 paper present
 * A network or USB read gives up about five seconds after it starts, a serial read after
 * five one-second attempts.
 *   -1  type not 1-4
 *   -2  request not sent in full
 *   -3  no answer (read result 0 or less)
 *   -4  read result other than 1
 *   -5..-8 (type 1..4) the answer is not a status byte (bits 1 and 4 not both set) */
OSTREL_API int POS_Status_RTQueryTypeStatus(int type);

/* Sends the task status request (GS ( H, function 48, identifier "1234"); the answer is
 * left for the application to read with readData(). Writes no log lines of its own.
 *   0   sent
 *   -1  not sent in full */
OSTREL_API int POS_Status_QueryTaskStatus(void);

/* Sends the printer information request of type 66 (GS I B); the answer is left for the
 * application to read with readData(). Writes no log lines of its own.
 *   0   sent
 *   -1  not sent in full */
OSTREL_API int POS_Input_PrinterId(void);

/* ======================================================================
 * Printed confirmation, printer events
 * ====================================================================== */

/* The printer's state in an automatic status message, as POS_Status_ReadEvent returns it:
 * a sum of these flags. */
#define OSTREL_EVENT_DRAWER_OPEN 1       /* drawer open (kick connector pin 3 low) */
#define OSTREL_EVENT_OFFLINE 2           /* printer off-line */
#define OSTREL_EVENT_COVER_OPEN 4        /* cover open */
#define OSTREL_EVENT_FEED_BUTTON 8       /* paper being fed with the feed button */
#define OSTREL_EVENT_PAPER_NEAR_END 16   /* roll paper near its end */
#define OSTREL_EVENT_PAPER_OUT 32        /* roll paper out */
#define OSTREL_EVENT_CUTTER_ERROR 64     /* autocutter error */
#define OSTREL_EVENT_UNRECOVERABLE 128   /* unrecoverable error */
#define OSTREL_EVENT_RECOVERABLE 256     /* automatically recoverable error */

/* Sends GS ( H function 48 with a process identifier of its own (four digits, never the
 * previous call's nor "1234") and waits up to timeoutMs for the printer's answer to it,
 * which comes once everything sent before it is on paper; other answers and automatic
 * status messages read meanwhile are skipped (the latter kept for POS_Status_ReadEvent).
 * When the time runs out it asks the printer why (DLE EOT 2), up to one second more.
 *   0   everything sent before the call is printed
 *   -1  timeoutMs not 1-600000
 *   -2  request not sent in full, on a connection that still answers
 *   -3  still printing: the printer answers and reports no fault
 *   -4  paper out
 *   -5  cover open
 *   -6  another error (cutter, unrecoverable, recoverable)
 *   -7  no answer at all: switched off, unplugged, connection ended */
OSTREL_API int POS_Status_WaitPrinted(int timeoutMs);

/* Automatic status back (GS a mask): bit 0 drawer, bit 1 on/off-line, bit 2 errors, bit 3
 * paper sensors; the printer then sends its state at once and on every change of an
 * enabled condition. 0 stops it.
 *   0   sent
 *   -1  mask not 0-15
 *   -2  not sent in full */
OSTREL_API int POS_Status_SetAutoStatus(int mask);

/* Waits up to timeoutMs (0: only what has come) for the next automatic status message
 * and returns the printer's state in it, a sum of OSTREL_EVENT_* flags. Messages read
 * by the other status calls come first, oldest first.
 *   >=0 the flags
 *   -1  timeoutMs not 0-600000
 *   -2  no message in time
 *   -3  connection ended
 *   -4  automatic status not enabled on this session (POS_Status_SetAutoStatus) */
OSTREL_API int POS_Status_ReadEvent(int timeoutMs);

/* ======================================================================
 * Raster graphics
 * ====================================================================== */

/* Two-colour BMP pictures (1 bit per pixel) from files or from the bytes of a whole file
 * in memory. A pixel bit 0 is a black dot and 1 is white, whatever the colour table says;
 * every command that carries picture data sends 1 for a black dot, the most significant
 * bit of a byte being the leftmost dot. Pictures must be 1 to OSTREL_BMP_MAX_SIDE dots
 * wide and 1 to OSTREL_BMP_MAX_SIDE rows high, stored bottom-up (a positive height);
 * others are refused as invalid pictures.
 * Ownership: every buffer a loader or builder returns comes from malloc(). A loader
 * stores its result in m_lpBuffer without releasing the buffer it replaces; whoever uses
 * a buffer last releases it with free() (and clears m_lpBuffer when it was that one).
 * The memory functions take no length: the caller passes the whole file. */
#define OSTREL_BMP_MAX_SIDE 65535

/* Width in dots of the last validated picture; the image buffer loaders leave it rounded
 * up to a multiple of 32, the download image builders leave the picture width. */
OSTREL_API extern int m_iWidth;
/* Height in rows of the last validated picture. */
OSTREL_API extern int m_iHeight;
/* The last loaded picture: the image buffer (rows top-down, BMP polarity, white fill up to
 * m_iWidth dots and up to a multiple of 8 rows) or a download image ready to send. */
OSTREL_API extern unsigned char *m_lpBuffer;

/* Checks the BMP at the start of an open stream and leaves the stream at its rows.
 *   raster length bfSize - 62 (0 or less for a too small bfSize); sets m_iWidth, m_iHeight
 *   -1  not a BMP (does not start with "BM")
 *   -2  not 1 bit per pixel, or width or height outside 1..OSTREL_BMP_MAX_SIDE
 *   -3  cannot seek to the rows (m_iWidth and m_iHeight are already set)
 *   -4  info header cut short
 *   -5  file header cut short, or a null stream */
OSTREL_API int ValidBMP(FILE *stream);

/* ValidBMP on the bytes of a whole BMP file; *dataOffset receives the rows' offset as
 * soon as the "BM" signature is found, also when a later check refuses the picture.
 *   raster length bfSize - 62; sets m_iWidth, m_iHeight
 *   -1  null bytes, or not a BMP
 *   -2  not 1 bit per pixel, width or height outside 1..OSTREL_BMP_MAX_SIDE, or a negative
 *       rows offset */
OSTREL_API int ValidUserBMP(const unsigned char *bmp, int *dataOffset);

/* Checks a BMP file by path; sets no globals.
 *   raster length bfSize - 62
 *   -1  cannot open the file (or a null path)
 *   -2  not a BMP
 *   -3  not 1 bit per pixel, or width or height outside 1..OSTREL_BMP_MAX_SIDE
 *   -4  info header cut short
 *   -5  file header cut short */
OSTREL_API int GetValidBMPFileSize(const char *szFile);

/* Checks the bytes of a whole BMP file; sets no globals.
 *   raster length bfSize - 62
 *   -1  null bytes, or not a BMP
 *   -2  not 1 bit per pixel, or width or height outside 1..OSTREL_BMP_MAX_SIDE */
OSTREL_API int GetUserDownLoadBMPSize(const unsigned char *bmp);

/* Loads a BMP file into a new image buffer in m_lpBuffer.
 *   0   loaded; m_iWidth rounded up to a multiple of 32, m_iHeight the picture height
 *   -1  null path
 *   -2  cannot open the file
 *   -3  ValidBMP refused the file or found a raster length of 0 or less
 *   -4  the file ends inside the rows (m_lpBuffer unchanged)
 *   -5  out of memory (m_lpBuffer unchanged) */
OSTREL_API int InitBmpFile(const char *szFile);

/* InitBmpFile on the bytes of a whole BMP file.
 *   0   loaded
 *   -1  null bytes
 *   -2  ValidUserBMP refused the picture or found a raster length of 0 or less
 *   -3  out of memory (m_lpBuffer unchanged) */
OSTREL_API int InitUserBMP(const unsigned char *bitmap);

/* Copies m_iHeight rows of ((m_iWidth + 31) / 32) * 4 bytes from source to destination,
 * the last source row first. Call while m_iWidth holds the picture width. */
OSTREL_API void ReverseBitmap(const unsigned char *source, unsigned char *destination);

/* Sets to 1 (white) the bits of dots width .. realWidth - 1 of each of the first rows
 * rows of buffer; the row length is ((m_iWidth + 31) / 32) * 4 bytes, so call while
 * m_iWidth holds the picture width.
 *   the number of rows treated (0 for a null buffer or no rows) */
OSTREL_API int FeedEmptyBit(unsigned char *buffer, int rows, int width, int realWidth);

/* Builds the raster frame (1D 44 01, one record 15 01 16 wb + row per picture row,
 * 1D 44 00) of the image buffer; *out receives a malloc'd frame the caller frees.
 *   >0  frame length
 *   0   no frame: out of memory, no image buffer, or m_iWidth / 8 over 255 bytes
 *       (pictures wider than 2040 dots cannot be described by the one-byte row length) */
OSTREL_API int MakeCmdBuffer(unsigned char **out);

/* Builds the download image (1B FE number, row bytes, height, rows) of a BMP file in
 * m_lpBuffer; only the low 8 bits of number are sent. m_iWidth keeps the picture width.
 *   >0  download image length
 *   -1  null path
 *   -2  cannot open the file
 *   -3  ValidBMP refused the file or found a raster length of 0 or less
 *   -4  the file ends inside the rows (m_lpBuffer unchanged)
 *   -5  out of memory (m_lpBuffer unchanged) */
OSTREL_API int InitDownloadImage(const char *path, int number);

/* InitDownloadImage on the bytes of a whole BMP file.
 *   >0  download image length
 *   -1  null bytes
 *   -2  ValidUserBMP refused the picture or found a raster length of 0 or less
 *   -3  out of memory (m_lpBuffer unchanged) */
OSTREL_API int InitUserBMPDownloadImage(const unsigned char *bitmap, int number);

/* Sends the column bit image ESC * m nL nH with len caller-prepared data bytes.
 *   0   sent
 *   -1  m not 0, 1, 32 or 33
 *   -2  n negative, len outside 0..1019 (the command buffer's room), null data with len
 *       above 0, or not sent in full */
OSTREL_API int POS_Output_PrintBitGraph(int m, int n, const unsigned char *data, int len);

/* Loads a BMP file and sends it as a raster frame; m_lpBuffer is released and null
 * afterwards, whatever the outcome.
 *   0   sent
 *   -1  InitBmpFile failed
 *   -2  no raster frame (see MakeCmdBuffer)
 *   -3  not sent in full */
OSTREL_API int POS_Output_PrintBmpDirect(const char *imagePath);

/* Pictures as applications have them: PNG (any depth, palette, grey, alpha), JPEG
 * (baseline and progressive, turned upright by its EXIF orientation), BMP (1, 2, 4, 8,
 * 16, 24 and 32 bits, run-length compressed too; the colour table is honoured) and RGBA
 * pixels in memory. Transparent pixels print as paper. The picture's luminance (sRGB
 * with its gamma undone) is dithered after the dot gain compensation, and the dots go
 * out as raster bit images (GS v 0) of up to 256 rows each, after ESC a align, which
 * stays set for what follows, as after POS_Control_AlignType.
 * widthDots: 0 keeps the picture's own width up to OSTREL_IMAGE_MAX_WIDTH and scales a
 * wider one down to it; 1..OSTREL_IMAGE_MAX_WIDTH scales to that width. The height keeps
 * the aspect ratio; scaling averages the source area of each dot.
 * align: 0 left, 1 centred, 2 right. dither: 0 Floyd-Steinberg, 1 threshold, 2 ordered
 * (8 x 8 Bayer), 3 Atkinson.
 * Rows are decoded, scaled and sent band by band, so memory grows with the width, not
 * the height. A picture that must be decoded whole (a JPEG its EXIF orientation turns,
 * an interlaced PNG, a run-length BMP) may take at most OSTREL_IMAGE_DECODE_LIMIT bytes
 * decoded; so may a progressive JPEG's coefficients. Sources are at most 65535 pixels
 * wide. A file cut short is found before anything is sent; corrupt data found part-way
 * leaves the bands before it sent. */
#define OSTREL_IMAGE_MAX_WIDTH 576
#define OSTREL_IMAGE_MAX_ROWS 65535
#define OSTREL_IMAGE_DECODE_LIMIT (64 * 1024 * 1024)
#define OSTREL_IMAGE_DITHER_FLOYD_STEINBERG 0
#define OSTREL_IMAGE_DITHER_THRESHOLD 1
#define OSTREL_IMAGE_DITHER_ORDERED 2
#define OSTREL_IMAGE_DITHER_ATKINSON 3

/* Prints a PNG, JPEG or BMP file, recognised by its first bytes.
 *   0   sent
 *   -1  null path
 *   -2  widthDots not 0..OSTREL_IMAGE_MAX_WIDTH
 *   -3  align not 0..2
 *   -4  dither not 0..3
 *   -5  the file cannot be opened or read, or is no regular file
 *   -6  not a PNG, JPEG or BMP, or a variant not read (BMP with embedded JPEG or PNG)
 *   -7  damaged: cut short, headers that lie, corrupt data (nothing sent when the
 *       structure is broken; bands before corrupt data may have been sent)
 *   -8  too large: more than OSTREL_IMAGE_MAX_ROWS rows once scaled, a source wider
 *       than 65535 pixels, or past OSTREL_IMAGE_DECODE_LIMIT
 *   -9  out of memory
 *   -10 a band not sent in full (the bands before it were sent) */
OSTREL_API int POS_Output_PrintImageFile(const char *path, int widthDots, int align, int dither);

/* Prints 8-bit RGBA pixels (red first, alpha last, not premultiplied), rows top first,
 * stride bytes from one row's start to the next.
 *   0   sent
 *   -1  null pixels
 *   -2  width or height below 1
 *   -3  stride below 4 * width
 *   -4  widthDots not 0..OSTREL_IMAGE_MAX_WIDTH
 *   -5  align not 0..2
 *   -6  dither not 0..3
 *   -7  too large: width above 65535, or more than OSTREL_IMAGE_MAX_ROWS rows once scaled
 *   -8  out of memory
 *   -9  a band not sent in full (the bands before it were sent) */
OSTREL_API int POS_Output_PrintImageRGBA(const unsigned char *pixels, int width, int height, int stride,
                                         int widthDots, int align, int dither);

/* Dot gain compensation of the image functions, in percent: how much darker than it
 * should a 50 % dot pattern prints because thermal dots spread (20 means it prints as
 * 70 %). The dithering then puts fewer dots in the mid-tones, so the paper shows the
 * picture's luminance; 0 turns it off (the dots then follow the luminance exactly). The
 * setting holds for the process; it starts at OSTREL_IMAGE_DOT_GAIN_DEFAULT.
 *   0   set
 *   -1  percent not 0..OSTREL_IMAGE_DOT_GAIN_MAX */
#define OSTREL_IMAGE_DOT_GAIN_DEFAULT 10
#define OSTREL_IMAGE_DOT_GAIN_MAX 40
OSTREL_API int POS_Output_SetImageDotGain(int percent);

/* The CPCL graphics command: "EG" (flag 0) or "CG" (any other flag), the row length in
 * bytes (the width rounded up to 32 dots), height, x, y, then the rows top first (1 =
 * black) and CR LF. Reads the file by itself and leaves the module globals alone; the
 * bit depth is not checked. Writes one log line per byte of the command.
 *   0   sent
 *   -1  x or y negative, the file cannot be opened or is not a BMP, a header or the rows
 *       cut short, width or height outside 1..OSTREL_BMP_MAX_SIDE, out of memory, or not
 *       sent in full */
OSTREL_API int CPCL_PrintBMP(int flag, int x, int y, const char *path);

/* ======================================================================
 * Label languages: CPCL
 * ====================================================================== */

/* CPCL command builders. Each call checks its arguments in parameter order, formats one
 * command text (lines end with CR LF; numbers in decimal, caller texts copied unchanged)
 * and sends it through writeData() at once. The SDK keeps no label state: send the page
 * header, the drawing commands, then CPCL_Form() and CPCL_Print(). They write no log
 * lines of their own. Unless stated otherwise:
 *   0   the whole text was written
 *   -1  an argument out of range or a null text (nothing sent), a text that would make
 *       the command longer than 255 characters (nothing sent), or a write that did not
 *       take the whole text */

/* "PRINT" */
OSTREL_API int CPCL_Print(void);

/* "FORM" */
OSTREL_API int CPCL_Form(void);

/* "! offset 200 200 height quantity", followed by "PW pageWidth" when pageWidth is not 0.
 *   0   written
 *   -1  not written in full
 *   -2  offset < 0
 *   -3  height < 0
 *   -4  quantity < 0
 *   -5  pageWidth < 0 */
OSTREL_API int CPCL_PageSetup(int offset, int height, int quantity, int pageWidth);

/* "TEXT font size x y text"; rotation 0-3 selects TEXT, VTEXT, TEXT180 or TEXT270.
 * Checks: rotation 0-3, size 0-7, x >= 0, y >= 0, text not null. */
OSTREL_API int CPCL_DrawText(int rotation, int font, int size, int x, int y, const char *text);

/* "BARCODE type width ratio height x y data" (vertical 1: "VBARCODE").
 * Checks: vertical 0-1, ratio 0-30, x >= 0, y >= 0, type and data not null. */
OSTREL_API int CPCL_DrawBarcode(int vertical, const char *type, int width, int ratio, int height, int x, int y,
                                const char *data);

/* "BARCODE QR x y M model U unit", then the data line ecc + "A," + data, then "ENDQR".
 * Checks: x >= 0, y >= 0, model 1-2, unit 1-6, ecc and data not null. */
OSTREL_API int CPCL_Draw2Barcode_QR(int x, int y, int model, int unit, const char *ecc, const char *data);

/* "BARCODE PDF-417 x y XD xd YD yd C columns S security data", then "ENDPDF".
 * Checks: x >= 0, y >= 0, xd 1-32, yd 1-32, columns 1-30, security 1-8, data not null. */
OSTREL_API int CPCL_Draw2Barcode_PDF417(int x, int y, int xd, int yd, int columns, int security, const char *data);

/* "BOX x0 y0 x1 y1 lineWidth"; every argument >= 0. */
OSTREL_API int CPCL_DrawBox(int x0, int y0, int x1, int y1, int lineWidth);

/* "LINE x0 y0 x1 y1 lineWidth"; every argument >= 0. */
OSTREL_API int CPCL_DrawLine(int x0, int y0, int x1, int y1, int lineWidth);

/* "IL x0 y0 x1 y1 lineWidth" (inverse line); every argument >= 0. */
OSTREL_API int CPCL_InverseLine(int x0, int y0, int x1, int y1, int lineWidth);

/* align 0 "LEFT", 1 "CENTER", 2 "RIGHT". */
OSTREL_API int CPCL_SetAlign(int align);

/* "SETBOLD bold"; bold 0-1. */
OSTREL_API int CPCL_SetBold(int bold);

/* Barcode text: "BARCODE-TEXT OFF" for the text "OFF" (case-sensitive), otherwise
 * "BARCODE-TEXT 24 0 offsetText"; a null offsetText is refused. */
OSTREL_API int CPCL_SetHRI(const char *offsetText);

/* "INVERSE-TEXT inverse"; inverse 0-1. */
OSTREL_API int CPCL_SetInverseText(int inverse);

/* "PR rotate" (page rotation); rotate 0-1. */
OSTREL_API int CPCL_SetPageRoate(int rotate);

/* "SETSP spacing" (character spacing); spacing >= 0. */
OSTREL_API int CPCL_SetSpaceing(int spacing);

/* "UT underline"; underline 0-2. */
OSTREL_API int CPCL_SetUnderLineText(int underline);

/* ======================================================================
 * Label languages: TSPL
 * ====================================================================== */

/* TSPL command builders. Each call checks its arguments in parameter order, formats one
 * command text (lines end with CR LF, parameters separated by commas; barcode and text
 * contents are quoted) and sends it through writeData() at once. The SDK keeps no label
 * state: send TSPL_PageSetup(), TSPL_CLS(), the drawing commands, then TSPL_Print().
 * They write no log lines of their own. Unless stated otherwise:
 *   0   the whole text was written
 *   -1  an argument out of range or a null text (nothing sent), a text that would make
 *       the command longer than 255 characters (nothing sent), or a write that did not
 *       take the whole text */

/* "CLS" */
OSTREL_API int TSPL_CLS(void);

/* "SIZE width mm,height mm"; both >= 0. */
OSTREL_API int TSPL_PageSetup(int width, int height);

/* "GAP gapmm,offsetmm"; both >= 0. */
OSTREL_API int TSPL_SetGAP(int gap, int offset);

/* "BLINE markHeightmm,extramm"; markHeight 0-203, extra >= 0. */
OSTREL_API int TSPL_SetBline(int markHeight, int extra);

/* "REFERENCE x,y"; both >= 0. */
OSTREL_API int TSPL_SetLabelReference(int x, int y);

/* "BAR x,y,width,height"; every argument >= 0. */
OSTREL_API int TSPL_DrawLine(int x, int y, int width, int height);

/* "BOX x0,y0,x1,y1,thickness"; every argument >= 0. */
OSTREL_API int TSPL_DrawBorder(int x0, int y0, int x1, int y1, int thickness);

/* "CIRCLE x,y,diameter,thickness"; every argument >= 0. */
OSTREL_API int TSPL_DrawCircle(int x, int y, int diameter, int thickness);

/* "REVERSE x,y,width,height"; every argument >= 0. */
OSTREL_API int TSPL_ReverseArea(int x, int y, int width, int height);

/* "ERASE x,y,width,height"; every argument >= 0. */
OSTREL_API int TSPL_EraseArea(int x, int y, int width, int height);

/* "TEXT x,y,"font",rotation,xMul,yMul,"text"" with the built-in 24-dot font "TSS24.BF2"
 * (font 0) or "TST24.BF2" (font 1).
 *   0   written
 *   -1  null text, command longer than 255 characters, or not written in full
 *   -2  x or y < 0
 *   -3  font not 0 or 1
 *   -4  rotation not 0, 90, 180 or 270
 *   -5  xMul not 1-4
 *   -6  yMul not 1-4 */
OSTREL_API int TSPL_PrintText(int x, int y, int font, int rotation, int xMul, int yMul, const char *text);

/* "BARCODE x,y,"type",height,readable,rotation,narrow,wide,"data"".
 * Checks: x, y, height >= 0, readable 0-1, rotation 0/90/180/270, narrow 1-3, wide 1-7,
 * type and data not null. */
OSTREL_API int TSPL_PrintBarCode(int x, int y, const char *type, int height, int readable, int rotation, int narrow,
                                 int wide, const char *data);

/* "QRCODE x,y,ecc,cellWidth,A,rotation,"data"" (ecc: the level letter, unquoted).
 * The third argument is ignored. Checks: x, y, cellWidth >= 0, rotation 0/90/180/270,
 * ecc and data not null. */
OSTREL_API int TSPL_PrintBarCode2D(int x, int y, int reserved, const char *ecc, int cellWidth, int rotation,
                                   const char *data);

/* "PRINT sets,copies"; both >= 0. */
OSTREL_API int TSPL_Print(int sets, int copies);

/* backfeed 1: "BACKFEED distance"; backfeed 0: "FORMFEED" (distance not sent).
 * Checks: backfeed 0-1, distance >= 0. */
OSTREL_API int TSPL_SetPaperbackOrPaperFeed(int backfeed, int distance);

/* One printer setting (setting 1-14) and its value:
 *   1 "DIRECTION value" (0-1)        8  "FORMFEED" (value ignored)
 *   2 "FEED value" (0-1000)          9  "HOME" (value ignored)
 *   3 "SET REPRINT OFF|ON" (0-1)     10 "SET PRINTKEY OFF|ON" (0-1)
 *   4 "SPEED value" (>= 0)           11 "SET KEY1 OFF|ON" (0-1)
 *   5 "DENSITY value" (0-15)         12 "SET KEY2 OFF|ON" (0-1)
 *   6 "SHIFT value" (-203 to 203)    13 "SET TEAR OFF|ON" (0-1)
 *   7 "OFFSET value" (-203 to 203)   14 "SET PEEL OFF|ON" (0-1) */
OSTREL_API int TSPL_SetPrinter(int setting, int value);

/* "CODEPAGE codePage" for 437, 850, 852, 860, 863, 865, 1250, 1252, 1253 or 1254; any
 * other value >= 0 sends 437. */
OSTREL_API int TSPL_SelectGodePage(int codePage);

/* "COUNTRY nnn" with the telephone country number in three digits for 2, 3, 33, 34, 39,
 * 42, 44, 45, 46, 47, 49 or 61; any other value >= 0 sends "001". */
OSTREL_API int TSPL_SelectCountry(int country);

/* "SOUND level,interval" then "BEEP"; level 1-9, interval 1-4095. */
OSTREL_API int TSPL_Beep(int level, int interval);

/* "CASHDRAWER 0,t1,t2"; the times are not checked. */
OSTREL_API int TSPL_OpenCashBox(int t1, int t2);

/* "~!T": asks the printer's name; the answer is left for the application to read with
 * readData(). */
OSTREL_API int TSPL_GetPrinterName(void);

/* "SELFTEST" */
OSTREL_API int TSPL_PrintSelfTestTSP(void);

/* Sends ESC ! ? from gCmdBuf (gCmdBufLen 3) and reads one status byte into gRcvBuf[0]
 * (gRcvBufLen 1). Network, serial and USB reads give up after about five seconds.
 *   0   the printer reports no fault (status byte 0x00)
 *   -3  request not sent in full, no status byte, or a non-zero status byte (then left
 *       in gRcvBuf[0]) */
OSTREL_API int TSPL_GetPrinterStatus(void);

/* Does nothing: bitmaps for label printers are not supported through TSPL. It is kept
 * so that programs linked against it still load. */
OSTREL_API void TSPL_DrawBitmap(void);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_H */
