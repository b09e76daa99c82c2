// Replies to a core channel call as the link reads them, from bytes of any
// shape: a device_read reply read into a buffer the size asked for (the
// first input byte says how many bytes, and in what pieces they arrive),
// and a small reply read whole.  A failure names the call and no read goes
// past the record or the buffer.
#include "vxi11/record.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void check(bool ok, const visa::vxi11::RecordReader& reader, std::size_t size, const char* call)
{
    if (reader.position() > size) std::abort();
    if (ok) return;
    const auto& failure = reader.failure();
    if (failure.status >= VI_SUCCESS || failure.text.rfind(call, 0) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::size_t asked = data[0] & 0x3F;
    const std::size_t piece = (data[0] >> 6) + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    --size;
    {
        visa::vxi11::MemoryStream stream(bytes, size, piece);
        visa::vxi11::RecordReader reader(stream, 1, 12);
        // Exactly the room asked for, so a read past it is seen.
        const auto buffer = std::make_unique<char[]>(asked + 1);
        std::uint32_t error = 0, reason = 0, length = 0;
        bool ok =
            reader.begin_reply() && reader.u32(error) && reader.u32(reason) && reader.u32(length);
        if (ok && length > asked) ok = reader.malformed("too long");
        ok = ok && reader.bytes(buffer.get(), length) && reader.skip((4 - length % 4) % 4) &&
             reader.finish();
        check(ok, reader, size, "device_read: ");
    }
    {
        visa::vxi11::MemoryStream stream(bytes, size, piece);
        visa::vxi11::RecordReader reader(stream, 1, 15);
        std::string results;
        const bool ok = reader.begin_reply() && reader.rest(results, 1024);
        if (ok && results.size() > 1024) std::abort();
        check(ok, reader, size, "device_clear: ");
    }
    return 0;
}
