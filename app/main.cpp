// The front panel executable: brings up the platform (display, simulated
// bus, VXI-11 gateways, which VISA serves, driver trace, Qt view of the panel toolkit, the VISA
// wait hook), then runs the program.
#include "observer.h"
#include "qtview.h"
#include "simgen.h"
#include "startup.h"
#include "visa.h"
#include "visa_library.h"
#include "vxi11.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool is_set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char* argv[])
{
    if (!is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY") && !is_set("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "kx7468fp: no display found.\n"
                     "The front panel is a desktop program: run it in a desktop session, or\n"
                     "without one under a virtual display:  xvfb-run -a %s\n",
                     argc > 0 ? argv[0] : "kx7468fp");
        return 2;
    }

    QApplication application(argc, argv);

    std::string error;
    if (!simgen::install_from_environment(error)) {
        std::fprintf(stderr, "kx7468fp: %s\n", error.c_str());
        return 2;
    }
    if (!visa::vxi11::install_gateways_from_environment(error)) {
        std::fprintf(stderr, "kx7468fp: %s\n", error.c_str());
        return 2;
    }
    // The system's VISA when one is installed and works; else our own layer.
    const visa::LibraryChoice choice = visa::use_system_library();
    kx7468k::enable_trace_from_environment();
    for (const std::string& problem : choice.problems) {
        std::fprintf(stderr, "kx7468fp: VISA library not used: %s\n", problem.c_str());
        kx7468k::trace_note("VISA library not used: " + problem);
    }
    kx7468k::trace_note("VISA: " + visa::implementation());

    userint::qt::QtView view;
    userint::Toolkit::instance().set_view(&view);
    // A driver call to a silent generator blocks up to its timeout; the
    // windows stay painted meanwhile and take no input.
    visa::set_wait_hook([](void*) { userint::keep_painted(); }, nullptr);
    const int result = front_panel_main(argc, argv);
    visa::set_wait_hook(nullptr, nullptr);
    userint::Toolkit::instance().set_view(nullptr);
    return result;
}
