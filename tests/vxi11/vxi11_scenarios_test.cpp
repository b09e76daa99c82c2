// The program over VXI-11: a simulated generator served by the loopback test
// server behind a gateway entry, so discovery, start-up and the panels run
// over a real socket.
#include "connection.h"
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "server.h"
#include "settings.h"
#include "userint.h"
#include "visa_library.h"
#include "vxi11.h"
#include "vxi11/protocol.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Runs the whole program against a generator that is reachable only through a loopback socket.
// SetUp starts the server, registers a gateway entry for its port and installs a wait hook; each
// test then queues user steps with op(), which run_program() plays back, and checks the
// generator's state, the server's call counts and the recorded popups afterwards. Code inside a
// call() step therefore runs in the middle of the program, after start-up, while code outside it
// runs before or after the whole session.
class Vxi11ProgramTest : public fp_test::FrontPanelTest {
protected:
    void SetUp() override
    {
        FrontPanelTest::SetUp();
        simgen::Config config;
        config.resource = "GPIB-VXI0::24::INSTR";
        config.firmware = "5.1";
        generator = std::make_shared<simgen::Generator>(config);
        server.add("gpib0,3", generator);
        // The port is known only once the server has started, so this has to come before the
        // gateway entry is built.
        const unsigned short port = server.start();
        std::vector<visa::vxi11::Gateway> entries;
        std::string error;
        // The device name itself contains a comma, so it is quoted to keep "gpib0,3" in one piece
        // among the comma-separated fields. The slot given here is the 4 that the start-up test
        // expects in MAIN_SLOT.
        ASSERT_TRUE(visa::vxi11::parse_gateway_setting(
            "GPIB-VXI0::24::INSTR,host=127.0.0.1,device=\"gpib0,3\",slot=4,port=" +
                std::to_string(port),
            entries, error))
            << error;
        visa::vxi11::set_gateways(entries);
        // The executable's hook: keep the windows painted during a wait.
        painted = 0;
        visa::set_wait_hook(
            [](void*) {
                ++painted;
                userint::keep_painted();
            },
            nullptr);
    }
    void TearDown() override
    {
        // The hook and the gateway list are set through free functions, not held by the fixture,
        // so both are cleared here or they would carry over into the next test.
        visa::set_wait_hook(nullptr, nullptr);
        server.stop();
        visa::vxi11::set_gateways({});
        FrontPanelTest::TearDown();
    }

    vxi11_test::Server server;
    std::shared_ptr<simgen::Generator> generator;
    // Static because the wait hook is a lambda without captures and can reach no fixture member;
    // it outlives each test, hence the reset in SetUp.
    static inline std::atomic<int> painted{0};
};

