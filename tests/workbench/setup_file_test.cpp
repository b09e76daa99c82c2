// Setup files: the reader's refusals (what and where), the round trip of
// every setting, and what a model lacks.
#include "setup_file.h"
#include "start_values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace fp::workbench;
using testing::HasSubstr;

namespace {

// A valid file around one settings list (its first entry is on line 9).
std::string file_with(const std::string& settings, const std::string& head = "")
{
    return "{\n"
           "  \"format\": \"kx7468fp setup\",\n"
           "  \"version\": 1,\n"
           "  \"model\": \"7468K\",\n"
           "  \"firmware\": \"3.17\",\n"
           "  \"format_mode\": 0,\n"
           "  \"channel\": 1," +
           head +
           "\n"
           "  \"settings\": [\n" +
           settings + "\n  ]\n}\n";
}

TEST(SetupFileReader, BadFilesAreRefusedWithWhatAndWhere)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t line, column;
        const char* message;
    };
    // Twenty levels against a limit of eight. The top object and the settings list are levels 1
    // and 2, and the brackets begin in column 5 as level 3, so the ninth level opens in column 11,
    // where the error is expected.
    const std::string deep = std::string(20, '[') + std::string(20, ']');
    // Lines and columns count from 1. For a bad entry the position is that of its value, not its
    // name: the unknown colour is reported in column 13, where "red" starts. When something is
    // missing there is no value to point to, so the position is the opening brace of the object
    // that lacks it. Changing the spacing in file_with() or in a case shifts these columns.
    const std::vector<Case> cases{
        {"not JSON", "{\n  \"format\": kx7468fp\n}", 2, 13, "not JSON: syntax error"},
        {"empty", "", 1, 1, "not JSON"},
        {"a list, not an object", "[]", 1, 1, "the file holds a list, not a setup object"},
        {"another format", "{\"format\": \"other\", \"version\": 1}", 1, 12,
         "the format is \"other\", not \"kx7468fp setup\""},
        {"format missing", "{\"version\": 1}", 1, 1, "\"format\" is missing"},
        {"newer version", "{\"format\": \"kx7468fp setup\",\n\"version\": 2}", 2, 12,
         "version 2 of the setup format; this program reads version 1"},
        {"version as text", "{\"format\": \"kx7468fp setup\", \"version\": \"1\"}", 1, 41,
         "\"version\" is text, not a whole number"},
        {"unknown top entry", file_with("", "\n  \"colour\": \"red\","), 8, 13,
         "unknown entry \"colour\""},
        {"format mode 2", file_with("", "\n  \"format_mode\": 2,"), 8, 18,
         "\"format_mode\" is 2, not 0 or 1"},
        {"unknown setting",
         file_with("    {\"name\": \"frequency\", \"type\": \"double\", \"value\": 1}"), 9, 14,
         "unknown setting \"frequency\""},
        {"wrong type name",
         file_with("    {\"name\": \"freq\", \"type\": \"int16\", \"value\": 1}"), 9, 30,
         "setting \"freq\" is of type double, not int16"},
        {"text for a number",
         file_with("    {\"name\": \"freq\", \"type\": \"double\", \"value\": \"1 MHz\"}"), 9, 49,
         "setting \"freq\" (double) holds text, not a number"},
        {"fraction for an int16",
         file_with("    {\"name\": \"sine_phase\", \"type\": \"int16\", \"value\": 1.5}"), 9, 54,
         "setting \"sine_phase\" (int16) holds a number, not a whole number"},
        {"int16 overflow",
         file_with("    {\"name\": \"sine_phase\", \"type\": \"int16\", \"value\": 40000}"), 9, 54,
         "setting \"sine_phase\": 40000 is outside -32768 to 32767"},
        {"1e400", file_with("    {\"name\": \"freq\", \"type\": \"double\", \"value\": 1e400}"), 9,
         49, "the number 1e400 is outside what a setting can hold"},
        {"huge text",
         file_with("    {\"name\": \"fm_filename\", \"type\": \"text\", \"value\": \"" +
                   std::string(100000, 'a') + "\"}"),
         9, 54, "a text of 100000 characters; at most 511 are taken"},
        {"deep nesting", file_with("    " + deep), 9, 11, "nested deeper than 8 levels"},
        {"given twice",
         file_with("    {\"name\": \"freq\", \"type\": \"double\", \"value\": 1},\n"
                   "    {\"name\": \"freq\", \"type\": \"double\", \"value\": 2}"),
         10, 14, "setting \"freq\" is given twice"},
        {"value missing", file_with("    {\"name\": \"freq\", \"type\": \"double\"}"), 9, 5,
         "setting \"freq\" has no \"value\""},
        {"extra entry in a setting",
         file_with(
             "    {\"name\": \"freq\", \"type\": \"double\", \"value\": 1, \"unit\": \"Hz\"}"),
         9, 60, "unknown entry \"unit\" in a setting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SetupRead r = read_setup(c.text);
        ASSERT_FALSE(r.setup.has_value());
        // Compared as a part of the message, so the JSON parser's own wording may follow the
        // expected words.
        EXPECT_THAT(r.error.what, HasSubstr(c.message));
        EXPECT_EQ(r.error.line, c.line) << r.error.text();
        EXPECT_EQ(r.error.column, c.column) << r.error.text();
    }
}

