// The decoder on byte streams: which commands come out, with which parameters and data,
// whatever the read boundaries.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "decoder/decoder.h"
#include "printer_host.h"

namespace vp {
namespace {

using namespace std::string_literals;
using test::bytesOf;

std::vector<Command> decodeAll(const std::string &stream) {
    Decoder decoder;
    std::vector<Command> commands = decoder.feed(bytesOf(stream));
    // finish() adds what the decoder still holds at the end of the stream, such as the Incomplete
    // command of a stream that breaks off.
    std::vector<Command> rest = decoder.finish();
    commands.insert(commands.end(), rest.begin(), rest.end());
    return commands;
}

// Text may come out in several pieces when a read ends inside it; joined, it is the same.
std::vector<Command> joinText(std::vector<Command> commands) {
    std::vector<Command> out;
    for (Command &command : commands) {
        // Only neighbouring text is merged; a line feed between two texts keeps them apart. The
        // joined command keeps the params and length of its first piece, so its length must not be
        // compared.
        if (!out.empty() && command.op == Op::Text && out.back().op == Op::Text) {
            out.back().data.insert(out.back().data.end(), command.data.begin(), command.data.end());
        } else {
            out.push_back(std::move(command));
        }
    }
    return out;
}

std::vector<Op> opsOf(const std::vector<Command> &commands) {
    std::vector<Op> ops;
    for (const Command &command : commands) ops.push_back(command.op);
    return ops;
}

// `name` becomes part of the test's name, so it may hold only letters and digits. `stream` is a
// std::string because the byte streams contain NULs.
struct StreamCase {
    const char *name;
    std::string stream;
    std::vector<Op> ops;
};

// GoogleTest picks this up when it prints a parameter, so a failure shows the row's name instead
// of raw bytes.
void PrintTo(const StreamCase &c, std::ostream *out) { *out << c.name; }


class DecoderStream : public ::testing::TestWithParam<StreamCase> {};

// Compares only the kinds of command and their order; parameters and data are checked in the tests
// further down.
TEST_P(DecoderStream, DecodesCommandsInOrder) {
    EXPECT_EQ(opsOf(decodeAll(GetParam().stream)), GetParam().ops);
}

// The s suffix keeps embedded NULs, and literals are split where a hex digit follows an escape:
// "\x1b" "a" is two bytes, while "\x1ba" would be read as one escape. Payload sizes must fit their
// headers: in ColumnImage, mode 0x21 takes 3 bytes a column, so 2 columns use up "abcdef" and the
// line feed stands alone. CommandCutShortAtTheEnd announces 2 x 2 bytes but brings one, hence
// Incomplete.
INSTANTIATE_TEST_SUITE_P(
    Streams, DecoderStream,
    ::testing::Values(
        StreamCase{"TextAndModes", "\x1b@\x1b" "a\x01\x1b!\x38Hello\n"s,
                   {Op::Initialize, Op::Align, Op::PrintMode, Op::Text, Op::LineFeed}},
        StreamCase{"CutWithFeed", "\x1b" "d\x03\x1dV\x01\x1dVA\x10"s, {Op::FeedLines, Op::Cut, Op::Cut}},
        StreamCase{"BarcodeFirstFormEndsAtNul", "\x1dk\x02" "4006381333931\x00" "X"s, {Op::Barcode, Op::Text}},
        StreamCase{"BarcodeSecondFormIsCounted", "\x1dkI\x03" "ABCD"s, {Op::Barcode, Op::Text}},
        StreamCase{"TwoDimensionalCode", "\x1dZ\x02\x1bZ\x00M\x03\x05\x00HELLO"s, {Op::Symbol2DSelect, Op::Symbol2DPrint}},
        StreamCase{"StatusQueries", "\x10\x04\x01\x1dI\x42\x1d(H\x06\x00\x30\x30" "1234"s,
                   {Op::RealtimeStatus, Op::PrinterInfo, Op::TaskStatus}},
        StreamCase{"LabelStatusQueryIsNoPrintMode", "\x1b!?\x1b!\x01"s, {Op::LabelStatusQuery, Op::PrintMode}},
        StreamCase{"RasterFrameRecords", "\x1d\x44\x01\x15\x01\x16\x02\xff\x00\x1d\x44\x00"s,
                   {Op::RasterFrame, Op::RasterRow, Op::RasterFrame}},
        StreamCase{"RowRecordOutsideFrameIsUnknown", "\x15\x01\x16\x01\x00"s, {Op::Unknown}},
        StreamCase{"ColumnImage", "\x1b*\x21\x02\x00" "abcdef" "\n"s, {Op::ColumnImage, Op::LineFeed}},
        StreamCase{"DownloadAndPrintStoredImage", "\x1b\xfe\x03\x01\x00\x02\x00\xf0\x0f\x1cP\x03"s,
                   {Op::DownloadImage, Op::PrintStoredImage}},
        StreamCase{"UnknownEscapeThenText", "\x1b\x99" "abc\x01"s, {Op::Unknown, Op::Text, Op::Unknown}},
        StreamCase{"TsplLines", "SIZE 60 mm,40 mm\r\nCLS\r\nTEXT 10,20,\"TSS24.BF2\",0,1,1,\"Hi\"\r\nPRINT 1,1\r\n"s,
                   {Op::TsplLine, Op::TsplLine, Op::TsplLine, Op::TsplLine}},
        StreamCase{"ReceiptTextLooksLikeNoLabelCommand", "TOTAL 4.30\r\nSIZE of cup: big\r\n"s,
                   {Op::Text, Op::CarriageReturn, Op::LineFeed, Op::Text, Op::CarriageReturn, Op::LineFeed}},
        StreamCase{"CpclLabelWithGraphic", "! 0 200 200 100 1\r\nTEXT 4 0 10 10 Hi\r\nEG 1 2 5 5 \xf0\x0f\r\nPRINT\r\nafter"s,
                   {Op::CpclLine, Op::CpclLine, Op::CpclGraphic, Op::CpclLine, Op::Text}},
        StreamCase{"ConfigurationModeCommands", "\x1b\x09\x1b\x1e\x02\x1b\x21\x01\x1b\x1c\x03" "ABC\x1b\x15\x1b\x21\x01"s,
                   {Op::ConfigEnter, Op::ConfigSpeed, Op::ConfigFont, Op::ConfigModel, Op::ConfigLeave, Op::PrintMode}},
        StreamCase{"CommandCutShortAtTheEnd", "ok\n\x1dv0\x00\x02\x00\x02\x00\xff"s, {Op::Text, Op::LineFeed, Op::Incomplete}}),
    [](const ::testing::TestParamInfo<StreamCase> &param) { return std::string(param.param.name); });

TEST(Decoder, CommandsKeepTheirParametersAndData) {
    // The barcode's params are the form byte 'I' (73) and the count 3. The last byte of the drawer
    // pulse is 0x0a, which must come out as the parameter 10 and not as a line feed.
    std::vector<Command> commands = decodeAll("\x1dkI\x03" "ABC" "\x1bp\x01\x05\x0a" "\x1b\x99"s);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].params, (Bytes{73, 3}));
    EXPECT_EQ(commands[0].data, bytesOf("ABC"));
    EXPECT_EQ(commands[1].op, Op::DrawerPulse);
    EXPECT_EQ(commands[1].params, (Bytes{1, 5, 10}));
    EXPECT_EQ(commands[2].data, (Bytes{0x1b, 0x99}));
    EXPECT_EQ(describe(commands[2]), "unknown bytes: 1B 99 (2 bytes)");
}

