// Our VISA layer as a shared library: the standard C API, served by our own
// layer (simulated bus and VXI-11).  Loaded into our program it serves the
// program's simulated bus (kx7468_visa_attach_bus); loaded elsewhere its bus
// is empty and its gateways come from KX7468_VXI11.
#define FP_VISA_TYPES_ONLY
#include "visa.h"

#include "own.h"
#include "registry.h"
#include "vxi11.h"

#include <mutex>

#define FP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The gateway setting is read when the first resource manager opens; a bad
// one is refused there.
ViStatus read_gateways_once()
{
    static std::once_flag once;
    static bool good = true;
    std::call_once(once, [] {
        std::string error;
        good = visa::vxi11::install_gateways_from_environment(error);
    });
    return good ? VI_SUCCESS : VI_ERROR_INV_SETUP;
}

}  // namespace

FP_EXPORT int kx7468_visa_attach_bus(void* bus)
{
    visa::detail::attach_bus(static_cast<visa::sim::Bus*>(bus));
    return 0;
}

FP_EXPORT ViStatus viOpenDefaultRM(ViSession* resourceManager)
{
    const ViStatus setup = read_gateways_once();
    if (setup < VI_SUCCESS) {
        if (resourceManager) *resourceManager = VI_NULL;
        return setup;
    }
    return visa::own::viOpenDefaultRM(resourceManager);
}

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
