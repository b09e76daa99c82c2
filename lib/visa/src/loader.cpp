// Loading the system's VISA library at run time (dlopen), and the choice of
// which VISA serves the calls.  Guide: docs/real-instruments.md.

#include "visa_library.h"

#include "loaded.h"
#include "simbus.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace visa {
namespace {

// The exact value "own" rules out system libraries. Another non-empty value names a file to try
// first, and an empty one counts as unset.
constexpr const char* variable = "KX7468_VISA_LIBRARY";

// Where VISA implementations install their library on Linux: the
// VXIplug&play tree, then the system library folders.
constexpr const char* usual_locations[] = {
    "/usr/local/vxipnp/linux/lib64/libvisa.so",
    "/usr/local/vxipnp/linux/lib/libvisa.so",
    "/opt/vxipnp/linux/lib64/libvisa.so",
    "/usr/lib/x86_64-linux-gnu/libvisa.so",
    "/usr/lib64/libvisa.so",
    "/usr/local/lib/libvisa.so",
    "/usr/lib/libvisa.so",
};

// Null means our own layer serves. It is atomic so that VISA calls can read it without taking the
// mutex in Chosen.
std::atomic<const detail::LoadedApi*> current{nullptr};

// The mutex guards file and kept.
struct Chosen {
    std::mutex mutex;
    std::string file;
    // Every library put in use stays: sessions it opened may outlive a switch.
    std::vector<std::unique_ptr<detail::LoadedApi>> kept;
};

Chosen& chosen()
{
    static Chosen c;
    return c;
}

// F is deduced from the slot, so the symbol is cast to the signature declared in LoadedApi. On
// failure the slot is left alone, which keeps the optional entries null, and the name joins a list
// such as "viOpen, viRead".
template <class F>
bool resolve(void* handle, const char* name, F& slot, std::string& missing)
{
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        missing += missing.empty() ? name : std::string(", ") + name;
        return false;
    }
    slot = reinterpret_cast<F>(symbol);
    return true;
}

std::string hex(ViStatus status)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

}  // namespace

namespace detail {

// The acquire pairs with the release store in load_library: a thread that sees the pointer also
// sees the filled table.
const LoadedApi* loaded_api() noexcept { return current.load(std::memory_order_acquire); }

}  // namespace detail

std::vector<std::string> library_candidates()
{
    std::vector<std::string> files;
    const char* named = std::getenv(variable);
    if (named && std::string(named) == "own") return files;
    if (named && *named) files.emplace_back(named);
    for (const char* file : usual_locations)
        files.emplace_back(file);
    return files;
}

// Opens the library, collects its calls, tries its resource manager and only then publishes the
// table. A false return leaves the current choice as it was and puts the cause in reason.
bool load_library(const std::string& file, std::string& reason)
{
    reason.clear();
    // Clears an older error, so that the text fetched below belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a later call.
    // RTLD_LOCAL keeps the library's vi... names out of symbol lookup for libraries loaded
    // afterwards.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        reason = why ? why : "cannot be loaded";
        return false;
    }
    // Never unloaded once in use, nor after it was given our bus.
    auto api = std::make_unique<detail::LoadedApi>();
    std::string missing;
    resolve(handle, "viOpenDefaultRM", api->open_default_rm, missing);
    resolve(handle, "viFindRsrc", api->find_rsrc, missing);
    resolve(handle, "viFindNext", api->find_next, missing);
    resolve(handle, "viOpen", api->open, missing);
    resolve(handle, "viClose", api->close, missing);
    resolve(handle, "viGetAttribute", api->get_attribute, missing);
    resolve(handle, "viSetAttribute", api->set_attribute, missing);
    resolve(handle, "viWrite", api->write, missing);
    resolve(handle, "viRead", api->read, missing);
    resolve(handle, "viClear", api->clear, missing);
    resolve(handle, "viStatusDesc", api->status_desc, missing);
    std::string optional;  // may be missing: the program does without them
    resolve(handle, "viParseRsrcEx", api->parse_rsrc_ex, optional);
    resolve(handle, "viParseRsrc", api->parse_rsrc, optional);
    resolve(handle, "viDisableEvent", api->disable_event, optional);
    resolve(handle, "viDiscardEvents", api->discard_events, optional);
    resolve(handle, "viReadSTB", api->read_stb, optional);
    resolve(handle, "viAssertTrigger", api->assert_trigger, optional);
    resolve(handle, "viLock", api->lock, optional);
    resolve(handle, "viUnlock", api->unlock, optional);
    resolve(handle, "viFlush", api->flush, optional);
    // All required names are tried first, so reason lists every missing one. The library can still
    // be closed because none of the calls looked up has been made and it has not been given the
    // bus.
    if (!missing.empty()) {
        reason = "lacks " + missing;
        dlclose(handle);
        return false;
    }
    // Our own layer built as a library serves this process's simulated bus.
    using Attach = int (*)(void*);
    // Other VISA libraries lack this symbol and skip the step. The bus crosses as a void pointer,
    // so both sides must be built with the same Bus layout.
    if (auto attach = reinterpret_cast<Attach>(dlsym(handle, "kx7468_visa_attach_bus")))
        attach(&sim::Bus::instance());

    ViSession manager = VI_NULL;
    // A library can load and still be unable to work, so one resource manager is opened as a trial
    // and closed again below. Only negative statuses are errors; positive ones are successes with
    // extra information.
    const ViStatus status = api->open_default_rm(&manager);
    if (status < VI_SUCCESS) {
        char text[256] = "";
        // No session exists yet, so the description is asked for with VI_NULL. If that fails too,
        // the message carries only the hexadecimal code.
        if (api->status_desc(VI_NULL, status, text) < VI_SUCCESS) text[0] = '\0';
        text[255] = '\0';
        reason = "cannot open its resource manager: viOpenDefaultRM returned " + hex(status) +
                 (text[0] ? std::string(" (") + text + ")" : std::string());
        return false;
    }
    api->close(manager);
    Chosen& c = chosen();
    std::lock_guard lock(c.mutex);
    c.file = file;
    // The pointer has to be taken before the next line moves api into kept, which leaves api
    // empty.
    current.store(api.get(), std::memory_order_release);
    c.kept.push_back(std::move(api));
    return true;
}

// Takes the first candidate that loads. Each one that was tried and failed adds a line to
// problems, even when a later one succeeds. With "own" the list is empty and nothing is tried.
LibraryChoice use_system_library()
{
    LibraryChoice choice;
    const char* named = std::getenv(variable);
    const std::string named_file = named ? named : "";
    for (const std::string& file : library_candidates()) {
        // A usual location with nothing installed is simply passed over.
        if (file != named_file && ::access(file.c_str(), F_OK) != 0) continue;
        std::string reason;
        if (load_library(file, reason)) {
            choice.loaded = true;
            choice.library = file;
            return choice;
        }
        choice.problems.push_back(file + ": " + reason);
    }
    return choice;
}

// Only the pointer and the file name are reset. The tables stay in kept, so a call still running
// through one is not cut off.
void use_own_layer()
{
    current.store(nullptr, std::memory_order_release);
    Chosen& c = chosen();
    std::lock_guard lock(c.mutex);
    c.file.clear();
}

std::string implementation()
{
    if (!detail::loaded_api()) return "own VISA layer (simulated bus, VXI-11)";
    Chosen& c = chosen();
    std::lock_guard lock(c.mutex);
    return "system VISA library " + c.file;
}

}  // namespace visa
