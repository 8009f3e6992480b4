// The serial line on POSIX: a terminal device, set up with the terminal interface.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "device/os_backend.h"
#include "ostrel.h"

extern "C" {
OSTREL_API extern const int speed_arr[OSTREL_SPEED_COUNT] = {B115200, B57600, B38400, B19200, B9600,
                                                             B4800,   B2400,  B1200,  B300};
}

namespace ostrel {

namespace {

int openLine(const char *path) {
    // O_CLOEXEC: programs the application starts do not inherit the printer line.
    return ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
}

void closeLine(int line) { ::close(line); }

int writeLine(int line, const unsigned char *data, int len) {
    return static_cast<int>(::write(line, data, static_cast<std::size_t>(len)));
}

// Waits until the line has bytes to read or the deadline passes; false when none came.
bool waitReadable(int line, Deadline deadline) {
    for (;;) {
        pollfd wait{line, POLLIN, 0};
        const int ready = poll(&wait, 1, msLeft(deadline));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

int readLine(int line, unsigned char *buf, int len, Deadline deadline) {
    if (msLeft(deadline) > 0 && !waitReadable(line, deadline)) return 0;
    return static_cast<int>(::read(line, buf, static_cast<std::size_t>(len)));
}

bool readable(int line) {
    termios options{};
    return tcgetattr(line, &options) == 0;
}

LineSetup setSpeed(int line, int speedCode) {
    termios options{};
    tcgetattr(line, &options);
    tcflush(line, TCIOFLUSH);
    cfsetispeed(&options, static_cast<speed_t>(speedCode));
    cfsetospeed(&options, static_cast<speed_t>(speedCode));
    if (tcsetattr(line, TCSANOW, &options) != 0) return LineSetup::NotApplied;
    tcflush(line, TCIOFLUSH);
    return LineSetup::Done;
}

// Character size, parity and stop bits on a copy of the line's settings. Every other
// setting (input flags, flow control, receiver, modem lines) stays as it was.
void applyFraming(termios &options, const Framing &framing) {
    options.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
    options.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ISIG);
    options.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    options.c_cflag |= framing.dataBits == 7 ? CS7 : CS8;

    switch (framing.parity) {
        case Parity::None: options.c_cflag &= ~static_cast<tcflag_t>(PARENB); break;
        case Parity::Odd: options.c_cflag |= PARODD | PARENB; break;
        case Parity::Even:
            options.c_cflag |= PARENB;
            options.c_cflag &= ~static_cast<tcflag_t>(PARODD);
            break;
        // Space parity is sent as none, with the stop bits cleared until they are set below.
        case Parity::Space: options.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB); break;
    }

    if (framing.stopBits == 2) {
        options.c_cflag |= CSTOPB;
    } else {
        options.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    }

    if (framing.checkInput) {
        options.c_iflag |= INPCK;
    } else {
        options.c_iflag &= ~static_cast<tcflag_t>(INPCK);
    }
}

LineSetup setFraming(int line, const Framing &framing) {
    termios options{};
    if (tcgetattr(line, &options) != 0) return LineSetup::NotRead;
    applyFraming(options, framing);
    // Reads return at once with whatever has arrived; the read's attempts do the waiting.
    tcflush(line, TCIFLUSH);
    options.c_cc[VTIME] = 0;
    options.c_cc[VMIN] = 0;
    if (tcsetattr(line, TCSANOW, &options) != 0) return LineSetup::NotApplied;
    return LineSetup::Done;
}

}  // namespace

const SerialLineBackend kSerialLine = {openLine, closeLine, writeLine, readLine, readable, setSpeed, setFraming};

}  // namespace ostrel
