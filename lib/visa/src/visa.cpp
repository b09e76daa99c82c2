// The VISA calls of our own layer (the global calls in dispatch.cpp come
// here unless a system VISA is loaded): the resource registry and the C API
// over the sessions of session.h, whatever kind each is.  Every object
// (resource manager, instrument session, find list) gets a fresh number
// from one counter; the table of objects is guarded by one mutex, and
// device I/O happens outside it so that a slow read on one session never
// blocks the others.

#include "visa.h"

#include "expression.h"
#include "own.h"
#include "registry.h"
#include "resource_name.h"
#include "session.h"
#include "simbus.h"
#include "vxi11.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

using visa::detail::Session;
using visa::sim::Bus;

// The timeout a session starts with; the open uses it too.
constexpr ViUInt32 open_timeout_ms = 2000;

// The result of one search. The names are fixed when viFindRsrc builds the list, so later changes
// to the gateways do not alter a list that is being walked.
struct FindList {
    std::vector<std::string> names;
    // Index of the name that next_name() hands out next; equal to names.size() once the list is
    // used up.
    std::size_t next = 0;
};

// Tells what a handle stands for. Managers, sessions and find lists share one number range, so a
// call must check the kind before it uses the entry.
enum class Kind { manager, instrument, find_list };

// One entry of the table. An instrument has its session set and a find list its list; a manager
// has neither. Copying an entry copies the pointers, so the copy works on the same session or
// list.
struct Object {
    Kind kind = Kind::manager;
    ViObject parent = VI_NULL;  // the resource manager of a session or list
    // Shared, so that a call still running on the session keeps it in memory after another thread
    // has closed the handle and erased the entry.
    std::shared_ptr<Session> session;
    std::shared_ptr<FindList> list;
};

// The table behind all handles. Its methods hold the mutex just for the lookup or change and hand
// out copies or shared pointers, never references into the map, so callers can go on to slow
// device work without it.
class Registry {
public:
    static Registry& instance()
    {
        // Built on first use; the language makes this initialization safe when several threads
        // arrive at once.
        static Registry registry;
        return registry;
    }

    // Returns VI_NULL when the numbers are used up.
    ViObject add(Object object)
    {
        std::lock_guard lock(mutex_);
        // The counter stops here instead of wrapping to 0, which is VI_NULL. Numbers are not
        // reused, so a stale handle cannot come to mean a newer object.
        if (next_ == 0xFFFFFFFFu) return VI_NULL;
        const ViObject id = next_++;
        objects_.emplace(id, std::move(object));
        return id;
    }

    // Copies the entry while the lock is held; out is left as it was when the number is unknown.
    bool get(ViObject id, Object& out)
    {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(id);
        if (it == objects_.end()) return false;
        out = it->second;
        return true;
    }

    // The answer holds only for the moment of the call, as another thread may close the object
    // right after. viOpen therefore asks a second time once its session is in the table.
    bool is(ViObject id, Kind kind)
    {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(id);
        return it != objects_.end() && it->second.kind == kind;
    }

    // Null for an unknown number and also for a manager or find list; on_session turns both into
    // VI_ERROR_INV_OBJECT.
    std::shared_ptr<Session> session(ViObject id)
    {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(id);
        if (it == objects_.end() || it->second.kind != Kind::instrument) return nullptr;
        return it->second.session;
    }

    // Takes the next name of a find list; false past the end.
    enum class Next { ok, end, bad_object };
    // Reading the name and moving the index happen under one lock, so two threads walking the same
    // list get different names. At the end the index stays put, and further calls keep answering
    // Next::end.
    Next next_name(ViObject id, std::string& name)
    {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(id);
        if (it == objects_.end() || it->second.kind != Kind::find_list) return Next::bad_object;
        FindList& list = *it->second.list;
        if (list.next >= list.names.size()) return Next::end;
        name = list.names[list.next++];
        return Next::ok;
    }

