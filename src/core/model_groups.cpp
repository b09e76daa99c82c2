/*
 * Sorts models into groups by comparing whole names, so "74681H" is not taken for "7468H" and an
 * empty model name matches no group.
 */
#include "model_groups.h"

#include "connection.h"

#include <cstring>
#include <initializer_list>

namespace {
bool model_is_one_of(std::initializer_list<const char*> models)
{
    for (const char* m : models)
        if (std::strcmp(instrument_model, m) == 0) return true;
    return false;
}
}  // namespace

bool is_older_model() { return is_older_model(instrument_model); }
bool is_older_model(const char* model)
{
    for (const char* m : {"7468", "7468H", "7467H"})
        if (std::strcmp(model, m) == 0) return true;
    return false;
}
bool lacks_modulation_type_query() { return model_is_one_of({"7468", "7468H"}); }
bool is_model_7400() { return model_is_one_of({"7400"}); }
// Groups may overlap: 7467K belongs both here and to is_7467_model().
bool is_k_model() { return model_is_one_of({"7468K", "7467K"}); }
bool is_7467_model() { return model_is_one_of({"7467H", "7467K"}); }
bool lacks_firmware_range_rule()
{
    return model_is_one_of({"7468", "7468K", "7400", "74681H", "7467K"});
}
