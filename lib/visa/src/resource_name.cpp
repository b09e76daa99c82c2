/*
 * Turns a VISA resource name into interface type, board, and address or host, or into a reason for
 * refusing it. The name is cut at every "::"; its first part picks the interface through a prefix
 * table, and the count of parts left after an optional closing INSTR decides whether the form is
 * right. No state is kept between calls.
 */
#include "resource_name.h"

#include <charconv>
#include <vector>

namespace visa::detail {
namespace {

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged.
std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
}

// The result holds at least one part, so callers use front() and back() unchecked: "" gives one
// empty part, "VXI0::" gives "VXI0" and "".
std::vector<std::string> parts_of(const std::string& name)
{
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
        const std::size_t next = name.find("::", at);
        parts.push_back(name.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        at = next + 2;
    }
    return parts;
}

// Takes plain digits only; from_chars alone would let a minus sign through. On overflow or a value
// outside lo to hi it returns false and leaves out untouched.
bool number(const std::string& text, long lo, long hi, long& out)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        return false;
    out = value;
    return true;
}

struct Prefix {
    const char* text;
    ViUInt16 type;
};
// Longest first: "GPIB-VXI" before "GPIB".
constexpr Prefix prefixes[] = {{"GPIB-VXI", VI_INTF_GPIB_VXI},
                               {"GPIB", intf_gpib},
                               {"VXI", VI_INTF_VXI},
                               {"TCPIP", VI_INTF_TCPIP}};

// The interface and board of the first part; false when it is none of ours.
bool board_of(const std::string& first, ResourceName& out)
{
    const std::string head = upper(first);
    for (const Prefix& p : prefixes) {
        const std::string text = p.text;
        if (head.rfind(text, 0) != 0) continue;
        const std::string digits = head.substr(text.size());
        long board = 0;
        // No digits means board 0. The limit of 65535 is what fits in ViUInt16, so "VXI70000" is
        // refused instead of wrapping.
        if (!digits.empty() && !number(digits, 0, 65535, board)) return false;
        out.interface_type = p.type;
        out.board = static_cast<ViUInt16>(board);
        return true;
    }
    return false;
}

}  // namespace

bool names_an_address(const std::string& name)
{
    ResourceName parsed;
    return board_of(parts_of(name).front(), parsed) && parsed.interface_type != VI_INTF_TCPIP;
}

bool parse_resource_name(const std::string& name, ResourceName& out, std::string& why)
{
    out = ResourceName{};
    std::vector<std::string> parts = parts_of(name);
    if (!board_of(parts.front(), out)) {
        why = "\"" + parts.front() + "\" is not VXI, GPIB-VXI, GPIB or TCPIP with a board number";
        return false;
    }
    // INSTR goes only when something stands before it, so the interface part stays:
    // "VXI0::24::INSTR" leaves two parts and fields is 1.
    if (parts.size() > 1 && upper(parts.back()) == "INSTR") parts.pop_back();
    out.resource_class = "INSTR";
    const std::size_t fields = parts.size() - 1;
    if (out.interface_type == VI_INTF_TCPIP) {
        // The count is tested first, because parts[1] and parts[2] exist only when fields reaches
        // 1 and 2.
        if (fields < 1 || fields > 2 || parts[1].empty() || (fields == 2 && parts[2].empty())) {
            why = "a TCPIP instrument is TCPIP[board]::host[::device]::INSTR";
            return false;
        }
        out.host = parts[1];
        out.device = fields == 2 ? parts[2] : "inst0";
        return true;
    }
    if (out.interface_type == intf_gpib) {
        long secondary = 0;
        if (fields < 1 || fields > 2 || !number(parts[1], 0, 30, out.address) ||
            (fields == 2 && !number(parts[2], 0, 30, secondary))) {
            why = "a GPIB instrument has a primary address from 0 to 30 (and a secondary one from "
                  "0 to 30)";
            return false;
        }
        return true;
    }
    if (fields != 1 || !number(parts[1], 0, 255, out.address)) {
        why = "the logical address must be a whole number from 0 to 255";
        return false;
    }
    return true;
}

}  // namespace visa::detail