    // Closing a resource manager closes everything opened through it.
    bool close(ViObject id)
    {
        // Sessions are gathered here under the lock and closed after it is released; these
        // pointers keep them alive once their entries are erased.
        std::vector<std::shared_ptr<Session>> closed;
        {
            std::lock_guard lock(mutex_);
            const auto it = objects_.find(id);
            if (it == objects_.end()) return false;
            if (it->second.kind == Kind::manager) {
                // erase() returns the entry after the erased one, so the walk goes on from there.
                // The iterator it stays valid, because a map erase affects only the erased element
                // and a manager's own parent is VI_NULL, never its own number.
                for (auto child = objects_.begin(); child != objects_.end();) {
                    if (child->second.parent == id) {
                        if (child->second.session) closed.push_back(child->second.session);
                        child = objects_.erase(child);
                    } else {
                        ++child;
                    }
                }
            }
            if (it->second.session) closed.push_back(it->second.session);
            // For a manager this comes after its children, so under one hold of the lock the whole
            // family disappears and no other thread sees a part of it.
            objects_.erase(id);
        }
        // Outside the table's lock: a session gives up its locks as it goes.
        for (const auto& session : closed)
            session->close();
        return true;
    }

    // Empties the table in one step and then closes the sessions. The counter is not reset, so
    // handles from before stay invalid even if new objects are added later.
    void close_all()
    {
        std::map<ViObject, Object> all;
        {
            std::lock_guard lock(mutex_);
            // After the swap other threads find an empty table, and the sessions can be closed
            // without holding the lock.
            all.swap(objects_);
        }
        for (auto& entry : all)
            if (entry.second.session) entry.second.session->close();
    }

private:
    // Guards objects_ and next_. It is not recursive: a method that holds it must not call another
    // method of this class that locks.
    std::mutex mutex_;
    std::map<ViObject, Object> objects_;
    // Starts at 1 because 0 is VI_NULL, which viClose and the parent field use for "no object".
    ViObject next_ = 1;
};

// The API boundary: nothing escapes as an exception.
template <class F>
ViStatus guarded(F&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        // Kept apart from the general case so that a lack of memory is reported as such; every
        // other exception becomes a system error.
        return VI_ERROR_ALLOC;
    } catch (...) {
        return VI_ERROR_SYSTEM_ERROR;
    }
}

// Writes at most VI_FIND_BUFLEN characters with the terminator and cuts a longer name. A null out
// is skipped, which is what makes the text outputs of the calls below optional.
void copy_descriptor(const std::string& name, ViChar* out)
{
    if (!out) return;
    const std::size_t n = std::min(name.size(), static_cast<std::size_t>(VI_FIND_BUFLEN - 1));
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

// A call on an open instrument session.
template <class F>
ViStatus on_session(ViSession session, F&& body) noexcept
{
    // The shared pointer s lives until body has returned, so a viClose from another thread in the
    // meantime cannot free the session under it. The registry's mutex is already released when
    // body runs.
    return guarded([&]() -> ViStatus {
        const auto s = Registry::instance().session(session);
        if (!s) return VI_ERROR_INV_OBJECT;
        return body(*s);
    });
}

bool known_event(ViEventType type)
{
    return type == VI_ALL_ENABLED_EVENTS || type == VI_EVENT_SERVICE_REQ ||
           type == VI_EVENT_IO_COMPLETION;
}

// Accepts VI_ALL_MECH or any mix of the three single mechanisms: VI_QUEUE | VI_HNDLR passes, while
// 0 or a mix with a foreign bit is refused.
bool known_mechanism(ViUInt16 mechanism)
{
    return mechanism != 0 && (mechanism == VI_ALL_MECH ||
                              (mechanism & ~(VI_QUEUE | VI_HNDLR | VI_SUSPEND_HNDLR)) == 0);
}

}  // namespace

namespace visa::detail {

// Declared noexcept, so an exception that left it would end the program; hence the catch that
// drops it.
void close_all_objects() noexcept
{
    try {
        Registry::instance().close_all();
    } catch (...) {
    }
}

}  // namespace visa::detail

