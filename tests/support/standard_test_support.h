// Shared by the standard, special and trigger panel tests: the whole-program
// fixture plus a watch on the busy cursor at every driver call.
#pragma once

#include "front_panel_fixture.h"
#include "observer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace standard_test {

// Notes, for each driver call, whether the busy cursor was on.
class CursorWatch : public kx7468k::Observer {
public:
    explicit CursorWatch(const userint::script::Operator& op) : op_(op) {}
    std::optional<ViStatus> before(const std::string& name,
                                   const std::vector<std::string>&) override
    {
        if (!op_.cursor_on()) without_cursor_.push_back(name);
        return std::nullopt;
    }
    void after(const kx7468k::CallRecord&) override {}
    void clear() { without_cursor_.clear(); }
    const std::vector<std::string>& calls_without_cursor() const { return without_cursor_; }

private:
    const userint::script::Operator& op_;
    std::vector<std::string> without_cursor_;
};

class StandardTest : public fp_test::FrontPanelTest {
protected:
    void SetUp() override
    {
        FrontPanelTest::SetUp();
        kx7468k::add_observer(&cursor_);
    }
    void TearDown() override
    {
        kx7468k::remove_observer(&cursor_);
        FrontPanelTest::TearDown();
    }

    // Starts a check of driver calls and of the busy cursor from here on.
    void start_watch()
    {
        mark();
        cursor_.clear();
    }
    CursorWatch& cursor() { return cursor_; }

private:
    CursorWatch cursor_{op()};
};

// A panel test over rows that bind controls to settings: each field has its
// control, the value the panel shows when opened and the one entered, and
// the accessors of its setting and of the generator's state.
template <class Row>
class RowPanelTest : public StandardTest, public ::testing::WithParamInterface<Row> {
protected:
    const Row& row() const { return this->GetParam(); }

    std::string exit_button() const { return row().prefix + "_EXIT"; }
    std::string apply_button() const { return row().prefix + "_APPLY"; }
    int handle() const { return panel(row().resource)->handle; }

    void preset_generator(simgen::Generator& gen)
    {
        gen.modify([&](simgen::State& s) {
            for (const auto& f : row().fields)
                f.preset(s.channels[0], f.shown);
        });
    }
    // The panel and the settings show the generator's values, apart from
    // the controls kept as entered.
    void expect_shown(const std::vector<std::string>& keeping = {})
    {
        for (const auto& f : row().fields) {
            const bool kept = std::find(keeping.begin(), keeping.end(), f.control) != keeping.end();
            const double expected = kept ? f.entered : f.shown;
            EXPECT_DOUBLE_EQ(number(row().resource, f.control), expected) << f.control;
            EXPECT_DOUBLE_EQ(f.setting(), expected) << f.control;
        }
    }
    template <class Field>
    void set_settings(double Field::*which)
    {
        for (const auto& f : row().fields)
            f.set_setting(f.*which);
    }
};

}  // namespace standard_test
