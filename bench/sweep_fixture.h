// The sweep panel against a simulated 7468K, as the sweep's benchmarks set
// it up: the driver connected, the main and sweep panels loaded.
#pragma once

#include "kx7468fp.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "main_panel.h"
#include "model.h"
#include "settings.h"
#include "simgen.h"
#include "sweep.h"
#include "userint.h"

#include <cstdio>
#include <memory>

namespace bench {

// Connects the driver to a simulated 7468K and loads the main and sweep
// panels (not displayed).  nullptr, after saying why on stderr, when either
// fails.
inline std::shared_ptr<simgen::Generator> open_sweep_fixture()
{
    simgen::Config config;
    config.resource = "VXI0::3::INSTR";
    auto generator = simgen::add_generator(config);
    if (kx7468k_init(config.resource.c_str(), VI_TRUE, VI_TRUE, &instrument_session) < 0) {
        std::fprintf(stderr, "cannot connect to the simulated generator\n");
        return nullptr;
    }
    demo_mode = 0;
    std::snprintf(instrument_model, sizeof instrument_model, "%s", "7468K");
    main_panel = LoadPanel(0, "kx7468fp.uir", MAIN);
    if (main_panel <= 0 || load_centred_panel(&sweep_panel, SWEEP) <= 0) {
        std::fprintf(stderr, "panels not loaded: %s\n", userint::last_error().c_str());
        return nullptr;
    }
    return generator;
}

// Disconnects and forgets the panels and the view.
inline void close_sweep_fixture()
{
    kx7468k_close(instrument_session);
    userint::Toolkit::instance().reset();
    userint::Toolkit::instance().set_view(nullptr);
}

}  // namespace bench