TEST(Decoder, EveryReadBoundaryGivesTheSameCommands) {
    // Mixes text, counted blocks, raster data, a TSPL line and configuration mode, so that
    // boundaries fall inside each of them. Lengths must agree with the data: the block announcing
    // 8 bytes holds 3 of header and "ABCDE", and the raster image of 2 bytes by 3 rows takes the 6
    // bytes from 0x81 to the second 0x24.
    const std::string stream =
        "\x1b@Caf\x82\n\x1d(k\x03\x00\x31\x43\x04\x1d(k\x08\x00\x31\x50\x30" "ABCDE" "\x1d(k\x03\x00\x31\x51\x30"
        "\x1dv0\x00\x02\x00\x03\x00\x81\x42\x24\x18\x18\x24\x10\x04\x02" "SIZE 40 mm,30 mm\r\nBAR 1,2,3,4\r\n"
        "\x1b\x09\x1b\x1b\x04VORN\x1b\x15\x1b\x99\x1dV\x01"s;
    const std::vector<Command> whole = joinText(decodeAll(stream));
    // Read size 1 puts a boundary after every byte. Each size needs a fresh decoder, since a
    // decoder carries state from one feed() to the next.
    for (std::size_t chunk = 1; chunk <= 7; ++chunk) {
        Decoder decoder;
        std::vector<Command> pieces;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            std::vector<Command> out = decoder.feed(bytesOf(std::string_view(stream).substr(at, chunk)));
            pieces.insert(pieces.end(), out.begin(), out.end());
        }
        std::vector<Command> rest = decoder.finish();
        pieces.insert(pieces.end(), rest.begin(), rest.end());
        pieces = joinText(std::move(pieces));
        // An ASSERT, because the loop below indexes `pieces` by the size of `whole`.
        ASSERT_EQ(opsOf(pieces), opsOf(whole)) << "read size " << chunk;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(pieces[i].params, whole[i].params) << "read size " << chunk << ", command " << i;
            EXPECT_EQ(pieces[i].data, whole[i].data) << "read size " << chunk << ", command " << i;
        }
    }
}

