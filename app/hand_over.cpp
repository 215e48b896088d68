/*
 * Packs this start's arguments, folder, token and id into a request and tries to give it to a copy
 * already running. handOver() picks one channel: the session bus if a connection opens, otherwise
 * a socket in a runtime folder private to the user. Either way it asks until the outcome is
 * settled or the deadline passes, with the same id each time so that a repeat can be recognised.
 * NoRunningCopy lets the caller become the running copy, so doubtful cases such as a timeout end
 * as Undelivered, with a sentence for the user.
 */
#include "app/hand_over.h"

#include "platform/bus/private_folder.h"
#include "platform/bus/session_call.h"
#include "platform/bus/socket_call.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

namespace quarrix {

namespace {

// U+FFFD, the replacement character, as its three UTF-8 bytes.
constexpr char replacement[] = "\xEF\xBF\xBD";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Decodes one UTF-8 sequence at `at`; returns its length, or 0 when it is not valid UTF-8.
std::size_t sequenceLength(const std::string& text, std::size_t at, char32_t& point) {
    // Plain char may be signed; without the cast, bytes from 0x80 up would turn negative and fail
    // the comparisons below.
    const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte(at);
    std::size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        point = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        // The lead byte gives the length, the first bits of the code point and the smallest value
        // that needs this length. For C3 A9 the lead leaves 0x03, and the loop below makes (0x03
        // << 6) | 0x29 = 0xE9, "é".
        length = 2, minimum = 0x80, point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, point = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and the loop below must not read past
    // it.
    if (at + length > text.size()) return 0;
    for (std::size_t index = 1; index < length; ++index) {
        if ((byte(at + index) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(at + index) & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below its minimum of 0x80), values past the end
    // of Unicode, and surrogates, which UTF-8 may not encode.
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
            // An invalid byte becomes one U+FFFD and only that byte is skipped, so a valid
            // character right after it survives. `point` is set anew because a failed decode may
            // leave part of a value in it.
            point = 0xFFFD;
            at += 1;
        } else {
            at += length;
        }
        if (point >= 0x10000) {
            // Points above 0xFFFF take a surrogate pair. U+1F600 becomes 0xF600 after the
            // subtraction; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give
            // DE00.
            point -= 0x10000;
            appendUtf16(units, static_cast<char16_t>(0xD800 + (point >> 10)));
            appendUtf16(units, static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            appendUtf16(units, static_cast<char16_t>(point));
        }
    }
    // Counts bytes, not characters or units: "ab" has a length of 4. An empty text is written as
    // length 0, which Qt reads as an empty string.
    appendBigEndian32(out, static_cast<std::uint32_t>(units.size()));
    out += units;
}

// Turns 16 random bytes into 32 hexadecimal digits. If the random bytes fall short, the process
// number and clock reading go in front, and bytes never filled show as zeros.
std::string newRequestId() {
    unsigned char bytes[16] = {};
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        // The kernel may return fewer bytes than asked for, so each call continues where the last
        // one stopped.
        const ssize_t count = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (count <= 0) break;
        filled += static_cast<std::size_t>(count);
    }
    // Should the kernel give no randomness, the process and the moment are still unique enough.
    std::string id = filled == sizeof bytes ? "" : std::to_string(::getpid()) + "-" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-";
    constexpr char digits[] = "0123456789abcdef";
    for (const unsigned char byte : bytes) {
        id.push_back(digits[byte >> 4]);
        id.push_back(digits[byte & 0x0F]);
    }
    return id;
}

// A pause before asking again, cut short by the deadline.
void pauseBeforeRetry(std::chrono::steady_clock::time_point deadline) {
    // With 20 ms left the pause is 20 ms instead of 50. Past the deadline the difference is
    // negative, and the test below skips the sleep.
    const auto pause = std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(50),
                                                                     deadline - std::chrono::steady_clock::now());
    if (pause > pause.zero()) std::this_thread::sleep_for(pause);
}

std::string notTakenInTime() {
    return "Quarrix is running but didn’t take this request within " + std::to_string(handOverPatience.count()) +
           " seconds, so it was not handed over. Try again in a moment, or quit Quarrix and start it again.";
}

HandOverResult delivered() { return {HandOverOutcome::Delivered, ""}; }
HandOverResult noRunningCopy() { return {HandOverOutcome::NoRunningCopy, ""}; }
HandOverResult undelivered(std::string problem) { return {HandOverOutcome::Undelivered, std::move(problem)}; }

HandOverResult handOverByBus(bus::SessionConnection& bus, const HandOverRequest& request,
                             std::chrono::steady_clock::time_point deadline) {
    const bus::MethodCall call{instanceServiceName, instanceObjectPath, instanceInterface, handOnceMethod};
    const std::vector<bus::CallArgument> arguments{request.id, request.arguments, request.workingFolder,
                                                   request.activationToken};
    for (;;) {
        // Each call may use all the time that remains, so retries never extend the total wait.
        // Less than a full millisecond rounds down to 0 and counts as out of time.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return undelivered(notTakenInTime());
        switch (bus.call(call, arguments, left)) {
        case bus::CallOutcome::Answered: return delivered();
        // With no copy running the bus says so at once; it never starts the program for a call of ours.
        case bus::CallOutcome::NoOwner: return noRunningCopy();
        // A refusal is final: it ends the loop at once, without another try.
        case bus::CallOutcome::Failed:
            return undelivered("The running copy of Quarrix refused this request. Quit Quarrix and start it again.");
        case bus::CallOutcome::NoReply:
            // Time ran out, or the copy left without answering: then this start may take its place.
            if (!bus.hasOwner(instanceServiceName)) return noRunningCopy();
            // The name still has an owner, so the copy may just be slow. Asking again is harmless
            // even if it did take the first call, because the id is the same.
            pauseBeforeRetry(deadline);
            break;
        }
    }
}

HandOverResult handOverBySocket(const HandOverRequest& request, std::chrono::steady_clock::time_point deadline) {
    const RuntimeFolder folder = instanceRuntimeFolder();
    // Without a usable folder there is no telling whether a copy runs, so this is Undelivered and
    // not NoRunningCopy.
    if (!folder.problem.empty()) return undelivered(folder.problem);
    const std::string socket = instanceSocketFile(folder.path);
    // Built once, outside the loop, so every try sends the same bytes and the same id.
    const std::string message = handOverFrame(request);
    for (;;) {
        if (std::chrono::steady_clock::now() >= deadline) return undelivered(notTakenInTime());
        switch (bus::sendAndAwaitAnswer(socket, message, deadline)) {
        case bus::SocketOutcome::Acknowledged: return delivered();
        // Another user's listener is no copy of ours: it is told nothing, and the copy that
        // starts instead replaces its socket file in our own folder.
        case bus::SocketOutcome::NobodyListening:
        case bus::SocketOutcome::NotOurs: return noRunningCopy();
        case bus::SocketOutcome::TimedOut: return undelivered(notTakenInTime());
        case bus::SocketOutcome::TryAgain: pauseBeforeRetry(deadline); break;
        }
    }
}

}  // namespace

