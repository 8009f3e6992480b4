// Turns the printer's input stream into commands. Input may arrive in pieces of any size:
// a command cut by a read boundary waits for its remaining bytes. Every byte ends up in
// exactly one command; bytes that form no known command become Unknown commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "decoder/command.h"

namespace vp {

class Decoder {
public:
    // Longest payload a single command may announce; longer ones are skipped unread.
    static constexpr std::size_t kMaxPayload = 8u << 20;
    // Longest text line looked at as a label-language command.
    static constexpr std::size_t kMaxLabelLine = 4096;

    // Decodes as much of the input so far as forms whole commands.
    std::vector<Command> feed(std::span<const std::uint8_t> bytes);
    // End of input for now (quiet period, closed connection): whatever is pending comes
    // out as text or as an Incomplete command.
    std::vector<Command> finish();

    bool inConfigMode() const { return configMode_; }
    bool inCpclSession() const { return cpclSession_; }

private:
    enum class Step { Done, NeedMore };

    Step decodeOne(std::vector<Command> &out, bool atEnd);
    Step decodeLabelLine(std::vector<Command> &out, bool atEnd);
    Step decodeCpclLine(std::vector<Command> &out, bool atEnd);
    void decodeText(std::vector<Command> &out);
    void emit(std::vector<Command> &out, Command command, std::size_t consumed);
    void emitUnknown(std::vector<Command> &out, std::size_t count);
    void track(const Command &command);
    std::span<const std::uint8_t> rest() const;

    Bytes pending_;
    std::size_t offset_ = 0;
    std::size_t skipRemaining_ = 0;
    bool configMode_ = false;
    bool cpclSession_ = false;
    bool rasterFrame_ = false;
    bool lineStart_ = true;
};

}  // namespace vp
