// The parts of a VISA instrument resource name, as this layer knows them:
// "VXI[board]::la[::INSTR]", "GPIB-VXI[board]::la[::INSTR]",
// "GPIB[board]::primary[::secondary][::INSTR]" and
// "TCPIP[board]::host[::device][::INSTR]".
#pragma once

#include "visa.h"

#include <string>

namespace visa::detail {

inline constexpr ViUInt16 intf_gpib = 1;

struct ResourceName {
    ViUInt16 interface_type = 0;  // VI_INTF_…
    ViUInt16 board = 0;
    std::string resource_class;  // "INSTR"
    long address = -1;           // logical or primary address; -1 for TCPIP
    std::string host, device;    // TCPIP
};

// False with the reason when the name is not of those forms or a number in
// it is out of range (logical address 0-255, primary and secondary 0-30).
bool parse_resource_name(const std::string& name, ResourceName& out, std::string& why);
// Whether the name starts like one of the forms with an address (VXI,
// GPIB-VXI, GPIB), so that its numbers must be right.
bool names_an_address(const std::string& name);

}  // namespace visa::detail
