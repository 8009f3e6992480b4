// The drawer tester's printer: the handle from the open at start and the last status.
#pragma once

#include <cstdint>

#include "tool_binding.h"

namespace tillbell {

struct DrawerPrinter {
    // Negative when the open at start failed.
    ostrel::binding::PrinterHandle PrtHandle = -1;
    // The result of the last status query.
    std::int32_t Status = 0;

    // Queries the printer's real-time status of type Param (the tool passes 1) and keeps
    // the result in Status: 0 the drawer is open, 5 it is closed, negative a failure.
    std::int32_t LE_STATUS(int Param);
};

}  // namespace tillbell
