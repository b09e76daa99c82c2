#include "sweep_wait.h"

#include "kx7468fp.h"
#include "lifecycle.h"
#include "userint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Where the wait stands: what is done, and the stretch under way.
double wait_total = 0.0;
double wait_done = 0.0;  // seconds of the stretches already over
double step_start = 0.0;
double step_length = 0.0;
bool step_running = false;
// What the notice shows now, so a tick changes a control only when it must.
double shown_percent = -1.0;
long shown_seconds = -1;

void show_progress()
{
    if (sweep_wait_panel <= 0) return;
    double elapsed = 0.0;
    if (step_running) elapsed = std::clamp(Timer() - step_start, 0.0, step_length);
    const double done = wait_done + elapsed;
    const double percent = wait_total > 0.0 ? std::min(100.0, 100.0 * done / wait_total) : 100.0;
    // A tenth of a percent is the bar's own resolution.
    if (std::fabs(percent - shown_percent) >= 0.1 || (percent == 100.0 && shown_percent != 100.0)) {
        shown_percent = percent;
        SetCtrlVal(sweep_wait_panel, SWEEP_WAIT_PROGRESS, percent);
    }
    const long left = std::lround(std::ceil(std::max(0.0, wait_total - done)));
    if (left != shown_seconds) {
        shown_seconds = left;
        char text[64];
        std::snprintf(text, sizeof text, "%ld s", left);
        SetCtrlVal(sweep_wait_panel, SWEEP_WAIT_LEFT, text);
    }
}

void close_step()
{
    if (!step_running) return;
    wait_done += step_length;
    step_running = false;
}

}  // namespace

void show_sweep_wait(double totalSeconds)
{
    wait_total = totalSeconds;
    wait_done = 0.0;
    step_running = false;
    shown_percent = -1.0;
    shown_seconds = -1;
    if (load_centred_panel(&sweep_wait_panel, SWEEP_WAIT) < 0) return;
    SetPanelAttribute(sweep_wait_panel, ATTR_DIMMED, 0);
    show_progress();
    DisplayPanel(sweep_wait_panel);
    userint::set_busy_tick(show_progress);
}

void sweep_wait_step(const char* what, double seconds)
{
    close_step();
    step_start = Timer();
    step_length = seconds;
    step_running = true;
    if (sweep_wait_panel > 0) SetCtrlVal(sweep_wait_panel, SWEEP_WAIT_STEP, what);
    show_progress();
}

void sweep_wait_restart_step()
{
    step_start = Timer();
    show_progress();
}

void discard_sweep_wait()
{
    userint::set_busy_tick(nullptr);
    step_running = false;
    if (sweep_wait_panel > 0) DiscardPanel(sweep_wait_panel);
    sweep_wait_panel = 0;
}
