/*
 * Checks which model groups a model name falls into. Each row writes a name into the global
 * instrument_model, which the group functions take no argument for, and compares all six answers.
 * The groups overlap, so no answer follows from another: 7467K is a K model, a 7467 and free of
 * the firmware range rule all at once.
 */
#include "connection.h"
#include "model_groups.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace {

struct Groups {
    // One expected answer per group function, in the order in which the test calls them; the rows
    // below fill them by position.
    bool older, noModulationQuery, is7400, kModel, model7467, noFirmwareRule;
};

struct ModelRow {
    const char* model;
    Groups groups;
};

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique.
// Other characters become underscores, and the index tells similar names apart: " 7468" in row 9
// gives "m_7468_9", and the empty name in row 10 gives "m_10".
std::string row_name(const ::testing::TestParamInfo<ModelRow>& row)
{
    std::string name = row.param.model;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return "m" + name + "_" + std::to_string(row.index);
}

class ModelGroupsTest : public ::testing::TestWithParam<ModelRow> {
protected:
    // The model name is a global of the program, so it is emptied again to keep one row from
    // affecting later tests.
    void TearDown() override { instrument_model[0] = '\0'; }
};

TEST_P(ModelGroupsTest, ModelBelongsToExactlyItsGroups)
{
    const ModelRow& row = GetParam();
    std::snprintf(instrument_model, sizeof instrument_model, "%s", row.model);
    EXPECT_EQ(is_older_model(), row.groups.older);
    EXPECT_EQ(lacks_modulation_type_query(), row.groups.noModulationQuery);
    EXPECT_EQ(is_model_7400(), row.groups.is7400);
    EXPECT_EQ(is_k_model(), row.groups.kModel);
    EXPECT_EQ(is_7467_model(), row.groups.model7467);
    EXPECT_EQ(lacks_firmware_range_rule(), row.groups.noFirmwareRule);
}

//                                              older  noMod  7400   K      7467   noFw
INSTANTIATE_TEST_SUITE_P(
    Family, ModelGroupsTest,
    ::testing::Values(ModelRow{"7468K", {false, false, false, true, false, true}},
                      ModelRow{"7468H", {true, true, false, false, false, false}},
                      ModelRow{"7468", {true, true, false, false, false, true}},
                      ModelRow{"7467H", {true, false, false, false, true, false}},
                      ModelRow{"7467K", {false, false, false, true, true, true}},
                      ModelRow{"74681H", {false, false, false, false, false, true}},
                      ModelRow{"7400", {false, false, true, false, false, true}},
                      // Exact, case-sensitive names: anything else is in no group.
                      ModelRow{"7468k", {false, false, false, false, false, false}},
                      ModelRow{"7400-1-2", {false, false, false, false, false, false}},
                      ModelRow{" 7468", {false, false, false, false, false, false}},
                      ModelRow{"", {false, false, false, false, false, false}}),
    row_name);
}  // namespace
