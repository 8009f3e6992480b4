// The printer's identity on the USB bus (printer-class mode).
#pragma once

#include <cstdint>

namespace ostrel {

inline constexpr std::uint16_t kPrinterVendorId = 0x0483;
inline constexpr std::uint16_t kPrinterProductId = 0x5720;

}  // namespace ostrel