TEST_F(Vxi11ProgramTest, StartsUpAndTheSinePanelProgramsTheGeneratorBehindTheServer)
{
    // Switches the output on beforehand, so that finding 0 after start-up proves the program
    // turned it off. Index 0 here is the channel read back as channel(1).
    generator->modify([](simgen::State& s) { s.channels[0].output = 1; });
    op().call([this] {
            EXPECT_EQ(current_output_state, 0);
            EXPECT_EQ(generator->channel(1).output, 0);  // switched off at start-up
            EXPECT_EQ(number(MAIN, "MAIN_SLOT"), 4);
            mark();
        })
        .choose(MAIN, "MAIN_WAVEFORM", 1)
        .set(SINE, "SINE_FREQ", 25000.0)
        .set(SINE, "SINE_AMPL", 2.5)
        .set(SINE, "SINE_PHASE", 90)
        .press(SINE, "SINE_APPLY")
        .press(SINE, "SINE_EXIT")
        .press(MAIN, "MAIN_ABOUT")
        .call([this] {
            EXPECT_EQ(text(ABOUT, "ABOUT_FIRMWARE"), "5.1");
            EXPECT_EQ(text(ABOUT, "ABOUT_VISA"), "own VISA layer (simulated bus, VXI-11)");
        })
        .press(ABOUT, "ABOUT_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(popups().empty());
    const simgen::ChannelState ch = generator->channel(1);
    EXPECT_DOUBLE_EQ(ch.frequency, 25000);
    EXPECT_DOUBLE_EQ(ch.amplitude, 2.5);
    EXPECT_EQ(ch.sine_phase, 90);
    EXPECT_EQ(ch.shape, 1);
    EXPECT_THAT(names_since_mark(), Contains("kx7468k_sine_wave"));
    EXPECT_GE(server.calls(visa::vxi11::device_write), 10);
    // Discovery's look and the driver's session each had a link, both gone.
    EXPECT_EQ(server.calls(visa::vxi11::create_link), 2);
    EXPECT_EQ(server.calls(visa::vxi11::destroy_link), 2);
}

// The sweep panel's opener reads and sets the session's timeout around its
// wait for the generator: over a gateway too.
TEST_F(Vxi11ProgramTest, SweepPanelOpensOnAGeneratorBehindTheGateway)
{
    op().choose(MAIN, "MAIN_FUNCTION_MODE", 2)
        .call([this] {
            EXPECT_TRUE(panel_exists(SWEEP));
            // Starts at 0 so that a query that leaves it untouched cannot pass for the expected
            // 2000 ms.
            ViUInt32 timeout = 0;
            EXPECT_EQ(viGetAttribute(instrument_session, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
            EXPECT_EQ(timeout, 2000u);  // put back after the wait
        })
        .press(SWEEP, "SWEEP_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(popups().empty());
}

TEST_F(Vxi11ProgramTest, SilentDeviceTimesOutWithTheWindowsPaintedAndTheProgramGoesOn)
{
    // Silenced only once start-up is over, so the firmware query is what times out; the count
    // restarts here to leave out paints made during start-up.
    op().call([this] {
            generator->set_silent(true);
            painted = 0;
        })
        .press(MAIN, "MAIN_ABOUT")
        .dismiss()
        .call([this] {
            EXPECT_EQ(text(ABOUT, "ABOUT_FIRMWARE"), "Error reading revision");
            // The 2 s wait painted the windows about every 25 ms.
            EXPECT_GE(painted.load(), 20);
            generator->set_silent(false);
        })
        .press(ABOUT, "ABOUT_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    ASSERT_GE(popups().size(), 1u);
    EXPECT_EQ(popups()[0].title, "Revision Query Error");
    EXPECT_THAT(popups()[0].text, HasSubstr(std::to_string(VI_ERROR_TMO)));
}

TEST_F(Vxi11ProgramTest, ServerGoingAwayIsReportedWithoutAHang)
{
    const auto start = std::chrono::steady_clock::now();
    // Stopping inside the script lets start-up succeed first and breaks a link already in use.
    // TearDown stops the server again, so stop() has to accept a second call.
    op().call([this] { server.stop(); })
        .press(MAIN, "MAIN_ABOUT")
        .dismiss()
        .call([this] { EXPECT_EQ(text(ABOUT, "ABOUT_FIRMWARE"), "Error reading revision"); })
        .press(ABOUT, "ABOUT_EXIT");
    // The main panel's refresh after the about panel fails too, query by query.
    for (int i = 0; i < 5; ++i)
        op().dismiss();
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    // One popup from the about panel and five from the refresh, matching the six dismissals queued
    // above; another failing query in the refresh would change both numbers.
    ASSERT_EQ(popups().size(), 6u);
    EXPECT_EQ(popups()[0].title, "Revision Query Error");
    EXPECT_EQ(popups()[5].title, "Format Instrument Error");
    for (const auto& popup : popups())
        EXPECT_THAT(popup.text, HasSubstr(std::to_string(VI_ERROR_CONN_LOST))) << popup.title;
    // Bounds the whole run, start-up included, so calls on the lost link must fail promptly
    // instead of each waiting out a timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(Vxi11ProgramTest, UnreachableGatewayOffersTheDemonstration)
{
    // The gateway entry made in SetUp stays registered, so discovery still tries a port where the
    // server no longer listens.
    server.stop();
    start_demo();
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(demo_mode);
}

}  // namespace
