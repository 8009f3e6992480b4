/*
 * Stands in for a USB printer at the level of the usbdevfs ioctls that libusb issues, on top of a
 * umockdev testbed. A text description with binary descriptors puts the device on the mock bus,
 * and a handler on the testbed's worker thread then answers the requests made on its node.
 * Submitted transfers wait in a queue for their direction or finish at once, move to a shared
 * finished queue, and reach the client when it reaps them. The methods tests call change the same
 * queues and flags from another thread, so one mutex guards both sides. The device has to be on
 * the bus before the handler is attached to its node.
 */
#include "fake_usb_printer.h"

// <sys/ioctl.h> first: the usbdevfs request macros need it.
#include <sys/ioctl.h>

#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>

#include "short_testbed.h"

namespace ostrel::test {
namespace {

// Has to agree with the N:, BUSNUM, DEVNUM, busnum and devnum entries in printerDescription(),
// which spell out the same bus 1, device 2.
constexpr const char *kDeviceNode = "/dev/bus/usb/001/002";
// The P: path of printerDescription() with /sys in front; unplug() names the device by it.
constexpr const char *kPrinterSysPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1";

// While a transfer is pending libusb polls the node (a plain file to it) in a tight
// loop; pausing an empty reap this long keeps that loop from taking a whole core.
constexpr gulong kIdleReapPauseMicroseconds = 1000;

// Lets a unique_ptr own one GObject reference. An object that is merely lent, such as a signal
// argument, needs g_object_ref before it goes into a GPtr.
struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) g_object_unref(object);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// Two upper-case digits per byte without separators, the form the H: lines of a device description
// take: {0x12, 0x01} becomes "1201". The third char of `digits` is for the terminator.
std::string hex(const Bytes &bytes) {
    std::string text;
    char digits[3];
    for (std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

void append(Bytes &to, const Bytes &bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// Device descriptor and configuration descriptor, as the sysfs "descriptors" file holds them.
Bytes descriptors(std::uint16_t vendorId, std::uint16_t productId, FakeUsbPrinter::Layout layout) {
    auto low = [](std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xff); };
    auto high = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    // The ids go in low byte first: vendor 0x1234 becomes 34 12.
    const Bytes device = {18, 1, 0x00, 0x02, 0, 0, 0, 64, low(vendorId), high(vendorId), low(productId),
                          high(productId), 0x00, 0x01, 1, 2, 3, 1};
    const Bytes bulkIn = {7, 5, FakeUsbPrinter::kInEndpoint, 0x02, 64, 0, 0};
    const Bytes bulkOut = {7, 5, FakeUsbPrinter::kOutEndpoint, 0x02, 64, 0, 0};

    // The total length in bytes 2 and 3 stays zero until the layout is appended, because it
    // depends on it.
    Bytes config = {9, 2, 0, 0, 1, 1, 0, 0xC0, 50};
    if (layout == FakeUsbPrinter::Layout::Printer) {
        append(config, {9, 4, 0, 0, 2, 7, 1, 2, 0});
        append(config, bulkIn);
        append(config, bulkOut);
    } else {
        // Both descriptors are interface 0, with alternate settings 0 and 1, so the interface
        // count in the header stays 1. A host finds the IN endpoint in setting 1 alone.
        append(config, {9, 4, 0, 0, 1, 7, 1, 1, 0});  // unidirectional: OUT only
        append(config, bulkOut);
        append(config, {9, 4, 0, 1, 2, 7, 1, 2, 0});  // bidirectional
        append(config, bulkIn);
        append(config, bulkOut);
    }
    // The length covers the header and all that follows it: 9 + 9 + 7 + 7 = 32 bytes for
    // Layout::Printer, 9 + 9 + 7 + 9 + 7 + 7 = 48 for the other layout.
    config[2] = low(static_cast<std::uint16_t>(config.size()));
    config[3] = high(static_cast<std::uint16_t>(config.size()));

    Bytes all = device;
    append(all, config);
    return all;
}

// Builds the umockdev record of the device. The ids appear in two forms, as in the kernel's own
// files: vendor 0x04b8 is "4b8" in PRODUCT, without padding, but "04b8" in idVendor. The 100 in
// PRODUCT matches the device release in the descriptor, and the blank line at the end closes the
// record.
std::string printerDescription(std::uint16_t vendorId, std::uint16_t productId, FakeUsbPrinter::Layout layout) {
    char ids[64];
    std::snprintf(ids, sizeof ids, "%x/%x/100", vendorId, productId);
    char vendor[8];
    char product[8];
    std::snprintf(vendor, sizeof vendor, "%04x", vendorId);
    std::snprintf(product, sizeof product, "%04x", productId);
    return std::string("P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n"
                       "N: bus/usb/001/002\n"
                       "E: SUBSYSTEM=usb\n"
                       "E: DEVTYPE=usb_device\n"
                       "E: DEVNAME=") +
           kDeviceNode +
           "\n"
           "E: BUSNUM=001\n"
           "E: DEVNUM=002\n"
           "E: PRODUCT=" +
           ids +
           "\n"
           "A: busnum=1\n"
           "A: devnum=2\n"
           "A: speed=12\n"
           "A: bConfigurationValue=1\n"
           "A: bNumConfigurations=1\n"
           "A: idVendor=" +
           vendor + "\nA: idProduct=" + product + "\nH: descriptors=" + hex(descriptors(vendorId, productId, layout)) +
           "\n\n";
}

// A root hub, so that /dev/bus/usb exists and libusb enumerates something.
constexpr const char *kRootHubDescription =
    "P: /devices/pci0000:00/0000:00:14.0/usb1\n"
    "N: bus/usb/001/001\n"
    "E: SUBSYSTEM=usb\n"
    "E: DEVTYPE=usb_device\n"
    "E: DEVNAME=/dev/bus/usb/001/001\n"
    "A: busnum=1\n"
    "A: devnum=1\n"
    "A: speed=480\n"
    "A: bConfigurationValue=1\n"
    "H: descriptors=12010002090001406B1D020006060302010109021900010100E0000904000001090000000705810304000C\n\n";

// The value for an urb's status field, which holds a negative errno, unlike the positive one
// complete() takes; 0 when there is no fault.
int errnoStatus(FakeUsbPrinter::Fault fault) {
    switch (fault) {
        case FakeUsbPrinter::Fault::Unplugged: return -ENODEV;
        case FakeUsbPrinter::Fault::Stall: return -EPIPE;
        case FakeUsbPrinter::Fault::None: break;
    }
    return 0;
}

// Ends one ioctl: `result` is its return value and `error` the errno that goes with -1. The client
// blocks in its ioctl until this call, so each path through the handler must reach it exactly
// once.
void complete(UMockdevIoctlClient *client, long result, int error) {
    umockdev_ioctl_client_complete(client, result, error);
}

// The ioctl argument, mirrored from the client's memory.
GPtr<UMockdevIoctlData> resolveArgument(UMockdevIoctlClient *client, gsize size) {
    // The ioctl argument is itself a pointer, so offset 0 is followed to the `size` bytes it
    // points to. A failure is printed and gives a null result, which submit() turns into EFAULT.
    GError *error = nullptr;
    GPtr<UMockdevIoctlData> data(umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, size, &error));
    if (error != nullptr) {
        std::fprintf(stderr, "fake USB printer: cannot resolve ioctl argument: %s\n", error->message);
        g_error_free(error);
    }
    return data;
}

// One submitted transfer: the client's usbdevfs_urb and its data buffer, both mirrored.
struct Urb {
    // Must live until the transfer is reaped: results are written into this mirror, not straight
    // into the client's memory.
    GPtr<UMockdevIoctlData> urb;
    GPtr<UMockdevIoctlData> buffer;  // null for a zero-length transfer
    gulong clientAddress = 0;        // for DISCARDURB, which names the urb by its address

    usbdevfs_urb &fields() { return *reinterpret_cast<usbdevfs_urb *>(urb->data); }
    Bytes data() { return buffer ? Bytes(buffer->data, buffer->data + fields().buffer_length) : Bytes(); }
    // Fills in the result only; the client learns of it once the urb is in `done` and reaped.
    void finish(int status, int actualLength) {
        fields().status = status;
        fields().actual_length = actualLength;
    }
};

}  // namespace

// The state behind the public class. A transfer sits in exactly one of pendingIn, pendingOut and
// done, and the helpers that move it expect the caller to hold `mutex`; reap() is the exception
// and locks for itself. The handler's signals carry a raw pointer to this object, so it must stay
// at one address, which the owning unique_ptr ensures.
struct FakeUsbPrinter::Impl {
    GPtr<UMockdevTestbed> bed;
    GPtr<UMockdevIoctlBase> handler;
    std::string sysPath;  // empty once unplugged, and for an empty bus

