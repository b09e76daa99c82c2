// Opening, resetting and closing sessions; identity, revision and raw queries.
#include "driver_fixture.h"

#include <gmock/gmock.h>

#include <cstring>

using namespace kx7468k_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Base for tests that open their own sessions. Bus::instance() is one object shared by the whole
// process, so TearDown clears it; otherwise a device added by one test would still answer in the
// next. Sessions a test opens are its own to close.
struct BusTest : ::testing::Test {
    void TearDown() override { visa::sim::Bus::instance().clear(); }
    // The slot number matters to the identity test, which reads 7 back through VI_ATTR_SLOT. The
    // resource name keeps the default from Config; the tests open it as VXI0::1::INSTR.
    std::shared_ptr<simgen::Generator> add(const std::string& model)
    {
        simgen::Config config;
        config.model = model;
        config.slot = 7;
        return simgen::add_generator(config);
    }
};

class FamilyModel : public BusTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FamilyModel, IdentityQueryAcceptsEveryModelOfTheFamily)
{
    const auto generator = add(GetParam());
    // A nonzero start value, so the handle used below has to come from init.
    ViSession vi = 1234;
    ASSERT_EQ(kx7468k_init("VXI0::1::INSTR", VI_TRUE, VI_TRUE, &vi), VI_SUCCESS);
    // The driver session is the VISA session.
    ViInt16 slot = 0;
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_SLOT, &slot), VI_SUCCESS);
    EXPECT_EQ(slot, 7);
    // VISA counts this attribute in milliseconds, so an opened session waits two seconds for a
    // reply.
    ViUInt32 timeout = 0;
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
    EXPECT_EQ(timeout, 2000u);
    // The order matters: the identity is read first, so an instrument of another kind is never
    // reset. The closing error query confirms that reset and clear were accepted.
    EXPECT_THAT(generator->received(), ElementsAre("*IDN?", "*RST", "*CLS", "SYST:ERR?"));
    EXPECT_EQ(kx7468k_close(vi), VI_SUCCESS);
}

// The last entry is padded with blanks, so the model field has to be trimmed before it is
// compared.
INSTANTIATE_TEST_SUITE_P(Models, FamilyModel,
                         ::testing::Values("7468K", "7468H", "7468", "7467H", "7467K", "74681H",
                                           "7400-2-2", "  7468K  "));

