#include "start_values.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Plain arrays: zero before any registration runs, whatever the order in
// which the modules are initialised.
constexpr int MAX_REGISTRATIONS = 64;
void (*restorers[MAX_REGISTRATIONS])();
int restorer_count;

}  // namespace

StartValuesRegistration::StartValuesRegistration(void (*restore)())
{
    if (restorer_count == MAX_REGISTRATIONS) {
        std::fputs("kx7468fp: too many start-value registrations\n", stderr);
        std::abort();
    }
    restorers[restorer_count++] = restore;
}

void restore_start_values()
{
    for (int i = 0; i < restorer_count; ++i)
        restorers[i]();
}
