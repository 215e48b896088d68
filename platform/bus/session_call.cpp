#include "platform/bus/session_call.h"

#include "platform/free_with.h"

#include <dbus/dbus.h>

#include <memory>

namespace quarrix::bus {

namespace {

void closeAndUnref(DBusConnection* connection) {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

using Connection = std::unique_ptr<DBusConnection, FreeWith<closeAndUnref>>;
using Message = std::unique_ptr<DBusMessage, FreeWith<dbus_message_unref>>;

class Error {
public:
    Error() { dbus_error_init(&m_error); }
    ~Error() { dbus_error_free(&m_error); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    DBusError* get() { return &m_error; }

private:
    DBusError m_error;
};

// libdbus refuses strings that are not UTF-8 (and aborts on them by default); such an argument
// cannot be sent, so the call is not made.
bool isSendable(const std::string& text) {
    return text.find('\0') == std::string::npos && dbus_validate_utf8(text.c_str(), nullptr);
}

bool appendStrings(DBusMessage* message, const std::vector<std::string>& list, const std::string& first,
                   const std::string& second) {
    DBusMessageIter arguments;
    dbus_message_iter_init_append(message, &arguments);
    DBusMessageIter array;
    if (!dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &array))
        return false;
    for (const std::string& item : list) {
        const char* text = item.c_str();
        if (!dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &text)) {
            dbus_message_iter_abandon_container(&arguments, &array);
            return false;
        }
    }
    if (!dbus_message_iter_close_container(&arguments, &array)) return false;
    const char* firstText = first.c_str();
    const char* secondText = second.c_str();
    return dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &firstText) &&
           dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &secondText);
}

}  // namespace

CallOutcome callWithStrings(const MethodCall& call, const std::vector<std::string>& list, const std::string& first,
                            const std::string& second, int timeoutMilliseconds) {
    Error error;
    // A private connection: nothing else in this process shares it, and it is closed on return.
    const Connection connection(dbus_bus_get_private(DBUS_BUS_SESSION, error.get()));
    if (!connection) return CallOutcome::NoBus;
    dbus_connection_set_exit_on_disconnect(connection.get(), false);

    for (const std::string& item : list)
        if (!isSendable(item)) return CallOutcome::NotAnswered;
    if (!isSendable(first) || !isSendable(second)) return CallOutcome::NotAnswered;

    const Message message(dbus_message_new_method_call(call.service.c_str(), call.objectPath.c_str(),
                                                       call.interface.c_str(), call.method.c_str()));
    if (!message) return CallOutcome::NotAnswered;
    dbus_message_set_auto_start(message.get(), false);
    if (!appendStrings(message.get(), list, first, second)) return CallOutcome::NotAnswered;

    const Message reply(dbus_connection_send_with_reply_and_block(connection.get(), message.get(),
                                                                  timeoutMilliseconds, error.get()));
    return reply ? CallOutcome::Answered : CallOutcome::NotAnswered;
}

}  // namespace quarrix::bus
