/*
 * Holds what the driver remembers between calls in one process-wide registry: the cached resource
 * manager handle and a map from session to model and last failure. Access to the map happens under
 * the registry's mutex, and results go out as copies, so no caller keeps a reference into it. An
 * entry lives from add to remove, and calls for other sessions change nothing; the VI_NULL entry
 * appears on demand in record_failure or move_failure. Around one driver call the order is
 * begin_call, record_failure if there is a text, then end_call.
 */
#include "sessions.h"

#include <map>
#include <mutex>
#include <string_view>

namespace kx7468k::detail {
namespace {

struct Failure {
    ViStatus status = VI_SUCCESS;
    std::string text;
};

struct SessionData {
    std::optional<std::string> model;
    std::optional<Failure> failure;
    // Cleared by begin_call, set by record_failure and read by end_call to tell a new text from an
    // old one.
    bool recorded_in_call = false;
};

struct Registry {
    std::mutex mutex;
    std::map<ViSession, SessionData> sessions;  // key VI_NULL: failures of kx7468k_init
    ViSession rm = VI_NULL;
};

Registry& registry()
{
    static Registry r;
    return r;
}

}  // namespace

ViStatus resource_manager(ViSession& rm, bool reopen)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.rm != VI_NULL && !reopen) {
        rm = r.rm;
        return VI_SUCCESS;
    }
    ViSession fresh = VI_NULL;
    // Opened while the mutex is held, so two threads cannot both open one on first use. A failure
    // leaves the cached handle and `rm` as they were.
    const ViStatus status = viOpenDefaultRM(&fresh);
    if (status < VI_SUCCESS) return status;
    r.rm = fresh;
    rm = fresh;
    return VI_SUCCESS;
}

void Sessions::add(ViSession vi)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.sessions[vi] = SessionData{};  // a reused number starts clean
}

void Sessions::remove(ViSession vi)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.sessions.erase(vi);
}

bool Sessions::contains(ViSession vi)
{
    if (vi == VI_NULL) return false;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.sessions.count(vi) != 0;
}

std::optional<std::string> Sessions::model(ViSession vi)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.sessions.find(vi);
    if (it == r.sessions.end()) return std::nullopt;
    return it->second.model;
}

void Sessions::set_model(ViSession vi, const std::string& model)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.sessions.find(vi);
    if (it != r.sessions.end()) it->second.model = model;
}

void Sessions::record_failure(ViSession vi, ViStatus status, std::string text)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Without this check operator[] would create an entry, and contains would then report a
    // session that was not added.
    if (vi != VI_NULL && r.sessions.count(vi) == 0) return;
    SessionData& data = r.sessions[vi];
    data.failure = Failure{status, std::move(text)};
    data.recorded_in_call = true;
}

std::optional<std::string> Sessions::failure_text(ViSession vi, ViStatus status)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.sessions.find(vi);
    if (it == r.sessions.end() || !it->second.failure || it->second.failure->status != status)
        return std::nullopt;
    return it->second.failure->text;
}

void Sessions::move_failure(ViSession from, ViSession to)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.sessions.find(from);
    std::optional<Failure> failure;
    // This is a copy: `from` keeps its failure. If it has none, the one in `to` is cleared.
    if (it != r.sessions.end()) failure = it->second.failure;
    if (to != VI_NULL && r.sessions.count(to) == 0) return;
    r.sessions[to].failure = std::move(failure);
}

void Sessions::clear_failure(ViSession vi)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.sessions.find(vi);
    if (it != r.sessions.end()) it->second.failure.reset();
}

void Sessions::begin_call(ViSession vi)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.sessions.find(vi);
    if (it != r.sessions.end()) it->second.recorded_in_call = false;
}

void Sessions::end_call(ViSession vi, ViStatus status)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.sessions.find(vi);
    if (it == r.sessions.end()) return;
    // VISA errors are negative, so a success or warning leaves an earlier text in place.
    if (status < VI_SUCCESS && !it->second.recorded_in_call) it->second.failure.reset();
}

}  // namespace kx7468k::detail
