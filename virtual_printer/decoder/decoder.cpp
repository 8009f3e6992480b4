/*
 * Buffers the input and cuts it into commands, one step at a time. feed() and finish() loop over
 * decodeOne(), which looks at the first unread byte and the current modes to choose between
 * skipped payload, CPCL session input, text, a label line and a table row. Commands leave through
 * emit(), which advances offset_ and has track() update the modes, so the next step already sees
 * them. A step that returns NeedMore has consumed nothing. pending_ changes only outside the
 * steps, which keeps the spans taken from rest() valid while a command is built.
 */
#include "decoder/decoder.h"

#include <algorithm>
#include <string_view>

#include "decoder/command_table.h"
#include "decoder/label_syntax.h"

namespace vp {
namespace {

constexpr std::uint8_t kEsc = 0x1b;
constexpr std::uint8_t kDle = 0x10;

// Compares only as many bytes as both sides have, so a cut-off beginning matches too: a lone 'E'
// matches "EG ", and so does an empty span. Callers that need the whole prefix must check the size
// as well.
bool startsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    std::size_t n = std::min(bytes.size(), prefix.size());
    return std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), prefix.begin(),
                      [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

std::string_view asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

bool mayStartLabelLine(std::uint8_t byte) { return (byte >= 'A' && byte <= 'Z') || byte == '!' || byte == '~'; }

bool endsCpclSession(std::string_view line) {
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    return line == "PRINT" || line == "END" || line == "ABORT";
}

// "EG w h x y " (or CG): the header of a CPCL graphic, whose rows follow as raw bytes.
struct GraphicHeader {
    enum class Status { NotGraphic, NeedMore, Complete } status = Status::NotGraphic;
    std::size_t length = 0;
    unsigned values[4] = {};
};

// For "EG 2 3 10 20 " the result is Complete with length 13 and the values 2, 3, 10 and 20.
// NeedMore means that the bytes so far could still become a header.
GraphicHeader measureGraphicHeader(std::span<const std::uint8_t> bytes) {
    GraphicHeader header;
    if (bytes.size() < 3) {
        if (startsWith(bytes, "EG ") || startsWith(bytes, "CG ")) header.status = GraphicHeader::Status::NeedMore;
        return header;
    }
    if (!startsWith(bytes, "EG ") && !startsWith(bytes, "CG ")) return header;
    std::size_t at = 3;
    for (unsigned &value : header.values) {
        std::size_t digits = 0;
        value = 0;
        // Six digits keep a value at 999999 or less. A seventh digit is left unread and then fails
        // the test for a blank, so the line is not a graphic.
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && digits < 6) {
            value = value * 10 + (bytes[at] - '0');
            ++at;
            ++digits;
        }
        // Input that stops right after a digit is undecided as well, since the number may go on in
        // the next read.
        if (at >= bytes.size()) {
            header.status = GraphicHeader::Status::NeedMore;
            return header;
        }
        if (digits == 0 || bytes[at] != ' ') return header;
        ++at;
    }
    header.status = GraphicHeader::Status::Complete;
    header.length = at;
    return header;
}

}  // namespace

std::span<const std::uint8_t> Decoder::rest() const {
    return std::span<const std::uint8_t>(pending_).subspan(offset_);
}

std::vector<Command> Decoder::feed(std::span<const std::uint8_t> bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<Command> out;
    while (offset_ < pending_.size() && decodeOne(out, false) == Step::Done) {
    }
    // What remains is the beginning of a cut command. The next call decodes it again from its
    // first byte, so no parsing position has to be kept.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset_));
    offset_ = 0;
    return out;
}

std::vector<Command> Decoder::finish() {
    std::vector<Command> out;
    while (offset_ < pending_.size()) {
        // Even at the end of input a command can lack bytes, for example when its payload is
        // shorter than announced. Everything left goes into one Incomplete command, which also
        // ends the loop.
        if (decodeOne(out, true) == Step::NeedMore) {
            Command incomplete{Op::Incomplete, "incomplete command", {}, Bytes(rest().begin(), rest().end())};
            emit(out, std::move(incomplete), rest().size());
        }
    }
    pending_.clear();
    offset_ = 0;
    return out;
}

void Decoder::emit(std::vector<Command> &out, Command command, std::size_t consumed) {
    offset_ += consumed;
    track(command);
    // skipRemaining_ is nonzero here only when the caller has just set it for an oversized
    // payload, so it must be set before emit() is called. The length then counts the header and
    // the bytes still to be skipped.
    command.length = consumed + skipRemaining_;
    // Neighbouring unknown bytes grow one command instead of making one each. This works only
    // within one call of feed() or finish(), because each starts with an empty list.
    if (command.op == Op::Unknown && !out.empty() && out.back().op == Op::Unknown) {
        out.back().data.insert(out.back().data.end(), command.data.begin(), command.data.end());
        out.back().length += command.length;
        return;
    }
    out.push_back(std::move(command));
}

