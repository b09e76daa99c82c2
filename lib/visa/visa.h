// VISA: the subset of the published VISA standard that the front panel and
// its instrument driver use, over a simulated bus (visa/simbus.h).  Every
// call returns a status and never throws.
#pragma once

#include <chrono>
#include <cstdint>

using ViUInt32 = std::uint32_t;
using ViInt32 = std::int32_t;
using ViUInt16 = std::uint16_t;
using ViInt16 = std::int16_t;
using ViUInt8 = std::uint8_t;
using ViInt8 = std::int8_t;
using ViChar = char;
using ViByte = unsigned char;
using ViBoolean = ViUInt16;
using ViReal64 = double;
using ViStatus = ViInt32;
using ViObject = ViUInt32;
using ViSession = ViObject;
using ViFindList = ViObject;
using ViAttr = ViUInt32;
using ViAccessMode = ViUInt32;
using ViString = ViChar*;
using ViConstString = const ViChar*;
using ViRsrc = ViString;
using ViConstRsrc = ViConstString;
using ViBuf = ViByte*;
using ViConstBuf = const ViByte*;
using ViPUInt32 = ViUInt32*;
using ViAttrState = std::uint64_t;  // wide enough for every attribute value
using ViEventType = ViUInt32;
using ViKeyId = ViString;
using ViConstKeyId = ViConstString;

inline constexpr ViBoolean VI_TRUE = 1;
inline constexpr ViBoolean VI_FALSE = 0;
inline constexpr ViUInt32 VI_NULL = 0;
inline constexpr ViAccessMode VI_NO_LOCK = 0;
inline constexpr ViAccessMode VI_EXCLUSIVE_LOCK = 1;
inline constexpr ViAccessMode VI_SHARED_LOCK = 2;
inline constexpr ViUInt32 VI_TMO_IMMEDIATE = 0;
inline constexpr ViUInt32 VI_TMO_INFINITE = 0xFFFFFFFFu;
inline constexpr int VI_FIND_BUFLEN = 256;

// Completion and warning codes
inline constexpr ViStatus VI_SUCCESS = 0;
inline constexpr ViStatus VI_SUCCESS_EVENT_DIS = 0x3FFF0003;
inline constexpr ViStatus VI_SUCCESS_QUEUE_EMPTY = 0x3FFF0004;
inline constexpr ViStatus VI_SUCCESS_NESTED_SHARED = 0x3FFF0099;
inline constexpr ViStatus VI_SUCCESS_NESTED_EXCLUSIVE = 0x3FFF009A;
inline constexpr ViStatus VI_SUCCESS_TERM_CHAR = 0x3FFF0005;
inline constexpr ViStatus VI_SUCCESS_MAX_CNT = 0x3FFF0006;
inline constexpr ViStatus VI_WARN_NULL_OBJECT = 0x3FFF0082;  // viClose(VI_NULL)
inline constexpr ViStatus VI_WARN_UNKNOWN_STATUS = 0x3FFF0085;

