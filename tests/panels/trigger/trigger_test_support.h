// Shared by the trigger, sync and phase-lock-loop tests: value fields bound
// to a setting and to where the simulated generator keeps the value.
#pragma once

#include "simgen.h"
#include "standard_test_support.h"

#include <functional>
#include <string>
#include <vector>

namespace trigger_test {

struct Field {
    std::string control;
    bool ring = false;
    double shown = 0.0;    // the generator holds it before opening
    double entered = 0.0;  // the operator enters it, the generator then holds it
    std::function<double()> setting;
    std::function<void(double)> set_setting;
    std::function<double(const simgen::State&)> held;
    std::function<void(simgen::State&, double)> preset;
};

// A field whose value the generator keeps per channel (channel 1 here).
template <class S, class G>
Field channel_field(const std::string& control, bool ring, S& setting,
                    G simgen::ChannelState::*member, double shown, double entered)
{
    return Field{
        control,
        ring,
        shown,
        entered,
        [&setting] { return static_cast<double>(setting); },
        [&setting](double v) { setting = static_cast<S>(v); },
        [member](const simgen::State& s) { return static_cast<double>(s.channels[0].*member); },
        [member](simgen::State& s, double v) { s.channels[0].*member = static_cast<G>(v); }};
}

// A generator's trigger line, held for the instrument as a whole.
template <class S>
Field line_field(const std::string& control, S& setting, int simgen::InstrumentState::*member,
                 double shown)
{
    return Field{control,
                 false,
                 shown,
                 1.0 - shown,
                 [&setting] { return static_cast<double>(setting); },
                 [&setting](double v) { setting = static_cast<S>(v); },
                 [member](const simgen::State& s) { return static_cast<double>(s.*member); },
                 [member](simgen::State& s, double v) { s.*member = static_cast<int>(v); }};
}

// A failed call: `skip` calls of that name run before it; the control whose
// setting keeps its value after a failed query, if any.
struct Failure {
    std::string call;
    std::string title;
    std::string phrase;
    std::string keeps = {};
    int skip = 0;
};

class TriggerTest : public standard_test::StandardTest {
protected:
    void preset(simgen::Generator& gen, const std::vector<Field>& fields)
    {
        gen.modify([&](simgen::State& s) {
            for (const Field& f : fields)
                f.preset(s, f.shown);
        });
    }
    void enter(int resource, const std::vector<Field>& fields)
    {
        for (const Field& f : fields) {
            if (f.ring)
                op().choose(resource, f.control, static_cast<int>(f.entered));
            else
                op().set(resource, f.control, f.entered);
        }
    }
    // Each control and its setting show `shown`, except the kept one, which
    // shows `entered` (what the setting held before the failed query).
    void expect_shown(int resource, const std::vector<Field>& fields, const std::string& kept = {})
    {
        for (const Field& f : fields) {
            const double expected = f.control == kept ? f.entered : f.shown;
            EXPECT_DOUBLE_EQ(number(resource, f.control), expected) << f.control;
            EXPECT_DOUBLE_EQ(f.setting(), expected) << f.control;
        }
    }
    void expect_held(const simgen::Generator& gen, const std::vector<Field>& fields,
                     double Field::*which)
    {
        const simgen::State s = gen.state();
        for (const Field& f : fields)
            EXPECT_DOUBLE_EQ(f.held(s), f.*which) << f.control;
    }
    int control_id(int resource, const std::string& name) const
    {
        return panel(resource)->desc->control(name)->id;
    }
};

}  // namespace trigger_test
