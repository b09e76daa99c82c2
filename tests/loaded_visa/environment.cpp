// With KX7468_VISA_LIBRARY set, the test program runs every test through the
// run-time loading path: the named library is loaded as the system VISA
// before the first test, and a library that does not load fails the run.
#include "visa_library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

class LoadedVisa : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* file = std::getenv("KX7468_VISA_LIBRARY");
        if (!file || !*file) return;
        std::string reason;
        if (!visa::load_library(file, reason)) {
            std::fprintf(stderr, "cannot load %s: %s\n", file, reason.c_str());
            std::abort();
        }
        std::printf("VISA: %s\n", visa::implementation().c_str());
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new LoadedVisa);

}  // namespace
