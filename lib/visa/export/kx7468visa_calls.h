/* The calls of our VISA layer under the standard names, declared once for
 * everyone who declares them: the C header (kx7468visa.h), the program's
 * global calls (visa.h) and our own layer's in namespace visa::own (own.h).
 * It has no include guard, as it is included in more than one scope; it
 * needs the VISA types before it. */

/* Conventions of this implementation: object numbers count up from 1 and are
 * never reused in a run; a missing output pointer is VI_ERROR_INV_PARAMETER
 * (VI_ERROR_USER_BUF for the data buffer of viRead and viWrite); retCount and
 * the descriptor buffers may be null where the standard allows it. */

/* Each call opens a new resource manager session. */
ViStatus viOpenDefaultRM(ViSession* resourceManager);
/* expr: a VISA resource expression matched against the whole descriptor,
 * ignoring case: '?' is any one character, '*' any number (also none) of
 * repeats of what precedes it.  So "VXI?*INSTR" is "VXI", any characters,
 * then "INSTR", and does not match "GPIB-VXI0::3::INSTR".
 * Also "[list]", "[^list]", "+", "|", "(...)" and "\c"; an attribute part
 * "{...}" is not supported (VI_ERROR_INV_EXPR).  The list is a snapshot of
 * the matches in bus order; no match gives VI_ERROR_RSRC_NFOUND, count 0 and
 * no list.  instrDesc receives at most VI_FIND_BUFLEN bytes, zero included. */
ViStatus viFindRsrc(ViSession resourceManager, ViConstString expr, ViFindList* findList,
                    ViUInt32* retCount, ViChar instrDesc[]);
/* VI_ERROR_RSRC_NFOUND once the list is used up. */
ViStatus viFindNext(ViFindList findList, ViChar instrDesc[]);
/* The name is found ignoring case.  Unknown, or a device that refuses to be
 * opened: VI_ERROR_RSRC_NFOUND.  Only VI_NO_LOCK is offered (lock with viLock)
 * (else VI_ERROR_INV_ACC_MODE); the open timeout is not needed. */
ViStatus viOpen(ViSession resourceManager, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                ViSession* session);
/* Sessions, find lists and resource managers; closing a resource manager
 * closes everything opened through it (and the locks its sessions held). */
ViStatus viClose(ViObject object);
/* value points to a variable of the attribute's own type (ViUInt16 for
 * VI_ATTR_MANF_ID, VI_ATTR_MODEL_CODE, VI_ATTR_VXI_LA, VI_ATTR_INTF_TYPE,
 * VI_ATTR_INTF_NUM; ViInt16 for VI_ATTR_SLOT; ViUInt32 for
 * VI_ATTR_TMO_VALUE and VI_ATTR_RSRC_LOCK_STATE; ViUInt8 for
 * VI_ATTR_TERMCHAR; ViBoolean for VI_ATTR_TERMCHAR_EN and
 * VI_ATTR_SEND_END_EN; ViChar[256] for VI_ATTR_RSRC_NAME and
 * VI_ATTR_RSRC_CLASS). */
ViStatus viGetAttribute(ViObject object, ViAttr attribute, void* value);
/* Per session: VI_ATTR_TMO_VALUE (milliseconds, default 2000),
 * VI_ATTR_TERMCHAR (default '\n'), VI_ATTR_TERMCHAR_EN (default off) and
 * VI_ATTR_SEND_END_EN (only on); the others are VI_ERROR_ATTR_READONLY. */
ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value);
/* One call is one message; a trailing "\n" is the terminator, not data.  What
 * was not read of the last reply is dropped, as the instrument drops it. */
ViStatus viWrite(ViSession session, ViConstBuf buffer, ViUInt32 count, ViUInt32* retCount);
/* Reads up to count bytes: stops at the end of a message (VI_SUCCESS), at
 * the termination character when VI_ATTR_TERMCHAR_EN is on
 * (VI_SUCCESS_TERM_CHAR) or when count bytes were read with more pending
 * (VI_SUCCESS_MAX_CNT); the rest is kept for the next read.  On the bus a
 * message ends with "\n", which is part of the data.  However many pieces
 * the device sends it in, the read ends within the session's timeout:
 * VI_ERROR_TMO, with retCount saying what came before it. */
ViStatus viRead(ViSession session, ViBuf buffer, ViUInt32 count, ViUInt32* retCount);
/* Device clear: the device's output queue is emptied (VXI-11: the device
 * clear call, within the session's timeout). */
ViStatus viClear(ViSession session);
/* Resource names: VI_INTF_VXI, VI_INTF_GPIB_VXI or VI_INTF_TCPIP with the
 * board number; the class ("INSTR") and the name as given.  A name of
 * another form: VI_ERROR_INV_RSRC_NAME; one of the right form that nobody
 * answers to is still parsed.  Every output may be null. */
ViStatus viParseRsrc(ViSession resourceManager, ViConstRsrc name, ViUInt16* intfType,
                     ViUInt16* intfNum);
ViStatus viParseRsrcEx(ViSession resourceManager, ViConstRsrc name, ViUInt16* intfType,
                       ViUInt16* intfNum, ViChar rsrcClass[], ViChar expandedUnaliasedName[],
                       ViChar aliasIfExists[]);
/* No event is ever enabled: VI_SUCCESS_EVENT_DIS and VI_SUCCESS_QUEUE_EMPTY
 * for a known event type and mechanism. */
ViStatus viDisableEvent(ViSession session, ViEventType eventType, ViUInt16 mechanism);
ViStatus viDiscardEvents(ViSession session, ViEventType eventType, ViUInt16 mechanism);
/* The status byte (VXI-11: device_readstb; on the bus as *STB? gives it). */
ViStatus viReadSTB(ViSession session, ViUInt16* status);
/* A bus trigger (VXI-11: device_trigger); only VI_TRIG_PROT_DEFAULT. */
ViStatus viAssertTrigger(ViSession session, ViUInt16 protocol);
/* Locks nest per session.  VXI-11: device_lock with the lock timeout (a
 * shared lock is the device's one lock too); on the bus, per device: an
 * exclusive lock keeps every other session out, a shared one every session
 * without it (a shared lock takes requestedKey, or a key made here, and
 * returns it in accessKey).  Not had within timeout: VI_ERROR_TMO.  A
 * session locked out gets VI_ERROR_RSRC_LOCKED from its I/O. */
ViStatus viLock(ViSession session, ViAccessMode lockType, ViUInt32 timeout,
                ViConstKeyId requestedKey, ViKeyId accessKey);
ViStatus viUnlock(ViSession session); /* VI_ERROR_SESN_NLOCKED when not locked */
/* Nothing is buffered here: a valid mask is VI_SUCCESS, except that
 * discarding the input buffer drops what was not read of a reply. */
ViStatus viFlush(ViSession session, ViUInt16 mask);
/* A text for the status, at most 255 characters and the zero; an unknown
 * status gets a text too and VI_WARN_UNKNOWN_STATUS. */
ViStatus viStatusDesc(ViObject object, ViStatus status, ViChar description[]);
