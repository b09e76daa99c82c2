// A simulated generator on an otherwise empty bus and a driver session on it.
#pragma once

#include "kx7468k.h"
#include "simgen.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kx7468k_test {

// Gives the driver tests a device on the simulated bus, a session to it and the means to read back
// what happened. DriverTest::connect() empties the bus, adds a generator and opens the session. A
// test then calls the driver and compares the returned status, the error text and the state of the
// generator. ScriptedDevice stands in where replies must come from a table, and
// every_session_call() lets a test run one check over many driver functions. The bus is a single
// shared instance, so what a test puts on it stays until clear() is called.
inline std::string error_text(ViSession vi, ViStatus status)
{
    // Zero-filled, so the result is a valid empty string even if the call writes nothing into it.
    std::array<ViChar, KX7468K_ERROR_MESSAGE_LEN> buffer{};
    // The status of this call is dropped, so a test of that status has to call the driver function
    // itself. VI_NULL may be passed as the session and then gives the general text for the status.
    kx7468k_error_message(vi, status, buffer.data());
    return buffer.data();
}

// GoogleTest builds a new fixture object for each test, so the session and the generator never
// carry over from one test to the next. A test may call connect() again to go on with another
// model or firmware.
class DriverTest : public ::testing::Test {
protected:
    // A fatal failure inside connect() returns only from connect(), but GoogleTest then skips the
    // test body, so a test can rely on an open session.
    void SetUp() override { connect("7468K"); }
    void TearDown() override
    {
        // vi is still VI_NULL when opening failed, and then there is nothing to close. The session
        // is closed first, while its device is still on the bus.
        if (vi != VI_NULL) kx7468k_close(vi);
        // Without this the generator would stay on the shared bus and be found by the next test.
        visa::sim::Bus::instance().clear();
    }

    // Replaces the generator with one of `model` and opens a session on it.
    void connect(const std::string& model, const std::string& firmware = "2.0")
    {
        // The old session goes before its device is taken off the bus. Setting vi to VI_NULL right
        // after means that a failed init below cannot make TearDown() close the old session a
        // second time.
        if (vi != VI_NULL) kx7468k_close(vi);
        vi = VI_NULL;
        visa::sim::Bus::instance().clear();
        // Only the model and the firmware are set here. The resource name keeps its default from
        // simgen::Config, and the same name is used for init below, so the session reaches the
        // generator just added.
        simgen::Config config;
        config.model = model;
        config.firmware = firmware;
        // The generator has to be on the bus before init looks for it. The pointer is kept so that
        // a test can change its behaviour, for example make it silent, while the session is open.
        // After a second connect() it refers to the new generator.
        generator = simgen::add_generator(config);
        // The model passed in must be one that init accepts, since anything but VI_SUCCESS, a
        // warning included, fails here.
        ASSERT_EQ(kx7468k_init(config.resource.c_str(), VI_TRUE, VI_TRUE, &vi), VI_SUCCESS);
        ASSERT_NE(vi, VI_NULL);
    }

    // Asks through the fixture's own session, because the detailed text of a failure is kept per
    // session. Call it before another failing call, which replaces that text.
    std::string message(ViStatus status) const { return error_text(vi, status); }
    // Returns the state of channel 1 by value, as it is at the time of the call. Fetch it again
    // after a setting to see the change.
    simgen::ChannelState channel() const { return generator->channel(1); }

    // Shared ownership keeps the generator usable for checks after the bus has dropped it.
    std::shared_ptr<simgen::Generator> generator;
    ViSession vi = VI_NULL;
};

// A device that answers each message from a table, for replies the
// generator would never give.
class ScriptedDevice : public visa::sim::Device {
public:
    // The key must match the whole message exactly, including case and the question mark. A test
    // may change the table between calls, as it is looked up anew for each message.
    std::map<std::string, std::string> answers;  // message -> reply
    // Holds the messages in the order they came, including those that got no reply.
    std::vector<std::string> received;