    std::mutex mutex;
    std::condition_variable changed;
    // Reads waiting for a reply, oldest first.
    std::deque<std::unique_ptr<Urb>> pendingIn;
    // Filled only while outBlocked is set.
    std::deque<std::unique_ptr<Urb>> pendingOut;
    std::deque<std::unique_ptr<Urb>> done;
    // Replies that no read has taken yet; each one finishes a single read, however short it is.
    std::deque<Bytes> replies;
    std::vector<std::pair<Bytes, std::function<Bytes()>>> answers;
    std::vector<Bytes> outTransfers;
    // Kept after a client disconnects, since openNodes() asks each one for its state.
    std::vector<GPtr<UMockdevIoctlClient>> clients;
    Fault fault = Fault::None;
    Fault laterFault = Fault::None;
    // OUT transfers still to accept before laterFault takes effect; -1 when no fault is scheduled.
    int faultCountdown = -1;
    bool outBlocked = false;
    // Starts bound, so a claim fails with EBUSY until the client has detached the driver. Never
    // true together with `claimed`.
    bool driverBound = true;
    bool claimed = false;
    bool claimRefused = false;
    bool releaseRefused = false;
    int detachCount = 0;

    Impl() : bed(newShortTestbed()) {
        // Only meaningful once a testbed exists.
        if (!umockdev_in_mock_environment()) {
            throw std::runtime_error("not running under umockdev-wrapper (LD_PRELOAD=libumockdev-preload.so.0)");
        }
    }

