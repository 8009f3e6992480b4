/*
 * Translates the terminal attributes of a pseudo-terminal into plain numbers, and those into a
 * short text such as "9600 baud 8N1".
 */
#include "server/line_settings.h"

#include <termios.h>

namespace vp {
namespace {

struct SpeedName {
    speed_t code;
    unsigned baud;
};

constexpr SpeedName kSpeeds[] = {
    {B1200, 1200},     {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},
    {B38400, 38400},   {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
    {B921600, 921600},
};

}  // namespace

LineSettings readLineSettings(int ptyMaster) {
    LineSettings settings;
    termios attributes{};
    // On failure the caller gets the defaults, with baud 0.
    if (tcgetattr(ptyMaster, &attributes) != 0) return settings;
    speed_t speed = cfgetospeed(&attributes);
    // The B constants are codes and need not equal the rate, hence the table. A speed that is not
    // in it leaves baud at 0.
    for (const SpeedName &entry : kSpeeds) {
        if (entry.code == speed) settings.baud = entry.baud;
    }
    switch (attributes.c_cflag & CSIZE) {
        case CS5: settings.dataBits = 5; break;
        case CS6: settings.dataBits = 6; break;
        case CS7: settings.dataBits = 7; break;
        default: settings.dataBits = 8; break;
    }
    // PARODD only chooses the kind of parity; without PARENB it has no effect.
    settings.parity = (attributes.c_cflag & PARENB) ? ((attributes.c_cflag & PARODD) ? 'O' : 'E') : 'N';
    settings.stopBits = (attributes.c_cflag & CSTOPB) ? 2 : 1;
    return settings;
}

std::string describe(const LineSettings &settings) {
    return std::to_string(settings.baud) + " baud " + std::to_string(settings.dataBits) + settings.parity + std::to_string(settings.stopBits);
}

}  // namespace vp
