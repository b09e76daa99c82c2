#include "discovery.h"

#include "callback.h"
#include "check.h"
#include "connection.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "report_error.h"

#include <cstdio>
#include <cstring>

namespace {

// Supported generators: the maker's VXI manufacturer code and the family's
// model codes.
constexpr ViUInt16 MANUFACTURER_CODE = 3412;
constexpr ViUInt16 MODEL_CODES[] = {7400, 7401, 7402, 7466, 7467, 7468};

// Controls of the selection panel, row n at index n-1.
struct SelectionRow {
    int button, descriptor, slot, logicalAddress;
};
constexpr SelectionRow SELECTION_ROWS[MAX_FOUND] = {
    {SELECT_BUTTON_1, SELECT_DESCRIPTOR_1, SELECT_SLOT_1, SELECT_LA_1},
    {SELECT_BUTTON_2, SELECT_DESCRIPTOR_2, SELECT_SLOT_2, SELECT_LA_2},
    {SELECT_BUTTON_3, SELECT_DESCRIPTOR_3, SELECT_SLOT_3, SELECT_LA_3},
    {SELECT_BUTTON_4, SELECT_DESCRIPTOR_4, SELECT_SLOT_4, SELECT_LA_4},
    {SELECT_BUTTON_5, SELECT_DESCRIPTOR_5, SELECT_SLOT_5, SELECT_LA_5},
    {SELECT_BUTTON_6, SELECT_DESCRIPTOR_6, SELECT_SLOT_6, SELECT_LA_6},
    {SELECT_BUTTON_7, SELECT_DESCRIPTOR_7, SELECT_SLOT_7, SELECT_LA_7},
    {SELECT_BUTTON_8, SELECT_DESCRIPTOR_8, SELECT_SLOT_8, SELECT_LA_8},
};

int found_count = 0;

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Appends every supported generator among the matches of `expression` to
// found_descriptors, up to MAX_FOUND in all.
void search(const char* expression)
{
    ViChar descriptor[VI_FIND_BUFLEN] = "";
    ViFindList list = 0;
    ViUInt32 matches = 0;
    if (viFindRsrc(resource_manager, expression, &list, &matches, descriptor) < VI_SUCCESS) return;
    for (ViUInt32 i = 0; i < matches && found_count < MAX_FOUND; ++i) {
        // The first match comes with the search; a failed step skips its match.
        if (i > 0 && viFindNext(list, descriptor) < VI_SUCCESS) continue;
        if (is_746X(descriptor)) {
            std::snprintf(found_descriptors[found_count], DESCRIPTOR_LEN, "%s", descriptor);
            ++found_count;
        }
    }
    viClose(list);
}

// Fills the row of one found generator; false when it cannot be reached.
bool fill_selection_row(int panel, const SelectionRow& row, const char* descriptor)
{
    ViSession session = 0;
    if (viOpen(resource_manager, descriptor, VI_NULL, VI_NULL, &session) < VI_SUCCESS) return false;
    ViUInt16 logicalAddress = 0;
    ViInt16 slot = 0;
    const bool read = viGetAttribute(session, VI_ATTR_VXI_LA, &logicalAddress) >= VI_SUCCESS &&
                      viGetAttribute(session, VI_ATTR_SLOT, &slot) >= VI_SUCCESS;
    viClose(session);
    if (!read) return false;

    char number[16];
    SetCtrlVal(panel, row.descriptor, descriptor);
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(static_cast<ViUInt16>(slot)));
    SetCtrlVal(panel, row.slot, number);
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(logicalAddress));
    SetCtrlVal(panel, row.logicalAddress, number);
    return true;
}

// Rows past the generators found are hidden; a row whose generator could not
// be read stays, empty, with its pick button dimmed.
void show_selection_rows(int panel, const int* filled, int filledCount)
{
    for (int n = 0; n < MAX_FOUND; ++n) {
        const SelectionRow& row = SELECTION_ROWS[n];
        if (n >= found_count) {
            for (int control : {row.button, row.descriptor, row.slot, row.logicalAddress})
                SetCtrlAttribute(panel, control, ATTR_VISIBLE, 0);
            continue;
        }
        bool isFilled = false;
        for (int i = 0; i < filledCount; ++i)
            isFilled = isFilled || filled[i] == n;
        if (!isFilled) SetCtrlAttribute(panel, row.button, ATTR_DIMMED, 1);
    }
}