namespace visa::own {

// Each call makes a manager of its own with a new number. Closing one closes only what was opened
// through it and leaves the sessions of other managers alone.
ViStatus viOpenDefaultRM(ViSession* resourceManager)
{
    return guarded([&]() -> ViStatus {
        if (!resourceManager) return VI_ERROR_INV_PARAMETER;
        *resourceManager = VI_NULL;
        const ViObject id =
            Registry::instance().add(Object{Kind::manager, VI_NULL, nullptr, nullptr});
        if (id == VI_NULL) return VI_ERROR_ALLOC;
        *resourceManager = id;
        return VI_SUCCESS;
    });
}

ViStatus viFindRsrc(ViSession resourceManager, ViConstString expr, ViFindList* findList,
                    ViUInt32* retCount, ViChar instrDesc[])
{
    return guarded([&]() -> ViStatus {
        // The outputs are cleared before any check, so that whichever error follows, the caller is
        // left with a null list, a count of 0 and an empty name.
        if (findList) *findList = VI_NULL;
        if (retCount) *retCount = 0;
        if (instrDesc) instrDesc[0] = '\0';
        auto& registry = Registry::instance();
        if (!registry.is(resourceManager, Kind::manager)) return VI_ERROR_INV_OBJECT;
        if (!expr) return VI_ERROR_INV_EXPR;
        const auto pattern = visa::sim::detail::Expression::compile(expr);
        if (!pattern) return VI_ERROR_INV_EXPR;

        auto list = std::make_shared<FindList>();
        // The bus comes first, so its names precede the gateways' in the list and one of them is
        // the first result whenever any matches.
        for (const std::string& name : Bus::instance().resources())
            if (pattern->matches(name)) list->names.push_back(name);
        // Then the devices behind gateways, in the order of the setting; a
        // name already on the bus is the bus's.
        for (const auto& entry : visa::vxi11::gateways())
            if (pattern->matches(entry.resource) && !Bus::instance().find(entry.resource))
                list->names.push_back(entry.resource);
        if (list->names.empty()) return VI_ERROR_RSRC_NFOUND;

        // The first name goes back through instrDesc right away, so viFindNext has to begin with
        // the second. With three matches retCount is 3, viFindNext succeeds twice and the third
        // call answers VI_ERROR_RSRC_NFOUND.
        list->next = 1;
        const std::string first = list->names.front();
        const auto count = static_cast<ViUInt32>(list->names.size());
        if (findList) {  // without a place for it the list is not kept
            // The search's manager becomes the parent, so closing it drops the list too.
            const ViObject id =
                registry.add(Object{Kind::find_list, resourceManager, nullptr, list});
            if (id == VI_NULL) return VI_ERROR_ALLOC;
            *findList = id;
        }
        if (retCount) *retCount = count;
        copy_descriptor(first, instrDesc);
        return VI_SUCCESS;
    });
}

ViStatus viFindNext(ViFindList findList, ViChar instrDesc[])
{
    return guarded([&]() -> ViStatus {
        if (instrDesc) instrDesc[0] = '\0';
        std::string name;
        switch (Registry::instance().next_name(findList, name)) {
        case Registry::Next::bad_object: return VI_ERROR_INV_OBJECT;
        // The same status as a search without a match; a caller walking the list takes it as the
        // end.
        case Registry::Next::end: return VI_ERROR_RSRC_NFOUND;
        case Registry::Next::ok: break;
        }
        copy_descriptor(name, instrDesc);
        return VI_SUCCESS;
    });
}

// Takes a name apart without opening anything, so success says the name is well formed, not that a
// device answers. Each output may be null, and none is written when the name is refused.
ViStatus viParseRsrcEx(ViSession resourceManager, ViConstRsrc name, ViUInt16* intfType,
                       ViUInt16* intfNum, ViChar rsrcClass[], ViChar expandedUnaliasedName[],
                       ViChar aliasIfExists[])
{
    return guarded([&]() -> ViStatus {
        if (!Registry::instance().is(resourceManager, Kind::manager)) return VI_ERROR_INV_OBJECT;
        if (!name) return VI_ERROR_INV_RSRC_NAME;
        visa::detail::ResourceName parsed;
        std::string why;
        if (!visa::detail::parse_resource_name(name, parsed, why)) return VI_ERROR_INV_RSRC_NAME;
        if (intfType) *intfType = parsed.interface_type;
        if (intfNum) *intfNum = parsed.board;
        copy_descriptor(parsed.resource_class, rsrcClass);
        // The name as the bus or a gateway entry spells it, else as given.
        std::string canonical = name;
        // The bus is asked first, as in viFindRsrc, and canonical is handed to it for its own
        // spelling; the gateway entries are compared only when the bus does not know the name.
        if (!Bus::instance().find(name, canonical)) {
            for (const auto& entry : visa::vxi11::gateways()) {
                // The sizes must be compared first: std::equal is given no end for the second
                // range and would read past a shorter canonical.
                if (entry.resource.size() == canonical.size() &&
                    std::equal(entry.resource.begin(), entry.resource.end(), canonical.begin(),
                               [](char a, char b) {
                                   auto fold = [](char c) {
                                       // Adding 32 turns an ASCII capital into its small letter,
                                       // 'A' (65) into 'a' (97), whatever locale the program has
                                       // set.
                                       return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32)
                                                                     : c;
                                   };
                                   return fold(a) == fold(b);
                               })) {
                    canonical = entry.resource;
                    break;
                }
            }
        }
        copy_descriptor(canonical, expandedUnaliasedName);
        copy_descriptor("", aliasIfExists);  // no aliases here
        return VI_SUCCESS;
    });
}