void Decoder::emitUnknown(std::vector<Command> &out, std::size_t count) {
    std::span<const std::uint8_t> bytes = rest().first(count);
    emit(out, Command{Op::Unknown, "unknown bytes", {}, Bytes(bytes.begin(), bytes.end())}, count);
}

void Decoder::track(const Command &command) {
    switch (command.op) {
        case Op::ConfigEnter: configMode_ = true; break;
        case Op::ConfigLeave: configMode_ = false; break;
        // Relies on the table giving this command a shape with at least one parameter byte.
        case Op::RasterFrame: rasterFrame_ = command.params[0] == 1; break;
        case Op::CpclLine:
            // The line that opens the session is not checked for an end word; later lines are.
            if (!cpclSession_) {
                cpclSession_ = true;
            } else if (endsCpclSession(asText(command.data))) {
                cpclSession_ = false;
            }
            break;
        default: break;
    }
    // Anything but text puts the decoder at a line start, so a capital letter right after a
    // control command is also tried as a label line.
    lineStart_ = command.op != Op::Text;
}

Decoder::Step Decoder::decodeOne(std::vector<Command> &out, bool atEnd) {
    // Comes before every other test, because the bytes of a skipped payload could look like
    // commands. The count carries over from one feed() to the next.
    if (skipRemaining_ > 0) {
        std::size_t n = std::min(skipRemaining_, rest().size());
        offset_ += n;
        skipRemaining_ -= n;
        return Step::Done;
    }
    std::span<const std::uint8_t> bytes = rest();
    const std::uint8_t first = bytes[0];
    // ESC and DLE at the start of a CPCL line still go to the command table, so printer commands
    // keep working during a session.
    if (cpclSession_ && first != kEsc && first != kDle) return decodeCpclLine(out, atEnd);
    if (first >= 0x20) {
        if (lineStart_ && mayStartLabelLine(first)) return decodeLabelLine(out, atEnd);
        decodeText(out);
        return Step::Done;
    }
    // Outside a raster frame this byte is consumed alone and never reaches the table.
    if (first == 0x15 && !rasterFrame_) {
        emitUnknown(out, 1);
        return Step::Done;
    }

    bool waitForPrefix = false;
    // Returns the first row whose whole prefix is there, so the order of rows matters. A row that
    // matches only as far as the input goes sets waitForPrefix, and the search goes on.
    auto tryRows = [&](std::span<const CommandRow> rows) -> const CommandRow * {
        for (const CommandRow &row : rows) {
            if (!startsWith(bytes, row.prefix)) continue;
            if (bytes.size() >= row.prefix.size()) return &row;
            waitForPrefix = true;
        }
        return nullptr;
    };
    const CommandRow *row = configMode_ ? tryRows(configurationCommands()) : nullptr;
    // A configuration prefix that may still be completed keeps the receipt rows from claiming the
    // same bytes too early.
    if (!row && !waitForPrefix) row = tryRows(receiptCommands());
    if (!row) {
        if (waitForPrefix && !atEnd) return Step::NeedMore;
        // The code byte after an introducer is taken along; otherwise a printable one would come
        // out as receipt text.
        bool escapeWithCode = (first == kEsc || first == 0x1d || first == 0x1c || first == kDle) && bytes.size() >= 2;
        emitUnknown(out, escapeWithCode ? 2 : 1);
        return Step::Done;
    }

    std::span<const std::uint8_t> afterPrefix = bytes.subspan(row->prefix.size());
    ShapeLayout layout = measureShape(row->shape, afterPrefix);
    // Only the prefix is given up. The bytes after it are decoded afresh in the next step.
    if (layout.status == ShapeLayout::Status::Invalid) {
        emitUnknown(out, row->prefix.size());
        return Step::Done;
    }
    if (layout.status == ShapeLayout::Status::NeedMore) return Step::NeedMore;

    Command command{row->op, row->name, Bytes(afterPrefix.begin(), afterPrefix.begin() + static_cast<std::ptrdiff_t>(layout.paramCount)), {}};
    const std::size_t headerLength = row->prefix.size() + layout.paramCount;
    // Tested before waiting for the payload, so pending_ never has to hold it. A payload of
    // exactly 8388608 bytes is still accepted; one byte more is skipped, and the command keeps
    // only its name and parameters.
    if (layout.dataLength > kMaxPayload) {
        command.op = Op::Oversized;
        command.data.clear();
        skipRemaining_ = layout.dataLength + layout.trailerCount;
        emit(out, std::move(command), headerLength);
        return Step::Done;
    }
    // The trailer counts as consumed but is not copied into data.
    const std::size_t total = headerLength + layout.dataLength + layout.trailerCount;
    if (bytes.size() < total) return Step::NeedMore;
    auto dataBegin = bytes.begin() + static_cast<std::ptrdiff_t>(headerLength);
    command.data.assign(dataBegin, dataBegin + static_cast<std::ptrdiff_t>(layout.dataLength));
    emit(out, std::move(command), total);
    return Step::Done;
}