int select_generator()
{
    const int panel = LoadPanel(0, PANEL_FILE, SELECT);
    if (panel < 0) {
        // Without the panel nobody can choose; the demonstration is still offered.
        MessagePopup("Autoconnect Error", userint::last_error().c_str());
        return run_demo_mode_query();
    }
    SetPanelAttribute(panel, ATTR_TOP, VAL_AUTO_CENTER);
    SetPanelAttribute(panel, ATTR_LEFT, VAL_AUTO_CENTER);
    DisplayPanel(panel);
    for (const SelectionRow& row : SELECTION_ROWS)
        SetCtrlVal(panel, row.button, 0);

    int filled[MAX_FOUND];
    int filledCount = 0;
    for (int n = 0; n < found_count; ++n)
        if (fill_selection_row(panel, SELECTION_ROWS[n], found_descriptors[n]))
            filled[filledCount++] = n;

    show_selection_rows(panel, filled, filledCount);

    if (filledCount == 0) {
        MessagePopup("Autoconnect Error", "VISA errors prevent selection of 7468");
        DiscardPanel(panel);
        return run_demo_mode_query();
    }

    // Poll the filled rows' pick buttons in turn until one is pressed; no
    // time limit and no cancel.  Every filled row is read after each round of
    // events, so a press is seen at once rather than after one idle wait per
    // row.
    int chosen = -1;
    while (chosen < 0) {
        ProcessSystemEvents();
        for (int i = 0; i < filledCount && chosen < 0; ++i) {
            int picked = 0;
            GetCtrlVal(panel, SELECTION_ROWS[filled[i]].button, &picked);
            if (picked != 0) chosen = filled[i];
        }
    }

    // The connection removes the selection panel, whether it succeeds or not.
    return connect_to_descriptor(found_descriptors[chosen], panel);
}

}  // namespace

int autoconnect()
{
    found_count = 0;
    std::memset(found_descriptors, 0, sizeof found_descriptors);

    if (check(viOpenDefaultRM(&resource_manager), "VISA Error",
              "viOpenDefaultRM() call failed\nPlease ensure VISA has been installed on this "
              "computer\n",
              CursorAfterReport::LeaveOff))
        return run_demo_mode_query();

    search("VXI?*INSTR");
    search("GPIB-VXI?*INSTR");
    demo_mode = 0;

    if (found_count == 0) return run_demo_mode_query();
    if (found_count == 1) return connect_to_descriptor(found_descriptors[0], 0);
    return select_generator();
}

int is_746X(const char* descriptor)
{
    ViSession session = 0;
    if (viOpen(resource_manager, descriptor, VI_NULL, VI_NULL, &session) < VI_SUCCESS) return 0;

    ViUInt16 manufacturer = 0;
    if (viGetAttribute(session, VI_ATTR_MANF_ID, &manufacturer) < VI_SUCCESS ||
        manufacturer != MANUFACTURER_CODE) {
        viClose(session);
        return 0;
    }

    ViUInt16 model = 0;
    bool known = false;
    if (viGetAttribute(session, VI_ATTR_MODEL_CODE, &model) >= VI_SUCCESS)
        for (ViUInt16 code : MODEL_CODES)
            known = known || model == code;
    viClose(session);
    return known ? 1 : 0;
}

int connect_to_descriptor(const char* descriptor, int selectionPanel)
{
    ViSession session = 0;
    const ViStatus status = kx7468k_init(descriptor, VI_TRUE, VI_TRUE, &session);
    if (status < VI_SUCCESS) {
        // A long descriptor is cut to fit the phrase.
        char phrase[256];
        std::snprintf(phrase, sizeof phrase, "initializing 7468 descriptor '%s'", descriptor);
        ReportError("Initialization Error", phrase, status);
        if (selectionPanel > 0) DiscardPanel(selectionPanel);
        return run_demo_mode_query();
    }

    check(kx7468k_output(session, 0), "Output On/Off Error", "turning output off",
          CursorAfterReport::LeaveOff);

    instrument_session = session;
    std::snprintf(connected_resource, sizeof connected_resource, "%s", descriptor);

    // A failed query is reported, so that what follows from an unknown model
    // (refusals of queries the model lacks, an empty waveform list) has a
    // cause on screen; the connection goes on with an empty model.  The reply
    // starts empty: a failed query or a reply without a comma gives no model.
    char reply[512] = {};
    check(kx7468k_query_instrument_data(session, "*IDN?", reply, sizeof reply),
          "Identify Instrument Error", "reading the instrument's model",
          CursorAfterReport::LeaveOff);
    reply[sizeof reply - 1] = '\0';

    // The model is the second comma-separated field.
    char model[SETTING_TEXT_LEN] = {};
    if (const char* first = std::strchr(reply, ',')) {
        const std::size_t length = std::strcspn(first + 1, ",");
        std::memcpy(model, first + 1, length);  // reply and model are the same size
    }
    trim_spaces(model);
    std::snprintf(model_caption, sizeof model_caption, "%s", model);
    channel_count = get_channel_count(model);
    std::snprintf(instrument_model, sizeof instrument_model, "%s", model);
    if (selectionPanel > 0) DiscardPanel(selectionPanel);
    return 0;
}

int run_demo_mode_query()
{
    if (ConfirmPopup("No 7468's Found",
                     "No 7468's have been found in this system.\n\nDo you want to run the "
                     "demonstration?") != 1)
        return -1;
    demo_mode = 1;
    std::strcpy(model_caption, "7468K");
    std::strcpy(instrument_model, "7468K");
    return 0;
}

void trim_spaces(char* text)
{
    if (text == nullptr) return;
    const char* start = text;
    while (is_space(*start))
        ++start;
    std::size_t length = std::strlen(start);
    std::memmove(text, start, length + 1);
    while (length > 0 && is_space(text[length - 1]))
        text[--length] = '\0';
}

ViInt16 get_channel_count(char* model)
{
    if (std::strncmp(model, "7400", 4) != 0) return 1;
    ViInt16 count = 1;
    if (const char* dash = std::strchr(model, '-'); dash && std::strchr(dash + 1, '-')) count = 2;
    std::strcpy(model, "7400");
    return count;
}
