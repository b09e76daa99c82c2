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

#include "export/kx7468visa_calls.h"

#endif  // FP_VISA_TYPES_ONLY

namespace visa {

// A blocking wait (viRead waiting for a reply) calls the installed hook on
// the waiting thread, so that a single-threaded program can keep its windows
// painted while a device is silent.  The first call comes one
// wait_hook_interval into the wait, so a reply that is ready (or comes
// quickly) never calls it.
//
// A plain hook (WaitHook) returns at once; it is called again one interval
// after the previous call returned.
//
// A sleeping hook (SleepingWaitHook) is handed the longest it may take
// (`most`: until the reply is due, the timeout, or a bound when the layer
// cannot tell) and waits up to that long in the program's own event loop.
// The layer ends that wait early by calling `wake(context)`, from whichever
// thread sees the call end (a worker's completion); wake must be safe on any
// thread and must not be lost when it comes before the hook starts waiting.
// The hook may return sooner than `most`; the layer then looks again and
// calls it anew while the wait goes on.  No thread polls meanwhile.
//
// Either hook is called with no lock of this layer held, never from inside
// itself (a VISA call made by the hook waits without calling it), and an
// exception it throws is swallowed.  A timeout still ends the wait, though a
// slow hook delays it by the time it takes.  Installing either replaces the
// previous hook; nullptr uninstalls (the default).  Waits in progress on
// other threads may still be calling the old hook when this returns.
using WaitHook = void (*)(void* context);
using SleepingWaitHook = void (*)(void* context, std::chrono::milliseconds most);
using WaitWake = void (*)(void* context);
inline constexpr std::chrono::milliseconds wait_hook_interval{50};
void set_wait_hook(WaitHook hook, void* context) noexcept;
void set_wait_hook(SleepingWaitHook hook, WaitWake wake, void* context) noexcept;

}  // namespace visa