ViStatus viParseRsrc(ViSession resourceManager, ViConstRsrc name, ViUInt16* intfType,
                     ViUInt16* intfNum)
{
    return viParseRsrcEx(resourceManager, name, intfType, intfNum, nullptr, nullptr, nullptr);
}

// The checks run from the manager to the outputs, the name and the mode, and only then is a device
// touched. The timeout argument is not used; the open runs with open_timeout_ms.
ViStatus viOpen(ViSession resourceManager, ViConstRsrc name, ViAccessMode mode,
                ViUInt32 /*timeout*/, ViSession* session)
{
    return guarded([&]() -> ViStatus {
        if (session) *session = VI_NULL;
        auto& registry = Registry::instance();
        if (!registry.is(resourceManager, Kind::manager)) return VI_ERROR_INV_OBJECT;
        if (!session) return VI_ERROR_INV_PARAMETER;
        if (!name) return VI_ERROR_INV_RSRC_NAME;
        // A lock is taken with viLock once the session is open.
        if (mode != VI_NO_LOCK) return VI_ERROR_INV_ACC_MODE;

        std::shared_ptr<Session> opened;
        // Runs without the registry's mutex, so other sessions can go on while a device is slow to
        // answer.
        const ViStatus status = visa::detail::open_session(name, open_timeout_ms, opened);
        // Errors are negative and warnings positive in VISA, so only a real error ends the open
        // here.
        if (status < VI_SUCCESS) return status;

        const ViObject id =
            registry.add(Object{Kind::instrument, resourceManager, opened, nullptr});
        if (id == VI_NULL) return VI_ERROR_ALLOC;
        // The manager may have been closed meanwhile; then so is this session.
        if (!registry.is(resourceManager, Kind::manager)) {
            // Covers a manager closed between the first check and add(): its close() could not see
            // this session yet, and nothing else would close it on the manager's behalf.
            registry.close(id);
            return VI_ERROR_INV_OBJECT;
        }
        *session = id;
        return VI_SUCCESS;
    });
}

ViStatus viClose(ViObject object)
{
    return guarded([&]() -> ViStatus {
        // A null handle gets a warning, which is not an error; a number that is unknown or already
        // closed is an error.
        if (object == VI_NULL) return VI_WARN_NULL_OBJECT;
        return Registry::instance().close(object) ? VI_SUCCESS : VI_ERROR_INV_OBJECT;
    });
}

// entry is a copy with its own shared pointer, so the session outlives a close during the call.
// Managers and find lists are valid objects here but answer that the attribute is not supported.
ViStatus viGetAttribute(ViObject object, ViAttr attribute, void* value)
{
    return guarded([&]() -> ViStatus {
        Object entry;
        if (!Registry::instance().get(object, entry)) return VI_ERROR_INV_OBJECT;
        if (!value) return VI_ERROR_INV_PARAMETER;
        if (entry.kind != Kind::instrument) return VI_ERROR_NSUP_ATTR;
        return entry.session->get_attribute(attribute, value);
    });
}

ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value)
{
    return guarded([&]() -> ViStatus {
        Object entry;
        if (!Registry::instance().get(object, entry)) return VI_ERROR_INV_OBJECT;
        if (entry.kind != Kind::instrument) return VI_ERROR_NSUP_ATTR;
        return entry.session->set_attribute(attribute, value);
    });
}

