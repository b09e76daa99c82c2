// Sessions over VXI-11: each has its own link; every call runs under the
// wait hook and within the session's timeout.

#include "session.h"

#include "link.h"
#include "own.h"
#include "protocol.h"
#include "resource_name.h"
#include "vxi11.h"

#include <chrono>

namespace visa::detail {
namespace {

using clock = std::chrono::steady_clock;
using visa::vxi11::Gateway;
using visa::vxi11::Link;

// Only A to Z are folded, whatever the locale: 'G' (71) + 32 gives 'g' (103), so
// "gpib-vxi0::24::instr" finds the entry GPIB-VXI0::24::INSTR.
bool same_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// Transfers hold io_ from the closed() check to the end of the link call. The work may run on a
// worker thread, yet lambdas may capture locals by reference, because run_with_wait_hook joins the
// worker before it returns.
class Vxi11Session final : public Session {
public:
    // gateway: the entry that named the device (its VXI attributes), or
    // null for a plain TCPIP resource.
    Vxi11Session(std::string resource, std::unique_ptr<Link> link, const Gateway* gateway)
        : Session(std::move(resource)), link_(std::move(link))
    {
        // Copied, because the pointer refers to a local of open_vxi11 that is gone once that
        // returns.
        if (gateway) {
            has_vxi_attributes_ = true;
            gateway_ = *gateway;
        }
    }

    ViStatus write(ViConstBuf buffer, ViUInt32 count, ViUInt32& written) override
    {
        const ViUInt32 tmo = timeout();
        std::size_t sent = 0;
        const ViStatus status = run_with_wait_hook([&]() -> ViStatus {
            std::lock_guard lock(io_);
            // Tested with io_ held: the session may have been closed while this call waited its
            // turn.
            if (closed()) return VI_ERROR_INV_OBJECT;
            if (traced()) {  // a copy only for a tracer (blocks are large)
                std::string_view message(reinterpret_cast<const char*>(buffer), count);
                if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
                notify_written(resource(), message);
            }
            return link_->write(reinterpret_cast<const char*>(buffer), count, tmo, sent);
        });
        // Set on failure too, so the caller learns how much went out before the error; a closed
        // session gives 0.
        written = static_cast<ViUInt32>(sent);
        return status;
    }

    ViStatus read(ViBuf buffer, ViUInt32 count, const ReadEnd& end, ViUInt32& got) override
    {
        if (count == 0) return VI_SUCCESS_MAX_CNT;
        const ViUInt32 tmo = timeout();
        const bool forever = tmo == VI_TMO_INFINITE;
        // One deadline covers the whole read, including the wait for io_. With a timeout of 2000
        // ms and a first piece after 1500, the next piece gets about 500.
        const auto deadline = clock::now() + std::chrono::milliseconds(forever ? 0 : tmo);
        std::size_t total = 0;
        const ViStatus status = run_with_wait_hook([&]() -> ViStatus {
            std::lock_guard lock(io_);
            if (closed()) return VI_ERROR_INV_OBJECT;
            // A device may answer in several pieces, each without a reason
            // bit: ask again for the rest until an end condition holds.
            ViStatus result = VI_SUCCESS;
            for (;;) {
                ViUInt32 left = VI_TMO_INFINITE;
                if (!forever) {
                    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - clock::now());
                    // Without the clamp, a deadline passed by 1 ms would turn -1 into 0xFFFFFFFF,
                    // which is VI_TMO_INFINITE, and the read would wait for ever.
                    left = static_cast<ViUInt32>(std::max<long long>(ms.count(), 0));
                }
                long reason = 0;
                std::size_t piece = 0;
                result = link_->read(reinterpret_cast<char*>(buffer) + total, count - total, left,
                                     end.on_char, static_cast<char>(end.term_char), piece, reason);
                // Pieces that came before the failure stay counted in total.
                if (result < VI_SUCCESS) break;
                total += piece;
                // The end of the message is tested first: a piece that carries both reason bits,
                // or also fills the buffer, reports plain VI_SUCCESS.
                if (reason & visa::vxi11::reason_end) {
                    result = VI_SUCCESS;
                    break;
                }
                if (reason & visa::vxi11::reason_chr) {
                    result = VI_SUCCESS_TERM_CHAR;
                    break;
                }
                if (total >= count) {
                    result = VI_SUCCESS_MAX_CNT;
                    break;
                }
                // Tested after the link call, so even a timeout of 0 asks the device once. It also
                // ends a run of empty pieces without a reason.
                if (!forever && clock::now() >= deadline) {
                    result = VI_ERROR_TMO;
                    break;
                }
            }
            // A failed read is traced as well if bytes arrived. The newline is dropped only when
            // the message ended, not after a termination character or a full buffer.
            if (total > 0 && traced()) {
                std::string_view text(reinterpret_cast<const char*>(buffer), total);
                if (result == VI_SUCCESS && text.back() == '\n') text.remove_suffix(1);
                notify_read(resource(), text);
            }
            return result;
        });
        got = static_cast<ViUInt32>(total);
        return status;
    }

