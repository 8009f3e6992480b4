// A checked picture printed as one grey page of a receipt: scaled to its printed size by
// the SDK's averaging scaler and handed to the receipt's raster job row by row, where the
// SDK's ditherer turns it into dots. Needs no PAPPL.
#pragma once

#include "document_checks.h"
#include "receipt_output.h"

namespace mtxapp {

// The 8-bit grey code (sRGB-coded, 0 black) nearest to a linear luminance.
std::uint8_t greyCodeOf(ostrel::image::Luminance light);

// Prints `picture` as the next page of `output`; false when a row cannot be read or
// written, or `keepGoing` stopped it (output.error() or the source says why).
bool printPicturePage(CheckedPicture &picture, ReceiptOutput &output, const KeepGoing &keepGoing = {});

}  // namespace mtxapp