// Error codes (as signed 32-bit values)
inline constexpr ViStatus vi_error(std::uint32_t code) { return static_cast<ViStatus>(code); }
inline constexpr ViStatus VI_ERROR_SYSTEM_ERROR = vi_error(0xBFFF0000u);
inline constexpr ViStatus VI_ERROR_INV_OBJECT = vi_error(0xBFFF000Eu);
inline constexpr ViStatus VI_ERROR_RSRC_LOCKED = vi_error(0xBFFF000Fu);
inline constexpr ViStatus VI_ERROR_INV_EXPR = vi_error(0xBFFF0010u);
inline constexpr ViStatus VI_ERROR_RSRC_NFOUND = vi_error(0xBFFF0011u);
inline constexpr ViStatus VI_ERROR_INV_RSRC_NAME = vi_error(0xBFFF0012u);
inline constexpr ViStatus VI_ERROR_INV_ACC_MODE = vi_error(0xBFFF0013u);
inline constexpr ViStatus VI_ERROR_TMO = vi_error(0xBFFF0015u);
inline constexpr ViStatus VI_ERROR_INV_LOCK_TYPE = vi_error(0xBFFF0020u);
inline constexpr ViStatus VI_ERROR_INV_ACCESS_KEY = vi_error(0xBFFF0021u);
inline constexpr ViStatus VI_ERROR_INV_EVENT = vi_error(0xBFFF0026u);
inline constexpr ViStatus VI_ERROR_INV_MECH = vi_error(0xBFFF0027u);
inline constexpr ViStatus VI_ERROR_INV_MASK = vi_error(0xBFFF003Du);
inline constexpr ViStatus VI_ERROR_INV_PROT = vi_error(0xBFFF0079u);
inline constexpr ViStatus VI_ERROR_SESN_NLOCKED = vi_error(0xBFFF009Cu);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR = vi_error(0xBFFF001Du);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR_STATE = vi_error(0xBFFF001Eu);
inline constexpr ViStatus VI_ERROR_ATTR_READONLY = vi_error(0xBFFF001Fu);
inline constexpr ViStatus VI_ERROR_IO = vi_error(0xBFFF003Eu);
inline constexpr ViStatus VI_ERROR_USER_BUF = vi_error(0xBFFF0071u);
inline constexpr ViStatus VI_ERROR_INV_PARAMETER = vi_error(0xBFFF0078u);
inline constexpr ViStatus VI_ERROR_NSUP_OPER = vi_error(0xBFFF0067u);
inline constexpr ViStatus VI_ERROR_CONN_LOST = vi_error(0xBFFF00A6u);
inline constexpr ViStatus VI_ERROR_ALLOC = vi_error(0xBFFF003Cu);
// VXI-11 (a device abort) and our layer as a loaded library (a bad setting)
inline constexpr ViStatus VI_ERROR_INV_SETUP = vi_error(0xBFFF003Au);
inline constexpr ViStatus VI_ERROR_ABORT = vi_error(0xBFFF0030u);

// Attributes
inline constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001Au;
inline constexpr ViAttr VI_ATTR_VXI_LA = 0x3FFF00D5u;
inline constexpr ViAttr VI_ATTR_MANF_ID = 0x3FFF00D9u;
inline constexpr ViAttr VI_ATTR_MODEL_CODE = 0x3FFF00DFu;
inline constexpr ViAttr VI_ATTR_SLOT = 0x3FFF00E8u;
inline constexpr ViAttr VI_ATTR_RSRC_NAME = 0xBFFF0002u;
inline constexpr ViAttr VI_ATTR_RSRC_CLASS = 0xBFFF0001u;
inline constexpr ViAttr VI_ATTR_RSRC_LOCK_STATE = 0x3FFF0004u;
inline constexpr ViAttr VI_ATTR_SEND_END_EN = 0x3FFF0016u;
inline constexpr ViAttr VI_ATTR_TERMCHAR = 0x3FFF0018u;
inline constexpr ViAttr VI_ATTR_TERMCHAR_EN = 0x3FFF0038u;
inline constexpr ViAttr VI_ATTR_INTF_TYPE = 0x3FFF0171u;
inline constexpr ViAttr VI_ATTR_INTF_NUM = 0x3FFF0176u;

// Interface types (VI_ATTR_INTF_TYPE, viParseRsrc)
inline constexpr ViUInt16 VI_INTF_VXI = 2;
inline constexpr ViUInt16 VI_INTF_GPIB_VXI = 3;
inline constexpr ViUInt16 VI_INTF_TCPIP = 6;

// Events (none is ever enabled), triggers and buffers
inline constexpr ViEventType VI_EVENT_IO_COMPLETION = 0x3FFF2009u;
inline constexpr ViEventType VI_EVENT_SERVICE_REQ = 0x3FFF200Bu;
inline constexpr ViEventType VI_ALL_ENABLED_EVENTS = 0x3FFF7FFFu;
inline constexpr ViUInt16 VI_QUEUE = 1;
inline constexpr ViUInt16 VI_HNDLR = 2;
inline constexpr ViUInt16 VI_SUSPEND_HNDLR = 4;
inline constexpr ViUInt16 VI_ALL_MECH = 0xFFFF;
inline constexpr ViUInt16 VI_TRIG_PROT_DEFAULT = 0;
inline constexpr ViUInt16 VI_READ_BUF = 1;
inline constexpr ViUInt16 VI_WRITE_BUF = 2;
inline constexpr ViUInt16 VI_READ_BUF_DISCARD = 4;
inline constexpr ViUInt16 VI_WRITE_BUF_DISCARD = 8;
inline constexpr ViUInt16 VI_IO_IN_BUF = 16;
inline constexpr ViUInt16 VI_IO_OUT_BUF = 32;
inline constexpr ViUInt16 VI_IO_IN_BUF_DISCARD = 64;
inline constexpr ViUInt16 VI_IO_OUT_BUF_DISCARD = 128;

