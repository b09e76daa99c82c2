// Shared by the standard waveform tests: the whole-program fixture plus a
// watch on the busy cursor at every driver call.
#pragma once

#include "front_panel_fixture.h"
#include "observer.h"

#include <gtest/gtest.h>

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

    // The popup at `index` reports a failed driver call with this title and phrase.
    void expect_error_popup(std::size_t index, const std::string& title,
                            const std::string& phrase) const
    {
        ASSERT_LT(index, popups().size()) << "no popup for " << title;
        EXPECT_EQ(popups()[index].title, title);
        EXPECT_EQ(popups()[index].text.rfind("Error while " + phrase + "\n", 0), 0u)
            << popups()[index].text;
    }

private:
    CursorWatch cursor_{op()};
};

}  // namespace standard_test
