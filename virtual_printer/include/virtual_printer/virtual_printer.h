// The virtual MTX-R410: a receipt printer that takes the bytes an application sends,
// answers status queries from a simulated state and renders what it prints.
//
// Feed it bytes as any transport delivers them; it answers with the reply bytes. Pages
// (receipts up to a cut, or up to the end of input; labels at their print command) come
// out as dot images with the transcript of the commands that made them and the raw bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vp {

using Bytes = std::vector<std::uint8_t>;

enum class PaperState { Ok, NearEnd, Out };

struct SimulatedStatus {
    bool drawerOpen = false;
    bool coverOpen = false;
    PaperState paper = PaperState::Ok;
    bool cutterError = false;
    bool recoverableError = false;
    bool unrecoverableError = false;
};

// The Ethernet settings that the printer's web page shows and takes, as dotted IPv4 texts.
struct NetworkSettings {
    std::string ipAddress = "192.168.1.87";
    std::string subnetMask = "255.255.255.0";
    std::string gateway = "192.168.1.1";

    bool operator==(const NetworkSettings &) const = default;
};

// The simulated printer's MAC address: fixed, as a real one is burnt in. Locally
// administered, so that it names no maker.
inline constexpr std::string_view kMacAddress = "02:4D:54:58:34:10";

// What the configuration commands and the web page change; kept in the settings file.
struct PrinterSettings {
    int usbClass = 0;       // 0 printer class, 1 virtual COM port
    int buzzer = 0;         // 0 off, 1 on, 2 on errors
    int speed = 1;          // 0 140 mm/s, 1 200 mm/s, 2 180 mm/s
    int reprint = 0;        // reprint after paper-out
    int nearEndSensor = 1;  // paper-near-end sensor
    int defaultFont = 0;    // 0 12x24, 1 9x17
    int density = 1;        // 0 low, 1 medium, 2 high
    int language = 0;
    std::string maker = "VORN";
    std::string model = "MTX-R410";
    NetworkSettings network;

    bool operator==(const PrinterSettings &) const = default;
};

using Clock = std::chrono::steady_clock;

struct PrinterOptions {
    // Where the settings live between runs; empty keeps them in memory only.
    std::string settingsFile;
    // An opened drawer reports closed again after this time; zero keeps it open until
    // closeDrawer().
    std::chrono::milliseconds drawerCloseDelay{3000};
    // Folder of DejaVuSansMono.ttf and DejaVuSansMono-Bold.ttf; empty for the system's.
    std::string fontDir;
    SimulatedStatus status;
    // Time source for the drawer; the steady clock when empty.
    std::function<Clock::time_point()> now;
};

struct PrintedPage {
    enum class Kind { Receipt, Label };
    Kind kind = Kind::Receipt;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dots;       // width * height, 1 for black, rows top to bottom
    std::vector<std::string> transcript;  // one line per command
    Bytes raw;                            // the bytes those commands came from

    bool black(int x, int y) const { return dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] != 0; }
};

class VirtualPrinter {
public:
    // Throws std::runtime_error when the fonts can't be loaded.
    explicit VirtualPrinter(PrinterOptions options = {});
    ~VirtualPrinter();
    VirtualPrinter(const VirtualPrinter &) = delete;
    VirtualPrinter &operator=(const VirtualPrinter &) = delete;

    // Takes the next bytes of the input; returns the printer's replies to them.
    Bytes feed(std::span<const std::uint8_t> bytes);
    // The input has paused (quiet period, closed connection): a command still waiting for
    // bytes is given up, and the receipt in progress comes out as a page.
    Bytes endOfInput();

    // Pages finished since the last call, oldest first.
    std::vector<PrintedPage> takePages();
    // Transcript lines not yet part of a finished page.
    const std::vector<std::string> &transcript() const;

    SimulatedStatus status() const;
    void setStatus(const SimulatedStatus &status);
    void openDrawer();
    void closeDrawer();

    // Read and change only from the thread that feeds the printer; its network part is
    // changed from the web page's thread, so read that through network().
    const PrinterSettings &settings() const;
    // Safe from any thread. setNetwork() stores the values in the settings file.
    NetworkSettings network() const;
    void setNetwork(const NetworkSettings &network);
    bool inConfigurationMode() const;

    // The real-time status byte that DLE EOT n (1-4) answers.
    std::uint8_t statusByte(int n) const;

    // Automatic status back (GS a): the four-byte message due because a condition that
    // GS a enabled changed since the last one, or nothing. Call after every change of
    // the state and at nextStatusChange().
    Bytes automaticStatus();
    // When the state changes by itself next (a pulsed drawer closing), if it will.
    std::optional<Clock::time_point> nextStatusChange() const;
    // The connection ended: automatic status back is off until the next GS a.
    void endSession();

    // Dots of paper fed so far, all pages together; a label feeds none.
    std::int64_t paperFed() const;
    // Whether the paper can move: the cover shut, paper in and no error.
    bool canPrint() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vp
