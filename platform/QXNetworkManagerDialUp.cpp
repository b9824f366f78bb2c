/*
 * Answers dial-up requests through blocking sd-bus calls to NetworkManager. Each request opens a
 * private bus; those that take an entry name list the saved connections afresh, match the name to
 * a settings path, and then look for the active connection that points back at that path. Nothing
 * about connections is kept between requests: the members hold only the address and two atomic
 * timeouts. Dial and HangUp poll the state after their method call, because NetworkManager answers
 * before the line has changed.
 */
#include "platform/QXNetworkManagerDialUp.h"

#include "platform/AsciiCase.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr const char* kNm = "org.freedesktop.NetworkManager";
constexpr const char* kNmPath = "/org/freedesktop/NetworkManager";
constexpr const char* kSettingsPath = "/org/freedesktop/NetworkManager/Settings";
constexpr const char* kSettingsIface = "org.freedesktop.NetworkManager.Settings";
constexpr const char* kConnectionIface = "org.freedesktop.NetworkManager.Settings.Connection";
constexpr const char* kActiveIface = "org.freedesktop.NetworkManager.Connection.Active";

// Values of the State property of an active connection. Dial relies on their order: anything above
// kActivated ends the wait as a failure.
constexpr unsigned kActivating = 1;
constexpr unsigned kActivated = 2;
constexpr unsigned kDeactivating = 3;

// Flushes what is still queued before closing. Bus runs this on every return path, so no request
// leaks its connection.
struct BusCloser {
    void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
struct MessageUnref {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Bus = std::unique_ptr<sd_bus, BusCloser>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

// sd_bus_error that frees itself.
struct BusError {
    sd_bus_error e = SD_BUS_ERROR_NULL;
    ~BusError() { sd_bus_error_free(&e); }
    // Prefers the message that came with the error and falls back to the errno text. sd-bus
    // returns negative errno values, so the sign is turned: -5 and 5 give the same text.
    std::string Text(int r) const {
        if (e.message && *e.message)
            return e.message;
        return std::strerror(r < 0 ? -r : r);
    }
};

// Reads an array of object paths ("ao") from the message.
bool ReadPaths(sd_bus_message* m, std::vector<std::string>& out) {
    if (sd_bus_message_enter_container(m, 'a', "o") < 0)
        return false;
    const char* p = nullptr;
    int r;
    // The read gives 1 for a path, 0 at the end of the array and a negative value on error. p
    // points into the message, so each path is copied; after an error out keeps the paths read so
    // far.
    while ((r = sd_bus_message_read(m, "o", &p)) > 0)
        out.emplace_back(p);
    return r == 0 && sd_bus_message_exit_container(m) >= 0;
}

// A string inside a variant, or skips the variant.
bool ReadVariantString(sd_bus_message* m, std::string& out) {
    const char* contents = nullptr;
    // For a variant, the peek hands back the signature of its content. A value that is not a
    // string is stepped over whole and out stays as it was; that counts as success, so the
    // caller's walk can go on.
    if (sd_bus_message_peek_type(m, nullptr, &contents) < 0)
        return false;
    if (!contents || std::strcmp(contents, "s") != 0)
        return sd_bus_message_skip(m, "v") >= 0;
    const char* s = nullptr;
    if (sd_bus_message_read(m, "v", "s", &s) < 0)
        return false;
    out = s ? s : "";
    return true;
}

// "id" and "type" of the "connection" setting in an a{sa{sv}} reply.
bool ReadIdAndType(sd_bus_message* m, std::string& id, std::string& type) {
    // The message is a cursor that only moves forward. Each container entered must be left again
    // and each unwanted value skipped, or the reads that follow would meet the wrong type and
    // fail.
    if (sd_bus_message_enter_container(m, 'a', "{sa{sv}}") < 0)
        return false;
    int r;
    while ((r = sd_bus_message_enter_container(m, 'e', "sa{sv}")) > 0) {
        const char* section = nullptr;
        if (sd_bus_message_read(m, "s", &section) < 0)
            return false;
        // Other sections may use the same key names, so id and type are taken from this section
        // alone.
        const bool wanted = section && std::strcmp(section, "connection") == 0;
        if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0)
            return false;
        while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
            const char* key = nullptr;
            if (sd_bus_message_read(m, "s", &key) < 0)
                return false;
            bool ok;
            if (wanted && key && std::strcmp(key, "id") == 0)
                ok = ReadVariantString(m, id);
            else if (wanted && key && std::strcmp(key, "type") == 0)
                ok = ReadVariantString(m, type);
            else
                ok = sd_bus_message_skip(m, "v") >= 0;
            if (!ok || sd_bus_message_exit_container(m) < 0)
                return false;
        }
        // The first exit leaves the array of keys, the second the dictionary entry of the section;
        // only then can the outer loop enter the next section.
        if (r < 0 || sd_bus_message_exit_container(m) < 0 || sd_bus_message_exit_container(m) < 0)
            return false;
    }
    return r == 0 && sd_bus_message_exit_container(m) >= 0;
}

