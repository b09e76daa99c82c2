/*
 * Holds the connection state shared by the program and registers a function that puts it back to
 * its starting values; each initial value here must match the one that function assigns.
 */
#include "connection.h"

#include "start_values.h"

#include <cstring>

ViSession instrument_session = 0;
ViSession resource_manager = 0;
char instrument_model[SETTING_TEXT_LEN] = "";
char model_caption[SETTING_TEXT_LEN] = "";
int demo_mode = 0;
ViInt16 channel_count = 1;
char found_descriptors[MAX_FOUND][DESCRIPTOR_LEN];
ViInt16 instrument_slot = 0;
char connected_resource[DESCRIPTOR_LEN] = "";

namespace {

void restore_connection_start_values()
{
    instrument_session = 0;
    resource_manager = 0;
    instrument_model[0] = '\0';
    model_caption[0] = '\0';
    demo_mode = 0;
    channel_count = 1;
    // Clears every descriptor row, not just the first.
    std::memset(found_descriptors, 0, sizeof found_descriptors);
    instrument_slot = 0;
    connected_resource[0] = '\0';
}

}  // namespace

FP_REGISTER_START_VALUES(connection, restore_connection_start_values);
