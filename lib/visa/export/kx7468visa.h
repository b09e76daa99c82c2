/* The C interface of libkx7468visa.so: our VISA layer (simulated bus and
 * VXI-11 gateways) under the standard VISA names, for C and C++ programs
 * that link it or load it.  The calls behave as described in visa.h; a bad
 * KX7468_SIMBUS or KX7468_VXI11 setting makes the first viOpenDefaultRM
 * return VI_ERROR_INV_SETUP. */
#ifndef KX7468VISA_H
#define KX7468VISA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fixed-width types keep both sides of the library boundary agreed on sizes. An unsigned long
   would be 8 bytes on 64-bit Linux, and output pointers would then refer to variables of the wrong
   size. */
typedef uint32_t ViUInt32;
typedef int32_t ViInt32;
typedef uint16_t ViUInt16;
typedef int16_t ViInt16;
typedef uint8_t ViUInt8;
typedef int8_t ViInt8;
typedef char ViChar;
typedef unsigned char ViByte;
/* Two bytes wide: a C++ bool is too small to receive a boolean attribute from viGetAttribute. */
typedef ViUInt16 ViBoolean;
typedef double ViReal64;
/* Signed on purpose, as the sign separates errors from successes and warnings. */
typedef ViInt32 ViStatus;
/* Sessions, find lists and resource managers are all this one integer type, so the compiler cannot
   catch one passed for another. */
typedef ViUInt32 ViObject;
typedef ViObject ViSession;
typedef ViObject ViFindList;
typedef ViUInt32 ViAttr;
typedef ViUInt32 ViAccessMode;
typedef ViChar* ViString;
typedef const ViChar* ViConstString;
typedef ViString ViRsrc;
typedef ViConstString ViConstRsrc;
typedef ViByte* ViBuf;
typedef const ViByte* ViConstBuf;
typedef uint64_t ViAttrState;
typedef ViUInt32 ViEventType;
typedef ViString ViKeyId;
typedef ViConstString ViConstKeyId;

#define VI_TRUE ((ViBoolean)1)
#define VI_FALSE ((ViBoolean)0)
/* A bare 0 serves both as a null pointer and as an empty object number, in C and in C++. */
#define VI_NULL 0
#define VI_NO_LOCK ((ViAccessMode)0)
#define VI_EXCLUSIVE_LOCK ((ViAccessMode)1)
#define VI_SHARED_LOCK ((ViAccessMode)2)
#define VI_TMO_IMMEDIATE 0u
/* The largest ViUInt32, so it cannot be used as a length of time; the longest finite timeout is
   0xFFFFFFFE ms, about 49.7 days. */
#define VI_TMO_INFINITE 0xFFFFFFFFu
/* Descriptor buffers need this full size, since viFindRsrc and viFindNext are not told how long
   the buffer is. */
#define VI_FIND_BUFLEN 256

/* Successes and warnings are zero or positive, so test for failure with status < VI_SUCCESS.
   Comparing with != would reject a good viRead that ended at the termination character, which
   returns 0x3FFF0005. */
#define VI_SUCCESS ((ViStatus)0)
#define VI_SUCCESS_EVENT_DIS ((ViStatus)0x3FFF0003)
#define VI_SUCCESS_QUEUE_EMPTY ((ViStatus)0x3FFF0004)
#define VI_SUCCESS_NESTED_SHARED ((ViStatus)0x3FFF0099)
#define VI_SUCCESS_NESTED_EXCLUSIVE ((ViStatus)0x3FFF009A)
#define VI_SUCCESS_TERM_CHAR ((ViStatus)0x3FFF0005)
#define VI_SUCCESS_MAX_CNT ((ViStatus)0x3FFF0006)
#define VI_WARN_NULL_OBJECT ((ViStatus)0x3FFF0082)
#define VI_WARN_UNKNOWN_STATUS ((ViStatus)0x3FFF0085)

/* Error codes have the top bit set, and the cast to the signed ViStatus turns them negative:
   VI_ERROR_TMO, 0xBFFF0015, becomes -1073807339. Without the cast the constant would be unsigned
   and a test for a negative value would fail. */