    // The node is detached and the signals disconnected first, so no callback can be started with
    // a pointer to a dying object; the testbed goes last. An empty bus has no handler and skips to
    // that step.
    ~Impl() {
        if (handler) {
            GError *error = nullptr;
            if (!umockdev_testbed_detach_ioctl(bed.get(), kDeviceNode, &error)) g_error_free(error);
            g_signal_handlers_disconnect_by_data(handler.get(), this);
        }
        bed.reset();  // removes the testbed folder
    }

    void addDevice(const std::string &description) {
        GError *error = nullptr;
        if (!umockdev_testbed_add_from_string(bed.get(), description.c_str(), &error)) {
            std::string message = error->message;
            g_error_free(error);
            throw std::runtime_error("umockdev_testbed_add_from_string: " + message);
        }
    }

    // Both signals are connected before the node is attached, so that the first client to open it
    // is already seen.
    void attachHandler() {
        handler.reset(umockdev_ioctl_base_new());
        g_signal_connect(handler.get(), "handle-ioctl", G_CALLBACK(onIoctl), this);
        g_signal_connect(handler.get(), "client-connected", G_CALLBACK(onClientConnected), this);
        GError *error = nullptr;
        if (!umockdev_testbed_attach_ioctl(bed.get(), kDeviceNode, handler.get(), &error)) {
            std::string message = error->message;
            g_error_free(error);
            throw std::runtime_error("umockdev_testbed_attach_ioctl: " + message);
        }
    }

    // Runs on the testbed's worker thread.
    static gboolean onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self) {
        static_cast<Impl *>(self)->handle(client);
        // TRUE tells umockdev that the request has been dealt with and needs no default handling.
        return TRUE;
    }

    static void onClientConnected(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self) {
        auto *impl = static_cast<Impl *>(self);
        std::lock_guard lock(impl->mutex);
        // The signal only lends the client, so a reference of its own is taken for the list.
        impl->clients.emplace_back(static_cast<UMockdevIoctlClient *>(g_object_ref(client)));
    }

