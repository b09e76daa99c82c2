// The driver reading whatever a generator answers.  The input is a list of
// replies separated by line feeds, handed out one per query; every driver
// query runs against them.  A call either succeeds or fails with a negative
// status; a failed query leaves its outputs as they were; every text the
// driver writes is terminated inside its buffer.
#include "kx7468k.h"
#include "simbus.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace {

class Replies : public visa::sim::Device {
public:
    std::deque<std::string> replies;
    std::deque<std::string> pending;

    bool attribute(ViAttr, ViAttrState&) const override { return false; }
    void write_message(const std::string& message) override
    {
        if (message.find('?') == std::string::npos) return;
        if (!replies.empty()) {
            pending.push_back(std::move(replies.front()));
            replies.pop_front();
        } else {
            pending.push_back(message == "SYST:ERR?" ? "0,\"No error\"" : "");
        }
    }
    bool read_message(std::string& reply) override
    {
        if (pending.empty()) return false;
        reply = std::move(pending.front());
        pending.pop_front();
        return true;
    }
};

constexpr double untouched = -12345.678;
constexpr ViInt16 untouched16 = -4321;

void expect_outputs(ViStatus status, std::initializer_list<double> reals,
                    std::initializer_list<ViInt16> whole)
{
    if (status >= VI_SUCCESS) return;
    for (double r : reals)
        if (r != untouched) std::abort();
    for (ViInt16 w : whole)
        if (w != untouched16) std::abort();
}

bool terminated(const std::array<ViChar, 600>& buffer, std::size_t size)
{
    return std::memchr(buffer.data(), '\0', size) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string resource = "VXI0::9::INSTR";
    auto device = std::make_shared<Replies>();
    auto& bus = visa::sim::Bus::instance();
    bus.clear();
    bus.add(resource, device);

    ViSession vi = VI_NULL;
    device->replies.push_back("KXI,7468K,0,2.0");  // the identity of a supported generator
    if (kx7468k_init(resource.c_str(), VI_TRUE, VI_FALSE, &vi) < VI_SUCCESS) std::abort();
    viSetAttribute(vi, VI_ATTR_TMO_VALUE, 1);

    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        device->replies.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }

    double a = untouched, f = untouched, o = untouched, d = untouched;
    ViInt16 i = untouched16, j = untouched16;
    expect_outputs(kx7468k_status_query(vi, &a, &f, &o, &i), {a, f, o}, {i});
    a = f = o = d = untouched;
    i = j = untouched16;
    expect_outputs(kx7468k_mode_query(vi, &i, &j), {}, {i, j});
    i = untouched16;
    expect_outputs(kx7468k_query_output(vi, &i), {}, {i});
    i = untouched16;
    expect_outputs(kx7468k_query_modulation_type(vi, &i), {}, {i});
    i = untouched16;
    expect_outputs(kx7468k_query_format_instrument(vi, &i), {}, {i});
    expect_outputs(kx7468k_pulse_data_query(vi, &a, &f, &o, &d), {a, f, o, d}, {});
    a = untouched;
    expect_outputs(kx7468k_query_dc_level(vi, &a), {a}, {});
    i = untouched16;
    expect_outputs(kx7468k_sine_phase_query(vi, &i), {}, {i});

    // Run mode and trigger, sync output, phase lock loop: 32-bit and text replies
    ViInt32 count = -4321;
    if (kx7468k_burst_count_query(vi, &count) < VI_SUCCESS && count != -4321) std::abort();
    ViUInt16 pll = 4321;
    a = f = o = untouched;
    if (kx7468k_pll_query(vi, &pll, &a, &f, &o) < VI_SUCCESS &&
        (pll != 4321 || a != untouched || f != untouched || o != untouched))
        std::abort();

    std::array<ViChar, 600> one{}, two{};
    one.fill('x');
    if (kx7468k_sync_source_query(vi, one.data()) >= VI_SUCCESS &&
        !terminated(one, KX7468K_SOURCE_LEN))
        std::abort();
    one.fill('x');
    two.fill('x');
    if (kx7468k_revision_query(vi, one.data(), two.data()) >= VI_SUCCESS &&
        (!terminated(one, KX7468K_REVISION_LEN) || !terminated(two, KX7468K_REVISION_LEN)))
        std::abort();
    one.fill('x');
    if (kx7468k_query_instrument_data(vi, "FREQ?", one.data(), 100) >= VI_SUCCESS &&
        !terminated(one, 100))
        std::abort();
    // Raw I/O takes a text or a block, whichever comes; the count is the
    // reply's whole length, a zero after it when it fits.
    ViInt32 raw_count = -1;
    one.fill('x');
    const ViStatus raw = kx7468k_raw_command(vi, "DATA?", one.data(), 100, &raw_count);
    if (raw >= VI_SUCCESS && (raw_count < 0 || (raw_count < 100 && one[raw_count] != '\0')))
        std::abort();
    // A setting reads the error queue, whatever it answers.
    const ViStatus status = kx7468k_set_frequency(vi, 1e3);
    one.fill('x');
    if (kx7468k_error_message(vi, status, one.data()) < VI_SUCCESS) std::abort();
    if (!terminated(one, KX7468K_ERROR_MESSAGE_LEN)) std::abort();

    kx7468k_close(vi);
    bus.clear();
    return 0;
}
