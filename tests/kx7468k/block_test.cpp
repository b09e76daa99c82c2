// Definite-length blocks in the link: the header parser, blocks written and
// read through a device that keeps what TRAC:DATA got, replies cut into
// reads of any size, and broken blocks refused with the reply named.
#include "driver_fixture.h"
#include "protocol.h"

#include <gmock/gmock.h>

#include <optional>

using namespace kx7468k_test;
using namespace kx7468k::detail;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Passes blocks through a Link to a device on the simulated bus, which takes the header apart
// itself, keeps the bytes and sends them back on request. This function frames those replies
// without using the driver's block_header(), so a mistake there cannot cancel itself out: "ab"
// becomes "#12ab", one length digit, the length 2, then the data. The header parser and writer are
// also tested alone, and read sizes from one byte up cut the replies at different places.
std::string test_block(const std::string& bytes)
{
    const std::string length = std::to_string(bytes.size());
    return "#" + std::to_string(length.size()) + length + bytes;
}

// Stores the bytes of `TRAC:DATA <block>` and answers `TRAC:DATA?` with
// them (or with `reply` when set, for blocks the generator would never send).
class BlockDevice : public visa::sim::Device {
public:
    std::string stored;
    std::optional<std::string> reply;
    // When set, TRAC:DATA? gets no reply at all, so the read runs into the session's timeout.
    bool silent = false;
    std::vector<std::string> received;  // messages, a block's bytes left out

    bool attribute(ViAttr, ViAttrState&) const override { return false; }
    void write_message(const std::string& message) override
    {
        // The prefix includes the '#', so the query TRAC:DATA? does not match it and goes on to
        // the code below.
        static const std::string data = "TRAC:DATA #";
        if (message.starts_with(data)) {
            // The cut keeps a megabyte block out of the list, while short messages stay whole.
            received.push_back(message.substr(0, std::min<std::size_t>(message.size(), 24)));
            // For "TRAC:DATA #15ab\ncd" the digit count n is 1 and the length 5; the data starts
            // at 11 + 1 + 1 = 13 and runs to the end of the message.
            const std::size_t n = static_cast<std::size_t>(message[data.size()] - '0');
            const std::size_t length = std::stoul(message.substr(data.size() + 1, n));
            const std::string bytes = message.substr(data.size() + 1 + n);
            // A block whose length differs from the declared one is dropped. The stored bytes stay
            // as they were, and the next SYST:ERR? reports the error.
            if (bytes.size() == length)
                stored = bytes;
            else
                error = true;
            return;
        }
        received.push_back(message);
        if (message == "SYST:ERR?") {
            pending.push_back(error ? "-161,\"Invalid block data\"" : "0,\"No error\"");
            // Reading the error clears it, so one bad block is reported once.
            error = false;
        } else if (message == "TRAC:DATA?" && !silent) {
            // The bus ends a reply with a line feed only when it lacks one;
            // a block may end with a line feed of its own.
            pending.push_back(reply ? *reply : test_block(stored) + "\n");
        }
    }
    bool read_message(std::string& out) override
    {
        // False means that there is nothing to read, as after a command or while silent is set.
        if (pending.empty()) return false;
        out = pending.front();
        pending.pop_front();
        return true;
    }

private:
    std::deque<std::string> pending;
    bool error = false;
};

class BlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bus is one instance shared by all tests, so devices left from another test are
        // removed first. The device has to be added before kx7468k_init opens its address.
        visa::sim::Bus::instance().clear();
        visa::sim::Bus::instance().add("VXI0::5::INSTR", device);
        ASSERT_EQ(kx7468k_init("VXI0::5::INSTR", VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
        // A short timeout, in milliseconds, keeps the test with the silent device quick.
        ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 100), VI_SUCCESS);
    }
    void TearDown() override
    {
        // The session is closed while its device is still on the bus.
        kx7468k_close(vi);
        visa::sim::Bus::instance().clear();
    }
    std::string message(ViStatus status) const { return error_text(vi, status); }

    std::shared_ptr<BlockDevice> device = std::make_shared<BlockDevice>();
    ViSession vi = VI_NULL;
};

std::string every_byte_value()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

