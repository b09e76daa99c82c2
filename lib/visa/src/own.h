// Our own VISA layer's calls (simulated bus and VXI-11), under the standard
// names in a namespace of their own: the global calls dispatch to them or to
// a loaded system VISA, and our shared library exports them as the C API.
#pragma once

#include "visa.h"

#include <functional>

namespace visa::own {

ViStatus viOpenDefaultRM(ViSession* resourceManager);
ViStatus viFindRsrc(ViSession resourceManager, ViConstString expr, ViFindList* findList,
                    ViUInt32* retCount, ViChar instrDesc[]);
ViStatus viFindNext(ViFindList findList, ViChar instrDesc[]);
ViStatus viOpen(ViSession resourceManager, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                ViSession* session);
ViStatus viClose(ViObject object);
ViStatus viGetAttribute(ViObject object, ViAttr attribute, void* value);
ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value);
ViStatus viWrite(ViSession session, ViConstBuf buffer, ViUInt32 count, ViUInt32* retCount);
ViStatus viRead(ViSession session, ViBuf buffer, ViUInt32 count, ViUInt32* retCount);
ViStatus viClear(ViSession session);
ViStatus viStatusDesc(ViObject object, ViStatus status, ViChar description[]);
ViStatus viParseRsrc(ViSession resourceManager, ViConstRsrc name, ViUInt16* intfType,
                     ViUInt16* intfNum);
ViStatus viParseRsrcEx(ViSession resourceManager, ViConstRsrc name, ViUInt16* intfType,
                       ViUInt16* intfNum, ViChar rsrcClass[], ViChar expandedUnaliasedName[],
                       ViChar aliasIfExists[]);
ViStatus viDisableEvent(ViSession session, ViEventType eventType, ViUInt16 mechanism);
ViStatus viDiscardEvents(ViSession session, ViEventType eventType, ViUInt16 mechanism);
ViStatus viReadSTB(ViSession session, ViUInt16* status);
ViStatus viAssertTrigger(ViSession session, ViUInt16 protocol);
ViStatus viLock(ViSession session, ViAccessMode lockType, ViUInt32 timeout,
                ViConstKeyId requestedKey, ViKeyId accessKey);
ViStatus viUnlock(ViSession session);
ViStatus viFlush(ViSession session, ViUInt16 mask);

}  // namespace visa::own

namespace visa::detail {

// Whether a wait hook would be called on this thread (one is installed and
// the thread is not running it).
bool has_wait_hook() noexcept;
// Runs body; when the wait hook may be called, on a thread of its own while
// this thread calls the hook about every wait_hook_interval until it ends.
ViStatus run_with_wait_hook(const std::function<ViStatus()>& body);

}  // namespace visa::detail
