// Saves printed pages as files: NAME.png (the picture), NAME.txt (the transcript, one
// command per line) and NAME.bin (the raw bytes), where NAME is receipt-0001, label-0002
// and so on, numbered on from the highest number already in the folder.
#pragma once

#include <string>

#include "virtual_printer/virtual_printer.h"

namespace vp {

class OutputFolder {
public:
    // Creates the folder if needed; throws std::runtime_error when it can't.
    explicit OutputFolder(std::string path);

    // Returns the path of the PNG file.
    std::string save(const PrintedPage &page);
    const std::string &path() const { return path_; }

private:
    std::string path_;
    int lastNumber_ = 0;
};

// PNG bytes of a page: one bit per dot, 8 dots per millimetre.
Bytes pagePng(const PrintedPage &page);

}  // namespace vp
