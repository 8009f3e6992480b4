// CUPS's IPP Everywhere conformance tests (ipptool's ipp-everywhere.test), run as their
// header says, with a JPEG as the document. The sample raster files they print at 150
// to 600 dpi are not in the package: empty files stand in for them (ipptool reads every
// FILE before it skips a test), and each of those tests is skipped because the printer
// has only 203 dpi.
#pragma once

#include <string>

namespace mtxapp::test {

struct IppEverywhereReport {
    std::string failure;  // empty when the suite ran; else why not
    int status = -1;      // ipptool's exit status
    int passed = 0;
    int failed = 0;
    std::string text;  // what ipptool printed
};

// Runs the suite against `printerUri` from `folder` (made), ipptool started behind
// `prefix` (another network namespace, or nothing).
IppEverywhereReport runIppEverywhere(const std::string &folder, const std::string &printerUri,
                                     const std::string &prefix = "");

}  // namespace mtxapp::test
