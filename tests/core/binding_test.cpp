// Panel bindings: values move between controls and settings of every setting
// type, an entry stays apart from the settings until it is stored, and a
// query changes its settings only when it succeeds.
#include "binding.h"
#include "front_panel_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>

namespace {

constexpr int SHORT_CTRL = 2, INT_CTRL = 3, DOUBLE_CTRL = 4, TEXT_CTRL = 5;

class BindingTest : public fp_test::FrontPanelTest {
protected:
    void SetUp() override
    {
        FrontPanelTest::SetUp();
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "binding.uir") << R"({"format": "kx7468 panel resources",
          "version": 1, "panels": [{"id": 1, "name": "BIND", "title": "t", "controls": [
            {"id": 2, "name": "BIND_SHORT", "kind": "numeric", "type": "short", "min": -1000, "max": 1000},
            {"id": 3, "name": "BIND_INT", "kind": "numeric", "type": "int", "min": -100000, "max": 100000},
            {"id": 4, "name": "BIND_DOUBLE", "kind": "numeric", "type": "double", "min": -1e9, "max": 1e9},
            {"id": 5, "name": "BIND_TEXT", "kind": "indicator", "type": "string"}]}]})";
        userint::Toolkit::instance().set_project_dir(dir_.string());
        panel_ = LoadPanel(0, "binding.uir", 1);
        ASSERT_GE(panel_, 0) << userint::last_error();
    }
    void TearDown() override
    {
        FrontPanelTest::TearDown();
        std::filesystem::remove_all(dir_);
    }

    int panel_ = -1;

private:
    std::filesystem::path dir_ = std::filesystem::temp_directory_path() / "kx7468fp-binding-test";
};

TEST_F(BindingTest, ValuesOfEveryTypeGoFromSettingsToControlsAndBackOnlyWhenStored)
{
    ViInt16 whole16 = -7;
    ViInt32 whole32 = 70000;
    ViReal64 real = 2.5;
    char text[SETTING_TEXT_LEN] = "first";
    const Binding rows[] = {
        {SHORT_CTRL, whole16}, {INT_CTRL, whole32}, {DOUBLE_CTRL, real}, {TEXT_CTRL, text}};

    show_settings(panel_, rows);
    ViInt16 shownShort = 0;
    int shownInt = 0;
    double shownDouble = 0;
    char shownText[SETTING_TEXT_LEN] = "";
    GetCtrlVal(panel_, SHORT_CTRL, &shownShort);
    GetCtrlVal(panel_, INT_CTRL, &shownInt);
    GetCtrlVal(panel_, DOUBLE_CTRL, &shownDouble);
    GetCtrlVal(panel_, TEXT_CTRL, shownText, sizeof shownText);
    EXPECT_EQ(shownShort, -7);
    EXPECT_EQ(shownInt, 70000);
    EXPECT_EQ(shownDouble, 2.5);
    EXPECT_STREQ(shownText, "first");

    SetCtrlVal(panel_, SHORT_CTRL, static_cast<short>(12));
    SetCtrlVal(panel_, INT_CTRL, -80000);
    SetCtrlVal(panel_, DOUBLE_CTRL, -0.125);
    SetCtrlVal(panel_, TEXT_CTRL, "second");
    EnteredValues entered;
    read_controls(panel_, rows, entered);
    EXPECT_EQ(entered.int16(SHORT_CTRL), 12);
    EXPECT_EQ(entered.int32(INT_CTRL), -80000);
    EXPECT_EQ(entered.real64(DOUBLE_CTRL), -0.125);
    EXPECT_STREQ(entered.text(TEXT_CTRL), "second");
    // Read, not yet stored: a refused entry leaves the settings as they were.
    EXPECT_EQ(whole16, -7);
    EXPECT_EQ(whole32, 70000);
    EXPECT_EQ(real, 2.5);
    EXPECT_STREQ(text, "first");

    store_entered(rows, entered);
    EXPECT_EQ(whole16, 12);
    EXPECT_EQ(whole32, -80000);
    EXPECT_EQ(real, -0.125);
    EXPECT_STREQ(text, "second");
}

// A row takes a setting of the four setting types only, and an entered value
// is handed out only by its setting's type: anything else stops the program
// rather than hand back a made-up 0.
static_assert(!std::is_constructible_v<SettingRef, float&>);
static_assert(!std::is_constructible_v<SettingRef, ViUInt16&>);
static_assert(!std::is_constructible_v<SettingRef, char (&)[16]>);

TEST_F(BindingTest, AValueAskedByAnotherTypeOrNeverReadStopsTheProgram)
{
    ViInt16 whole16 = 1;
    ViReal64 real = 2.5;
    const Binding rows[] = {{SHORT_CTRL, whole16}, {DOUBLE_CTRL, real}};
    show_settings(panel_, rows);
    EnteredValues entered;
    read_controls(panel_, rows, entered);
    EXPECT_EQ(entered.real64(DOUBLE_CTRL), 2.5);
    EXPECT_DEATH(entered.int32(SHORT_CTRL), "control 2 was not read as a 32-bit integer");
    EXPECT_DEATH(entered.int16(DOUBLE_CTRL), "control 4 was not read as a 16-bit integer");
    EXPECT_DEATH(entered.text(SHORT_CTRL), "control 2 was not read as a text");
    EXPECT_DEATH(entered.real64(INT_CTRL), "control 3 was not read as a real number");
}

// A stand-in driver query: notes the outputs it was given, then writes new
// ones, even when it fails, as a careless driver might.
ViStatus query_status = VI_SUCCESS;
ViReal64 given_real = 0;
ViInt16 given_whole = 0;
ViStatus two_output_query(ViSession, ViReal64* real, ViInt16* whole)
{
    given_real = *real;
    given_whole = *whole;
    *real = 99.5;
    *whole = 99;
    return query_status;
}

TEST_F(BindingTest, QueryStartsFromTheSettingsAndStoresOnlyOnSuccess)
{
    struct Row {
        const char* name;
        ViStatus status;
        bool stored;
    };
    const Row rows[] = {
        {"success", VI_SUCCESS, true},
        {"warning", 1, true},
        {"failure", VI_ERROR_TMO, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ViReal64 real = 1.5;
        ViInt16 whole = 3;
        query_status = row.status;
        EXPECT_EQ(query_into(two_output_query, real, whole), row.status);
        EXPECT_EQ(given_real, 1.5);
        EXPECT_EQ(given_whole, 3);
        EXPECT_EQ(real, row.stored ? 99.5 : 1.5);
        EXPECT_EQ(whole, row.stored ? 99 : 3);
    }
}

}  // namespace