TEST(Decoder, CommandLengthsAccountForEveryByte) {
    // Text, unknown bytes and a command that breaks off all count: 2 + 1 + 2 + 6 + 3 + 1 + 1 = 16
    // bytes.
    const std::string stream = "\x1b@A\x1b\x99\x1dkI\x02XY\x10\x04\x01\xff\x1d"s;
    std::size_t total = 0;
    for (const Command &command : decodeAll(stream)) total += command.length;
    EXPECT_EQ(total, stream.size());
}

TEST(Decoder, PartialCommandWaitsForItsBytes) {
    Decoder decoder;
    // The header arrives in two parts and announces 1 byte by 2 rows. After the second feed only
    // 0xaa of the two data bytes is there, so nothing may come out before 0x55.
    EXPECT_TRUE(decoder.feed(bytesOf("\x1d\x76\x30\x00\x01"s)).empty());
    EXPECT_TRUE(decoder.feed(bytesOf("\x00\x02\x00\xaa"s)).empty());
    std::vector<Command> done = decoder.feed(bytesOf("\x55"s));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].op, Op::RasterImage);
    EXPECT_EQ(done[0].data, (Bytes{0xaa, 0x55}));
}

TEST(Decoder, OversizedPayloadIsSkippedNotBuffered) {
    Decoder decoder;
    // 65535 x 65535 bytes announced: far over the limit.
    std::vector<Command> out = decoder.feed(bytesOf("\x1dv0\x00\xff\xff\xff\xff"s + std::string(1000, '\x55')));
    // Reported as soon as the header is read, without waiting for the payload.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].op, Op::Oversized);
    // These bytes still belong to the announced payload of over 4 billion bytes, so they must not
    // come out as text.
    EXPECT_TRUE(decoder.feed(bytesOf(std::string(5000, 'A'))).empty());
}

TEST(Decoder, ConfigurationModeLastsUntilLeft) {
    Decoder decoder;
    // The mode has to survive between feed() calls. The second call sends another command, 1B 40,
    // before 1B 15 leaves the mode.
    decoder.feed(bytesOf("\x1b\x09"s));
    EXPECT_TRUE(decoder.inConfigMode());
    decoder.feed(bytesOf("\x1b\x40\x1b\x15"s));
    EXPECT_FALSE(decoder.inConfigMode());
}

}  // namespace
}  // namespace vp