    // Reports that no attribute is supported and leaves the output argument as it was.
    bool attribute(ViAttr, ViAttrState&) const override { return false; }
    // The table comes first, so a test can replace even the reply to SYST:ERR?. Without an entry
    // that query reports an empty queue, which lets a setting pass its error check with no script.
    // Any other unlisted message gets no reply: "VOLT 1" needs none, while an unlisted "VOLT?"
    // leaves its reader with nothing.
    void write_message(const std::string& message) override
    {
        // Logged before the lookup, so an unanswered message is recorded too.
        received.push_back(message);
        if (const auto it = answers.find(message); it != answers.end())
            pending.push_back(it->second);
        else if (message == "SYST:ERR?")
            pending.push_back("0,\"No error\"");
    }
    // Hands out one whole reply for each call, oldest first.
    bool read_message(std::string& reply) override
    {
        // False means that no reply is waiting, and the caller's string is left unchanged.
        if (pending.empty()) return false;
        reply = pending.front();
        pending.pop_front();
        return true;
    }

private:
    // Replies wait here in the order of their messages. One that is not read is not dropped: it
    // would be given as the answer to the next query, ahead of the right one.
    std::deque<std::string> pending;
};

// Every call that takes a session, with valid arguments, by name.
struct NamedCall {
    // Kept beside the call because a std::function cannot say what it runs. A test prints the name
    // to show which driver function failed.
    std::string name;
    // Takes only the session. The other arguments are fixed inside each lambda, so functions of
    // very different signatures can go through one loop.
    std::function<ViStatus(ViSession)> call;
};