#define VI_ERROR_SYSTEM_ERROR ((ViStatus)0xBFFF0000u)
#define VI_ERROR_INV_OBJECT ((ViStatus)0xBFFF000Eu)
#define VI_ERROR_RSRC_LOCKED ((ViStatus)0xBFFF000Fu)
#define VI_ERROR_INV_EXPR ((ViStatus)0xBFFF0010u)
#define VI_ERROR_RSRC_NFOUND ((ViStatus)0xBFFF0011u)
#define VI_ERROR_INV_RSRC_NAME ((ViStatus)0xBFFF0012u)
#define VI_ERROR_INV_ACC_MODE ((ViStatus)0xBFFF0013u)
#define VI_ERROR_TMO ((ViStatus)0xBFFF0015u)
#define VI_ERROR_INV_LOCK_TYPE ((ViStatus)0xBFFF0020u)
#define VI_ERROR_INV_ACCESS_KEY ((ViStatus)0xBFFF0021u)
#define VI_ERROR_INV_EVENT ((ViStatus)0xBFFF0026u)
#define VI_ERROR_INV_MECH ((ViStatus)0xBFFF0027u)
#define VI_ERROR_INV_MASK ((ViStatus)0xBFFF003Du)
#define VI_ERROR_INV_PROT ((ViStatus)0xBFFF0079u)
#define VI_ERROR_SESN_NLOCKED ((ViStatus)0xBFFF009Cu)
#define VI_ERROR_NSUP_ATTR ((ViStatus)0xBFFF001Du)
#define VI_ERROR_NSUP_ATTR_STATE ((ViStatus)0xBFFF001Eu)
#define VI_ERROR_ATTR_READONLY ((ViStatus)0xBFFF001Fu)
#define VI_ERROR_ABORT ((ViStatus)0xBFFF0030u)
#define VI_ERROR_INV_SETUP ((ViStatus)0xBFFF003Au)
#define VI_ERROR_ALLOC ((ViStatus)0xBFFF003Cu)
#define VI_ERROR_IO ((ViStatus)0xBFFF003Eu)
#define VI_ERROR_NSUP_OPER ((ViStatus)0xBFFF0067u)
#define VI_ERROR_USER_BUF ((ViStatus)0xBFFF0071u)
#define VI_ERROR_INV_PARAMETER ((ViStatus)0xBFFF0078u)
#define VI_ERROR_CONN_LOST ((ViStatus)0xBFFF00A6u)

#define VI_ATTR_TMO_VALUE ((ViAttr)0x3FFF001Au)
#define VI_ATTR_VXI_LA ((ViAttr)0x3FFF00D5u)
#define VI_ATTR_MANF_ID ((ViAttr)0x3FFF00D9u)
#define VI_ATTR_MODEL_CODE ((ViAttr)0x3FFF00DFu)
#define VI_ATTR_SLOT ((ViAttr)0x3FFF00E8u)
/* The top bit means no error here: ViAttr is unsigned, and attribute numbers are never compared
   with zero as statuses are. */
#define VI_ATTR_RSRC_NAME ((ViAttr)0xBFFF0002u)
#define VI_ATTR_RSRC_CLASS ((ViAttr)0xBFFF0001u)
#define VI_ATTR_SEND_END_EN ((ViAttr)0x3FFF0016u)
#define VI_ATTR_TERMCHAR ((ViAttr)0x3FFF0018u)
#define VI_ATTR_TERMCHAR_EN ((ViAttr)0x3FFF0038u)
#define VI_ATTR_INTF_TYPE ((ViAttr)0x3FFF0171u)
#define VI_ATTR_INTF_NUM ((ViAttr)0x3FFF0176u)

#define VI_INTF_VXI ((ViUInt16)2)
#define VI_INTF_GPIB_VXI ((ViUInt16)3)
#define VI_INTF_TCPIP ((ViUInt16)6)

#define VI_EVENT_IO_COMPLETION ((ViEventType)0x3FFF2009u)
#define VI_EVENT_SERVICE_REQ ((ViEventType)0x3FFF200Bu)
#define VI_ALL_ENABLED_EVENTS ((ViEventType)0x3FFF7FFFu)
/* The mechanisms are single bits that can be combined with |, and VI_ALL_MECH sets all 16. */
#define VI_QUEUE ((ViUInt16)1)
#define VI_HNDLR ((ViUInt16)2)
#define VI_SUSPEND_HNDLR ((ViUInt16)4)
#define VI_ALL_MECH ((ViUInt16)0xFFFF)
#define VI_TRIG_PROT_DEFAULT ((ViUInt16)0)
/* Each flush flag is a bit of its own, so one viFlush can ask for several: VI_READ_BUF_DISCARD |
   VI_WRITE_BUF_DISCARD is 4 + 8 = 12. */
#define VI_READ_BUF ((ViUInt16)1)
#define VI_WRITE_BUF ((ViUInt16)2)
#define VI_READ_BUF_DISCARD ((ViUInt16)4)
#define VI_WRITE_BUF_DISCARD ((ViUInt16)8)
#define VI_IO_IN_BUF ((ViUInt16)16)
#define VI_IO_OUT_BUF ((ViUInt16)32)
#define VI_IO_IN_BUF_DISCARD ((ViUInt16)64)
#define VI_IO_OUT_BUF_DISCARD ((ViUInt16)128)

#include "kx7468visa_calls.h"

#ifdef __cplusplus
}
#endif

#endif /* KX7468VISA_H */