    void handle(UMockdevIoctlClient *client) {
        const gulong request = umockdev_ioctl_client_get_request(client);
        // libusb reaps with REAPURBNDELAY only; REAPURB is answered the same way.
        if (request == USBDEVFS_REAPURBNDELAY || request == USBDEVFS_REAPURB) {
            // Called before the lock is taken, because reap() sleeps with the mutex released.
            reap(client);
            return;
        }
        std::lock_guard lock(mutex);
        if (request == USBDEVFS_SUBMITURB) {
            submit(client);
        } else if (request == static_cast<gulong>(USBDEVFS_DISCARDURB)) {
            discard(client);
        } else if (request == USBDEVFS_GET_CAPABILITIES) {
            // With these capabilities libusb can submit a bulk transfer as one urb instead of
            // splitting it, so one write shows up as one entry in outTransfers. They are answered
            // even after an unplug.
            GPtr<UMockdevIoctlData> data = resolveArgument(client, sizeof(guint32));
            *reinterpret_cast<guint32 *>(data->data) =
                USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_BULK_SCATTER_GATHER |
                USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_ZERO_PACKET;
            complete(client, 0, 0);
        } else if (fault == Fault::Unplugged) {
            // Stands after submit and discard, which deal with an unplugged device themselves, and
            // covers all the interface requests below.
            complete(client, -1, ENODEV);
        } else {
            interfaceRequest(request, client);
        }
    }

    // Kernel driver, claim and setting requests on interface 0; control transfers are
    // not modelled.
    void interfaceRequest(gulong request, UMockdevIoctlClient *client) {
        if (request == USBDEVFS_GETDRIVER) {
            GPtr<UMockdevIoctlData> data = resolveArgument(client, sizeof(usbdevfs_getdriver));
            auto &query = *reinterpret_cast<usbdevfs_getdriver *>(data->data);
            // The kernel driver's name while it is bound, "usbfs" once the client has claimed the
            // interface, otherwise none, which is reported as ENODATA. Interfaces other than 0
            // have no driver.
            const char *driver = query.interface != 0 ? nullptr : driverBound ? "usblp" : claimed ? "usbfs" : nullptr;
            if (driver == nullptr) {
                complete(client, -1, ENODATA);
                return;
            }
            g_strlcpy(query.driver, driver, sizeof query.driver);
            complete(client, 0, 0);
        } else if (request == USBDEVFS_IOCTL) {
            GPtr<UMockdevIoctlData> data = resolveArgument(client, sizeof(usbdevfs_ioctl));
            const auto &command = *reinterpret_cast<usbdevfs_ioctl *>(data->data);
            if (command.ifno != 0) {
                complete(client, -1, EINVAL);
            } else if (command.ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) {
                // Detaching twice fails the second time, so detachCount counts real detaches and
                // not attempts.
                if (!driverBound) {
                    complete(client, -1, ENODATA);
                    return;
                }
                driverBound = false;
                ++detachCount;
                complete(client, 0, 0);
            } else if (command.ioctl_code == static_cast<int>(USBDEVFS_CONNECT)) {
                // The driver comes back only when the interface is not claimed; the result is 1 if
                // it is bound and 0 if not, neither being an error. Together with the EBUSY on
                // claim this keeps driverBound and `claimed` from both being true.
                driverBound = !claimed;
                complete(client, driverBound ? 1 : 0, 0);
            } else {
                complete(client, -1, ENOTTY);
            }
        } else if (request == USBDEVFS_CLAIMINTERFACE || request == USBDEVFS_RELEASEINTERFACE) {
            GPtr<UMockdevIoctlData> data = resolveArgument(client, sizeof(unsigned int));
            const unsigned int interface = *reinterpret_cast<unsigned int *>(data->data);
            const bool claim = request == USBDEVFS_CLAIMINTERFACE;
            // The order of the checks decides the errno: a wrong interface first, then a claim
            // that is held off, then a release without a claim, and last a release that the test
            // has had refused.
            if (interface != 0) {
                complete(client, -1, claim ? ENOENT : EINVAL);
            } else if (claim && (driverBound || claimRefused)) {
                complete(client, -1, EBUSY);  // as the kernel while a driver holds the interface
            } else if (!claim && !claimed) {
                complete(client, -1, EINVAL);
            } else if (!claim && releaseRefused) {
                complete(client, -1, EBUSY);
            } else {
                claimed = claim;
                complete(client, 0, 0);
            }
        } else if (request == USBDEVFS_SETINTERFACE || request == USBDEVFS_CLEAR_HALT ||
                   request == USBDEVFS_RESETEP || request == static_cast<gulong>(USBDEVFS_RESET)) {
            // Accepted without effect. The chosen alternate setting is not stored, so submit()
            // takes both endpoints under either setting.
            complete(client, 0, 0);
        } else {
            complete(client, -1, ENOTTY);
        }
    }

