// Shared frame of the USB transport's tests: a fresh log, the emulated printer, and a
// transport closed again after each test.
#pragma once

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "fake_usb_printer.h"
#include "ostrel.h"
#include "test_log.h"

namespace ostrel::test {

inline constexpr std::uint16_t kPrinterVendor = 0x0483;
inline constexpr std::uint16_t kPrinterProduct = 0x5720;

// Rows of the parameter tables print (and name their tests) by their `name`.
template <typename Case>
    requires requires(const Case &c) { c.name; }
std::ostream &operator<<(std::ostream &out, const Case &c) {
    return out << c.name;
}

// True when `expected` appears in `texts` in this order, other lines between allowed.
inline bool inOrder(const std::vector<std::string> &texts, const std::vector<std::string> &expected) {
    auto at = texts.begin();
    for (const std::string &text : expected) {
        at = std::find(at, texts.end(), text);
        if (at == texts.end()) return false;
        ++at;
    }
    return true;
}

class UsbTest : public ::testing::Test {
protected:
    explicit UsbTest(FakeUsbPrinter::Layout layout = FakeUsbPrinter::Layout::Printer)
        : printer(std::make_unique<FakeUsbPrinter>(kPrinterVendor, kPrinterProduct, layout)) {}
    void SetUp() override { clearLog(); }
    void TearDown() override { Kvex_usb_close(); }

    std::unique_ptr<FakeUsbPrinter> printer;
};

}  // namespace ostrel::test
