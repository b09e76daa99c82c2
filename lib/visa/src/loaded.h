// The calls of a loaded system VISA, as the standard C API declares them.
#pragma once

#include "visa.h"

namespace visa::detail {

struct LoadedApi {
    ViStatus (*open_default_rm)(ViSession*);
    ViStatus (*find_rsrc)(ViSession, ViConstString, ViFindList*, ViUInt32*, ViChar*);
    ViStatus (*find_next)(ViFindList, ViChar*);
    ViStatus (*open)(ViSession, ViConstRsrc, ViAccessMode, ViUInt32, ViSession*);
    ViStatus (*close)(ViObject);
    ViStatus (*get_attribute)(ViObject, ViAttr, void*);
    ViStatus (*set_attribute)(ViObject, ViAttr, ViAttrState);
    ViStatus (*write)(ViSession, ViConstBuf, ViUInt32, ViUInt32*);
    ViStatus (*read)(ViSession, ViBuf, ViUInt32, ViUInt32*);
    ViStatus (*clear)(ViSession);
    ViStatus (*status_desc)(ViObject, ViStatus, ViChar*);
    // Not needed by the program: null when the library lacks them.
    ViStatus (*parse_rsrc_ex)(ViSession, ViConstRsrc, ViUInt16*, ViUInt16*, ViChar*, ViChar*,
                              ViChar*) = nullptr;
    ViStatus (*parse_rsrc)(ViSession, ViConstRsrc, ViUInt16*, ViUInt16*) = nullptr;
    ViStatus (*disable_event)(ViSession, ViEventType, ViUInt16) = nullptr;
    ViStatus (*discard_events)(ViSession, ViEventType, ViUInt16) = nullptr;
    ViStatus (*read_stb)(ViSession, ViUInt16*) = nullptr;
    ViStatus (*assert_trigger)(ViSession, ViUInt16) = nullptr;
    ViStatus (*lock)(ViSession, ViAccessMode, ViUInt32, ViConstKeyId, ViKeyId) = nullptr;
    ViStatus (*unlock)(ViSession) = nullptr;
    ViStatus (*flush)(ViSession, ViUInt16) = nullptr;
};

// The loaded library's calls, or null while our own layer serves.
const LoadedApi* loaded_api() noexcept;

}  // namespace visa::detail