    // Checks and mirrors one urb, then finishes or queues it by direction and fault. Errors found
    // here fail the ioctl itself; a stall lets the ioctl succeed and shows up later in the status
    // of the reaped urb.
    void submit(UMockdevIoctlClient *client) {
        GPtr<UMockdevIoctlData> data = resolveArgument(client, sizeof(usbdevfs_urb));
        if (!data) {
            complete(client, -1, EFAULT);
            return;
        }
        const auto &fields = *reinterpret_cast<usbdevfs_urb *>(data->data);
        if (fault == Fault::Unplugged) {
            complete(client, -1, ENODEV);
            return;
        }
        if (fields.type != USBDEVFS_URB_TYPE_BULK || (fields.endpoint != kInEndpoint && fields.endpoint != kOutEndpoint)) {
            complete(client, -1, ENOENT);
            return;
        }

        auto urb = std::make_unique<Urb>();
        // Read before `data` is moved away below; discard() compares against it.
        urb->clientAddress = data->client_addr;
        // A zero-length transfer has no buffer to mirror and keeps a null one, which data() and
        // matchReplies() allow for.
        if (fields.buffer_length > 0) {
            GError *error = nullptr;
            urb->buffer.reset(umockdev_ioctl_data_resolve(data.get(), G_STRUCT_OFFSET(usbdevfs_urb, buffer),
                                                          static_cast<gsize>(fields.buffer_length), &error));
            if (error != nullptr) {
                g_error_free(error);
                complete(client, -1, EFAULT);
                return;
            }
        }
        urb->urb = std::move(data);

        // Bit 7 of an endpoint address is set for IN, device to host.
        if ((urb->fields().endpoint & 0x80) != 0) {
            pendingIn.push_back(std::move(urb));
            // The read is queued even under a fault, so that failPending() finishes it in the same
            // way as reads that were waiting when the fault was set.
            if (fault != Fault::None) {
                failPending();
            } else {
                matchReplies();
            }
            changed.notify_all();
        } else if (fault != Fault::None) {
            // Finished with an error and no bytes, and not recorded in outTransfers.
            urb->finish(errnoStatus(fault), 0);
            done.push_back(std::move(urb));
        } else if (outBlocked) {
            pendingOut.push_back(std::move(urb));
        } else {
            acceptOut(std::move(urb));
            // Counts accepted OUT transfers, not reads. After setFaultAfter(Stall, 2) the first
            // takes the count from 2 to 1, the second to 0, which sets the fault, and the third
            // fails.
            if (faultCountdown > 0 && --faultCountdown == 0) {
                fault = laterFault;
                faultCountdown = -1;
            }
        }
        // Success means that the urb was taken; how the transfer went is known when it is reaped.
        complete(client, 0, 0);
    }

    void reap(UMockdevIoctlClient *client) {
        std::unique_lock lock(mutex);
        if (done.empty()) {
            // Sleeping without the mutex lets a test thread queue a reply or set a fault
            // meanwhile, which is why `done` is looked at again afterwards.
            lock.unlock();
            g_usleep(kIdleReapPauseMicroseconds);
            lock.lock();
        }
        if (done.empty()) {
            // Reached only when nothing is left to reap, so after an unplug the client first gets
            // its failed urbs and then ENODEV.
            complete(client, -1, fault == Fault::Unplugged ? ENODEV : EAGAIN);
            return;
        }
        std::unique_ptr<Urb> urb = std::move(done.front());
        done.pop_front();
        // Hands the client its own urb pointer back; status, length and IN data are
        // copied into its memory on completion.
        GPtr<UMockdevIoctlData> pointer = resolveArgument(client, sizeof(void *));
        umockdev_ioctl_data_set_ptr(pointer.get(), 0, urb->urb.get());
        complete(client, 0, 0);
    }

