// Printing UTF-8 text: normalised to NFC, then each line the printer's character tables
// hold encoded into them (with ESC t where the table changes), each other line sent as
// a picture of its rows.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "device/command.h"
#include "device/log_text.h"
#include "escpos/code_tables.h"
#include "escpos/pictured_line.h"
#include "escpos/print_mode.h"
#include "escpos/utf8_text.h"
#include "ostrel.h"
#include "text_layout/line_picture.h"
#include "text_layout/normal_form.h"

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

// A stretch of the text: lines the tables hold, line feeds included, or one line that
// goes out as a picture (its line feed, when it has one, is the picture's own advance).
struct Segment {
    std::size_t start;
    std::size_t end;
    bool pictured;
};

// Sends bytes in transfers writeData's int can count; false when one is not sent whole.
bool sendAll(const std::vector<unsigned char> &bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const int piece = static_cast<int>(std::min(bytes.size() - sent, kMaxTransfer));
        const int ret = ostrel::sendBytes(bytes.data() + sent, piece);
        if (ret != piece) {
            logPrinter("POS_Output_PrintStringUTF8() Kvex_serial_write() fail! ret=%d,len=%d,sent=%zu", ret, piece,
                       sent);
            return false;
        }
        sent += static_cast<std::size_t>(piece);
    }
    return true;
}

// Splits the text at its line feeds. Without the text layout every line is held: a
// character no table holds prints as '?'.
std::vector<Segment> segmentsOf(std::string_view text) {
    std::vector<Segment> segments;
    const bool pictures = ostrel::text_layout::available();
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t feed = text.find('\n', start);
        const std::size_t contentEnd = feed == std::string_view::npos ? text.size() : feed;
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
        const bool held = !pictures || tablesHoldAll(text.substr(start, contentEnd - start), start == 0);
        if (held && !segments.empty() && !segments.back().pictured) {
            segments.back().end = end;
        } else if (held) {
            segments.push_back({start, end, false});
        } else {
            segments.push_back({start, contentEnd, true});
        }
        start = end;
    }
    return segments;
}

// The result code for a line that cannot be pictured, after logging why; 0 when it can.
int refusal(ostrel::text_layout::LayoutProblem problem, std::size_t length) {
    using ostrel::text_layout::LayoutProblem;
    switch (problem) {
        case LayoutProblem::NoFont:
            logPrinter("POS_Output_PrintStringUTF8() no font for a line the tables do not hold!");
            return -4;
        case LayoutProblem::LineTooLong:
        case LayoutProblem::NoMemory:
            logPrinter("POS_Output_PrintStringUTF8() line the tables do not hold too long! len=%zu,max=%zu", length,
                       ostrel::text_layout::kMaxLineBytes);
            return -5;
        default:
            return 0;
    }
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
    const std::string_view original(text);
    if (const std::size_t invalid = firstInvalidUtf8(original); invalid != original.size()) {
        logPrinter("POS_Output_PrintStringUTF8() text is not valid UTF-8! offset=%zu", invalid);
        return -2;
    }
    const std::string normal = ostrel::text_layout::toNfc(original);
    const std::vector<Segment> segments = segmentsOf(normal);
    std::size_t pictured = 0;
    for (const Segment &segment : segments) {
        if (!segment.pictured) continue;
        ++pictured;
        const std::string_view line = std::string_view(normal).substr(segment.start, segment.end - segment.start);
        if (const int code = refusal(ostrel::text_layout::checkLine(line), line.size()); code != 0) return code;
    }

    std::vector<unsigned char> bytes;
    if (pictured == 0) {
        const Utf8Encoding encoding = encodeUtf8Text(normal, bytes);
        // The first character no table holds tells the field engineer what to look for.
        char unprintable[48];
        if (encoding.unprintable == 0) {
            std::snprintf(unprintable, sizeof unprintable, "0");
        } else {
            std::snprintf(unprintable, sizeof unprintable, "%zu(first U+%04X)", encoding.unprintable,
                          static_cast<unsigned>(encoding.firstUnprintable));
        }
        logPrinter(
            "POS_Output_PrintStringUTF8() ready Kvex_serial_write(),unprintable=%s,tableChanges=%zu,len=%zu,text=%s",
            unprintable, encoding.tableChanges, bytes.size(), text);
        if (!sendAll(bytes)) return -3;
        // A text that sent nothing (a lone byte order mark) leaves the line as it was.
        if (!bytes.empty()) printMode().lineOpen = bytes.back() != '\n';
    } else {
        logPrinter("POS_Output_PrintStringUTF8() ready Kvex_serial_write(),picturedLines=%zu,text=%s", pictured, text);
        for (const Segment &segment : segments) {
            const std::string_view part = std::string_view(normal).substr(segment.start, segment.end - segment.start);
            if (!segment.pictured) {
                bytes.clear();
                encodeUtf8Text(part, bytes);
                if (!sendAll(bytes)) return -3;
                if (!bytes.empty()) printMode().lineOpen = bytes.back() != '\n';
                continue;
            }
            const PicturedLineResult picture = sendPicturedLine(part);
            if (picture.sendFailed) {
                logPrinter("POS_Output_PrintStringUTF8() Kvex_serial_write() fail! picture of line at %zu, rows=%d",
                           segment.start, picture.rows);
                return -3;
            }
            if (const int code = refusal(picture.problem, part.size()); code != 0) return code;
        }
    }
    logPrinter("POS_Output_PrintStringUTF8() Kvex_serial_write() Success!");
    return 0;
}

extern "C" OSTREL_API int POS_Output_SetPicturedTextFont(const char *font, int emDots) {
    using namespace ostrel::text_layout;
    logPrinter("POS_Output_SetPicturedTextFont() begin...");
    if (emDots != 0 && (emDots < kMinEmDots || emDots > kMaxEmDots)) {
        logPrinter("POS_Output_SetPicturedTextFont() emDots is invalid(0,%d-%d)! emDots=%d", kMinEmDots, kMaxEmDots,
                   emDots);
        return -1;
    }
    switch (setFont(font, emDots)) {
        case FontProblem::NotFound:
            logPrinter("POS_Output_SetPicturedTextFont() font not found! font=%s", font);
            return -2;
        case FontProblem::NotAvailable:
            logPrinter("POS_Output_SetPicturedTextFont() pictured lines not available in this build!");
            return -3;
        case FontProblem::None:
            break;
    }
    logPrinter("POS_Output_SetPicturedTextFont() Success! font=%s,emDots=%d", font == nullptr ? "" : font, emDots);
    return 0;
}