// The calls are left out where a file defines the standard C API under the
// same names (our VISA layer built as a shared library).
#ifndef FP_VISA_TYPES_ONLY

// Conventions of this implementation: object numbers count up from 1 and are
// never reused in a run; a missing output pointer is VI_ERROR_INV_PARAMETER
// (VI_ERROR_USER_BUF for the data buffer of viRead and viWrite); retCount and
// the descriptor buffers may be null where the standard allows it.

// Each call opens a new resource manager session.
ViStatus viOpenDefaultRM(ViSession* resourceManager);
// expr: a VISA resource expression matched against the whole descriptor,
// ignoring case: '?' is any one character, '*' any number (also none) of
// repeats of what precedes it.  So "VXI?*INSTR" is "VXI", any characters,
// then "INSTR", and does not match "GPIB-VXI0::3::INSTR".
// Also "[list]", "[^list]", "+", "|", "(...)" and "\c"; an attribute part
// "{...}" is not supported (VI_ERROR_INV_EXPR).  The list is a snapshot of
// the matches in bus order; no match gives VI_ERROR_RSRC_NFOUND, count 0 and
// no list.  instrDesc receives at most VI_FIND_BUFLEN bytes, zero included.
ViStatus viFindRsrc(ViSession resourceManager, ViConstString expr, ViFindList* findList,
                    ViUInt32* retCount, ViChar instrDesc[]);
// VI_ERROR_RSRC_NFOUND once the list is used up.
ViStatus viFindNext(ViFindList findList, ViChar instrDesc[]);
// The name is found ignoring case.  Unknown, or a device that refuses to be
// opened: VI_ERROR_RSRC_NFOUND.  Only VI_NO_LOCK is offered (lock with viLock)
// (else VI_ERROR_INV_ACC_MODE); the open timeout is not needed.
ViStatus viOpen(ViSession resourceManager, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                ViSession* session);
// Sessions, find lists and resource managers; closing a resource manager
// closes everything opened through it (and the locks its sessions held).
ViStatus viClose(ViObject object);
// value points to a variable of the attribute's own type (ViUInt16 for
// VI_ATTR_MANF_ID, VI_ATTR_MODEL_CODE, VI_ATTR_VXI_LA, VI_ATTR_INTF_TYPE,
// VI_ATTR_INTF_NUM; ViInt16 for VI_ATTR_SLOT; ViUInt32 for
// VI_ATTR_TMO_VALUE and VI_ATTR_RSRC_LOCK_STATE; ViUInt8 for
// VI_ATTR_TERMCHAR; ViBoolean for VI_ATTR_TERMCHAR_EN and
// VI_ATTR_SEND_END_EN; ViChar[256] for VI_ATTR_RSRC_NAME and
// VI_ATTR_RSRC_CLASS).
ViStatus viGetAttribute(ViObject object, ViAttr attribute, void* value);
// Per session: VI_ATTR_TMO_VALUE (milliseconds, default 2000),
// VI_ATTR_TERMCHAR (default '\n'), VI_ATTR_TERMCHAR_EN (default off) and
// VI_ATTR_SEND_END_EN (only on); the others are VI_ERROR_ATTR_READONLY.
ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value);
// One call is one message; a trailing "\n" is the terminator, not data.  What
// was not read of the last reply is dropped, as the instrument drops it.
ViStatus viWrite(ViSession session, ViConstBuf buffer, ViUInt32 count, ViUInt32* retCount);
// Reads up to count bytes: stops at the end of a message (VI_SUCCESS), at
// the termination character when VI_ATTR_TERMCHAR_EN is on
// (VI_SUCCESS_TERM_CHAR) or when count bytes were read with more pending
// (VI_SUCCESS_MAX_CNT); the rest is kept for the next read.  On the bus a
// message ends with "\n", which is part of the data.  However many pieces
// the device sends it in, the read ends within the session's timeout:
// VI_ERROR_TMO, with retCount saying what came before it.
ViStatus viRead(ViSession session, ViBuf buffer, ViUInt32 count, ViUInt32* retCount);
// Device clear: the device's output queue is emptied (VXI-11: the device
// clear call, within the session's timeout).
ViStatus viClear(ViSession session);
// Resource names: VI_INTF_VXI, VI_INTF_GPIB_VXI or VI_INTF_TCPIP with the
// board number; the class ("INSTR") and the name as given.  A name of
// another form: VI_ERROR_INV_RSRC_NAME; one of the right form that nobody
// answers to is still parsed.  Every output may be null.
ViStatus viParseRsrc(ViSession resourceManager, ViConstRsrc name, ViUInt16* intfType,
                     ViUInt16* intfNum);
