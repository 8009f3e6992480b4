// An emulated USB printer for the USB transport's tests. umockdev fakes /sys, /dev and
// udev for this process, so the real libusb enumerates the printer, reads its
// descriptors and opens /dev/bus/usb/001/002; every usbdevfs ioctl on that node is
// answered here: bulk OUT transfers are recorded one by one, bulk IN transfers get the
// replies the test queued, and faults (unplug, stall, a printer that takes no data) come
// on cue.
//
// The test program must run with the umockdev preload (umockdev-wrapper). One instance
// per process, and every test case runs in a process of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ostrel::test {

using Bytes = std::vector<std::uint8_t>;

class FakeUsbPrinter {
public:
    enum class Layout {
        // Interface 0, one setting: printer class, bulk IN 0x81 and bulk OUT 0x02.
        Printer,
        // Interface 0: setting 0 has only bulk OUT 0x02, setting 1 has IN 0x81 and OUT 0x02.
        OutOnlyThenBoth,
    };
    enum class Fault {
        None,
        Unplugged,  // transfers end with LIBUSB_ERROR_NO_DEVICE, pending ones too
        Stall,      // transfers end with LIBUSB_ERROR_PIPE
    };

    static constexpr std::uint8_t kInEndpoint = 0x81;
    static constexpr std::uint8_t kOutEndpoint = 0x02;
    static constexpr int kBus = 1;
    static constexpr int kAddress = 2;

    // A bus with one device vid:pid in the given layout. Interface 0 starts bound to a
    // kernel driver, as a printer is after plugging in.
    FakeUsbPrinter(std::uint16_t vendorId, std::uint16_t productId, Layout layout);
    // A bus with only a root hub: no printer.
    static std::unique_ptr<FakeUsbPrinter> emptyBus();
    ~FakeUsbPrinter();
    FakeUsbPrinter(const FakeUsbPrinter &) = delete;
    FakeUsbPrinter &operator=(const FakeUsbPrinter &) = delete;

    // Answers the next bulk IN transfer (one transfer takes one reply, cut to its size).
    // With nothing queued an IN transfer stays pending, as with a silent printer.
    void queueReply(Bytes reply);
    // Queues answer()'s bytes as a reply each time an OUT transfer ends with `trigger`:
    // a printer whose state the test changes between queries. answer() runs on the
    // emulated device's thread with the printer locked: it must not call this object.
    void answerOn(Bytes trigger, std::function<Bytes()> answer);
    // Waits until an IN transfer is pending on the printer; false on time-out.
    bool waitForPendingRead(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // Every bulk OUT transfer so far, one entry per transfer.
    std::vector<Bytes> outTransfers() const;
    // All OUT bytes back to back.
    Bytes outBytes() const;

    // The fault applies now (pending transfers end with it) or after `okTransfers` more
    // OUT transfers succeeded.
    void setFault(Fault fault);
    void setFaultAfter(Fault fault, int okTransfers);
    // Cable pulled: Unplugged, and the device leaves sysfs so a new scan misses it.
    void unplug();
    // While blocked, OUT transfers stay pending: the printer takes no data.
    void setOutBlocked(bool blocked);
    // While refused, claiming interface 0 fails as if another program held it.
    void setClaimRefused(bool refused);
    // While refused, releasing the claimed interface 0 fails (the device stays claimed).
    void setReleaseRefused(bool refused);

    int detachCount() const;
    bool interfaceClaimed() const;
    bool kernelDriverBound() const;
    // Device node descriptors the SDK holds open now.
    int openNodes() const;

private:
    struct Impl;
    explicit FakeUsbPrinter(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl_;
};

}  // namespace ostrel::test
