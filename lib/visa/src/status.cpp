// viStatusDesc: a text for every status this layer returns.

#include "own.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Pairs one status code with its text. The pointers refer to string literals, which live as long
// as the program, so nobody frees them.
struct StatusText {
    ViStatus status;
    const char* text;
};

// viStatusDesc walks this table from the top and takes the first row whose code is equal, so the
// order matters only if a code stood here twice. A status without a row is still described, but
// only by its number and with a warning, so a new status for this layer needs a row here.
constexpr StatusText status_texts[] = {
    {VI_SUCCESS, "Operation completed successfully."},
    {VI_SUCCESS_TERM_CHAR, "The specified termination character was read."},
    {VI_SUCCESS_MAX_CNT, "The number of bytes read is equal to the input count."},
    {VI_WARN_NULL_OBJECT, "The specified object reference is uninitialized."},
    {VI_WARN_UNKNOWN_STATUS, "The status code passed to the operation could not be interpreted."},
    {VI_ERROR_SYSTEM_ERROR, "Unknown system error (miscellaneous error)."},
    {VI_ERROR_INV_OBJECT, "The given session or object reference is invalid."},
    {VI_ERROR_RSRC_LOCKED, "Specified type of lock cannot be obtained, or specified operation "
                           "cannot be performed, because the resource is locked."},
    {VI_ERROR_INV_EXPR, "Invalid expression specified for search."},
    {VI_ERROR_RSRC_NFOUND,
     "Insufficient location information or the device or resource is not present in the system."},
    {VI_ERROR_INV_RSRC_NAME, "Invalid resource reference specified. Parsing error."},
    {VI_ERROR_INV_ACC_MODE, "Invalid access mode."},
    {VI_ERROR_TMO, "Timeout expired before operation completed."},
    {VI_ERROR_NSUP_ATTR,
     "The specified attribute is not defined or supported by the referenced resource."},
    {VI_ERROR_NSUP_ATTR_STATE, "The specified state of the attribute is not valid, or is not "
                               "supported as defined by the resource."},
    {VI_ERROR_ATTR_READONLY, "The specified attribute is read-only."},
    {VI_ERROR_ABORT, "User abort occurred during transfer."},
    {VI_ERROR_INV_SETUP, "Unable to start operation because setup is invalid (due to attributes "
                         "being set to an inconsistent state)."},
    {VI_ERROR_ALLOC, "Insufficient system resources to perform necessary memory allocation."},
    {VI_ERROR_IO, "Could not perform operation because of I/O error."},
    {VI_ERROR_NSUP_OPER, "The given session or object reference does not support this operation."},
    {VI_ERROR_USER_BUF,
     "A specified user buffer is not valid or cannot be accessed for the required size."},
    {VI_ERROR_INV_PARAMETER,
     "The value of some parameter (which parameter is not known) is invalid."},
    {VI_ERROR_CONN_LOST, "The connection for the given session has been lost."},
    {VI_SUCCESS_EVENT_DIS, "Specified event is already disabled for at least one of the "
                           "specified mechanisms."},
    {VI_SUCCESS_QUEUE_EMPTY, "Operation completed successfully, but queue was already empty."},
    {VI_SUCCESS_NESTED_SHARED, "Specified access mode is successfully acquired, and this "
                               "session has nested shared locks."},
    {VI_SUCCESS_NESTED_EXCLUSIVE, "Specified access mode is successfully acquired, and this "
                                  "session has nested exclusive locks."},
    {VI_ERROR_INV_LOCK_TYPE, "The specified type of lock is not supported by this resource."},
    {VI_ERROR_INV_ACCESS_KEY, "The access key to the resource associated with this session is "
                              "invalid."},
    {VI_ERROR_INV_EVENT, "Specified event type is not supported by the resource."},
    {VI_ERROR_INV_MECH, "Invalid mechanism specified."},
    {VI_ERROR_INV_MASK, "Invalid buffer mask specified."},
    {VI_ERROR_INV_PROT, "The protocol specified is invalid."},
    {VI_ERROR_SESN_NLOCKED, "The current session did not have any lock on the resource."},
};

}  // namespace

namespace visa::own {

// The object is ignored and no table of sessions is asked, so a text can be had for a handle that
// is null or already closed. The caller's buffer must hold VI_FIND_BUFLEN characters, the limit
// that the copy below keeps to.
ViStatus viStatusDesc(ViObject /*object*/, ViStatus status, ViChar description[])
{
    try {
        // This has to come before the copying, since the lambda writes through the pointer without
        // looking at it.
        if (!description) return VI_ERROR_INV_PARAMETER;
        // Both outcomes, a table text and the numeric fallback, are written through this one
        // lambda, so the same length limit and terminator hold for both.
        auto copy = [&](const char* text) {
            const std::size_t n =
                std::min(std::strlen(text), static_cast<std::size_t>(VI_FIND_BUFLEN - 1));
            std::memcpy(description, text, n);
            // n is at most VI_FIND_BUFLEN - 1, so the terminator lands at the latest in the last
            // place of the buffer; a longer text is cut, not refused.
            description[n] = '\0';
        };
        for (const StatusText& entry : status_texts) {
            // VI_WARN_UNKNOWN_STATUS has a row of its own, so asking for its text gives
            // VI_SUCCESS; the same code as a return value means that no row matched.
            if (entry.status == status) {
                copy(entry.text);
                return VI_SUCCESS;
            }
        }
        // The text needs 17 characters up to "0x", 8 digits, a full stop and the terminator, 27 in
        // all.
        char text[64];
        // The cast shows a negative error code as its 32-bit pattern: -1 would read 0xFFFFFFFF.
        std::snprintf(text, sizeof text, "Unknown status 0x%08X.", static_cast<unsigned>(status));
        copy(text);
        return VI_WARN_UNKNOWN_STATUS;
    } catch (...) {
        // Callers reach this through a C interface, so an exception must end here as a status.
        return VI_ERROR_SYSTEM_ERROR;
    }
}

}  // namespace visa::own