    ViStatus clear() override
    {
        return on_link([&](ViUInt32 tmo) { return link_->clear(tmo); });
    }

    ViStatus read_stb(ViUInt16& stb) override
    {
        return on_link([&](ViUInt32 tmo) { return link_->read_stb(tmo, stb); });
    }

    ViStatus assert_trigger() override
    {
        return on_link([&](ViUInt32 tmo) { return link_->trigger(tmo); });
    }

protected:
    bool device_attribute(ViAttr attribute, ViAttrState& value) override
    {
        // VXI-11 does not carry them: they come from the gateway entry.
        if (!has_vxi_attributes_) return false;
        const Gateway& g = gateway_;
        // Whatever is not one of the three named attributes yields the slot, so callers must pass
        // only the four VXI ones.
        value = attribute == VI_ATTR_MANF_ID      ? g.manufacturer
                : attribute == VI_ATTR_MODEL_CODE ? g.model_code
                : attribute == VI_ATTR_VXI_LA     ? g.logical_address
                                                  : static_cast<ViAttrState>(g.slot);
        return true;
    }

    // The device has one lock, whichever kind the session asked for.
    ViStatus acquire(bool /*exclusive*/, const std::string& /*key*/, ViUInt32 timeout_ms) override
    {
        const ViStatus status = run_with_wait_hook([&]() -> ViStatus {
            std::lock_guard lock(io_);
            if (closed()) return VI_ERROR_INV_OBJECT;
            // The second kind only raises the count. Exclusive then shared: 0 to 1 locks the
            // device, 1 to 2 sends nothing.
            if (kinds_held_ > 0) return VI_SUCCESS;
            return link_->lock(timeout_ms);
        });
        // Counted only on success, so a failed lock leaves nothing for release() to undo.
        if (status >= VI_SUCCESS) {
            std::lock_guard lock(io_);
            ++kinds_held_;
        }
        return status;
    }

    void release(bool /*exclusive*/, bool closing) override
    {
        std::unique_lock lock(io_, std::defer_lock);
        // Closing: destroy_link frees the lock with the link.
        if (!closing) lock.lock();
        // The count falls even when closing. Going from 2 to 1 sends nothing; only the step to 0
        // on an open session unlocks the device.
        if (kinds_held_ > 0 && --kinds_held_ == 0 && !closing) link_->unlock(timeout());
    }

private:
    // The shared frame for calls without a data buffer. The callable runs with io_ held and must
    // not take it again, since the mutex is not recursive.
    template <class F>
    ViStatus on_link(F&& call)
    {
        const ViUInt32 tmo = timeout();
        return run_with_wait_hook([&]() -> ViStatus {
            std::lock_guard lock(io_);
            if (closed()) return VI_ERROR_INV_OBJECT;
            return call(tmo);
        });
    }

    std::unique_ptr<Link> link_;
    std::mutex io_;  // one transfer at a time on this session
    // While false, device_attribute() refuses, so a plain TCPIP resource never reports the default
    // values of Gateway as its own.
    bool has_vxi_attributes_ = false;
    Gateway gateway_;
    int kinds_held_ = 0;  // exclusive and shared: the device lock is held while either is
};

}  // namespace

// The result says whether the name belongs here, not whether it opened: true with an error in
// status is a failed open. On false, status and out are untouched.
bool open_vxi11(const std::string& name, ViUInt32 timeout_ms, std::shared_ptr<Session>& out,
                ViStatus& status)
{
    std::string resource, host, device;
    unsigned port = 0;
    bool from_gateway = false;
    Gateway entry;
    // Entries go before parsing, since their names need not be TCPIP ones. The first match wins,
    // and it is copied because the list is a temporary that ends with the loop.
    for (const Gateway& g : visa::vxi11::gateways()) {
        if (same_name(g.resource, name)) {
            entry = g;
            from_gateway = true;
            resource = g.resource;
            host = g.host;
            device = g.device;
            port = g.port;
            break;
        }
    }
    if (!from_gateway) {
        ResourceName parsed;
        std::string why;
        if (!parse_resource_name(name, parsed, why) || parsed.interface_type != VI_INTF_TCPIP)
            return false;
        // The port stays 0, which for a gateway entry means asking the host's port mapper.
        resource = name;
        host = parsed.host;
        device = parsed.device;
    }
    std::unique_ptr<Link> link;
    status = run_with_wait_hook([&] { return Link::open(host, port, device, timeout_ms, link); });
    if (status >= VI_SUCCESS)
        out = std::make_shared<Vxi11Session>(resource, std::move(link),
                                             from_gateway ? &entry : nullptr);
    return true;
}

}  // namespace visa::detail
