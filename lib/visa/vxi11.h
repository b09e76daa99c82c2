// Generators reached over VXI-11 (a LAN-to-VXI or LAN-to-GPIB gateway, or
// the instrument itself): resources "TCPIP[board]::host[::device]::INSTR",
// and gateway entries that give such a device a name the program searches
// for.  Guide: docs/real-instruments.md.
#pragma once

#include "visa.h"

#include <string>
#include <vector>

namespace visa::vxi11 {

// One device behind a gateway under a name of its own, for example
// GPIB-VXI0::24::INSTR being device "gpib0,3" at host 10.0.0.7.  VXI-11 does
// not carry the VXI attributes, so they come from here.
struct Gateway {
    std::string resource;  // the name viFindRsrc lists and viOpen takes
    std::string host;      // name or dotted address
    std::string device = "inst0";
    unsigned port = 0;  // 0: ask the host's port mapper
    ViUInt16 manufacturer = 3412;
    ViUInt16 model_code = 7468;
    ViInt16 slot = 1;
    ViUInt16 logical_address = 1;  // default: the number in the resource
};

// The setting in KX7468_VXI11: entries separated by ';', each a resource
// string then ',key=value' fields (host required; device, port, manf, code,
// slot, la).  A value in double quotes may hold ',' and ';'.  False with a
// message naming the bad entry, and nothing in `out`, when any entry is bad.
bool parse_gateway_setting(const std::string& text, std::vector<Gateway>& out, std::string& error);
// Reads KX7468_VXI11 and installs its entries, all or none.  Unset or empty:
// no entries, and the result is true.
bool install_gateways_from_environment(std::string& error);
// Replaces the entries (tests, and the setting above).  Sessions already
// open keep their link.
void set_gateways(std::vector<Gateway> gateways);
std::vector<Gateway> gateways();

}  // namespace visa::vxi11