// Closing comes first in the list, so a loop that uses one live session has to skip that entry or
// open a new session after it. The entries that load files name files that nothing here creates,
// such as "x.wvf", so valid arguments do not promise success. A new driver function that takes a
// session needs its entry added by hand.
inline std::vector<NamedCall> every_session_call()
{
    // The outputs are static because the lambdas write to them after this function has returned,
    // when ordinary locals would be gone. Static variables also need no capture. The entries share
    // them, so a value lasts only until the next call that writes it, and the calls must not run
    // on several threads at once.
    static ViInt16 i16 = 0, i16b = 0;
    // Four are needed because the pulse query returns four numbers in one call. Queries with a
    // single result reuse r1.
    static ViReal64 r1 = 0, r2 = 0, r3 = 0, r4 = 0;
    static ViInt32 i32 = 0;
    // The size matches the 512 passed to kx7468k_query_instrument_data, and the two must change
    // together or the driver could write past the end.
    static std::array<ViChar, 512> text1{}, text2{};
    return {
        {"kx7468k_close", [](ViSession s) { return kx7468k_close(s); }},
        {"kx7468k_reset", [](ViSession s) { return kx7468k_reset(s); }},
        {"kx7468k_revision_query",
         [](ViSession s) { return kx7468k_revision_query(s, text1.data(), text2.data()); }},
        {"kx7468k_query_instrument_data",
         [](ViSession s) { return kx7468k_query_instrument_data(s, "*IDN?", text1.data(), 512); }},
        {"kx7468k_output", [](ViSession s) { return kx7468k_output(s, 1); }},
        {"kx7468k_query_output", [](ViSession s) { return kx7468k_query_output(s, &i16); }},
        {"kx7468k_change_mode", [](ViSession s) { return kx7468k_change_mode(s, 1); }},
        {"kx7468k_format_instrument", [](ViSession s) { return kx7468k_format_instrument(s, 1); }},
        {"kx7468k_query_format_instrument",
         [](ViSession s) { return kx7468k_query_format_instrument(s, &i16); }},
        {"kx7468k_set_active_channel",
         [](ViSession s) { return kx7468k_set_active_channel(s, 1); }},
        {"kx7468k_query_active_channel",
         [](ViSession s) { return kx7468k_query_active_channel(s, &i16); }},
        {"kx7468k_select_waveform_mode",
         [](ViSession s) { return kx7468k_select_waveform_mode(s, 0); }},
        {"kx7468k_mode_query", [](ViSession s) { return kx7468k_mode_query(s, &i16, &i16b); }},
        {"kx7468k_query_modulation_type",
         [](ViSession s) { return kx7468k_query_modulation_type(s, &i16); }},
        {"kx7468k_status_query",
         [](ViSession s) { return kx7468k_status_query(s, &r1, &r2, &r3, &i16); }},
        {"kx7468k_set_frequency", [](ViSession s) { return kx7468k_set_frequency(s, 1e3); }},
        {"kx7468k_set_amplitude", [](ViSession s) { return kx7468k_set_amplitude(s, 1.0); }},
        {"kx7468k_set_offset", [](ViSession s) { return kx7468k_set_offset(s, 0.5); }},
        {"kx7468k_query_amplitude", [](ViSession s) { return kx7468k_query_amplitude(s, &r1); }},
        {"kx7468k_query_offset", [](ViSession s) { return kx7468k_query_offset(s, &r1); }},
        {"kx7468k_filter", [](ViSession s) { return kx7468k_filter(s, 1); }},
        {"kx7468k_sine_wave", [](ViSession s) { return kx7468k_sine_wave(s, 1e3, 1, 0, 0, 1); }},
        {"kx7468k_triangular_wave",
         [](ViSession s) { return kx7468k_triangular_wave(s, 1e3, 1, 0, 0, 1); }},
        {"kx7468k_square_wave", [](ViSession s) { return kx7468k_square_wave(s, 1e3, 1, 0, 50); }},
        {"kx7468k_pulse_wave",
         [](ViSession s) { return kx7468k_pulse_wave(s, 1e3, 1, 0, 10, 10, 10, 10); }},
        {"kx7468k_ramp_wave",
         [](ViSession s) { return kx7468k_ramp_wave(s, 1e3, 1, 0, 10, 10, 10); }},
        {"kx7468k_sinc_wave", [](ViSession s) { return kx7468k_sinc_wave(s, 1e3, 1, 0, 10); }},
        {"kx7468k_gaussian_wave",
         [](ViSession s) { return kx7468k_gaussian_wave(s, 1e3, 1, 0, 10); }},
        {"kx7468k_exponential_wave",
         [](ViSession s) { return kx7468k_exponential_wave(s, 1e3, 1, 0, -10); }},
        {"kx7468k_dc_signal", [](ViSession s) { return kx7468k_dc_signal(s, 50); }},
        {"kx7468k_set_dc_level", [](ViSession s) { return kx7468k_set_dc_level(s, 1.0); }},
        {"kx7468k_sine_phase_query", [](ViSession s) { return kx7468k_sine_phase_query(s, &i16); }},
        {"kx7468k_sine_power_query", [](ViSession s) { return kx7468k_sine_power_query(s, &i16); }},
        {"kx7468k_triangle_phase_query",
         [](ViSession s) { return kx7468k_triangle_phase_query(s, &i16); }},
        {"kx7468k_triangle_power_query",
         [](ViSession s) { return kx7468k_triangle_power_query(s, &i16); }},
        {"kx7468k_square_dcycle_query",
         [](ViSession s) { return kx7468k_square_dcycle_query(s, &i16); }},
        {"kx7468k_sinc_ncycle_query",
         [](ViSession s) { return kx7468k_sinc_ncycle_query(s, &i16); }},
        {"kx7468k_gauss_exp_query", [](ViSession s) { return kx7468k_gauss_exp_query(s, &i16); }},
        {"kx7468k_dc_amplitude_query",
         [](ViSession s) { return kx7468k_dc_amplitude_query(s, &i16); }},
        {"kx7468k_exponential_exp_query",
         [](ViSession s) { return kx7468k_exponential_exp_query(s, &r1); }},
        {"kx7468k_query_dc_level", [](ViSession s) { return kx7468k_query_dc_level(s, &r1); }},
        {"kx7468k_pulse_data_query",
         [](ViSession s) { return kx7468k_pulse_data_query(s, &r1, &r2, &r3, &r4); }},
        {"kx7468k_ramp_data_query",
         [](ViSession s) { return kx7468k_ramp_data_query(s, &r1, &r2, &r3); }},
        // Modulation
        {"kx7468k_set_modulation_type",
         [](ViSession s) { return kx7468k_set_modulation_type(s, 2); }},
        {"kx7468k_set_carrier_frequency",
         [](ViSession s) { return kx7468k_set_carrier_frequency(s, 1e3); }},
        {"kx7468k_query_carrier_frequency",
         [](ViSession s) { return kx7468k_query_carrier_frequency(s, &r1); }},
        {"kx7468k_set_carrier_baseline",
         [](ViSession s) { return kx7468k_set_carrier_baseline(s, 1); }},
        {"kx7468k_query_carrier_baseline",
         [](ViSession s) { return kx7468k_query_carrier_baseline(s, &i16); }},
        {"kx7468k_amplitude_modulation",
         [](ViSession s) { return kx7468k_amplitude_modulation(s, 50, 100); }},
        {"kx7468k_amplitude_modulation_query",
         [](ViSession s) { return kx7468k_amplitude_modulation_query(s, &i16, &i32); }},
        {"kx7468k_set_AM_modulation_waveform",
         [](ViSession s) { return kx7468k_set_AM_modulation_waveform(s, 1); }},
        {"kx7468k_query_AM_modulation_waveform",
         [](ViSession s) { return kx7468k_query_AM_modulation_waveform(s, &i16); }},
        {"kx7468k_query_active_segment",
         [](ViSession s) { return kx7468k_query_active_segment(s, &i16); }},
        {"kx7468k_ArbAmplitudeModulation",
         [](ViSession s) {
             // r1 is an input here, but the queries also write to it. It is set again just before
             // the call so that the argument does not depend on which entries ran earlier.
             r1 = 1e6;
             return kx7468k_ArbAmplitudeModulation(s, 50, 1e5, 1e3, 1, &i32, &r1, 0);
         }},
        {"kx7468k_set_FM_frequency_deviation",
         [](ViSession s) { return kx7468k_set_FM_frequency_deviation(s, 1e3); }},
        {"kx7468k_query_FM_frequency_deviation",
         [](ViSession s) { return kx7468k_query_FM_frequency_deviation(s, &r1); }},
        {"kx7468k_set_FM_modulation_waveform",
         [](ViSession s) { return kx7468k_set_FM_modulation_waveform(s, 1); }},
        {"kx7468k_query_FM_modulation_waveform",
         [](ViSession s) { return kx7468k_query_FM_modulation_waveform(s, &i16); }},
        {"kx7468k_set_FM_modulation_frequency",
         [](ViSession s) { return kx7468k_set_FM_modulation_frequency(s, 1e3); }},
        {"kx7468k_query_FM_modulation_frequency",
         [](ViSession s) { return kx7468k_query_FM_modulation_frequency(s, &r1); }},
        {"kx7468k_set_FM_modulation_SCLK",
         [](ViSession s) { return kx7468k_set_FM_modulation_SCLK(s, 1e5); }},
        {"kx7468k_query_FM_modulation_SCLK",
         [](ViSession s) { return kx7468k_query_FM_modulation_SCLK(s, &r1); }},
        {"kx7468k_set_FM_marker", [](ViSession s) { return kx7468k_set_FM_marker(s, 1e3); }},
        {"kx7468k_query_FM_marker", [](ViSession s) { return kx7468k_query_FM_marker(s, &r1); }},
        {"kx7468k_load_FM_Arb_waveform_from_file",
         [](ViSession s) { return kx7468k_load_FM_Arb_waveform_from_file(s, "x.wvf"); }},
        {"kx7468k_set_FSK_shifted_frequency",
         [](ViSession s) { return kx7468k_set_FSK_shifted_frequency(s, 1e3); }},
        {"kx7468k_query_FSK_shifted_frequency",
         [](ViSession s) { return kx7468k_query_FSK_shifted_frequency(s, &r1); }},
        {"kx7468k_set_FSK_baud", [](ViSession s) { return kx7468k_set_FSK_baud(s, 1e3); }},
        {"kx7468k_query_FSK_baud", [](ViSession s) { return kx7468k_query_FSK_baud(s, &r1); }},
        {"kx7468k_set_FSK_marker", [](ViSession s) { return kx7468k_set_FSK_marker(s, 2); }},
        {"kx7468k_query_FSK_marker", [](ViSession s) { return kx7468k_query_FSK_marker(s, &i16); }},
        {"kx7468k_load_FSK_data_file",
         [](ViSession s) { return kx7468k_load_FSK_data_file(s, "x.fsk"); }},
        {"kx7468k_set_ASK_start_amplitude",
         [](ViSession s) { return kx7468k_set_ASK_start_amplitude(s, 1); }},
        {"kx7468k_query_ASK_start_amplitude",
         [](ViSession s) { return kx7468k_query_ASK_start_amplitude(s, &r1); }},
        {"kx7468k_set_ASK_shifted_amplitude",
         [](ViSession s) { return kx7468k_set_ASK_shifted_amplitude(s, 1); }},
        {"kx7468k_query_ASK_shifted_amplitude",
         [](ViSession s) { return kx7468k_query_ASK_shifted_amplitude(s, &r1); }},
        {"kx7468k_set_ASK_baud", [](ViSession s) { return kx7468k_set_ASK_baud(s, 1e3); }},
        {"kx7468k_query_ASK_baud", [](ViSession s) { return kx7468k_query_ASK_baud(s, &r1); }},
        {"kx7468k_set_ASK_marker", [](ViSession s) { return kx7468k_set_ASK_marker(s, 2); }},
        {"kx7468k_query_ASK_marker", [](ViSession s) { return kx7468k_query_ASK_marker(s, &i16); }},
        {"kx7468k_load_ASK_data_file",
         [](ViSession s) { return kx7468k_load_ASK_data_file(s, "x.ask"); }},
        {"kx7468k_set_PSK_start_phase",
         [](ViSession s) { return kx7468k_set_PSK_start_phase(s, 90); }},
        {"kx7468k_query_PSK_start_phase",
         [](ViSession s) { return kx7468k_query_PSK_start_phase(s, &r1); }},
        {"kx7468k_set_PSK_shifted_phase",
         [](ViSession s) { return kx7468k_set_PSK_shifted_phase(s, 90); }},
        {"kx7468k_query_PSK_shifted_phase",
         [](ViSession s) { return kx7468k_query_PSK_shifted_phase(s, &r1); }},
        {"kx7468k_set_PSK_rate", [](ViSession s) { return kx7468k_set_PSK_rate(s, 1e3); }},
        {"kx7468k_query_PSK_rate", [](ViSession s) { return kx7468k_query_PSK_rate(s, &r1); }},
        {"kx7468k_set_PSK_marker", [](ViSession s) { return kx7468k_set_PSK_marker(s, 2); }},
        {"kx7468k_query_PSK_marker", [](ViSession s) { return kx7468k_query_PSK_marker(s, &i16); }},
        {"kx7468k_load_PSK_data_file",
         [](ViSession s) { return kx7468k_load_PSK_data_file(s, "x.psk"); }},
        // Sweep
        {"kx7468k_sweep_function", [](ViSession s) { return kx7468k_sweep_function(s, 1); }},
        {"kx7468k_sweep_func_query", [](ViSession s) { return kx7468k_sweep_func_query(s, &i16); }},
        {"kx7468k_set_sweep_time", [](ViSession s) { return kx7468k_set_sweep_time(s, 0.5); }},
        {"kx7468k_query_sweep_time", [](ViSession s) { return kx7468k_query_sweep_time(s, &r1); }},
        {"kx7468k_set_sweep_step", [](ViSession s) { return kx7468k_set_sweep_step(s, 20); }},
        {"kx7468k_query_sweep_step", [](ViSession s) { return kx7468k_query_sweep_step(s, &i16); }},
        {"kx7468k_set_sweep_direction",
         [](ViSession s) { return kx7468k_set_sweep_direction(s, 1); }},
        {"kx7468k_query_sweep_direction",
         [](ViSession s) { return kx7468k_query_sweep_direction(s, &i16); }},
        {"kx7468k_set_sweep_spacing", [](ViSession s) { return kx7468k_set_sweep_spacing(s, 1); }},
        {"kx7468k_query_sweep_spacing",
         [](ViSession s) { return kx7468k_query_sweep_spacing(s, &i16); }},
        {"kx7468k_set_sweep_freq_start",
         [](ViSession s) { return kx7468k_set_sweep_freq_start(s, 1e3); }},
        {"kx7468k_query_sweep_freq_start",
         [](ViSession s) { return kx7468k_query_sweep_freq_start(s, &r1); }},
        {"kx7468k_set_sweep_freq_stop",
         [](ViSession s) { return kx7468k_set_sweep_freq_stop(s, 1e5); }},
        {"kx7468k_query_sweep_freq_stop",
         [](ViSession s) { return kx7468k_query_sweep_freq_stop(s, &r1); }},
        {"kx7468k_set_sweep_freq_raster",
         [](ViSession s) { return kx7468k_set_sweep_freq_raster(s, 1e6); }},
        {"kx7468k_query_sweep_freq_raster",
         [](ViSession s) { return kx7468k_query_sweep_freq_raster(s, &r1); }},
        {"kx7468k_set_sweep_freq_marker",
         [](ViSession s) { return kx7468k_set_sweep_freq_marker(s, 5e4); }},
        {"kx7468k_query_sweep_freq_marker",
         [](ViSession s) { return kx7468k_query_sweep_freq_marker(s, &r1); }},
        {"kx7468k_read_SRE", [](ViSession s) { return kx7468k_read_SRE(s, &i16); }},
    };
}

}  // namespace kx7468k_test