TEST_F(BusTest, IdentityQueryRefusesAnotherInstrumentAndLeavesNoSession)
{
    const auto generator = add("DMM100");
    ViSession vi = 1234;
    const ViStatus status = kx7468k_init("VXI0::1::INSTR", VI_TRUE, VI_TRUE, &vi);
    EXPECT_EQ(status, KX7468K_ERROR_FAIL_ID_QUERY);
    EXPECT_EQ(vi, VI_NULL);
    EXPECT_THAT(generator->received(), ElementsAre("*IDN?"));  // no reset sent
    // The failed init left no session, so its error text must be available through VI_NULL,
    // including the model that was found.
    EXPECT_THAT(error_text(VI_NULL, status), HasSubstr("DMM100"));
    // The VISA session was closed too: the device can be opened again.
    EXPECT_EQ(kx7468k_init("VXI0::1::INSTR", VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
    kx7468k_close(vi);
}

TEST_F(BusTest, WithoutIdentityQueryOrResetNothingIsSent)
{
    const auto generator = add("DMM100");
    // 123 differs from the reset frequency of 1e6, so a reset would show here as well as in the
    // message list.
    generator->modify([](simgen::State& s) { s.channels[0].frequency = 123; });
    ViSession vi = VI_NULL;
    // The lower-case name must find the same device.
    ASSERT_EQ(kx7468k_init("vxi0::1::instr", VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
    EXPECT_TRUE(generator->received().empty());
    EXPECT_EQ(generator->channel(1).frequency, 123);
    kx7468k_close(vi);
}

TEST_F(BusTest, InitFailuresLeaveTheSessionNull)
{
    add("7468K");
    ViSession vi = 99;
    EXPECT_EQ(kx7468k_init("VXI0::5::INSTR", VI_TRUE, VI_TRUE, &vi), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(vi, VI_NULL);

    struct Case {
        ViConstRsrc descriptor;
        ViBoolean id, reset;
        bool session;
        ViStatus expected;
    };
    // The expected code gives the position of the bad argument: descriptor 1, identity flag 2,
    // reset flag 3, session pointer 4. The flags accept 0 and 1, so 2 and 7 are refused rather
    // than read as true.
    for (const Case& c : {Case{nullptr, 1, 1, true, KX7468K_ERROR_PARAMETER1},
                          Case{"", 1, 1, true, KX7468K_ERROR_PARAMETER1},
                          Case{"VXI0::1::INSTR", 2, 1, true, KX7468K_ERROR_PARAMETER2},
                          Case{"VXI0::1::INSTR", 1, 7, true, KX7468K_ERROR_PARAMETER3},
                          Case{"VXI0::1::INSTR", 1, 1, false, KX7468K_ERROR_PARAMETER4}}) {
        // Set again for each case, because the case before left VI_NULL and the check below would
        // then pass without init writing anything.
        vi = 99;
        EXPECT_EQ(kx7468k_init(c.descriptor, c.id, c.reset, c.session ? &vi : nullptr), c.expected);
        if (c.session) {
            EXPECT_EQ(vi, VI_NULL);
        }
    }
}

TEST_F(BusTest, RefusedOpenPassesTheVisaStatusThrough)
{
    add("7468K")->set_refuse_open(true);
    ViSession vi = 99;
    const ViStatus status = kx7468k_init("VXI0::1::INSTR", VI_TRUE, VI_TRUE, &vi);
    // VISA errors are negative, so this accepts whichever error the bus reports for a refused
    // open.
    EXPECT_LT(status, 0);
    EXPECT_EQ(vi, VI_NULL);
    EXPECT_THAT(error_text(VI_NULL, status), ::testing::Not(HasSubstr("Unknown status")));
}

TEST_F(DriverTest, ResetRestoresTheResetValues)
{
    // Moves three values away from their reset state behind the driver's back, so the checks below
    // depend on the reset.
    generator->modify([](simgen::State& s) {
        s.channels[0].frequency = 5e3;
        s.channels[0].output = 1;
        s.instrument_mode = 1;
    });
    EXPECT_EQ(kx7468k_reset(vi), VI_SUCCESS);
    EXPECT_EQ(channel().frequency, 1e6);
    EXPECT_EQ(channel().output, 0);
    EXPECT_EQ(generator->state().instrument_mode, 0);
}

TEST_F(DriverTest, ClosedOrUnknownSessionsAreRefusedWithoutBusTraffic)
{
    const ViSession closed = vi;
    ASSERT_EQ(kx7468k_close(vi), VI_SUCCESS);
    vi = VI_NULL;
    // Counted after the close, so that anything the close sends is not taken for traffic of the
    // refused calls.
    const auto sent = generator->received().size();
    // A handle that was valid once, the null handle and one that was never handed out.
    for (const ViSession session : {closed, ViSession{0}, ViSession{0xDEAD}}) {
        for (const auto& [name, call] : every_session_call())
            EXPECT_EQ(call(session), KX7468K_ERROR_INVALID_SESSION) << name << " on " << session;
    }
    EXPECT_EQ(generator->received().size(), sent);
}

TEST_F(DriverTest, RevisionQueryGivesDriverRevisionAndFirmwareField)
{
    struct Case {
        std::string firmware, expected;
    };
    // Blanks are trimmed at the ends but kept inside, as in "3.0 beta". Sixty nines are cut to 31,
    // which with the terminator fills 32 characters; index 32 must therefore keep its '#'.
    for (const Case& c :
         {Case{"1.51", "1.51"}, Case{"abc", "abc"}, Case{"  3.0 beta  ", "3.0 beta"},
          Case{std::string(60, '9'), std::string(31, '9')}}) {
        generator->set_firmware(c.firmware);
        std::array<ViChar, 100> driver{}, firmware{};
        firmware.fill('#');
        ASSERT_EQ(kx7468k_revision_query(vi, driver.data(), firmware.data()), VI_SUCCESS);
        EXPECT_STREQ(driver.data(), "1.0.0");
        EXPECT_EQ(std::string(firmware.data()), c.expected);
        EXPECT_EQ(firmware[32], '#') << "wrote past KX7468K_REVISION_LEN";
    }
    std::array<ViChar, 100> buffer{};
    EXPECT_EQ(kx7468k_revision_query(vi, nullptr, buffer.data()), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_revision_query(vi, buffer.data(), nullptr), KX7468K_ERROR_PARAMETER3);
}

TEST_F(BusTest, RevisionQueryReadsEverythingAfterTheThirdCommaAndRefusesAShortReply)
{
    auto device = std::make_shared<ScriptedDevice>();
    visa::sim::Bus::instance().add("VXI0::2::INSTR", device);
    ViSession vi = VI_NULL;
    ASSERT_EQ(kx7468k_init("VXI0::2::INSTR", VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);

    std::array<ViChar, 100> driver{}, firmware{};
    // The revision is everything after the third comma, not the fourth field alone, so the comma
    // inside "2.0,build 7" survives.
    device->answers["*IDN?"] = "KXI,7468K,12,2.0,build 7";
    ASSERT_EQ(kx7468k_revision_query(vi, driver.data(), firmware.data()), VI_SUCCESS);
    EXPECT_STREQ(firmware.data(), "2.0,build 7");

    // Two commas leave no revision field. Both buffers must stay as they were, so the reply has to
    // be judged before even the driver revision is written.
    device->answers["*IDN?"] = "KXI,7468K,12";
    std::strcpy(driver.data(), "keep");
    std::strcpy(firmware.data(), "keep");
    const ViStatus status = kx7468k_revision_query(vi, driver.data(), firmware.data());
    EXPECT_EQ(status, KX7468K_ERROR_INV_RESPONSE);
    EXPECT_STREQ(driver.data(), "keep");
    EXPECT_STREQ(firmware.data(), "keep");
    EXPECT_THAT(error_text(vi, status), HasSubstr("*IDN?"));
    kx7468k_close(vi);
}

TEST_F(DriverTest, QueryInstrumentDataReturnsTheReplyCutToTheBuffer)
{
    std::array<ViChar, 512> reply{};
    EXPECT_EQ(kx7468k_query_instrument_data(vi, "*IDN?", reply.data(), 512), VI_SUCCESS);
    EXPECT_STREQ(reply.data(), "KXI,7468K,0,2.0");

    reply.fill('#');
    // The size includes the terminator: 5 leaves room for "KXI," and index 5 is untouched, while 1
    // leaves an empty string. Truncation is reported by a positive status, which is not an error.
    EXPECT_EQ(kx7468k_query_instrument_data(vi, "*IDN?", reply.data(), 5), VI_SUCCESS_MAX_CNT);
    EXPECT_STREQ(reply.data(), "KXI,");
    EXPECT_EQ(reply[5], '#');
    EXPECT_EQ(kx7468k_query_instrument_data(vi, "*IDN?", reply.data(), 1), VI_SUCCESS_MAX_CNT);
    EXPECT_STREQ(reply.data(), "");

    // A command without '?' is sent and has no reply to wait for.
    EXPECT_EQ(kx7468k_query_instrument_data(vi, "OUTP 1\n", reply.data(), 512), VI_SUCCESS);
    EXPECT_STREQ(reply.data(), "");
    EXPECT_EQ(channel().output, 1);
    EXPECT_EQ(generator->received().back(), "OUTP 1");

    EXPECT_EQ(kx7468k_query_instrument_data(vi, nullptr, reply.data(), 512),
              KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_query_instrument_data(vi, "", reply.data(), 512), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_query_instrument_data(vi, "*IDN?", nullptr, 512), KX7468K_ERROR_PARAMETER3);
    EXPECT_EQ(kx7468k_query_instrument_data(vi, "*IDN?", reply.data(), 0),
              KX7468K_ERROR_PARAMETER4);
    EXPECT_EQ(kx7468k_query_instrument_data(vi, "*IDN?", reply.data(), -5),
              KX7468K_ERROR_PARAMETER4);
}

TEST_F(DriverTest, SessionOfAClearedBusFailsAndANewOneOpens)
{
    visa::sim::Bus::instance().clear();  // closes every VISA object, the driver's manager too
    ViInt16 state = 0;
    // The driver still knows this handle but the VISA session under it is gone, so any negative
    // status will do.
    EXPECT_LT(kx7468k_query_output(vi, &state), 0);
    kx7468k_close(vi);
    vi = VI_NULL;
    // The driver has to open a new resource manager here, because clearing the bus closed the one
    // it held.
    connect("7467K");
    EXPECT_EQ(kx7468k_query_output(vi, &state), VI_SUCCESS);
}

}  // namespace
