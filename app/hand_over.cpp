#include "app/hand_over.h"

#include "platform/bus/session_call.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quarrix {

namespace {

constexpr int handOverMilliseconds = 5000;
constexpr char replacement[] = "\xEF\xBF\xBD";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Decodes one UTF-8 sequence at `at`; returns its length, or 0 when it is not valid UTF-8.
std::size_t sequenceLength(const std::string& text, std::size_t at, char32_t& point) {
    const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte(at);
    std::size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        point = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, point = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t index = 1; index < length; ++index) {
        if ((byte(at + index) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(at + index) & 0x3F);
    }
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

void appendBigEndian32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void appendUtf16(std::string& out, char16_t unit) {
    out.push_back(static_cast<char>(unit >> 8));
    out.push_back(static_cast<char>(unit & 0xFF));
}

// A QString as QDataStream writes it: its length in bytes, then UTF-16 big-endian.
void appendString(std::string& out, const std::string& text) {
    std::string units;
    char32_t point = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at, point);
        if (length == 0) {
            point = 0xFFFD;
            at += 1;
        } else {
            at += length;
        }
        if (point >= 0x10000) {
            point -= 0x10000;
            appendUtf16(units, static_cast<char16_t>(0xD800 + (point >> 10)));
            appendUtf16(units, static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            appendUtf16(units, static_cast<char16_t>(point));
        }
    }
    appendBigEndian32(out, static_cast<std::uint32_t>(units.size()));
    out += units;
}

class SocketDescriptor {
public:
    SocketDescriptor() : m_descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~SocketDescriptor() {
        if (m_descriptor >= 0) ::close(m_descriptor);
    }
    SocketDescriptor(const SocketDescriptor&) = delete;
    SocketDescriptor& operator=(const SocketDescriptor&) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

bool waitFor(int descriptor, short events) {
    pollfd entry{descriptor, events, 0};
    int ready;
    do ready = ::poll(&entry, 1, handOverMilliseconds);
    while (ready < 0 && errno == EINTR);
    return ready == 1 && (entry.revents & events);
}

bool handOverBySocket(const HandOverRequest& request) {
    const std::string path = instanceSocketFile();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    const SocketDescriptor socket;
    if (socket.get() < 0) return false;
    // No one listening (no copy runs, or the socket file is left over) refuses at once.
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
    const std::string message = handOverFrame(request);
    for (std::size_t sent = 0; sent < message.size();) {
        if (!waitFor(socket.get(), POLLOUT)) return false;
        const ssize_t count = ::send(socket.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        sent += static_cast<std::size_t>(count);
    }
    // The running copy answers one byte once it has the whole request.
    char answer = 0;
    return waitFor(socket.get(), POLLIN) && ::recv(socket.get(), &answer, 1, 0) == 1 && answer == '1';
}

}  // namespace

std::string validUtf8(const std::string& text) {
    std::string valid;
    valid.reserve(text.size());
    char32_t point = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at, point);
        if (length == 0) {
            valid += replacement;
            at += 1;
        } else {
            valid.append(text, at, length);
            at += length;
        }
    }
    return valid;
}

HandOverRequest handOverRequest(int argc, char** argv) {
    HandOverRequest request;
    for (int index = 1; index < argc; ++index) request.arguments.push_back(validUtf8(argv[index]));
    std::error_code error;
    request.workingFolder = validUtf8(std::filesystem::current_path(error).string());
    request.activationToken = launcherActivationToken();
    return request;
}

std::string launcherActivationToken() {
    const std::string token = environment("XDG_ACTIVATION_TOKEN");
    return validUtf8(token.empty() ? environment("DESKTOP_STARTUP_ID") : token);
}

bool handOver(const HandOverRequest& request) {
    // One round trip: with no copy running, the bus answers at once that the name has no owner,
    // and it never starts the program for a call of ours.
    const bus::MethodCall call{"com.velmora.Quarrix", "/com/velmora/Quarrix", "com.velmora.Quarrix", "Handle"};
    switch (bus::callWithStrings(call, request.arguments, request.workingFolder, request.activationToken,
                                 handOverMilliseconds)) {
    case bus::CallOutcome::Answered: return true;
    case bus::CallOutcome::NotAnswered: return false;
    case bus::CallOutcome::NoBus: break;
    }
    return handOverBySocket(request);
}

std::string handOverFrame(const HandOverRequest& request) {
    std::string body;
    appendBigEndian32(body, static_cast<std::uint32_t>(request.arguments.size()));
    for (const std::string& argument : request.arguments) appendString(body, argument);
    appendString(body, request.workingFolder);
    appendString(body, request.activationToken);
    std::string message;
    const auto size = static_cast<std::uint64_t>(body.size());
    for (int shift = 56; shift >= 0; shift -= 8) message.push_back(static_cast<char>((size >> shift) & 0xFF));
    return message + body;
}

std::string instanceRuntimeFolder() {
    std::string folder = environment("XDG_RUNTIME_DIR");
    if (!folder.empty()) return folder;
    // Without a runtime folder, a private one of this user's under the temporary folder.
    std::string temporary = environment("TMPDIR");
    if (temporary.empty()) temporary = "/tmp";
    const passwd* user = ::getpwuid(::getuid());
    return temporary + "/runtime-" + (user ? user->pw_name : std::to_string(::getuid()));
}

std::string instanceSocketFile() { return instanceRuntimeFolder() + "/com.velmora.Quarrix.socket"; }
std::string instanceLockFile() { return instanceRuntimeFolder() + "/com.velmora.Quarrix.lock"; }

}  // namespace quarrix
