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

inline constexpr ViBoolean VI_TRUE = 1;
inline constexpr ViBoolean VI_FALSE = 0;
inline constexpr ViUInt32 VI_NULL = 0;
inline constexpr ViAccessMode VI_NO_LOCK = 0;
inline constexpr ViUInt32 VI_TMO_IMMEDIATE = 0;
inline constexpr ViUInt32 VI_TMO_INFINITE = 0xFFFFFFFFu;
inline constexpr int VI_FIND_BUFLEN = 256;

// Completion and warning codes
inline constexpr ViStatus VI_SUCCESS = 0;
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
// opened: VI_ERROR_RSRC_NFOUND.  Only VI_NO_LOCK is offered
// (else VI_ERROR_INV_ACC_MODE); the open timeout is not needed.
ViStatus viOpen(ViSession resourceManager, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                ViSession* session);
// Sessions, find lists and resource managers; closing a resource manager
// closes everything opened through it.
ViStatus viClose(ViObject object);
// value points to a variable of the attribute's own type (ViUInt16 for
// VI_ATTR_MANF_ID, VI_ATTR_MODEL_CODE, VI_ATTR_VXI_LA; ViInt16 for
// VI_ATTR_SLOT; ViUInt32 for VI_ATTR_TMO_VALUE; ViChar[256] for VI_ATTR_RSRC_NAME).
ViStatus viGetAttribute(ViObject object, ViAttr attribute, void* value);
// Only VI_ATTR_TMO_VALUE (per session, milliseconds, default 2000) can be
// set; the others are VI_ERROR_ATTR_READONLY.
ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value);
// One call is one message; a trailing "\n" is the terminator, not data.  What
// was not read of the last reply is dropped, as the instrument drops it.
ViStatus viWrite(ViSession session, ViConstBuf buffer, ViUInt32 count, ViUInt32* retCount);
// Reads up to count bytes: stops at the end of a message (VI_SUCCESS) or
// when count bytes were read with more pending (VI_SUCCESS_MAX_CNT); the rest
// is kept for the next read.  A message ends with "\n", which is part of the
// data.  Nothing within the session's timeout: VI_ERROR_TMO.
ViStatus viRead(ViSession session, ViBuf buffer, ViUInt32 count, ViUInt32* retCount);
// Device clear: drops what was not read of the last reply (VXI-11: the
// device clear call, within the session's timeout).
ViStatus viClear(ViSession session);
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
