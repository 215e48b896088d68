/*
 * Makes blocking method calls over a libdbus connection that nothing else in the process shares.
 * open() creates the connection and hands it to a SessionConnection, which closes it when
 * destroyed. call() checks that the arguments can travel, builds the message, waits for the reply
 * and sorts libdbus's error names into a CallOutcome. Small owning wrappers release the
 * connection, messages and errors, so an early return needs no cleanup of its own.
 */
#include "platform/bus/session_call.h"

#include "platform/free_with.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace quarrix::bus {

namespace {

// libdbus requires a private connection to be closed before its last reference is dropped, so the
// order matters.
void closeAndUnref(DBusConnection* connection) {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

using Connection = std::unique_ptr<DBusConnection, FreeWith<closeAndUnref>>;
using Message = std::unique_ptr<DBusMessage, FreeWith<dbus_message_unref>>;

// Pairs dbus_error_init with dbus_error_free. Copying is off because two copies would free the
// same strings.
class Error {
public:
    Error() { dbus_error_init(&m_error); }
    ~Error() { dbus_error_free(&m_error); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    DBusError* get() { return &m_error; }
    // An unset error has a null name, which strcmp must not be given, so the set check comes
    // first.
    bool isNamed(const char* name) const { return dbus_error_is_set(&m_error) && std::strcmp(m_error.name, name) == 0; }

private:
    DBusError m_error;
};

// libdbus refuses strings that are not UTF-8 (and aborts on them by default); such an argument
// cannot be sent, so the call is not made.
bool isSendable(const std::string& text) {
    // The text is passed on as a C string, so "a\0b" would arrive as "a"; it is refused instead of
    // cut short.
    return text.find('\0') == std::string::npos && dbus_validate_utf8(text.c_str(), nullptr);
}

bool isSendable(const CallArgument& argument) {
    if (const auto* text = std::get_if<std::string>(&argument)) return isSendable(*text);
    for (const std::string& item : std::get<std::vector<std::string>>(argument))
        if (!isSendable(item)) return false;
    return true;
}

bool appendString(DBusMessageIter& iterator, const std::string& text) {
    // For a string, libdbus wants the address of the char pointer, hence the named variable.
    const char* data = text.c_str();
    return dbus_message_iter_append_basic(&iterator, DBUS_TYPE_STRING, &data);
}

bool append(DBusMessageIter& arguments, const CallArgument& argument) {
    if (const auto* text = std::get_if<std::string>(&argument)) return appendString(arguments, *text);
    DBusMessageIter array;
    // Once opened, the array must be closed or abandoned before `arguments` is used again.
    if (!dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &array))
        return false;
    for (const std::string& item : std::get<std::vector<std::string>>(argument)) {
        if (!appendString(array, item)) {
            dbus_message_iter_abandon_container(&arguments, &array);
            return false;
        }
    }
    return dbus_message_iter_close_container(&arguments, &array);
}

}  // namespace

struct SessionConnection::Handle {
    Connection connection;
};

SessionConnection::SessionConnection(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
SessionConnection::~SessionConnection() = default;

std::unique_ptr<SessionConnection> SessionConnection::open() {
    Error error;
    // A private connection: nothing else in this process shares it, and it is closed with us.
    Connection connection(dbus_bus_get_private(DBUS_BUS_SESSION, error.get()));
    if (!connection) return nullptr;
    // By default libdbus ends the whole process when its bus connection drops.
    dbus_connection_set_exit_on_disconnect(connection.get(), false);
    return std::unique_ptr<SessionConnection>(new SessionConnection(std::make_unique<Handle>(Handle{std::move(connection)})));
}

CallOutcome SessionConnection::call(const MethodCall& call, const std::vector<CallArgument>& arguments,
                                    std::chrono::milliseconds timeout) {
    for (const CallArgument& argument : arguments)
        if (!isSendable(argument)) return CallOutcome::Failed;
    const Message message(dbus_message_new_method_call(call.service.c_str(), call.objectPath.c_str(),
                                                       call.interface.c_str(), call.method.c_str()));
    if (!message) return CallOutcome::Failed;
    // Without auto-start, a call to a name nobody owns comes back as an error, which becomes
    // NoOwner below.
    dbus_message_set_auto_start(message.get(), false);
    DBusMessageIter iterator;
    dbus_message_iter_init_append(message.get(), &iterator);
    for (const CallArgument& argument : arguments)
        if (!append(iterator, argument)) return CallOutcome::Failed;

    // Clamped to 1..INT_MAX: 0 or -5 becomes 1, as libdbus reads -1 as "use the default timeout",
    // and a larger count would not fit an int.
    const auto milliseconds = static_cast<int>(std::min<long long>(std::max<long long>(timeout.count(), 1), INT_MAX));
    Error error;
    const Message reply(dbus_connection_send_with_reply_and_block(m_handle->connection.get(), message.get(),
                                                                  milliseconds, error.get()));
    if (reply) return CallOutcome::Answered;
    if (error.isNamed(DBUS_ERROR_SERVICE_UNKNOWN) || error.isNamed(DBUS_ERROR_NAME_HAS_NO_OWNER))
        return CallOutcome::NoOwner;
    // NoReply leaves open whether the callee acted: it may have run the method and answered too
    // late.
    if (error.isNamed(DBUS_ERROR_NO_REPLY) || error.isNamed(DBUS_ERROR_TIMEOUT) || error.isNamed(DBUS_ERROR_TIMED_OUT))
        return CallOutcome::NoReply;
    return CallOutcome::Failed;
}

bool SessionConnection::hasOwner(const std::string& name) {
    Error error;
    return dbus_bus_name_has_owner(m_handle->connection.get(), name.c_str(), error.get());
}

}  // namespace quarrix::bus
