// Finding the printer's bulk endpoints: the device list is walked for the printer's ids,
// then its configurations, interfaces and alternate settings in order.
#include <libusb.h>

#include "device/log_text.h"
#include "device/usb_identity.h"
#include "ostrel.h"

using ostrel::logPlain;

namespace {

constexpr int kFoundIn = 1;
constexpr int kFoundOut = 2;

struct BulkEndpoints {
    unsigned char in = 0;
    unsigned char out = 0;
};

// Scans one interface setting; true when it has a bulk IN and a bulk OUT endpoint.
// A later bulk endpoint of the same direction replaces an earlier one.
bool FindEndpoint(const libusb_interface_descriptor &setting, BulkEndpoints &found) {
    logPlain("FindEndpoint Begin ... interface->bNumEndpoints = %d", setting.bNumEndpoints);
    int ret = 0;
    for (int k = 0; k < setting.bNumEndpoints; ++k) {
        const libusb_endpoint_descriptor &endpoint = setting.endpoint[k];
        logPlain("FindEndpoint A bmAttributes = %02x", endpoint.bmAttributes);
        if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) continue;
        if ((endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN) {
            logPlain("FindEndpoint B bEndpointAddress = %02x", endpoint.bEndpointAddress);
            found.in = endpoint.bEndpointAddress;
            ret |= kFoundIn;
        } else {
            logPlain("FindEndpoint C bEndpointAddress = %02x", endpoint.bEndpointAddress);
            found.out = endpoint.bEndpointAddress;
            ret |= kFoundOut;
        }
    }
    if (ret == (kFoundIn | kFoundOut)) {
        logPlain("FindEndpoint End Success ret = %d", ret);
        return true;
    }
    logPlain("FindEndpoint End Fail ret = %d", ret);
    return false;
}

// The first setting of the configuration with both bulk endpoints, or null.
const libusb_interface_descriptor *findSetting(const libusb_config_descriptor &config, BulkEndpoints &found) {
    logPlain("FindInterface B conf_desc->bNumInterfaces = %d", config.bNumInterfaces);
    for (int j = 0; j < config.bNumInterfaces; ++j) {
        const libusb_interface &interface = config.interface[j];
        logPlain("FindInterface C conf_desc->interface[j].num_altsetting = %d", interface.num_altsetting);
        for (int a = 0; a < interface.num_altsetting; ++a) {
            const libusb_interface_descriptor &setting = interface.altsetting[a];
            logPlain("FindInterface D bInterfaceClass = %02x bInterfaceSubClass = %02x", setting.bInterfaceClass,
                     setting.bInterfaceSubClass);
            if (FindEndpoint(setting, found)) return &setting;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" OSTREL_API int FindInterface(const struct libusb_device_descriptor *desc, struct libusb_device *dev) {
    logPlain("FindInterface() Ready To Find Interface Info !");
    if (desc == nullptr || dev == nullptr) return 0;
    logPlain("FindInterface A desc->bNumConfigurations = %d", desc->bNumConfigurations);
    for (int i = 0; i < desc->bNumConfigurations; ++i) {
        libusb_config_descriptor *config = nullptr;
        if (libusb_get_config_descriptor(dev, static_cast<uint8_t>(i), &config) != 0) continue;
        BulkEndpoints found;
        const libusb_interface_descriptor *setting = findSetting(*config, found);
        if (setting != nullptr) {
            logPlain("FindEndpoint bInEndpointAddress = %02x bOutEndpointAddress = %02x bInterfaceNumber = %02x",
                     found.in, found.out, setting->bInterfaceNumber);
            usbctrl.bInterfaceNumber = setting->bInterfaceNumber;
            usbctrl.bInEndpointAddress = found.in;
            usbctrl.bOutEndpointAddress = found.out;
            usbctrl.idVendor = desc->idVendor;
            usbctrl.idProduct = desc->idProduct;
            libusb_free_config_descriptor(config);
            return 1;
        }
        libusb_free_config_descriptor(config);
    }
    return 0;
}

extern "C" OSTREL_API int GetEndPoint(struct libusb_device **list) {
    logPlain("GetEndPoint() Ready To Get Device Info!");
    if (list == nullptr) return 0;
    for (libusb_device **entry = list; *entry != nullptr; ++entry) {
        libusb_device_descriptor desc;
        if (libusb_get_device_descriptor(*entry, &desc) < 0) {
            logPlain("GetEndPoint() failed to get device descriptor");
            return 0;
        }
        if (desc.idVendor != ostrel::kPrinterVendorId || desc.idProduct != ostrel::kPrinterProductId) continue;

        logPlain("GetEndPoint : %04x:%04x (bus %d, device %d)\n", desc.idVendor, desc.idProduct,
                 libusb_get_bus_number(*entry), libusb_get_device_address(*entry));
        if (FindInterface(&desc, *entry) == 1) {
            logPlain("FindInterface() EndPointIn = %02x EndPointOut = %02x", usbctrl.bInEndpointAddress,
                     usbctrl.bOutEndpointAddress);
            return 1;
        }
        logPlain("FindInterface Failed!");
        return 0;
    }
    return 0;
}
