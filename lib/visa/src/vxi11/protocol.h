// The VXI-11 core channel as ONC RPC: program numbers, procedures, the
// argument and result records and their XDR routines (libtirpc).  Shared by
// the client link and the test server.
#pragma once

#include <rpc/rpc.h>

#include <cstdint>
#include <string>

namespace visa::vxi11 {

inline constexpr unsigned long core_program = 0x0607AF;
inline constexpr unsigned long core_version = 1;

enum Procedure : unsigned long {
    create_link = 10,
    device_write = 11,
    device_read = 12,
    device_readstb = 13,
    device_trigger = 14,
    device_clear = 15,
    device_lock = 18,
    device_unlock = 19,
    destroy_link = 23,
};

// Operation flags and read reasons.
inline constexpr long flag_waitlock = 0x01;
inline constexpr long flag_end = 0x08;
inline constexpr long flag_termchrset = 0x80;
inline constexpr long reason_reqcnt = 0x01;
inline constexpr long reason_chr = 0x02;
inline constexpr long reason_end = 0x04;

// Device error codes.
enum ErrorCode : long {
    no_error = 0,
    syntax_error = 1,
    device_not_accessible = 3,
    invalid_link = 4,
    parameter_error = 5,
    channel_not_established = 6,
    operation_not_supported = 8,
    out_of_resources = 9,
    device_locked = 11,
    no_lock_held = 12,
    io_timeout = 15,
    io_error = 17,
    invalid_address = 21,
    aborted = 23,
    channel_already_established = 29,
};

struct CreateLinkParms {
    long client_id = 0;
    bool_t lock_device = 0;
    unsigned long lock_timeout = 0;
    std::string device;
};
struct CreateLinkResp {
    long error = 0;
    long lid = 0;
    unsigned short abort_port = 0;
    unsigned long max_recv_size = 0;
};
struct WriteParms {
    long lid = 0;
    unsigned long io_timeout = 0;
    unsigned long lock_timeout = 0;
    long flags = 0;
    const char* data = nullptr;  // encoding: not owned
    std::size_t size = 0;
    std::string owned;  // decoding: the bytes
};
struct WriteResp {
    long error = 0;
    unsigned long size = 0;
};
struct ReadParms {
    long lid = 0;
    unsigned long request_size = 0;
    unsigned long io_timeout = 0;
    unsigned long lock_timeout = 0;
    long flags = 0;
    char term_char = 0;
};
struct ReadResp {
    long error = 0;
    long reason = 0;
    std::string data;
    // Decoding: the most bytes the reply may carry (what the read asked for).
    std::size_t limit = std::size_t{1} << 30;
};
struct GenericParms {
    long lid = 0;
    long flags = 0;
    unsigned long lock_timeout = 0;
    unsigned long io_timeout = 0;
};
struct DeviceError {
    long error = 0;
};
struct LockParms {
    long lid = 0;
    long flags = 0;
    unsigned long lock_timeout = 0;
};
struct ReadStbResp {
    long error = 0;
    unsigned char stb = 0;
};

// XDR routines (encode and decode, as libtirpc's xdrproc_t expects).
bool_t xdr_link_id(XDR* xdrs, long* lid);
bool_t xdr_create_link_parms(XDR* xdrs, CreateLinkParms* p);
bool_t xdr_create_link_resp(XDR* xdrs, CreateLinkResp* p);
bool_t xdr_write_parms(XDR* xdrs, WriteParms* p);
bool_t xdr_write_resp(XDR* xdrs, WriteResp* p);
bool_t xdr_read_parms(XDR* xdrs, ReadParms* p);
bool_t xdr_read_resp(XDR* xdrs, ReadResp* p);
bool_t xdr_generic_parms(XDR* xdrs, GenericParms* p);
bool_t xdr_device_error(XDR* xdrs, DeviceError* p);
bool_t xdr_lock_parms(XDR* xdrs, LockParms* p);
bool_t xdr_read_stb_resp(XDR* xdrs, ReadStbResp* p);

template <class F>
xdrproc_t as_xdrproc(F* f)
{
    return reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(f));
}

}  // namespace visa::vxi11
