// What the SDK last told the printer about the layout of text: the alignment (ESC a),
// the character font and size (ESC !), and whether its last text left the printer's
// line unfinished. The pictured lines follow it (private to the SDK). Raw bytes sent
// with POS_Output_PrintData are not read.
#pragma once

namespace ostrel::escpos {

struct PrintMode {
    int align = 0;  // 0 left, 1 centred, 2 right
    bool fontB = false;
    bool doubleWidth = false;
    bool doubleHeight = false;
    bool lineOpen = false;  // text sent since the last line feed
};

// The process's one printer, like the session.
PrintMode &printMode();

}  // namespace ostrel::escpos