    void discard(UMockdevIoctlClient *client) {
        // The argument is the urb's address used as a plain value, so it is read directly and not
        // resolved as a pointer to data.
        const gulong address = *reinterpret_cast<gulong *>(umockdev_ioctl_client_get_arg(client)->data);
        for (auto *queue : {&pendingIn, &pendingOut}) {
            for (auto it = queue->begin(); it != queue->end(); ++it) {
                if ((*it)->clientAddress != address) continue;
                std::unique_ptr<Urb> urb = std::move(*it);
                queue->erase(it);
                // A cancelled urb still passes through `done`, because the client expects to reap
                // it, with -ENOENT as its status. One that has already finished is in neither
                // queue and gives EINVAL.
                urb->finish(-ENOENT, 0);
                done.push_back(std::move(urb));
                complete(client, 0, 0);
                return;
            }
        }
        complete(client, -1, EINVAL);
    }

    // Takes an OUT transfer as a printer would: records it, finishes it in full, then queues the
    // reply of each trigger that matches, in the order they were registered. The OUT urb enters
    // `done` before any read its replies finish, so the client reaps the write first.
    void acceptOut(std::unique_ptr<Urb> urb) {
        const Bytes data = urb->data();
        outTransfers.push_back(data);
        urb->finish(0, urb->fields().buffer_length);
        done.push_back(std::move(urb));
        for (const auto &[trigger, answer] : answers) {
            // The trigger must be the end of this one transfer: {10, 04} matches {41, 10, 04} but
            // not a 10 and a 04 sent in separate transfers. The size check keeps the iterator from
            // going before the start.
            if (data.size() >= trigger.size() && std::equal(trigger.begin(), trigger.end(), data.end() - static_cast<long>(trigger.size()))) {
                replies.push_back(answer());
            }
        }
        matchReplies();
    }

    // Pairs pending IN transfers with queued replies; a reply longer than the transfer
    // is cut and reported as an overflow, as the kernel does.
    void matchReplies() {
        while (!pendingIn.empty() && !replies.empty()) {
            std::unique_ptr<Urb> urb = std::move(pendingIn.front());
            pendingIn.pop_front();
            const Bytes reply = std::move(replies.front());
            replies.pop_front();
            const int room = urb->fields().buffer_length;
            // For a 64-byte read, a 10-byte reply gives length 10 and status 0; a 100-byte reply
            // gives 64 bytes and -EOVERFLOW, and the other 36 are dropped.
            const int length = std::min(static_cast<int>(reply.size()), room);
            // Skipped for an empty reply or a zero-length read, whose buffer is null; such a read
            // still finishes, with no bytes.
            if (length > 0) std::memcpy(urb->buffer->data, reply.data(), static_cast<size_t>(length));
            urb->finish(static_cast<int>(reply.size()) > room ? -EOVERFLOW : 0, length);
            done.push_back(std::move(urb));
        }
    }

    // Finishes all waiting transfers with the status of the current fault, so `fault` must be set
    // before the call; with None they would be reported as successful.
    void failPending() {
        for (auto *queue : {&pendingIn, &pendingOut}) {
            while (!queue->empty()) {
                queue->front()->finish(errnoStatus(fault), 0);
                done.push_back(std::move(queue->front()));
                queue->pop_front();
            }
        }
    }
};

FakeUsbPrinter::FakeUsbPrinter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The node has to exist before a handler can be attached to it, hence the device first.
FakeUsbPrinter::FakeUsbPrinter(std::uint16_t vendorId, std::uint16_t productId, Layout layout)
    : impl_(std::make_unique<Impl>()) {
    impl_->addDevice(printerDescription(vendorId, productId, layout));
    impl_->sysPath = kPrinterSysPath;
    impl_->attachHandler();
}

// Neither a handler nor a sysPath is set, so the destructor has nothing to detach and unplug() has
// no device to remove.
std::unique_ptr<FakeUsbPrinter> FakeUsbPrinter::emptyBus() {
    auto impl = std::make_unique<Impl>();
    impl->addDevice(kRootHubDescription);
    return std::unique_ptr<FakeUsbPrinter>(new FakeUsbPrinter(std::move(impl)));
}

