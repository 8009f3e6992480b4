/*
 * Queries the printer through its handle and remembers the latest answer.
 */
#include "u_funcoes.h"

namespace tillbell {

std::int32_t DrawerPrinter::LE_STATUS(int Param) {
    Status = ostrel::binding::POS_Status_RTQueryTypeStatus(PrtHandle, Param);
    return Status;
}

}  // namespace tillbell
