// Time the Nautilus module takes to build its menu for a selection, as Nautilus asks for it: the
// module's get_file_items on a list of file infos, then freeing the items. Two selections per
// size: pictures only (one kind, the common case) and a mix of kinds that sets most sections.
// Prints the median and slowest round in milliseconds of CPU time.
#include "support/nautilus_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace quarrix;

namespace {

double cpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

std::vector<Fake> selection(int count, bool mixed) {
    static const char* kinds[] = {"png", "pdf", "mp3", "mov", "md", "json", "svg", "heic"};
    std::vector<Fake> fakes;
    for (int i = 0; i < count; ++i)
        fakes.push_back({"/home/ana/Pictures/holiday " + std::to_string(i) + "." + (mixed ? kinds[i % 8] : "jpg")});
    return fakes;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    if (!provider()) {
        std::fprintf(stderr, "the module did not load: %s\n", QUARRIX_NAUTILUS_MODULE);
        return 1;
    }
    std::printf("%-8s %-8s %12s %12s\n", "files", "kinds", "median ms", "slowest ms");
    for (const int count : {1, 100, 1'000, 10'000}) {
        for (const bool mixed : {false, true}) {
            const Selection files(selection(count, mixed));
            std::vector<double> times;
            for (int round = 0; round < rounds; ++round) {
                const double start = cpuMilliseconds();
                const Items items(nautilus_menu_provider_get_file_items(provider(), files.list()));
                times.push_back(cpuMilliseconds() - start);
            }
            std::sort(times.begin(), times.end());
            std::printf("%-8d %-8s %12.3f %12.3f\n", count, mixed ? "mixed" : "pictures", times[times.size() / 2],
                        times.back());
        }
    }
    return 0;
}