// An object-path property ("" when it cannot be read).
std::string PathProperty(sd_bus* bus, const std::string& path, const char* iface, const char* name) {
    BusError err;
    sd_bus_message* raw = nullptr;
    if (sd_bus_get_property(bus, kNm, path.c_str(), iface, name, &err.e, &raw, "o") < 0)
        return {};
    // Takes ownership of the reply. p points into it, so the return value copies the text before
    // the reply is freed.
    Message reply(raw);
    const char* p = nullptr;
    if (sd_bus_message_read(reply.get(), "o", &p) < 0 || !p)
        return {};
    return p;
}

} // namespace

// An exact, case-sensitive match on NetworkManager's type names. ListConnections drops every other
// type, so an Ethernet or Wi-Fi profile can be neither listed nor dialed here.
bool IsDialUpConnectionType(const std::string& type) {
    return type == "ppp" || type == "pppoe" || type == "gsm" || type == "cdma";
}

QXNetworkManagerDialUp::QXNetworkManagerDialUp(std::string busAddress) : m_address(std::move(busAddress)) {}

// May be called while a request runs. Dial and HangUp read their limit once, when the wait begins,
// so a wait under way keeps its deadline.
void QXNetworkManagerDialUp::SetTimeouts(std::chrono::milliseconds dial, std::chrono::milliseconds hangUp) {
    m_dialTimeoutMs.store(dial.count());
    m_hangUpTimeoutMs.store(hangUp.count());
}

// The caller owns the bus returned and puts it into a Bus at once. Null means failure, with error
// set.
sd_bus* QXNetworkManagerDialUp::Open(std::string& error) {
    sd_bus* bus = nullptr;
    int r;
    if (m_address.empty()) {
        r = sd_bus_open_system(&bus);
    } else {
        // Each step runs only if the one before succeeded, so r keeps the first failure. Address
        // and client mode must be set before the start: client mode makes it greet the bus daemon,
        // without which a bus would not accept further calls.
        r = sd_bus_new(&bus);
        if (r >= 0)
            r = sd_bus_set_address(bus, m_address.c_str());
        if (r >= 0)
            r = sd_bus_set_bus_client(bus, 1);
        if (r >= 0)
            r = sd_bus_start(bus);
    }
    if (r < 0) {
        // Frees a bus that was created but could not be started; sd-bus accepts null here, for the
        // case that none was created.
        sd_bus_flush_close_unref(bus);
        error = std::string("no system bus: ") + std::strerror(-r);
        return nullptr;
    }
    return bus;
}

