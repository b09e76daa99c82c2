// The RPC record layer under the VXI-11 link: calls split into fragments,
// replies in fragments of any size, and replies spoilt by the server (each
// a clear error naming the call, never a crash or a read past the record).
#include "server.h"
#include "simgen.h"
#include "vxi11/link.h"
#include "vxi11/protocol.h"
#include "vxi11/record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using visa::vxi11::Link;
using Fault = vxi11_test::Server::Fault;

std::uint32_t word_at(const std::string& bytes, std::size_t at)
{
    std::uint32_t big = 0;
    std::memcpy(&big, bytes.data() + at, 4);
    return ntohl(big);
}

// A call in fragments of any size reads back as the one record it is,
// whatever pieces the bytes arrive in; the tail is padded to four.
TEST(Vxi11Record, CallsInFragmentsReadBackWhole)
{
    const std::string args = "ARGS", tail = "hello";
    const std::size_t body = 40 + 4 + 8;
    for (const std::size_t fragment :
         {std::size_t{1}, std::size_t{7}, std::size_t{44}, body, visa::vxi11::max_fragment}) {
        visa::vxi11::MemoryStream out(nullptr, 0);
        visa::vxi11::RpcFailure failure;
        ASSERT_TRUE(visa::vxi11::send_call(out, 77, 0x0607AF, 1, 11, args.data(), args.size(),
                                           tail.data(), tail.size(), failure, fragment));
        const std::size_t fragments = (body + fragment - 1) / fragment;
        ASSERT_EQ(out.sent.size(), body + 4 * fragments) << fragment;
        // Only the last mark says it is the last.
        EXPECT_EQ(word_at(out.sent, 0) >> 31, fragments == 1 ? 1u : 0u) << fragment;
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
            visa::vxi11::MemoryStream in(out.sent.data(), out.sent.size(), piece);
            visa::vxi11::RecordReader record(in, 0, 0);
            std::uint32_t words[10] = {};
            ASSERT_TRUE(record.begin_record());
            for (std::uint32_t& w : words)
                ASSERT_TRUE(record.u32(w));
            EXPECT_EQ(words[0], 77u);
            EXPECT_EQ(words[1], 0u);  // a call
            EXPECT_EQ(words[3], 0x0607AFu);
            EXPECT_EQ(words[5], 11u);
            std::string rest;
            ASSERT_TRUE(record.rest(rest, 64)) << record.failure().text;
            EXPECT_EQ(rest, std::string("ARGShello\0\0\0", 12)) << fragment << " " << piece;
            EXPECT_EQ(record.position(), body);
        }
    }
}

// Gives back each message it is sent, once.
class Echo : public visa::sim::Device {
public:
    bool attribute(ViAttr, ViAttrState&) const override { return false; }
    void write_message(const std::string& message) override { last = message; }
    bool read_message(std::string& reply) override
    {
        if (last.empty()) return false;
        reply = std::move(last);
        last.clear();
        return true;
    }
    std::string last;
};

class Vxi11Replies : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.add("inst0", std::make_shared<simgen::Generator>(simgen::Config{}));
        server.add("echo", std::make_shared<Echo>());
        server.start();
    }
    std::unique_ptr<Link> open(const char* device = "inst0")
    {
        std::unique_ptr<Link> link;
        EXPECT_EQ(Link::open("127.0.0.1", server.port(), device, 2000, link), VI_SUCCESS);
        return link;
    }
    static ViStatus write(Link& link, const std::string& text)
    {
        std::size_t written = 0;
        return link.write(text.data(), text.size(), 1000, written);
    }
    static ViStatus read(Link& link, std::string& text, std::size_t max = 256)
    {
        text.assign(max, '\0');
        std::size_t got = 0;
        long reason = 0;
        const ViStatus status = link.read(text.data(), max, 1000, false, 0, got, reason);
        text.resize(got);
        return status;
    }
    vxi11_test::Server server;
};