TEST(SetupFileReader, OversizedFileIsRefusedUnread)
{
    // One byte over the limit. Spaces alone are not valid JSON either, so getting the size message
    // shows that the size is checked before the parsing.
    const SetupRead r = read_setup(std::string(SETUP_MAX_BYTES + 1, ' '));
    ASSERT_FALSE(r.setup);
    EXPECT_THAT(r.error.text(), HasSubstr("a setup has at most 1048576"));
}

TEST(SetupFileWriter, EverySettingReadsBackExactly)
{
    // The settings are globals shared by the tests in this process, so they start from a known
    // state.
    restore_start_values();
    // Values a careless writer would lose: fractions, limits, texts to escape.
    current_freq = 1234567.891011;
    current_trigger_timer = 1.5e-5;
    // The lowest 16-bit and the highest 32-bit value: both must be accepted, while 40000 for the
    // same sine_phase is refused above. The frequency has 13 significant digits, which default
    // six-digit printing would round.
    current_sine_phase = -32768;
    current_burst_count = 2147483647;
    // Besides the quotes, the backslash before fm matters: written unescaped, JSON would read \f
    // as a form feed and the name would change without an error.
    std::snprintf(current_fm_filename, SETTING_TEXT_LEN, "%s", "mod \"files\"\\fm\u00e9.wvf");
    current_format_mode = 1;
    current_active_channel = 2;
    const fp::workbench::Setup saved = present_setup("7400", "3.17");
    // One entry for each row of the settings table, so a setting added to the table is covered
    // here without changing the test.
    EXPECT_EQ(saved.settings.size(), setting_rows().size());
    const std::string text = write_setup(saved);
    EXPECT_THAT(text, HasSubstr("\"format\": \"kx7468fp setup\""));
    EXPECT_THAT(text, HasSubstr("{\n      \"name\": \"freq\",\n      \"type\": \"double\","));

    // Puts the globals back, so a value taken from them and not from the text would differ from
    // what was saved.
    restore_start_values();
    const SetupRead read = read_setup(text);
    ASSERT_TRUE(read.setup) << read.error.text();
    EXPECT_EQ(read.setup->model, "7400");
    EXPECT_EQ(read.setup->firmware, "3.17");
    EXPECT_EQ(read.setup->formatMode, 1);
    EXPECT_EQ(read.setup->channel, 2);
    ASSERT_EQ(read.setup->settings.size(), saved.settings.size());
    for (std::size_t i = 0; i < saved.settings.size(); ++i) {
        EXPECT_EQ(read.setup->settings[i].name, saved.settings[i].name);
        // Compared exactly, without a tolerance: the written number has to give back the same
        // double. Entries are matched by index, so their order must survive as well.
        EXPECT_EQ(read.setup->settings[i].value, saved.settings[i].value) << saved.settings[i].name;
    }
}

TEST(SetupFileModels, OlderModelsLackWhatTheirGroupLacks)
{
    struct Case {
        const char* model;
        const char* setting;
        bool lacks;
    };
    // The answer depends on model and setting together. A plain 7468 lacks FM_deviation but has
    // AM_percent and freq, and the 7468K has FM_deviation. The last pair shows that the case of
    // the model's letter makes no difference.
    for (const Case& c : std::vector<Case>{{"7468", "format_mode", true},
                                           {"7468", "FM_deviation", true},
                                           {"7467H", "dpulse_period", true},
                                           {"7468H", "dc_level", true},
                                           {"7468", "AM_percent", false},
                                           {"7468", "freq", false},
                                           {"7468K", "FM_deviation", false},
                                           {"7468k", "FM_deviation", false}}) {
        EXPECT_EQ(model_lacks(c.model, c.setting), c.lacks) << c.model << " " << c.setting;
    }
}

}  // namespace
