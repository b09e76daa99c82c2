// The global VISA calls: to the loaded system VISA when there is one, else to
// our own layer.  A loaded library knows nothing of our wait hook, so its
// calls that can block run on a thread of their own while this one keeps
// the windows painted.  A call the loaded library lacks is
// VI_ERROR_NSUP_OPER.

#include "visa.h"

#include "loaded.h"
#include "own.h"

namespace {

using visa::detail::loaded_api;
using visa::detail::run_with_wait_hook;

}  // namespace

// The serving implementation is looked up afresh on every call and is not recorded in the handle
// returned here, so a switch takes effect from the next call on. A published table is kept for
// good, so a call already under way on another thread still has a valid one.
ViStatus viOpenDefaultRM(ViSession* resourceManager)
{
    // No null test is needed here: load_library turns down a library that lacks this entry, as it
    // does for each of the eleven entries in the required part of LoadedApi.
    if (const auto* api = loaded_api()) return api->open_default_rm(resourceManager);
    return visa::own::viOpenDefaultRM(resourceManager);
}

ViStatus viFindRsrc(ViSession resourceManager, ViConstString expr, ViFindList* findList,
                    ViUInt32* retCount, ViChar instrDesc[])
{
    // The lambda refers to this call's own parameters, which works because run_with_wait_hook
    // returns only after the body has ended. The outputs may be filled from another thread, but
    // they are complete once this call returns.
    if (const auto* api = loaded_api())
        return run_with_wait_hook(
            [&] { return api->find_rsrc(resourceManager, expr, findList, retCount, instrDesc); });
    return visa::own::viFindRsrc(resourceManager, expr, findList, retCount, instrDesc);
}

// Called directly, unlike viFindRsrc: it only steps through a list that the search has already
// built.
ViStatus viFindNext(ViFindList findList, ViChar instrDesc[])
{
    if (const auto* api = loaded_api()) return api->find_next(findList, instrDesc);
    return visa::own::viFindNext(findList, instrDesc);
}

ViStatus viOpen(ViSession resourceManager, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                ViSession* session)
{
    if (const auto* api = loaded_api())
        return run_with_wait_hook(
            [&] { return api->open(resourceManager, name, mode, timeout, session); });
    return visa::own::viOpen(resourceManager, name, mode, timeout, session);
}

ViStatus viClose(ViObject object)
{
    if (const auto* api = loaded_api()) return api->close(object);
    return visa::own::viClose(object);
}

ViStatus viGetAttribute(ViObject object, ViAttr attribute, void* value)
{
    if (const auto* api = loaded_api()) return api->get_attribute(object, attribute, value);
    return visa::own::viGetAttribute(object, attribute, value);
}

ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value)
{
    if (const auto* api = loaded_api()) return api->set_attribute(object, attribute, value);
    return visa::own::viSetAttribute(object, attribute, value);
}

// On the loaded path the buffer is not copied here. The caller must leave it unchanged until the
// call returns, and that includes code run by the wait hook in the meantime.
ViStatus viWrite(ViSession session, ViConstBuf buffer, ViUInt32 count, ViUInt32* retCount)
{
    if (const auto* api = loaded_api())
        return run_with_wait_hook([&] { return api->write(session, buffer, count, retCount); });
    return visa::own::viWrite(session, buffer, count, retCount);
}

// While the wait hook runs, buffer and retCount may be partly written by the other thread, so hook
// code must not look at them before viRead returns.
ViStatus viRead(ViSession session, ViBuf buffer, ViUInt32 count, ViUInt32* retCount)
{
    if (const auto* api = loaded_api())
        return run_with_wait_hook([&] { return api->read(session, buffer, count, retCount); });
    return visa::own::viRead(session, buffer, count, retCount);
}

ViStatus viClear(ViSession session)
{
    if (const auto* api = loaded_api())
        return run_with_wait_hook([&] { return api->clear(session); });
    return visa::own::viClear(session);
}

ViStatus viStatusDesc(ViObject object, ViStatus status, ViChar description[])
{
    if (const auto* api = loaded_api()) return api->status_desc(object, status, description);
    return visa::own::viStatusDesc(object, status, description);
}