TEST_F(Vxi11Replies, RepliesInFragmentsOfAnySizeReadWhole)
{
    std::string message(20000, '\0');
    for (std::size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<char>('a' + i % 23);
    message += '\n';
    for (const std::size_t split : {1, 3, 4099, 16}) {
        const auto link = open("echo");
        ASSERT_TRUE(link);
        server.split_reply_records(split);
        ASSERT_EQ(write(*link, message), VI_SUCCESS) << split;
        std::string reply;
        EXPECT_EQ(read(*link, reply, 30000), VI_SUCCESS) << split << ": " << link->problem();
        EXPECT_TRUE(reply == message) << split;
        server.split_reply_records(0);
    }
}

// A reply that is whole but refused leaves the link usable; every other
// spoilt reply gives the link up, so later calls fail at once.
TEST_F(Vxi11Replies, SpoiltRepliesFailNamingTheCall)
{
    // The reply to "*IDN?" read: 24 bytes of header, 12 of error, reason
    // and length, then the data from byte 36.
    struct Row {
        Fault fault;
        std::size_t keep;
        std::uint32_t declared;  // the data's length word, when not 0
        bool on_write;           // spoils the write's reply instead of the read's
        ViStatus status;
        const char* text;
        bool usable;
    };
    const Row rows[] = {
        {Fault::wrong_xid, 0, 0, false, VI_ERROR_CONN_LOST, "device_read: the reply is to call",
         false},
        {Fault::not_a_reply, 0, 0, false, VI_ERROR_CONN_LOST,
         "device_read: message type 0 where a reply was expected", false},
        {Fault::denied, 0, 0, false, VI_ERROR_IO,
         "device_read: the call was denied: authentication error 1", true},
        {Fault::procedure_unavailable, 0, 0, true, VI_ERROR_IO,
         "device_write: the host does not serve the procedure", true},
        {Fault::long_verifier, 0, 0, false, VI_ERROR_CONN_LOST,
         "device_read: a verifier of 1000 bytes (at most 400)", false},
        // Records that end inside the xid, the verifier, the results, the data.
        {Fault::truncated, 2, 0, false, VI_ERROR_CONN_LOST, "device_read: the reply ends after 2",
         false},
        {Fault::truncated, 14, 0, false, VI_ERROR_CONN_LOST, "the reply ends after 14 bytes",
         false},
        {Fault::truncated, 30, 0, false, VI_ERROR_CONN_LOST, "the reply ends after 30 bytes",
         false},
        {Fault::truncated, 40, 0, false, VI_ERROR_CONN_LOST, "the reply ends after 40 bytes",
         false},
        {Fault::truncated, 28, 0, true, VI_ERROR_CONN_LOST,
         "device_write: results of 4 bytes, too few", false},
        {Fault::closed_midway, 30, 0, false, VI_ERROR_CONN_LOST,
         "device_read: the connection closed", false},
        // Lengths: more than asked for, and more than the record holds.
        {Fault::none, 0, 1u << 30, false, VI_ERROR_CONN_LOST,
         "device_read: the reply claims 1073741824 bytes where 256 were asked for", false},
        {Fault::none, 0, 200, false, VI_ERROR_CONN_LOST, "device_read: the reply ends after",
         false},
    };
    for (const Row& row : rows) {
        const auto link = open();
        ASSERT_TRUE(link);
        std::string reply;
        if (row.on_write) server.fault_next_reply(row.fault, row.keep);
        const ViStatus wrote = write(*link, "*IDN?");
        if (!row.on_write) {
            ASSERT_EQ(wrote, VI_SUCCESS);
            server.fault_next_reply(row.fault, row.keep);
            if (row.declared) server.declare_next_read_length(row.declared);
        }
        const ViStatus status = row.on_write ? wrote : read(*link, reply);
        EXPECT_EQ(status, row.status) << row.text;
        EXPECT_THAT(link->problem(), HasSubstr(row.text));
        if (row.usable) {
            EXPECT_EQ(write(*link, "*IDN?"), VI_SUCCESS) << row.text;
            EXPECT_EQ(read(*link, reply), VI_SUCCESS) << row.text;
            EXPECT_THAT(reply, HasSubstr("7468K")) << row.text;
        } else {
            EXPECT_EQ(write(*link, "*IDN?"), VI_ERROR_CONN_LOST) << row.text;
        }
    }
}

}  // namespace
