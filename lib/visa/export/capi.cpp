// Our VISA layer as a shared library: the standard C API, served by our own
// layer (simulated bus and VXI-11).  Loaded into our program it serves the
// program's simulated bus (kx7468_visa_attach_bus); loaded elsewhere (a
// PyVISA script) its bus holds the simulated generators KX7468_SIMBUS names.
// Its gateways come from KX7468_VXI11 either way.
#define FP_VISA_TYPES_ONLY
#include "visa.h"

#include "own.h"
#include "registry.h"
#include "simgen.h"
#include "vxi11.h"

#include <atomic>
#include <cstdio>
#include <mutex>

// C linkage exports the plain name that a loader looks up, and the attribute keeps it visible even
// when the library is built with hidden symbols. C linkage also leaves the parameter types out of
// the symbol, so the linker will not notice a signature here that differs from kx7468visa_calls.h;
// change both together.
#define FP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Set by kx7468_visa_attach_bus and looked at only while the settings are read. A bus attached
// after the first viOpenDefaultRM therefore no longer changes where the generators come from.
std::atomic<bool> attached{false};

// The settings are read when the first resource manager opens; a bad one is
// refused there, with its message on the standard error once.
ViStatus read_settings_once()
{
    // call_once makes threads that open at the same moment wait until the settings are read.
    // `good` is written only inside it, so reading it afterwards needs no lock.
    static std::once_flag once;
    static bool good = true;
    std::call_once(once, [] {
        // Both installers share this text. The && stops at the first one that fails, so a bad
        // generator setting is the one reported and the gateways are then not installed.
        std::string error;
        // A program that gave us its bus has put its generators there.
        good = (attached || simgen::install_from_environment(error)) &&
               visa::vxi11::install_gateways_from_environment(error);
        if (!good) std::fprintf(stderr, "libkx7468visa: %s\n", error.c_str());
    });
    // The outcome is kept for the life of the process: after a bad setting every later open fails
    // too, without a second message, even if the environment has been corrected since.
    return good ? VI_SUCCESS : VI_ERROR_INV_SETUP;
}

}  // namespace

// The bus comes as void* to keep C++ types out of the C interface. The cast checks nothing, so the
// caller must pass a visa::sim::Bus* or null, and must do so before the first viOpenDefaultRM.
// Null clears the flag, so the generators are again taken from the environment if the settings
// have not been read yet.
FP_EXPORT int kx7468_visa_attach_bus(void* bus)
{
    attached = bus != nullptr;
    visa::detail::attach_bus(static_cast<visa::sim::Bus*>(bus));
    return 0;
}

FP_EXPORT ViStatus viOpenDefaultRM(ViSession* resourceManager)
{
    // Runs before the layer's own open, because the generators and gateways must be in place
    // before a session can search for them.
    const ViStatus setup = read_settings_once();
    if (setup < VI_SUCCESS) {
        // The caller gets object number 0, which no session has as they count from 1, rather than
        // an unset variable if it ignores the status.
        if (resourceManager) *resourceManager = VI_NULL;
        return setup;
    }
    return visa::own::viOpenDefaultRM(resourceManager);
}

// The visa::own:: prefix matters in this and the following wrappers: without it the name would
// find the exported function itself and the call would recurse without end.
FP_EXPORT ViStatus viFindRsrc(ViSession resourceManager, ViConstString expr, ViFindList* findList,
                              ViUInt32* retCount, ViChar instrDesc[])
{
    return visa::own::viFindRsrc(resourceManager, expr, findList, retCount, instrDesc);
}

FP_EXPORT ViStatus viFindNext(ViFindList findList, ViChar instrDesc[])
{
    return visa::own::viFindNext(findList, instrDesc);
}

FP_EXPORT ViStatus viOpen(ViSession resourceManager, ViConstRsrc name, ViAccessMode mode,
                          ViUInt32 timeout, ViSession* session)
{
    return visa::own::viOpen(resourceManager, name, mode, timeout, session);
}

FP_EXPORT ViStatus viClose(ViObject object) { return visa::own::viClose(object); }

// How many bytes are written through value depends on the attribute, and the void* hides a wrong
// variable type from the compiler.
FP_EXPORT ViStatus viGetAttribute(ViObject object, ViAttr attribute, void* value)
{
    return visa::own::viGetAttribute(object, attribute, value);
}

FP_EXPORT ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value)
{
    return visa::own::viSetAttribute(object, attribute, value);
}

FP_EXPORT ViStatus viWrite(ViSession session, ViConstBuf buffer, ViUInt32 count, ViUInt32* retCount)
{
    return visa::own::viWrite(session, buffer, count, retCount);
}

FP_EXPORT ViStatus viRead(ViSession session, ViBuf buffer, ViUInt32 count, ViUInt32* retCount)
{
    return visa::own::viRead(session, buffer, count, retCount);
}

FP_EXPORT ViStatus viClear(ViSession session) { return visa::own::viClear(session); }

FP_EXPORT ViStatus viStatusDesc(ViObject object, ViStatus status, ViChar description[])
{
    return visa::own::viStatusDesc(object, status, description);
}

FP_EXPORT ViStatus viParseRsrc(ViSession resourceManager, ViConstRsrc name, ViUInt16* intfType,
                               ViUInt16* intfNum)
{
    return visa::own::viParseRsrc(resourceManager, name, intfType, intfNum);
}

FP_EXPORT ViStatus viParseRsrcEx(ViSession resourceManager, ViConstRsrc name, ViUInt16* intfType,
                                 ViUInt16* intfNum, ViChar rsrcClass[],
                                 ViChar expandedUnaliasedName[], ViChar aliasIfExists[])
{
    return visa::own::viParseRsrcEx(resourceManager, name, intfType, intfNum, rsrcClass,
                                    expandedUnaliasedName, aliasIfExists);
}

FP_EXPORT ViStatus viDisableEvent(ViSession session, ViEventType eventType, ViUInt16 mechanism)
{
    return visa::own::viDisableEvent(session, eventType, mechanism);
}

FP_EXPORT ViStatus viDiscardEvents(ViSession session, ViEventType eventType, ViUInt16 mechanism)
{
    return visa::own::viDiscardEvents(session, eventType, mechanism);
}

FP_EXPORT ViStatus viReadSTB(ViSession session, ViUInt16* status)
{
    return visa::own::viReadSTB(session, status);
}

FP_EXPORT ViStatus viAssertTrigger(ViSession session, ViUInt16 protocol)
{
    return visa::own::viAssertTrigger(session, protocol);
}

FP_EXPORT ViStatus viLock(ViSession session, ViAccessMode lockType, ViUInt32 timeout,
                          ViConstKeyId requestedKey, ViKeyId accessKey)
{
    return visa::own::viLock(session, lockType, timeout, requestedKey, accessKey);
}

// Locks nest, so a session that locked twice needs two calls before others get in.
FP_EXPORT ViStatus viUnlock(ViSession session) { return visa::own::viUnlock(session); }

FP_EXPORT ViStatus viFlush(ViSession session, ViUInt16 mask)
{
    return visa::own::viFlush(session, mask);
}
