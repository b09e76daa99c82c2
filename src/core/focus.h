// Many callbacks first move the input focus off the value controls of their
// panel, for every event, before they look at the event.
#pragma once

// The control that takes the focus on most panels; a panel whose control 2
// is a value control names another one.
inline constexpr int FIRST_CONTROL = 2;

void focus_first_control(int panel, int control = FIRST_CONTROL);