// Takes bytes up to the first one below 0x20, including those from 0x80 up. It never waits, so
// text split between two reads becomes two commands.
void Decoder::decodeText(std::vector<Command> &out) {
    std::span<const std::uint8_t> bytes = rest();
    auto end = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x20; });
    std::size_t count = static_cast<std::size_t>(end - bytes.begin());
    emit(out, Command{Op::Text, "text", {}, Bytes(bytes.begin(), end)}, count);
}

Decoder::Step Decoder::decodeLabelLine(std::vector<Command> &out, bool atEnd) {
    std::span<const std::uint8_t> bytes = rest();
    std::size_t limit = std::min(bytes.size(), kMaxLabelLine);
    std::size_t end = 0;
    while (end < limit && bytes[end] >= 0x20) ++end;
    // A line is undecided while its end is not in sight, or when a CR is the last byte and LF may
    // follow. Waiting stops at kMaxLabelLine or at the end of input, and the bytes are then
    // treated as text unless CR LF is there.
    bool undecided = end == bytes.size() || (bytes[end] == '\r' && end + 1 == bytes.size());
    if (undecided && end < kMaxLabelLine && !atEnd) return Step::NeedMore;
    if (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n') {
        std::string_view line = asText(bytes.first(end));
        // A label line takes its CR LF with it: "CLS" with CR LF consumes 5 bytes and keeps 3. For
        // text, the CR LF stays in the input and is decoded as control bytes.
        Op op = isCpclSessionStart(line) ? Op::CpclLine : parseTsplLine(line) ? Op::TsplLine : Op::Text;
        if (op != Op::Text) {
            std::string_view name = op == Op::CpclLine ? "CPCL" : "TSPL";
            emit(out, Command{op, name, {}, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end))}, end + 2);
            return Step::Done;
        }
    }
    decodeText(out);
    return Step::Done;
}

Decoder::Step Decoder::decodeCpclLine(std::vector<Command> &out, bool atEnd) {
    std::span<const std::uint8_t> bytes = rest();
    GraphicHeader header = measureGraphicHeader(bytes);
    if (header.status == GraphicHeader::Status::NeedMore && !atEnd) return Step::NeedMore;
    if (header.status == GraphicHeader::Status::Complete) {
        Command command{Op::CpclGraphic, bytes[0] == 'E' ? "CPCL EG graphic" : "CPCL CG graphic", {}, {}};
        for (unsigned value : header.values) {
            // Each value is stored low byte first, so 300 becomes 2C 01.
            command.params.push_back(static_cast<std::uint8_t>(value & 0xff));
            command.params.push_back(static_cast<std::uint8_t>(value >> 8));
        }
        // The first two values are the bytes per row and the number of rows: 2 and 3 announce 6
        // raw bytes.
        std::size_t dataLength = static_cast<std::size_t>(header.values[0]) * header.values[1];
        if (dataLength > kMaxPayload) {
            command.op = Op::Oversized;
            skipRemaining_ = dataLength;
            emit(out, std::move(command), header.length);
            return Step::Done;
        }
        std::size_t total = header.length + dataLength;
        if (bytes.size() < total) return Step::NeedMore;
        std::span<const std::uint8_t> after = bytes.subspan(total);
        // Also true when nothing or only a CR follows, hence the wait below. The line end must go
        // with the graphic, or it would come out as an empty CPCL line.
        if (startsWith(after, "\r\n")) {
            if (after.size() < 2 && !atEnd) return Step::NeedMore;
            total += std::min<std::size_t>(after.size(), 2);
        }
        auto dataBegin = bytes.begin() + static_cast<std::ptrdiff_t>(header.length);
        command.data.assign(dataBegin, dataBegin + static_cast<std::ptrdiff_t>(dataLength));
        emit(out, std::move(command), total);
        return Step::Done;
    }

    std::size_t limit = std::min(bytes.size(), kMaxLabelLine);
    auto newline = std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(limit), '\n');
    bool found = newline != bytes.begin() + static_cast<std::ptrdiff_t>(limit);
    // Without LF, a line is cut at kMaxLabelLine bytes and the rest is decoded as a further line.
    // At the end of input, an unfinished line is taken as it is.
    if (!found && limit < kMaxLabelLine && !atEnd) return Step::NeedMore;
    // "PRINT" with CR LF gives consumed 7 and, once the CR is dropped, lineLength 5, so track()
    // sees the bare word.
    std::size_t consumed = static_cast<std::size_t>(newline - bytes.begin()) + (found ? 1 : 0);
    std::size_t lineLength = static_cast<std::size_t>(newline - bytes.begin());
    if (lineLength > 0 && bytes[lineLength - 1] == '\r') --lineLength;
    emit(out, Command{Op::CpclLine, "CPCL", {}, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(lineLength))}, consumed);
    return Step::Done;
}

}  // namespace vp
