// Times a program's start to its first window on screen: starts the command given, waits on the
// X server for the first ordinary top-level window to be mapped (a tooltip, menu or the tray's
// panel, which bypass the window manager, do not count), then counts the shared objects the
// process has mapped, ends it, and prints the run's wall time, user and system CPU time and
// objects. Repeats the given number of times and prints each run, then the medians.
//   window_start <runs> <command> [arguments…]
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Run {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    std::size_t objects = 0;
};

// Distinct files ending in .so or .so.<version> in the process's mappings.
std::size_t sharedObjects(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> files;
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string file = line.substr(slash);
        const auto name = file.substr(file.rfind('/') + 1);
        if (name.find(".so") != std::string::npos) files.insert(file);
    }
    return files.size();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool runOnce(xcb_connection_t* connection, char** command, Run& run) {
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(command[0], command);
        _exit(127);
    }
    if (child < 0) return false;
    bool shown = false;
    // Generous: a loaded machine may take seconds; a program that never shows a window fails.
    const auto deadline = started + std::chrono::seconds(60);
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection)) break;
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) return false;
            usleep(200);
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            shown = !map->override_redirect;
        }
        free(event);
    }
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.objects = sharedObjects(child);
    kill(child, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return shown;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_start <runs> <command> [arguments…]\n");
        return 64;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    // A server started just now under a loaded machine may take a while to accept clients.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    for (int attempt = 0; xcb_connection_has_error(connection) && attempt < 100; ++attempt) {
        xcb_disconnect(connection);
        usleep(100'000);
        connection = xcb_connect(nullptr, nullptr);
    }
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "window_start: no X display\n");
        return 69;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    std::vector<double> walls, cpus, objects;
    for (int index = 0; index < runs; ++index) {
        Run run;
        if (!runOnce(connection, argv + 2, run)) {
            std::fprintf(stderr, "window_start: %s showed no window\n", argv[2]);
            return 1;
        }
        walls.push_back(run.wallSeconds);
        cpus.push_back(run.cpuSeconds);
        objects.push_back(double(run.objects));
        // Let the server and the desktop settle: the next start should not find the last one's
        // window or name still around.
        usleep(300'000);
        while (xcb_generic_event_t* stale = xcb_poll_for_event(connection)) free(stale);
    }
    std::printf("%.4f %.4f %.0f\n", median(walls), median(cpus), median(objects));
    xcb_disconnect(connection);
    return 0;
}