bool QXNetworkManagerDialUp::IsPresent() {
    std::string error;
    Bus bus(Open(error));
    if (!bus)
        return false;
    BusError err;
    sd_bus_message* raw = nullptr;
    // The bus daemon is asked who owns the name. Unlike a call to NetworkManager itself, this
    // cannot cause the service to be started.
    if (sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", &err.e, &raw, "s", kNm) < 0)
        return false;
    Message reply(raw);
    // sd-bus stores a D-Bus boolean as a full int, so a C++ bool would be too small for it.
    int has = 0;
    return sd_bus_message_read(reply.get(), "b", &has) >= 0 && has;
}

bool QXNetworkManagerDialUp::ListConnections(sd_bus* bus, std::vector<Connection>& out, std::string& error) {
    BusError err;
    sd_bus_message* raw = nullptr;
    int r = sd_bus_call_method(bus, kNm, kSettingsPath, kSettingsIface, "ListConnections", &err.e, &raw, "");
    if (r < 0) {
        error = "NetworkManager: " + err.Text(r);
        return false;
    }
    Message reply(raw);
    std::vector<std::string> paths;
    if (!ReadPaths(reply.get(), paths)) {
        error = "NetworkManager: unreadable list of connections";
        return false;
    }
    for (const std::string& path : paths) {
        BusError e2;
        sd_bus_message* s = nullptr;
        // A connection removed meanwhile is left out.
        if (sd_bus_call_method(bus, kNm, path.c_str(), kConnectionIface, "GetSettings", &e2.e, &s, "") < 0)
            continue;
        Message settings(s);
        Connection c;
        c.path = path;
        // A reply that cannot be read, another type or an empty id leaves out just this
        // connection; the list as a whole still succeeds.
        if (ReadIdAndType(settings.get(), c.id, c.type) && IsDialUpConnectionType(c.type) && !c.id.empty())
            out.push_back(std::move(c));
    }
    return true;
}

bool QXNetworkManagerDialUp::FindEntry(sd_bus* bus, const std::string& entry, Connection& found,
                                       std::string& error) {
    std::vector<Connection> all;
    if (!ListConnections(bus, all, error))
        return false;
    // Names need not be unique in NetworkManager. The first match in its order wins, also between
    // names that differ only in case.
    for (Connection& c : all)
        if (EqualsNoCase(c.id, entry)) {
            found = std::move(c);
            return true;
        }
    error = "no dial-up connection named \"" + entry + "\"";
    return false;
}

// The link is the Connection property of each active connection, compared with settingsPath. A
// failed read gives "" and state 0, which callers cannot tell from a line that is not active.
std::string QXNetworkManagerDialUp::FindActive(sd_bus* bus, const std::string& settingsPath, unsigned& state) {
    state = 0;
    BusError err;
    sd_bus_message* raw = nullptr;
    if (sd_bus_get_property(bus, kNm, kNmPath, kNm, "ActiveConnections", &err.e, &raw, "ao") < 0)
        return {};
    Message reply(raw);
    std::vector<std::string> active;
    if (!ReadPaths(reply.get(), active))
        return {};
    for (const std::string& a : active) {
        if (PathProperty(bus, a, kActiveIface, "Connection") != settingsPath)
            continue;
        BusError e2;
        uint32_t s = 0;
        // The connection may vanish between the two property reads; the search then goes on with
        // the next one.
        if (sd_bus_get_property_trivial(bus, kNm, a.c_str(), kActiveIface, "State", &e2.e, 'u', &s) < 0)
            continue;
        state = s;
        return a;
    }
    return {};
}

QXLineState QXNetworkManagerDialUp::LineState(sd_bus* bus, const std::string& settingsPath) {
    unsigned state = 0;
    if (FindActive(bus, settingsPath, state).empty())
        return QXLineState::Down;
    // Values without a case of their own, such as 0, count as Down.
    switch (state) {
    case kActivating: return QXLineState::Dialing;
    case kActivated: return QXLineState::Up;
    case kDeactivating: return QXLineState::HangingUp;
    default: return QXLineState::Down;
    }
}

bool QXNetworkManagerDialUp::ListEntries(std::vector<std::string>& names, std::string& error) {
    names.clear();
    Bus bus(Open(error));
    if (!bus)
        return false;
    std::vector<Connection> all;
    if (!ListConnections(bus.get(), all, error))
        return false;
    for (Connection& c : all)
        names.push_back(std::move(c.id));
    return true;
}

// Every failure on the way, such as no bus or no entry of that name, reads as Down; the text in
// error is dropped.
QXLineState QXNetworkManagerDialUp::GetLineState(const std::string& entry) {
    std::string error;
    Bus bus(Open(error));
    Connection c;
    if (!bus || !FindEntry(bus.get(), entry, c, error))
        return QXLineState::Down;
    return LineState(bus.get(), c.path);
}

bool QXNetworkManagerDialUp::Dial(const std::string& entry, std::string& error) {
    Bus bus(Open(error));
    Connection c;
    if (!bus || !FindEntry(bus.get(), entry, c, error))
        return false;
    // Only a line that is fully up is left alone. One that is still dialing gets the activation
    // call too.
    if (LineState(bus.get(), c.path) == QXLineState::Up)
        return true;
    BusError err;
    sd_bus_message* raw = nullptr;
    // The first path is the saved connection. "/" for the device and for the specific object
    // leaves both choices to NetworkManager.
    int r = sd_bus_call_method(bus.get(), kNm, kNmPath, kNm, "ActivateConnection", &err.e, &raw, "ooo",
                               c.path.c_str(), "/", "/");
    if (r < 0) {
        error = "NetworkManager: " + err.Text(r);
        return false;
    }
    Message reply(raw);
    const char* activePath = nullptr;
    if (sd_bus_message_read(reply.get(), "o", &activePath) < 0 || !activePath) {
        error = "NetworkManager: unreadable answer to the dial";
        return false;
    }
    // Copied because activePath points into the reply. Polling this one object, not the entry,
    // keeps another activation of the same connection from being taken for this dial.
    const std::string active = activePath;
    // The steady clock keeps the wait at its length even if the system time is set meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_dialTimeoutMs.load());
    for (;;) {
        BusError e2;
        uint32_t state = 0;
        // The active connection disappears when the line fails.
        if (sd_bus_get_property_trivial(bus.get(), kNm, active.c_str(), kActiveIface, "State", &e2.e, 'u',
                                        &state) < 0 ||
            state > kActivated) {
            error = "the connection \"" + c.id + "\" could not be established";
            return false;
        }
        if (state == kActivated)
            return true;
        // States 0 and 1 come here and mean waiting. As the state is read first, a limit of 0
        // still gets one look. Giving up does not cancel the activation in NetworkManager.
        if (std::chrono::steady_clock::now() >= deadline) {
            error = "the connection \"" + c.id + "\" was not established in time";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool QXNetworkManagerDialUp::HangUp(const std::string& entry, std::string& error) {
    Bus bus(Open(error));
    Connection c;
    if (!bus || !FindEntry(bus.get(), entry, c, error))
        return false;
    unsigned state = 0;
    // Deactivation needs the path of the active connection, not of the settings. A state still
    // dialing is found as well, so a dial under way can be broken off.
    const std::string active = FindActive(bus.get(), c.path, state);
    if (active.empty()) {
        error = "the connection \"" + c.id + "\" is not connected";
        return false;
    }
    BusError err;
    int r = sd_bus_call_method(bus.get(), kNm, kNmPath, kNm, "DeactivateConnection", &err.e, nullptr, "o",
                               active.c_str());
    if (r < 0) {
        error = "NetworkManager: " + err.Text(r);
        return false;
    }
    // The line drops on its own time; the hang-up stands either way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_hangUpTimeoutMs.load());
    // LineState looks the entry up among the active connections each time, so the wait ends when
    // it has left that list. A bus that fails meanwhile also reads as Down and ends it.
    while (LineState(bus.get(), c.path) != QXLineState::Down && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return true;
}
