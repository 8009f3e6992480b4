#include "device/transport_frame.h"

#include "device/log_text.h"

extern "C" {
OSTREL_API extern const int WRITEBYTEMAX = ostrel::kBlockSize;
}

namespace ostrel {

bool transferStarts(const char *name, int len) {
    logPrinter("%s() begin...", name);
    if (len >= 0) return true;
    logPrinter("%s() pBufLen<0,pBufLen=%d", name, len);
    return false;
}

bool bytesToWrite(const char *name, int len, int &result) {
    if (!transferStarts(name, len)) {
        result = -1;
        return false;
    }
    if (len == 0) {
        logPrinter("%s() pBufLen=0", name);
        result = 0;
        return false;
    }
    return true;
}

WriteBlocks blocksLogged(const char *name, int len) {
    const WriteBlocks blocks = splitIntoBlocks(len);
    logPrinter("%s() pBufLen=%d,divInt=%d,modInt=%d", name, len, blocks.full, blocks.rest);
    return blocks;
}

int closeHeld(const char *name, const char *handleName, int &handle, void (*close)(int)) {
    logPrinter("%s() begin...", name);
    if (handle == -1) {
        logPrinter("%s() %s==-1", name, handleName);
        return -1;
    }
    close(handle);
    handle = -1;
    logPrinter("%s() finished.", name);
    return 0;
}

}  // namespace ostrel
