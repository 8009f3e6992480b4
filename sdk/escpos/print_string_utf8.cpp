// Printing UTF-8 text: encoded into the printer's character tables, with ESC t where the
// table changes.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "device/command.h"
#include "device/log_text.h"
#include "escpos/code_tables.h"
#include "escpos/utf8_text.h"
#include "ostrel.h"

using ostrel::logPrinter;
using namespace ostrel::escpos;

namespace {

// The bytes go out in transfers of at most this many, so any length fits writeData's int.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 20;

// Names of the tables iconv could not provide; empty when it has them all.
std::string missingTables(TableSet loaded) {
    std::string names;
    for (int table = 0; table < kCodeTableCount; ++table) {
        if (loaded & (1u << table)) continue;
        if (!names.empty()) names += ',';
        names += kCodeTables[static_cast<std::size_t>(table)].name;
    }
    return names;
}

}  // namespace

extern "C" OSTREL_API int POS_Output_PrintStringUTF8(const char *text) {
    logPrinter("POS_Output_PrintStringUTF8() begin...");
    if (text == nullptr || text[0] == '\0') {
        logPrinter("POS_Output_PrintStringUTF8() (text==NULL)||(strlen(text)==0)!");
        return -1;
    }
    if (const std::string missing = missingTables(CodeTableIndex::instance().loaded()); !missing.empty()) {
        logPrinter("POS_Output_PrintStringUTF8() iconv has no table for %s!", missing.c_str());
    }
    std::vector<unsigned char> bytes;
    const Utf8Encoding encoding = encodeUtf8Text(text, bytes);
    if (!encoding.valid) {
        logPrinter("POS_Output_PrintStringUTF8() text is not valid UTF-8! offset=%zu", encoding.invalidOffset);
        return -2;
    }
    // The first character no table holds tells the field engineer what to look for.
    char unprintable[48];
    if (encoding.unprintable == 0) {
        std::snprintf(unprintable, sizeof unprintable, "0");
    } else {
        std::snprintf(unprintable, sizeof unprintable, "%zu(first U+%04X)", encoding.unprintable,
                      static_cast<unsigned>(encoding.firstUnprintable));
    }
    logPrinter("POS_Output_PrintStringUTF8() ready Kvex_serial_write(),unprintable=%s,tableChanges=%zu,len=%zu,text=%s",
               unprintable, encoding.tableChanges, bytes.size(), text);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const int piece = static_cast<int>(std::min(bytes.size() - sent, kMaxTransfer));
        const int ret = ostrel::sendBytes(bytes.data() + sent, piece);
        if (ret != piece) {
            logPrinter("POS_Output_PrintStringUTF8() Kvex_serial_write() fail! ret=%d,len=%d,sent=%zu", ret, piece,
                       sent);
            return -3;
        }
        sent += static_cast<std::size_t>(piece);
    }
    logPrinter("POS_Output_PrintStringUTF8() Kvex_serial_write() Success!");
    return 0;
}