TEST(BlockHeader, ParsesTheHeaderAloneAndRefusesWhatIsNoDefiniteLengthBlock)
{
    using S = BlockHeader::State;
    struct Case {
        std::string bytes;
        S state;
        std::size_t size, length;  // when complete
        const char* problem;       // part of the text, when invalid
    };
    // A header is incomplete as long as its start could still become a valid one: "#310" promises
    // three digits and has two. The complete size counts '#', the digit count and the digits, so
    // "#3100" has size 5 and length 100. The last row reads as nine digits, 999999999.
    const std::vector<Case> cases = {
        {"", S::incomplete, 0, 0, ""},
        {"#", S::incomplete, 0, 0, ""},
        {"#3", S::incomplete, 0, 0, ""},
        {"#310", S::incomplete, 0, 0, ""},
        {"#3100", S::complete, 5, 100, ""},
        {"#3100xyz", S::complete, 5, 100, ""},  // what follows is data
        {"#10", S::complete, 3, 0, ""},
        {"#15#15ab", S::complete, 3, 5, ""},
        {"#867108864", S::complete, 10, 67108864, ""},  // the limit itself
        {std::string("#12\0\n", 5), S::complete, 3, 2, ""},
        {"15abc", S::invalid, 0, 0, "starts with \"1\", not '#'"},
        {" #15abc", S::invalid, 0, 0, "starts with \" \", not '#'"},
        {"#0", S::invalid, 0, 0, "#0"},
        {"#0abc\n", S::invalid, 0, 0, "#0"},
        {"#a", S::invalid, 0, 0, "no digit count 1-9"},
        {"#-1", S::invalid, 0, 0, "no digit count 1-9"},
        {"#2a", S::invalid, 0, 0, "not 2 decimal digits"},
        {"#31a", S::invalid, 0, 0, "not 3 decimal digits"},
        {"#1\n", S::invalid, 0, 0, "not 1 decimal digits"},
        {"#867108865", S::invalid, 0, 0, "longer than the limit of 67108864"},
        {"#9999999999", S::invalid, 0, 0, "block of 999999999 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.bytes));
        const BlockHeader h = parse_block_header(c.bytes);
        EXPECT_EQ(h.state, c.state);
        if (c.state == S::complete) {
            EXPECT_EQ(h.size, c.size);
            EXPECT_EQ(h.length, c.length);
        }
        if (c.state == S::invalid) {
            EXPECT_THAT(h.problem, HasSubstr(c.problem));
        }
    }
    // With a limit of 3, a declared length of 4 is refused from the header alone.
    EXPECT_EQ(parse_block_header("#14", 3).state, S::invalid);
}

// The digit count changes between 9 and 10: "#210" is two digits, then the length 10.
TEST(BlockHeader, WrittenHeaderIsTheShortestForTheLength)
{
    EXPECT_EQ(block_header(0), "#10");
    EXPECT_EQ(block_header(9), "#19");
    EXPECT_EQ(block_header(10), "#210");
    EXPECT_EQ(block_header(1048576), "#71048576");
}

// Only the double quote needs care inside the argument; commas, semicolons and single quotes pass
// unchanged.
TEST(QuotedString, InnerQuotesAreDoubledAndSeparatorsStayInside)
{
    EXPECT_EQ(string_argument("wave.csv"), "\"wave.csv\"");
    EXPECT_EQ(string_argument("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(string_argument("a,b;c'd"), "\"a,b;c'd\"");
    EXPECT_EQ(string_argument(""), "\"\"");
}

TEST_F(BlockTest, EveryPayloadPassesWholeHoweverTheReadsCutIt)
{
    const std::vector<std::string> payloads = {
        "",
        "\n",
        ";",
        ",",
        "#",
        "\"",
        std::string(1, '\0'),
        "abc\n",  // a line feed as the last data byte
        "#15abc\n;,\"",
        every_byte_value(),
    };
    // 1 to 3 bytes a read cut the header itself; 64 brings it with data.
    for (const std::size_t chunk : {1, 2, 3, 5, 64, 65536}) {
        for (const std::string& payload : payloads) {
            SCOPED_TRACE("read chunk " + std::to_string(chunk) + ", payload " + shown(payload));
            Link link(vi, chunk);
            ASSERT_EQ(link.set_block(cmd::trace_data, payload), VI_SUCCESS);
            EXPECT_EQ(device->stored, payload);
            // The old text has to be replaced, which matters most for the empty payload: there a
            // result never written to would otherwise pass unnoticed.
            std::string got = "old";
            ASSERT_EQ(link.get_block(cmd::trace_data, got), VI_SUCCESS);
            EXPECT_EQ(got, payload);
        }
    }
}

TEST_F(BlockTest, BlockSettingIsOneMessageThenTheErrorQueueCheck)
{
    Link link(vi);
    ASSERT_EQ(link.set_block(cmd::trace_data, "ab\ncd"), VI_SUCCESS);
    // The line feed inside the data must not split the message in two.
    EXPECT_THAT(device->received, ElementsAre("TRAC:DATA #15ab\ncd", "SYST:ERR?"));
}

TEST_F(BlockTest, MegabyteOfEveryByteValueRoundTrips)
{
    std::string points(1 << 20, '\0');
    // Each run of 256 bytes holds every byte value once, and the next run is shifted by one, so
    // data displaced by a whole run does not match.
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    Link link(vi);
    ASSERT_EQ(link.set_block(cmd::trace_data, points), VI_SUCCESS);
    ASSERT_EQ(device->stored.size(), points.size());
    // EXPECT_EQ would print both megabyte strings on a failure.
    EXPECT_TRUE(device->stored == points);
    std::string got;
    ASSERT_EQ(link.get_block(cmd::trace_data, got), VI_SUCCESS);
    ASSERT_EQ(got.size(), points.size());
    EXPECT_TRUE(got == points);
}

TEST_F(BlockTest, BrokenBlockRepliesAreRefusedWithTheQueryAndTheFaultNamed)
{
    struct Case {
        std::string reply;  // as the device gives it; the bus ends it with '\n'
        std::string text;
    };
    const std::string prefix = "Invalid response to TRAC:DATA?: ";
    // The line feed the bus adds explains some texts: an empty reply arrives as "\n", and "#3" as
    // "#3\n", whose third character is no digit.
    const std::vector<Case> cases = {
        {"15abc", prefix + "no block: the reply starts with \"1\", not '#'"},
        {"", prefix + "no block: the reply starts with \"\\n\", not '#'"},
        {"#05abc", prefix + "indefinite-length block (#0) not accepted"},
        {"#x5abc", prefix + "block header \"#x\": no digit count 1-9 after '#'"},
        {"#2a5abc", prefix + "block header \"#2a\": length is not 2 decimal digits"},
        {"#9999999999", prefix + "block of 999999999 bytes is longer than the limit of 67108864"},
        // Declared longer than sent: the reply's line feed counts as data.
        {"#15abc", prefix + "reply ended after 4 of 5 bytes"},
        {"#3100abc", prefix + "reply ended after 4 of 100 bytes"},
        {"#3", prefix + "block header \"#3\\n\": length is not 3 decimal digits"},
        // Declared shorter than sent.
        {"#13abcde", prefix + "no line feed after the 3-byte block: \"d\" follows it"},
        {"#14abcd\r", prefix + "no line feed after the 4-byte block: \"\\r\" follows it"},
        {"#10x", prefix + "no line feed after the 0-byte block: \"x\" follows it"},
    };
    // The text must be the same for each read size, so it may quote only the faulty part and not
    // whatever else a read happened to bring.
    for (const std::size_t chunk : {1, 4, 65536}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("read chunk " + std::to_string(chunk) + ", reply " + shown(c.reply));
            device->reply = c.reply;
            // The rows share one session, so the unread rest of a refused reply must not turn up
            // in the next row's.
            Link link(vi, chunk);
            std::string got;
            const ViStatus status = link.get_block(cmd::trace_data, got);
            EXPECT_EQ(status, KX7468K_ERROR_INV_RESPONSE);
            EXPECT_EQ(message(status), c.text);
        }
    }
}

TEST_F(BlockTest, TimeoutKeepsItsVisaStatusAndNamesTheQuery)
{
    device->silent = true;
    Link link(vi);
    std::string got;
    const ViStatus status = link.get_block(cmd::trace_data, got);
    // The VISA status has to come through unchanged instead of becoming an invalid response.
    EXPECT_EQ(status, VI_ERROR_TMO);
    EXPECT_THAT(message(status), HasSubstr("block reply to TRAC:DATA?"));
}

TEST_F(BlockTest, BlockAboveTheLimitIsNotSent)
{
    // One byte above the limit, the shortest block that has to be refused.
    const std::string huge(max_block_length + 1, 'x');
    Link link(vi);
    const ViStatus status = link.set_block(cmd::trace_data, huge);
    EXPECT_EQ(status, VI_ERROR_USER_BUF);
    EXPECT_THAT(message(status), HasSubstr("longer than the limit of 67108864"));
    // Nothing at all goes out, not even the SYST:ERR? that follows a block that was sent.
    EXPECT_TRUE(device->received.empty());
}

}  // namespace
