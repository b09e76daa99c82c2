#include "binding.h"

#include "userint.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const EnteredValues::Value* EnteredValues::find(int control) const
{
    for (int i = 0; i < count; ++i)
        if (values[i].control == control) return &values[i];
    return nullptr;
}

ViInt16 EnteredValues::int16(int control) const
{
    const Value* value = find(control);
    return value ? value->int16 : ViInt16{0};
}

ViInt32 EnteredValues::int32(int control) const
{
    const Value* value = find(control);
    return value ? value->int32 : ViInt32{0};
}

ViReal64 EnteredValues::real64(int control) const
{
    const Value* value = find(control);
    return value ? value->real64 : 0.0;
}

const char* EnteredValues::text(int control) const
{
    const Value* value = find(control);
    return value ? value->text : "";
}

void show_settings(int panel, Bindings rows)
{
    for (const Binding& row : rows) {
        switch (row.setting.type) {
        case SettingType::Int16:
            SetCtrlVal(panel, row.control, *static_cast<ViInt16*>(row.setting.target));
            break;
        case SettingType::Int32:
            SetCtrlVal(panel, row.control,
                       static_cast<int>(*static_cast<ViInt32*>(row.setting.target)));
            break;
        case SettingType::Real64:
            SetCtrlVal(panel, row.control, *static_cast<ViReal64*>(row.setting.target));
            break;
        case SettingType::Text:
            SetCtrlVal(panel, row.control, static_cast<const char*>(row.setting.target));
            break;
        }
    }
}

void read_controls(int panel, Bindings rows, EnteredValues& entered)
{
    if (rows.size() > static_cast<std::size_t>(MAX_BOUND_CONTROLS)) {
        std::fputs("kx7468fp: a panel binds more controls than an entry holds\n", stderr);
        std::abort();
    }
    entered.count = 0;
    for (const Binding& row : rows) {
        EnteredValues::Value& value = entered.values[entered.count++];
        value = EnteredValues::Value{row.control, row.setting.type, 0, 0, 0.0, ""};
        switch (row.setting.type) {
        case SettingType::Int16: GetCtrlVal(panel, row.control, &value.int16); break;
        case SettingType::Int32: {
            int number = 0;
            GetCtrlVal(panel, row.control, &number);
            value.int32 = number;
            break;
        }
        case SettingType::Real64: GetCtrlVal(panel, row.control, &value.real64); break;
        case SettingType::Text:
            GetCtrlVal(panel, row.control, value.text, sizeof value.text);
            break;
        }
    }
}

void store_entered(Bindings rows, const EnteredValues& entered)
{
    for (const Binding& row : rows) {
        switch (row.setting.type) {
        case SettingType::Int16:
            *static_cast<ViInt16*>(row.setting.target) = entered.int16(row.control);
            break;
        case SettingType::Int32:
            *static_cast<ViInt32*>(row.setting.target) = entered.int32(row.control);
            break;
        case SettingType::Real64:
            *static_cast<ViReal64*>(row.setting.target) = entered.real64(row.control);
            break;
        case SettingType::Text:
            std::snprintf(static_cast<char*>(row.setting.target), SETTING_TEXT_LEN, "%s",
                          entered.text(row.control));
            break;
        }
    }
}