ViStatus viParseRsrcEx(ViSession resourceManager, ViConstRsrc name, ViUInt16* intfType,
                       ViUInt16* intfNum, ViChar rsrcClass[], ViChar expandedUnaliasedName[],
                       ViChar aliasIfExists[])
{
    // Without a loaded library our own layer answers. With one that lacks the entry, the result is
    // VI_ERROR_NSUP_OPER and the output arguments stay untouched. It does not fall back to our own
    // layer, because the handle belongs to the library.
    if (const auto* api = loaded_api())
        return api->parse_rsrc_ex
                   ? api->parse_rsrc_ex(resourceManager, name, intfType, intfNum, rsrcClass,
                                        expandedUnaliasedName, aliasIfExists)
                   : VI_ERROR_NSUP_OPER;
    return visa::own::viParseRsrcEx(resourceManager, name, intfType, intfNum, rsrcClass,
                                    expandedUnaliasedName, aliasIfExists);
}

ViStatus viParseRsrc(ViSession resourceManager, ViConstRsrc name, ViUInt16* intfType,
                     ViUInt16* intfNum)
{
    // Tested separately from parse_rsrc_ex: a library may export one without the other, and
    // neither stands in for the other here.
    if (const auto* api = loaded_api())
        return api->parse_rsrc ? api->parse_rsrc(resourceManager, name, intfType, intfNum)
                               : VI_ERROR_NSUP_OPER;
    return visa::own::viParseRsrc(resourceManager, name, intfType, intfNum);
}

ViStatus viDisableEvent(ViSession session, ViEventType eventType, ViUInt16 mechanism)
{
    if (const auto* api = loaded_api())
        return api->disable_event ? api->disable_event(session, eventType, mechanism)
                                  : VI_ERROR_NSUP_OPER;
    return visa::own::viDisableEvent(session, eventType, mechanism);
}

ViStatus viDiscardEvents(ViSession session, ViEventType eventType, ViUInt16 mechanism)
{
    if (const auto* api = loaded_api())
        return api->discard_events ? api->discard_events(session, eventType, mechanism)
                                   : VI_ERROR_NSUP_OPER;
    return visa::own::viDiscardEvents(session, eventType, mechanism);
}

ViStatus viReadSTB(ViSession session, ViUInt16* status)
{
    // The null test stands outside the lambda, so a missing entry is answered at once on this
    // thread without going through run_with_wait_hook, and the lambda can call the pointer
    // unchecked.
    if (const auto* api = loaded_api())
        return api->read_stb ? run_with_wait_hook([&] { return api->read_stb(session, status); })
                             : VI_ERROR_NSUP_OPER;
    return visa::own::viReadSTB(session, status);
}

ViStatus viAssertTrigger(ViSession session, ViUInt16 protocol)
{
    if (const auto* api = loaded_api())
        return api->assert_trigger
                   ? run_with_wait_hook([&] { return api->assert_trigger(session, protocol); })
                   : VI_ERROR_NSUP_OPER;
    return visa::own::viAssertTrigger(session, protocol);
}

ViStatus viLock(ViSession session, ViAccessMode lockType, ViUInt32 timeout,
                ViConstKeyId requestedKey, ViKeyId accessKey)
{
    // A lock request can wait up to timeout for another session to let go, hence the wait hook.
    // viUnlock has nothing to wait for and is called directly.
    if (const auto* api = loaded_api())
        return api->lock ? run_with_wait_hook([&] {
            return api->lock(session, lockType, timeout, requestedKey, accessKey);
        })
                         : VI_ERROR_NSUP_OPER;
    return visa::own::viLock(session, lockType, timeout, requestedKey, accessKey);
}

ViStatus viUnlock(ViSession session)
{
    if (const auto* api = loaded_api())
        return api->unlock ? api->unlock(session) : VI_ERROR_NSUP_OPER;
    return visa::own::viUnlock(session);
}

ViStatus viFlush(ViSession session, ViUInt16 mask)
{
    if (const auto* api = loaded_api())
        return api->flush ? api->flush(session, mask) : VI_ERROR_NSUP_OPER;
    return visa::own::viFlush(session, mask);
}
