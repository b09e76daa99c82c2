#include "protocol.h"

#include <limits>

namespace visa::vxi11 {
namespace {

// Variable-length opaque data into or out of a std::string (a string of any
// bytes; the length travels first, then the bytes padded to four).  When
// decoding, a length above limit is refused before anything is allocated,
// and the string grows only as the bytes arrive, so a length the record
// does not hold fails having allocated at most one piece.
bool_t xdr_opaque_string(XDR* xdrs, std::string& text, const char* out_data, std::size_t out_size,
                         std::size_t limit = std::size_t{1} << 30)
{
    if (xdrs->x_op == XDR_ENCODE) {
        if (out_size > std::numeric_limits<u_int>::max()) return FALSE;
        u_int n = static_cast<u_int>(out_size);
        if (!xdr_u_int(xdrs, &n)) return FALSE;
        return n == 0 || xdr_opaque(xdrs, const_cast<char*>(out_data), n);
    }
    if (xdrs->x_op == XDR_DECODE) {
        u_int n = 0;
        if (!xdr_u_int(xdrs, &n)) return FALSE;
        text.clear();
        if (n > limit) return FALSE;
        constexpr u_int piece = 1u << 20;  // a multiple of four: no padding between pieces
        u_int done = 0;
        while (n - done > piece) {
            text.resize(done + piece);
            if (!XDR_GETBYTES(xdrs, text.data() + done, piece)) return FALSE;
            done += piece;
        }
        text.resize(n);
        return n == done || xdr_opaque(xdrs, text.data() + done, n - done);
    }
    text.clear();
    text.shrink_to_fit();
    return TRUE;
}

bool_t xdr_text(XDR* xdrs, std::string& text)
{
    return xdr_opaque_string(xdrs, text, text.data(), text.size());
}

}  // namespace

bool_t xdr_link_id(XDR* xdrs, long* lid) { return xdr_long(xdrs, lid); }

bool_t xdr_create_link_parms(XDR* xdrs, CreateLinkParms* p)
{
    return xdr_long(xdrs, &p->client_id) && xdr_bool(xdrs, &p->lock_device) &&
           xdr_u_long(xdrs, &p->lock_timeout) && xdr_text(xdrs, p->device);
}

bool_t xdr_create_link_resp(XDR* xdrs, CreateLinkResp* p)
{
    return xdr_long(xdrs, &p->error) && xdr_long(xdrs, &p->lid) &&
           xdr_u_short(xdrs, &p->abort_port) && xdr_u_long(xdrs, &p->max_recv_size);
}

bool_t xdr_write_parms(XDR* xdrs, WriteParms* p)
{
    if (!(xdr_long(xdrs, &p->lid) && xdr_u_long(xdrs, &p->io_timeout) &&
          xdr_u_long(xdrs, &p->lock_timeout) && xdr_long(xdrs, &p->flags)))
        return FALSE;
    if (xdrs->x_op == XDR_ENCODE) return xdr_opaque_string(xdrs, p->owned, p->data, p->size);
    const bool_t ok = xdr_opaque_string(xdrs, p->owned, nullptr, 0);
    p->data = p->owned.data();
    p->size = p->owned.size();
    return ok;
}

bool_t xdr_write_resp(XDR* xdrs, WriteResp* p)
{
    return xdr_long(xdrs, &p->error) && xdr_u_long(xdrs, &p->size);
}

bool_t xdr_read_parms(XDR* xdrs, ReadParms* p)
{
    return xdr_long(xdrs, &p->lid) && xdr_u_long(xdrs, &p->request_size) &&
           xdr_u_long(xdrs, &p->io_timeout) && xdr_u_long(xdrs, &p->lock_timeout) &&
           xdr_long(xdrs, &p->flags) && xdr_char(xdrs, &p->term_char);
}

bool_t xdr_read_resp(XDR* xdrs, ReadResp* p)
{
    return xdr_long(xdrs, &p->error) && xdr_long(xdrs, &p->reason) &&
           xdr_opaque_string(xdrs, p->data, p->data.data(), p->data.size(), p->limit);
}

bool_t xdr_generic_parms(XDR* xdrs, GenericParms* p)
{
    return xdr_long(xdrs, &p->lid) && xdr_long(xdrs, &p->flags) &&
           xdr_u_long(xdrs, &p->lock_timeout) && xdr_u_long(xdrs, &p->io_timeout);
}

bool_t xdr_device_error(XDR* xdrs, DeviceError* p) { return xdr_long(xdrs, &p->error); }

bool_t xdr_lock_parms(XDR* xdrs, LockParms* p)
{
    return xdr_long(xdrs, &p->lid) && xdr_long(xdrs, &p->flags) &&
           xdr_u_long(xdrs, &p->lock_timeout);
}

bool_t xdr_read_stb_resp(XDR* xdrs, ReadStbResp* p)
{
    return xdr_long(xdrs, &p->error) && xdr_u_char(xdrs, &p->stb);
}

}  // namespace visa::vxi11
