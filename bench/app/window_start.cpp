// Times a program's start to its first window on screen: starts the command given, watches the X
// server for the first ordinary top-level window to be mapped (a tooltip, menu or the tray's
// panel, which bypass the window manager, do not count) and then for the first drawing into it,
// the moment its content is on screen. It then counts the shared objects the process has mapped,
// ends it, and prints the medians over the runs of: the time to the map, the time to the first
// frame, the user and system CPU time and the objects.
//   window_start <runs> <command> [arguments…]
//
// A window that is mapped is not yet seen: until the program paints it, it shows whatever was
// under it. The first frame is found through the DAMAGE extension on the root window, which
// reports drawing anywhere on the screen, children included; the first report that falls in the
// mapped window's rectangle ends the run.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double mapSeconds = 0;
    double frameSeconds = 0;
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

bool overlaps(const xcb_rectangle_t& a, const xcb_rectangle_t& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

struct Display {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    uint8_t damageEvent = 0;  // the first event code of the DAMAGE extension
};

bool runOnce(const Display& display, char** command, Run& run) {
    const auto started = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(command[0], command);
        _exit(127);
    }
    if (child < 0) return false;
    std::optional<xcb_rectangle_t> window;  // the mapped window, in root coordinates
    bool painted = false;
    // Generous: a loaded machine may take seconds; a program that never shows a window fails.
    const auto deadline = started + std::chrono::seconds(60);
    pollfd watch{xcb_get_file_descriptor(display.connection), POLLIN, 0};
    while (!painted && Clock::now() < deadline) {
        xcb_generic_event_t* event = xcb_poll_for_event(display.connection);
        if (!event) {
            if (xcb_connection_has_error(display.connection)) break;
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) return false;
            poll(&watch, 1, 20);
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY && !window) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (!map->override_redirect) {
                run.mapSeconds = std::chrono::duration<double>(Clock::now() - started).count();
                xcb_get_geometry_reply_t* geometry =
                    xcb_get_geometry_reply(display.connection, xcb_get_geometry(display.connection, map->window), nullptr);
                window = geometry ? xcb_rectangle_t{geometry->x, geometry->y, geometry->width, geometry->height}
                                  : xcb_rectangle_t{0, 0, 0xffff / 2, 0xffff / 2};
                free(geometry);
            }
        } else if (type == display.damageEvent + XCB_DAMAGE_NOTIFY && window) {
            painted = overlaps(reinterpret_cast<xcb_damage_notify_event_t*>(event)->area, *window);
        }
        free(event);
    }
    run.frameSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    run.objects = sharedObjects(child);
    kill(child, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return painted;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_start <runs> <command> [arguments…]\n");
        return 64;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    Display display;
    // A server started just now under a loaded machine may take a while to accept clients.
    display.connection = xcb_connect(nullptr, nullptr);
    for (int attempt = 0; xcb_connection_has_error(display.connection) && attempt < 100; ++attempt) {
        xcb_disconnect(display.connection);
        usleep(100'000);
        display.connection = xcb_connect(nullptr, nullptr);
    }
    if (xcb_connection_has_error(display.connection)) {
        std::fprintf(stderr, "window_start: no X display\n");
        return 69;
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(display.connection, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "window_start: the X server has no DAMAGE extension\n");
        return 69;
    }
    display.damageEvent = damage->first_event;
    free(xcb_damage_query_version_reply(display.connection,
                                        xcb_damage_query_version(display.connection, XCB_DAMAGE_MAJOR_VERSION,
                                                                 XCB_DAMAGE_MINOR_VERSION),
                                        nullptr));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(display.connection)).data;
    display.root = screen->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(display.connection, display.root, XCB_CW_EVENT_MASK, &mask);
    // Every drawing on the screen is reported as it happens, so none is missed between reports.
    xcb_damage_create(display.connection, xcb_generate_id(display.connection), display.root,
                      XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(display.connection);

    std::vector<double> maps, frames, cpus, objects;
    for (int index = 0; index < runs; ++index) {
        Run run;
        if (!runOnce(display, argv + 2, run)) {
            std::fprintf(stderr, "window_start: %s showed no window\n", argv[2]);
            return 1;
        }
        maps.push_back(run.mapSeconds);
        frames.push_back(run.frameSeconds);
        cpus.push_back(run.cpuSeconds);
        objects.push_back(double(run.objects));
        // Let the server and the desktop settle: the next start should not find the last one's
        // window or name still around.
        usleep(300'000);
        while (xcb_generic_event_t* stale = xcb_poll_for_event(display.connection)) free(stale);
    }
    std::printf("%.4f %.4f %.4f %.0f\n", median(maps), median(frames), median(cpus), median(objects));
    xcb_disconnect(display.connection);
    return 0;
}
