// The front panel executable: reads the command line, brings up the platform
// (display, where the resource file is, simulated bus, VXI-11 gateways, which
// VISA serves, driver trace, Qt view of the panel toolkit, the VISA wait
// hook), then runs the program.
#include "model.h"
#include "observer.h"
#include "options.h"
#include "preview_window.h"
#include "qtview.h"
#include "simgen.h"
#include "startup.h"
#include "tool_windows.h"
#include "trace_window.h"
#include "version.h"
#include "visa.h"
#include "visa_library.h"
#include "vxi11.h"

#include <QApplication>

#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

namespace {

bool is_set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The resource file and the example folders sit beside the program in a build
// tree, and in FP_DATA_FROM_PROGRAM (../share/kx7468fp) when installed.
void find_resource_folder()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    const fs::path beside = program.parent_path();
    if (fs::exists(beside / "kx7468fp.uir", ec)) return;
    const fs::path installed = beside / FP_DATA_FROM_PROGRAM;
    if (fs::exists(installed / "kx7468fp.uir", ec))
        userint::Toolkit::instance().set_project_dir(fs::weakly_canonical(installed, ec).string());
}

int refuse(const std::string& why)
{
    std::fprintf(stderr, "kx7468fp: %s\nkx7468fp --help lists the options.\n", why.c_str());
    return 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const fp::CommandLine line = fp::parse_command_line(arguments);
    switch (line.action) {
    case fp::CommandLine::Action::Help:
    case fp::CommandLine::Action::Version: std::fputs(line.text.c_str(), stdout); return 0;
    case fp::CommandLine::Action::Refuse: return refuse(line.text);
    case fp::CommandLine::Action::Run: break;
    }
    for (const auto& [variable, value] : line.settings)
        ::setenv(variable.c_str(), value.c_str(), 1);

    if (!is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY") && !is_set("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "kx7468fp: no display found.\n"
                     "The front panel is a desktop program: run it in a desktop session, or\n"
                     "without one under a virtual display:  xvfb-run -a %s\n",
                     argc > 0 ? argv[0] : "kx7468fp");
        return 2;
    }

    // Qt is given no arguments: the command line is ours alone.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    find_resource_folder();

    std::string error;
    if (!simgen::install_from_environment(error)) {
        std::fprintf(stderr, "kx7468fp: %s\n", fp::name_the_option(error, line).c_str());
        return 2;
    }
    if (!visa::vxi11::install_gateways_from_environment(error)) {
        std::fprintf(stderr, "kx7468fp: %s\n", fp::name_the_option(error, line).c_str());
        return 2;
    }
    // The system's VISA when one is installed and works; else our own layer.
    const visa::LibraryChoice choice = visa::use_system_library();
    kx7468k::enable_trace_from_environment();
    // The trace's first line of every run says which program wrote it.
    kx7468k::trace_note(std::string("kx7468fp ") + fp::program_version());
    for (const std::string& problem : choice.problems) {
        std::fprintf(stderr, "kx7468fp: VISA library not used: %s\n", problem.c_str());
        kx7468k::trace_note("VISA library not used: " + problem);
    }
    kx7468k::trace_note("VISA: " + visa::implementation());

    userint::qt::QtView view;
    userint::Toolkit::instance().set_view(&view);
    // A driver call to a silent generator blocks up to its timeout; the
    // windows stay painted meanwhile and take no input, and the program
    // sleeps until the reply, a window event or the next busy tick.
    visa::set_wait_hook(
        [](void*, std::chrono::milliseconds most) { userint::keep_painted_for(most); },
        [](void*) { userint::wake_waiting(); }, nullptr);
    // The View menu's windows beside the panels: the trace and console, the
    // output preview.
    fp::workbench::set_tool_windows({.trace = fp::workbench::qt::show_trace_window,
                                     .preview = [] { fp::workbench::show_preview_window(); }});
    const int result = front_panel_main(argc, argv);
    fp::workbench::qt::close_trace_window();
    visa::set_wait_hook(nullptr, nullptr);
    userint::Toolkit::instance().set_view(nullptr);
    return result;
}
