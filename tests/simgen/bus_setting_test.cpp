/*
 * Checks how a text setting turns into simulated generators, first as pure parsing into a list of
 * Config values and then through the KX7468_SIMBUS environment variable, which puts devices on the
 * shared Bus. The parsing tests hand in a list and an error string and look at both afterwards,
 * because the parser replaces the contents of the two. The refusal table compares whole messages,
 * so a change of wording has to be made here as well. The Environment tests work on process-wide
 * state, the Bus instance and the variable, which their fixture empties before and after each
 * test.
 */
#include "simgen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using simgen::Config;
using simgen::parse_bus_setting;
using visa::sim::Bus;

TEST(BusSetting, FieldsAndDefaults)
{
    std::vector<Config> out;
    std::string error;
    // The second entry puts blanks around the resource, the keys, the '=' and the values, and
    // writes MODEL in capitals; neither may matter. The ';' at the end must not produce a fourth
    // entry.
    ASSERT_TRUE(parse_bus_setting(
        "VXI0::3::INSTR,model=7468K,fw=2.0,slot=3,la=24;"
        " GPIB-VXI0::9::INSTR , MODEL = 7400-1-2 , serial=SN7, maker=ACME, manf=3412, code=7401 ;"
        "vxi0::40::instr;",
        out, error))
        << error;
    EXPECT_EQ(error, "");
    ASSERT_EQ(out.size(), 3u);

    EXPECT_EQ(out[0].resource, "VXI0::3::INSTR");
    EXPECT_EQ(out[0].model, "7468K");
    EXPECT_EQ(out[0].firmware, "2.0");
    EXPECT_EQ(out[0].slot, 3);
    // An explicit la wins over the 3 in the resource name. The second entry has no la and so gets
    // 9 from its resource.
    EXPECT_EQ(out[0].logical_address, 24);

    EXPECT_EQ(out[1].resource, "GPIB-VXI0::9::INSTR");
    EXPECT_EQ(out[1].model, "7400-1-2");
    EXPECT_EQ(out[1].serial, "SN7");
    EXPECT_EQ(out[1].maker, "ACME");
    EXPECT_EQ(out[1].manufacturer_id, 3412);
    EXPECT_EQ(out[1].model_code, 7401);
    EXPECT_EQ(out[1].logical_address, 9);  // from the resource

    const Config defaults;
    // The resource keeps the spelling of the setting; it is not turned into capitals.
    EXPECT_EQ(out[2].resource, "vxi0::40::instr");
    EXPECT_EQ(out[2].model, defaults.model);
    EXPECT_EQ(out[2].firmware, defaults.firmware);
    EXPECT_EQ(out[2].slot, defaults.slot);
    EXPECT_EQ(out[2].logical_address, 40);
    // Without a code key the value stays -1, which makes a Generator derive the code from its
    // model text.
    EXPECT_EQ(out[2].model_code, -1);
}

// Unquoted values lose their outer blanks, as the second entry of the test above shows. Quotes
// protect the blanks and are themselves dropped.
TEST(BusSetting, QuotesKeepBlanksAroundAModel)
{
    std::vector<Config> out;
    std::string error;
    ASSERT_TRUE(parse_bus_setting("VXI0::1::INSTR,model=\" 7400-1-2 \"", out, error)) << error;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].model, " 7400-1-2 ");
}

TEST(BusSetting, NothingToInstall)
{
    for (const char* text : {"", "   ", ";", " ; ;"}) {
        // The list starts with one element, so finding it empty proves that the parser clears it
        // even when there is nothing to add.
        std::vector<Config> out(1);
        std::string error;
        EXPECT_TRUE(parse_bus_setting(text, out, error)) << '"' << text << '"';
        EXPECT_TRUE(out.empty());
    }
}

// A setting that must be refused, and the complete message expected for it.
struct Refusal {
    const char* text;
    const char* error;
};

class BusSettingRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(BusSettingRefusal, NamesTheBadEntryAndGivesNothing)
{
    std::vector<Config> out(2);  // whatever was there goes
    std::string error;
    EXPECT_FALSE(parse_bus_setting(GetParam().text, out, error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_TRUE(out.empty());
}

// Entries count from 1 and blank ones count too: in "VXI0::3::INSTR;;vxi0::3::instr" the duplicate
// is entry 3. Resources and keys are compared without regard to case, so SLOT repeats slot.
// Numbers are plain decimal digits, which rules out 0x10 and 7.4e3. An empty field after a ',' is
// an error, unlike an empty entry after a ';'.
INSTANTIATE_TEST_SUITE_P(
    Table, BusSettingRefusal,
    ::testing::Values(
        Refusal{"VXI0::3::INSTR,slot=300", "KX7468_SIMBUS entry 1 (\"VXI0::3::INSTR,slot=300\"): "
                                           "slot must be a whole number from 0 to 255, "
                                           "not \"300\""},
        Refusal{"VXI0::1::INSTR;VXI0::3::INSTR,la=-1",
                "KX7468_SIMBUS entry 2 (\"VXI0::3::INSTR,la=-1\"): la must be a whole number from "
                "0 to 255, "
                "not \"-1\""},
        Refusal{"VXI0::3::INSTR,la=0x10", "KX7468_SIMBUS entry 1 (\"VXI0::3::INSTR,la=0x10\"): la "
                                          "must be a whole number from 0 to 255, "
                                          "not \"0x10\""},
        Refusal{"VXI0::3::INSTR,manf=70000",
                "KX7468_SIMBUS entry 1 (\"VXI0::3::INSTR,manf=70000\"): manf must be a whole "
                "number from 0 to "
                "65535, not \"70000\""},
        Refusal{"VXI0::3::INSTR,code=7.4e3",
                "KX7468_SIMBUS entry 1 (\"VXI0::3::INSTR,code=7.4e3\"): code must be a whole "
                "number from 0 to "
                "65535, not \"7.4e3\""},
        Refusal{"VXI0::3::INSTR;VXI0::4::INSTR,colour=red",
                "KX7468_SIMBUS entry 2 (\"VXI0::4::INSTR,colour=red\"): unknown key \"colour\" "
                "(known keys: "
                "model, fw, slot, la, manf, code, serial, maker, ref, delay)"},
        Refusal{"VXI0::3::INSTR;;vxi0::3::instr",
                "KX7468_SIMBUS entry 3 (\"vxi0::3::instr\"): resource vxi0::3::instr is already "
                "given in entry 1"},
        Refusal{"ASRL1,model=7468K", "KX7468_SIMBUS entry 1 (\"ASRL1,model=7468K\"): \"ASRL1\" is "
                                     "not a VISA INSTR resource (expected "
                                     "a form like VXI0::3::INSTR)"},
        Refusal{"VXI0::3::MEMACC", "KX7468_SIMBUS entry 1 (\"VXI0::3::MEMACC\"): "
                                   "\"VXI0::3::MEMACC\" is not a VISA INSTR resource "
                                   "(expected a form like VXI0::3::INSTR)"},
        Refusal{",model=7468K", "KX7468_SIMBUS entry 1 (\",model=7468K\"): \"\" is not a VISA "
                                "INSTR resource (expected a form like "
                                "VXI0::3::INSTR)"},
        Refusal{
            "VXI0::3::INSTR,model",
            "KX7468_SIMBUS entry 1 (\"VXI0::3::INSTR,model\"): field \"model\" is not key=value"},
        Refusal{"VXI0::3::INSTR,model=",
                "KX7468_SIMBUS entry 1 (\"VXI0::3::INSTR,model=\"): key model has no value"},
        Refusal{
            "VXI0::3::INSTR,slot=3,SLOT=4",
            "KX7468_SIMBUS entry 1 (\"VXI0::3::INSTR,slot=3,SLOT=4\"): key slot is given twice"},
        Refusal{"VXI0::3::INSTR,,model=7468K",
                "KX7468_SIMBUS entry 1 (\"VXI0::3::INSTR,,model=7468K\"): empty field after a ','"},
        Refusal{
            "VXI0::3::INSTR,model=7468K,",
            "KX7468_SIMBUS entry 1 (\"VXI0::3::INSTR,model=7468K,\"): empty field after a ','"}));

// --- Installing from the environment -----------------------------------------------

class Environment : public ::testing::Test {
protected:
    // The variable may be inherited from the shell that runs the tests, and the bus outlives a
    // single test, so both are emptied first.
    void SetUp() override
    {
        Bus::instance().clear();
        unsetenv("KX7468_SIMBUS");
    }
    void TearDown() override
    {
        unsetenv("KX7468_SIMBUS");
        Bus::instance().clear();
    }
};

TEST_F(Environment, UnsetOrEmptyLeavesTheBusEmpty)
{
    // Starts non-empty so that the check below proves that success clears an old message.
    std::string error = "old";
    EXPECT_TRUE(simgen::install_from_environment(error));
    EXPECT_EQ(error, "");
    setenv("KX7468_SIMBUS", "  ", 1);
    EXPECT_TRUE(simgen::install_from_environment(error));
    EXPECT_TRUE(Bus::instance().resources().empty());
}

TEST_F(Environment, InstallsGeneratorsInOrder)
{
    setenv("KX7468_SIMBUS",
           "VXI0::3::INSTR,model=7468K,slot=3;GPIB-VXI0::9::INSTR,model=7400-1-2,slot=5", 1);
    std::string error;
    ASSERT_TRUE(simgen::install_from_environment(error)) << error;
    EXPECT_EQ(Bus::instance().resources(),
              (std::vector<std::string>{"VXI0::3::INSTR", "GPIB-VXI0::9::INSTR"}));

    // The bus hands back a general device pointer; the cast gives access to the generator's own
    // methods and yields null if another kind of device is found.
    auto two =
        std::dynamic_pointer_cast<simgen::Generator>(Bus::instance().find("GPIB-VXI0::9::INSTR"));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->channel_count(), 2);
    EXPECT_EQ(two->config().slot, 5);
}

// Installing is all or nothing: entry 1 is valid by itself, yet it must not reach the bus when
// entry 2 is refused.
TEST_F(Environment, ABadEntryInstallsNothing)
{
    setenv("KX7468_SIMBUS", "VXI0::3::INSTR,model=7468K;VXI0::4::INSTR,slot=many", 1);
    std::string error;
    EXPECT_FALSE(simgen::install_from_environment(error));
    EXPECT_EQ(error, "KX7468_SIMBUS entry 2 (\"VXI0::4::INSTR,slot=many\"): slot must be a whole "
                     "number from 0 to "
                     "255, not \"many\"");
    EXPECT_TRUE(Bus::instance().resources().empty());
}

// The clash is in the second entry and differs in case from the resource on the bus.
// VXI0::3::INSTR comes before it and is free, but must not be installed either.
TEST_F(Environment, AResourceAlreadyOnTheBusInstallsNothing)
{
    simgen::Config existing;
    existing.resource = "VXI0::4::INSTR";
    simgen::add_generator(existing);
    setenv("KX7468_SIMBUS", "VXI0::3::INSTR;vxi0::4::INSTR", 1);
    std::string error;
    EXPECT_FALSE(simgen::install_from_environment(error));
    // This message carries no entry number, and it spells the resource as the setting does, not as
    // the bus does.
    EXPECT_EQ(error, "KX7468_SIMBUS: vxi0::4::INSTR is already on the simulated bus");
    EXPECT_EQ(Bus::instance().resources(), std::vector<std::string>{"VXI0::4::INSTR"});
}

}  // namespace