ViStatus viWrite(ViSession session, ViConstBuf buffer, ViUInt32 count, ViUInt32* retCount)
{
    // Done before the session is looked up, so a bad handle also leaves a count of 0.
    if (retCount) *retCount = 0;
    return on_session(session, [&](Session& s) -> ViStatus {
        // A null buffer is accepted with a count of 0, and the session still gets the call.
        if (!buffer && count > 0) return VI_ERROR_USER_BUF;
        ViUInt32 written = 0;
        const ViStatus status = s.write(buffer, count, written);
        // Set on failure too, so the caller learns how much went out before a timeout or another
        // error.
        if (retCount) *retCount = written;
        return status;
    });
}

ViStatus viRead(ViSession session, ViBuf buffer, ViUInt32 count, ViUInt32* retCount)
{
    if (retCount) *retCount = 0;
    return on_session(session, [&](Session& s) -> ViStatus {
        if (!buffer && count > 0) return VI_ERROR_USER_BUF;
        visa::detail::ReadEnd end;
        // These starting values, no termination character and '\n', stay in force if the session
        // does not fill them in. Both attributes are asked for on each read, so a change by
        // viSetAttribute counts from the next viRead.
        ViBoolean enabled = VI_FALSE;
        ViUInt8 term = '\n';
        s.get_attribute(VI_ATTR_TERMCHAR_EN, &enabled);
        s.get_attribute(VI_ATTR_TERMCHAR, &term);
        end.on_char = enabled == VI_TRUE;
        end.term_char = term;
        ViUInt32 got = 0;
        const ViStatus status = s.read(buffer, count, end, got);
        if (retCount) *retCount = got;
        return status;
    });
}

ViStatus viClear(ViSession session)
{
    return on_session(session, [](Session& s) { return s.clear(); });
}

ViStatus viReadSTB(ViSession session, ViUInt16* status)
{
    return on_session(session, [&](Session& s) -> ViStatus {
        if (!status) return VI_ERROR_INV_PARAMETER;
        ViUInt16 stb = 0;
        const ViStatus result = s.read_stb(stb);
        // Written only on success or a warning; after an error the caller's value is untouched.
        if (result >= VI_SUCCESS) *status = stb;
        return result;
    });
}

ViStatus viAssertTrigger(ViSession session, ViUInt16 protocol)
{
    return on_session(session, [&](Session& s) -> ViStatus {
        // Only the default protocol is taken; any other is refused before the device hears of it.
        if (protocol != VI_TRIG_PROT_DEFAULT) return VI_ERROR_INV_PROT;
        return s.assert_trigger();
    });
}

ViStatus viLock(ViSession session, ViAccessMode lockType, ViUInt32 timeout,
                ViConstKeyId requestedKey, ViKeyId accessKey)
{
    return on_session(
        session, [&](Session& s) { return s.lock(lockType, timeout, requestedKey, accessKey); });
}

ViStatus viUnlock(ViSession session)
{
    return on_session(session, [](Session& s) { return s.unlock(); });
}

ViStatus viFlush(ViSession session, ViUInt16 mask)
{
    return on_session(session, [&](Session& s) { return s.flush(mask); });
}

ViStatus viDisableEvent(ViSession session, ViEventType eventType, ViUInt16 mechanism)
{
    // The session is only checked to exist and is not used, so no device is reached. The event
    // type is judged before the mechanism, so when both are wrong the caller hears about the type.
    return on_session(session, [&](Session&) -> ViStatus {
        if (!known_event(eventType)) return VI_ERROR_INV_EVENT;
        if (!known_mechanism(mechanism)) return VI_ERROR_INV_MECH;
        return VI_SUCCESS_EVENT_DIS;  // none is ever enabled
    });
}

ViStatus viDiscardEvents(ViSession session, ViEventType eventType, ViUInt16 mechanism)
{
    return on_session(session, [&](Session&) -> ViStatus {
        if (!known_event(eventType)) return VI_ERROR_INV_EVENT;
        if (!known_mechanism(mechanism)) return VI_ERROR_INV_MECH;
        // With no event ever enabled there is nothing to discard, and the queue counts as empty
        // already.
        return VI_SUCCESS_QUEUE_EMPTY;
    });
}

}  // namespace visa::own