ViStatus viParseRsrcEx(ViSession resourceManager, ViConstRsrc name, ViUInt16* intfType,
                       ViUInt16* intfNum, ViChar rsrcClass[], ViChar expandedUnaliasedName[],
                       ViChar aliasIfExists[]);
// No event is ever enabled: VI_SUCCESS_EVENT_DIS and VI_SUCCESS_QUEUE_EMPTY
// for a known event type and mechanism.
ViStatus viDisableEvent(ViSession session, ViEventType eventType, ViUInt16 mechanism);
ViStatus viDiscardEvents(ViSession session, ViEventType eventType, ViUInt16 mechanism);
// The status byte (VXI-11: device_readstb; on the bus as *STB? gives it).
ViStatus viReadSTB(ViSession session, ViUInt16* status);
// A bus trigger (VXI-11: device_trigger); only VI_TRIG_PROT_DEFAULT.
ViStatus viAssertTrigger(ViSession session, ViUInt16 protocol);
// Locks nest per session.  VXI-11: device_lock with the lock timeout (a
// shared lock is the device's one lock too); on the bus, per device: an
// exclusive lock keeps every other session out, a shared one every session
// without it (a shared lock takes requestedKey, or a key made here, and
// returns it in accessKey).  Not had within timeout: VI_ERROR_TMO.  A
// session locked out gets VI_ERROR_RSRC_LOCKED from its I/O.
ViStatus viLock(ViSession session, ViAccessMode lockType, ViUInt32 timeout,
                ViConstKeyId requestedKey, ViKeyId accessKey);
ViStatus viUnlock(ViSession session);  // VI_ERROR_SESN_NLOCKED when not locked
// Nothing is buffered here: a valid mask is VI_SUCCESS, except that
// discarding the input buffer drops what was not read of a reply.
ViStatus viFlush(ViSession session, ViUInt16 mask);
// A text for the status, at most 255 characters and the zero; an unknown
// status gets a text too and VI_WARN_UNKNOWN_STATUS.
ViStatus viStatusDesc(ViObject object, ViStatus status, ViChar description[]);

#endif  // FP_VISA_TYPES_ONLY

namespace visa {

// A blocking wait (viRead waiting for a reply) calls the installed hook on
// the waiting thread about every wait_hook_interval, so that a
// single-threaded program can keep its windows painted while a device is
// silent.  The first call comes one interval into the wait, so a reply that
// is ready (or comes quickly) never calls it; the next call comes one
// interval after the previous one returned.  It is called with no lock of
// this layer held, never from inside itself (a VISA call made by the hook
// waits without calling it), and an exception it throws is swallowed.  A
// slow hook delays a timeout by the time it takes.  Installing replaces the
// previous hook; nullptr uninstalls (the default).  Waits in progress on
// other threads may still be calling the old hook when this returns.
using WaitHook = void (*)(void* context);
inline constexpr std::chrono::milliseconds wait_hook_interval{50};
void set_wait_hook(WaitHook hook, void* context) noexcept;

}  // namespace visa