// Defined here because destroying the unique_ptr needs the complete Impl.
FakeUsbPrinter::~FakeUsbPrinter() = default;

void FakeUsbPrinter::queueReply(Bytes reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->replies.push_back(std::move(reply));
    impl_->matchReplies();  // a read may be waiting already
}

// `answer` runs anew at each match, so its reply can change from one to the next. It runs with the
// mutex held and must not call this printer's methods that lock it, or it would deadlock.
void FakeUsbPrinter::answerOn(Bytes trigger, std::function<Bytes()> answer) {
    std::lock_guard lock(impl_->mutex);
    impl_->answers.emplace_back(std::move(trigger), std::move(answer));
}

// Returns at once when a read is already waiting. A read that a queued reply or a fault finishes
// on submission never counts as waiting.
bool FakeUsbPrinter::waitForPendingRead(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return !impl_->pendingIn.empty(); });
}

std::vector<Bytes> FakeUsbPrinter::outTransfers() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->outTransfers;
}

// Takes no lock itself: outTransfers() does, and the mutex is not recursive.
Bytes FakeUsbPrinter::outBytes() const {
    Bytes all;
    for (const Bytes &transfer : outTransfers()) append(all, transfer);
    return all;
}

// Replaces a scheduled fault too. Going back to None lets later transfers through, but those
// already failed stay failed.
void FakeUsbPrinter::setFault(Fault fault) {
    std::lock_guard lock(impl_->mutex);
    impl_->fault = fault;
    impl_->faultCountdown = -1;
    if (fault != Fault::None) impl_->failPending();
}

// Lets `okTransfers` more OUT transfers through before the fault starts; zero or less starts it
// now.
void FakeUsbPrinter::setFaultAfter(Fault fault, int okTransfers) {
    if (okTransfers <= 0) {
        setFault(fault);
        return;
    }
    std::lock_guard lock(impl_->mutex);
    impl_->laterFault = fault;
    impl_->faultCountdown = okTransfers;
}

void FakeUsbPrinter::unplug() {
    // The fault comes first, so transfers already fail by the time the removal is announced. The
    // event is sent while the device is still on the bus, since it names that device. A second
    // call finds the path empty and stops here.
    setFault(Fault::Unplugged);
    if (impl_->sysPath.empty()) return;
    umockdev_testbed_uevent(impl_->bed.get(), impl_->sysPath.c_str(), "remove");
    umockdev_testbed_remove_device(impl_->bed.get(), impl_->sysPath.c_str());
    impl_->sysPath.clear();
}

void FakeUsbPrinter::setOutBlocked(bool blocked) {
    std::lock_guard lock(impl_->mutex);
    impl_->outBlocked = blocked;
    // Held-back transfers are accepted oldest first, so they are recorded in the order the client
    // sent them, and their triggers are answered now.
    while (!blocked && !impl_->pendingOut.empty()) {  // the printer takes data again
        std::unique_ptr<Urb> urb = std::move(impl_->pendingOut.front());
        impl_->pendingOut.pop_front();
        impl_->acceptOut(std::move(urb));
    }
}

// Affects later claims; an interface already claimed stays claimed.
void FakeUsbPrinter::setClaimRefused(bool refused) {
    std::lock_guard lock(impl_->mutex);
    impl_->claimRefused = refused;
}

// While set, a release fails with EBUSY and interfaceClaimed() stays true.
void FakeUsbPrinter::setReleaseRefused(bool refused) {
    std::lock_guard lock(impl_->mutex);
    impl_->releaseRefused = refused;
}

int FakeUsbPrinter::detachCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->detachCount;
}

bool FakeUsbPrinter::interfaceClaimed() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->claimed;
}

bool FakeUsbPrinter::kernelDriverBound() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->driverBound;
}

// A client stays connected until the worker thread has seen its end close, shortly
// after close() returns.
int FakeUsbPrinter::openNodes() const {
    std::lock_guard lock(impl_->mutex);
    int open = 0;
    for (const auto &client : impl_->clients) open += umockdev_ioctl_client_get_connected(client.get()) ? 1 : 0;
    return open;
}

}  // namespace ostrel::test
