// Connection state: which generator the program talks to, or that it runs
// the demonstration.  Set by discovery and start-up, read everywhere.
#pragma once

#include "settings.h"
#include "visa.h"

inline constexpr int MAX_FOUND = 8;
inline constexpr int DESCRIPTOR_LEN = 256;
extern ViSession instrument_session;
extern ViSession resource_manager;
extern char instrument_model[SETTING_TEXT_LEN];
extern char model_caption[SETTING_TEXT_LEN];
extern int demo_mode;
extern ViInt16 channel_count;
extern char found_descriptors[MAX_FOUND][DESCRIPTOR_LEN];
extern ViInt16 instrument_slot;
// The resource the session was opened on; empty in the demonstration.
extern char connected_resource[DESCRIPTOR_LEN];