std::string validUtf8(const std::string& text) {
    std::string valid;
    valid.reserve(text.size());
    char32_t point = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at, point);
        if (length == 0) {
            // Each invalid byte gets its own replacement: E2 82, a three-byte character missing
            // its end, becomes two of them.
            valid += replacement;
            at += 1;
        } else {
            valid.append(text, at, length);
            at += length;
        }
    }
    return valid;
}

HandOverRequest handOverRequest(int argc, char** argv, const std::string& workingFolder) {
    HandOverRequest request;
    // Starts at 1 to skip the program's name.
    for (int index = 1; index < argc; ++index) request.arguments.push_back(validUtf8(argv[index]));
    request.workingFolder = validUtf8(workingFolder);
    request.activationToken = launcherActivationToken();
    request.id = newRequestId();
    return request;
}

std::string launcherActivationToken() {
    const std::string token = environment("XDG_ACTIVATION_TOKEN");
    // DESKTOP_STARTUP_ID is the older X11 way to pass a token and counts only when the newer
    // variable is unset or empty. With neither, the token is empty.
    return validUtf8(token.empty() ? environment("DESKTOP_STARTUP_ID") : token);
}

HandOverResult handOver(const HandOverRequest& request, std::chrono::steady_clock::time_point deadline) {
    // An open bus connection settles the channel: whatever outcome it gives is returned, and the
    // socket isn't tried afterwards.
    if (const auto bus = bus::SessionConnection::open()) return handOverByBus(*bus, request, deadline);
    return handOverBySocket(request, deadline);
}

// The reader takes the fields in this order, so both sides have to change together. With the
// single argument "a" and the other texts empty, the body is 4 bytes for the count, 6 for "a" and
// 3 × 4 for the empty strings: 22 bytes, or 30 with the length in front.
std::string handOverFrame(const HandOverRequest& request) {
    std::string body;
    appendBigEndian32(body, static_cast<std::uint32_t>(request.arguments.size()));
    for (const std::string& argument : request.arguments) appendString(body, argument);
    appendString(body, request.workingFolder);
    appendString(body, request.activationToken);
    appendString(body, request.id);
    std::string message;
    // The length covers the body only, not its own 8 bytes.
    const auto size = static_cast<std::uint64_t>(body.size());
    for (int shift = 56; shift >= 0; shift -= 8) message.push_back(static_cast<char>((size >> shift) & 0xFF));
    return message + body;
}

RuntimeFolder instanceRuntimeFolder() {
    // The session's own runtime folder, when it is one only this user can open.
    const std::string session = environment("XDG_RUNTIME_DIR");
    if (!session.empty() && bus::makePrivateFolder(session).isPrivate) return {session, ""};
    // Otherwise one of this user's under the temporary folder, which anyone may have made first.
    std::string temporary = environment("TMPDIR");
    if (temporary.empty()) temporary = "/tmp";
    const passwd* user = ::getpwuid(::geteuid());
    // A user without an account entry gets the number instead of the name, as in
    // /tmp/runtime-1000.
    const std::string folder = temporary + "/runtime-" + (user ? user->pw_name : std::to_string(::geteuid()));
    const bus::FolderCheck check = bus::makePrivateFolder(folder);
    if (check.isPrivate) return {folder, ""};
    // The path is filled in here too, so callers have to test `problem`, not `path`, before using
    // the folder.
    return {folder, "Quarrix can’t use “" + validUtf8(folder) + "” to reach its running copy: " + check.problem +
                        ". Set XDG_RUNTIME_DIR to a folder that only you can open."};
}

std::string instanceSocketFile(const std::string& runtimeFolder) { return runtimeFolder + "/com.velmora.Quarrix.socket"; }
std::string instanceLockFile(const std::string& runtimeFolder) { return runtimeFolder + "/com.velmora.Quarrix.lock"; }

}  // namespace quarrix
