// The one table of status texts: the driver's own codes and every VISA code
// the driver can pass through.
#include "kx7468k.h"
#include "protocol.h"

#include <utility>

namespace kx7468k::detail {
namespace {

// Warnings and errors share the table because VISA packs both into one ViStatus: errors are
// negative, warnings positive, and VI_SUCCESS is zero. The values are sparse, so they are compared
// and not used as an index. The views point at string literals, which live as long as the program,
// so a returned text needs no copy and cannot dangle. A new code needs just a new row here.
constexpr std::pair<ViStatus, std::string_view> texts[] = {
    {VI_SUCCESS, "No error"},
    {VI_SUCCESS_TERM_CHAR, "Warning: the termination character was read"},
    {VI_SUCCESS_MAX_CNT, "Warning: the data filled the buffer; more may follow (text cut)"},
    {VI_ERROR_SYSTEM_ERROR, "Unknown system error"},
    {VI_ERROR_INV_OBJECT, "Invalid session or object reference"},
    {VI_ERROR_RSRC_LOCKED, "Resource locked by another session"},
    {VI_ERROR_INV_EXPR, "Invalid resource search expression"},
    {VI_ERROR_RSRC_NFOUND, "Resource not present in the system"},
    {VI_ERROR_INV_RSRC_NAME, "Invalid resource descriptor"},
    {VI_ERROR_INV_ACC_MODE, "Invalid access mode"},
    {VI_ERROR_TMO, "Timeout expired before the operation completed"},
    {VI_ERROR_NSUP_ATTR, "Attribute not supported by this resource"},
    {VI_ERROR_NSUP_ATTR_STATE, "Attribute value not supported by this resource"},
    {VI_ERROR_ATTR_READONLY, "Attribute is read-only"},
    {VI_ERROR_IO, "Input/output error on the bus"},
    {VI_ERROR_USER_BUF, "Invalid user buffer"},
    {VI_ERROR_INV_PARAMETER, "Invalid parameter"},
    {VI_ERROR_NSUP_OPER, "Operation not supported by this resource"},
    {VI_ERROR_CONN_LOST, "Connection to the resource lost"},
    {VI_ERROR_ALLOC, "Not enough memory for the operation"},
    // VXI-11 links and a loaded VISA library
    {VI_ERROR_ABORT, "Transfer aborted by the device"},
    {VI_ERROR_INV_SETUP, "VISA setup is invalid (check the VXI-11 gateway setting)"},
    {KX7468K_WARN_NSUP_ID_QUERY, "Warning: identity query not supported, instrument not checked"},
    {KX7468K_ERROR_PARAMETER1, "Parameter 1 out of range or missing"},
    {KX7468K_ERROR_PARAMETER2, "Parameter 2 out of range or missing"},
    {KX7468K_ERROR_PARAMETER3, "Parameter 3 out of range or missing"},
    {KX7468K_ERROR_PARAMETER4, "Parameter 4 out of range or missing"},
    {KX7468K_ERROR_PARAMETER5, "Parameter 5 out of range or missing"},
    {KX7468K_ERROR_PARAMETER6, "Parameter 6 out of range or missing"},
    {KX7468K_ERROR_PARAMETER7, "Parameter 7 out of range or missing"},
    {KX7468K_ERROR_PARAMETER8, "Parameter 8 out of range or missing"},
    {KX7468K_ERROR_FAIL_ID_QUERY, "Identity query failed: not a 7468, 7467 or 7400 generator"},
    {KX7468K_ERROR_INV_RESPONSE, "Invalid response from the instrument"},
    {KX7468K_ERROR_INSTRUMENT, "Instrument error (error queue not empty)"},
    {KX7468K_ERROR_INVALID_SESSION, "Invalid or closed driver session"},
    {KX7468K_ERROR_NOT_SUPPORTED, "Function not supported by this model"},
    {KX7468K_ERROR_FILE_OPEN, "Data file cannot be opened"},
    {KX7468K_ERROR_FILE_FORMAT, "Data file format error"},
};

}  // namespace

// Looks up the fixed text by status alone, with no session and no lock. VI_ERROR_TMO, for
// instance, gives "Timeout expired before the operation completed". Details of one particular
// failure are kept apart, in Sessions::failure_text.
std::optional<std::string_view> status_text(ViStatus status)
{
    // The first matching row wins, so of two rows with the same numeric value the later one would
    // not be reached.
    for (const auto& [code, text] : texts)
        if (code == status) return text;
    // An unlisted code gives nullopt and not an empty text, so the caller can tell it apart and
    // must supply its own wording.
    return std::nullopt;
}

}  // namespace kx7468k::detail
