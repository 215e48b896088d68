// Program entry. "--cli" anywhere among the arguments runs one tool over the arguments after it,
// without touching Qt (so it runs on a server with no display); otherwise this start either hands
// its request to the copy of the program that is already running and ends, or becomes that copy:
// the desktop application starts with its delegate and runs its event loop. Both desktop parts
// are modules beside the executable (app/launch_entry.cpp, app/desktop_entry.cpp), so a command-
// line run never loads Qt and a second start never loads the widgets. "--help" and "--version"
// are answered here, before either: they work with no display and beside a running copy.
#include "app/launch_texts.h"
#include "engine/cli.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifdef QUARRIX_DESKTOP
#include "platform/modules/module_library.h"
#endif

namespace {

enum class Information { None, Help, Version };

// The first "--help"/"-h" or "--version"/"-v" among the arguments; after "--" every argument is
// a file's name.
Information informationAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        if (argument == "--help" || argument == "-h") return Information::Help;
        if (argument == "--version" || argument == "-v") return Information::Version;
    }
    return Information::None;
}

// 74 when the text could not be written (stdout on a full disk, say): a script must not take
// an empty answer for one.
int print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 74;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cli") == 0) return quarrix::Cli::run(std::vector<std::string>(argv + i + 1, argv + argc));
    }
    switch (informationAsked(argc, argv)) {
    case Information::Help: return print(quarrix::LaunchTexts::help);
    case Information::Version: return print(quarrix::LaunchTexts::version(QUARRIX_VERSION));
    case Information::None: break;
    }
#ifdef QUARRIX_DESKTOP
    // Read once, here: the folder may be gone (removed while a shell sat in it), and both
    // entries must then agree that there is none.
    std::error_code unreadable;
    const std::string folder = std::filesystem::current_path(unreadable).string();
    const char* workingFolder = unreadable || folder.empty() ? nullptr : folder.c_str();
    using Entry = int(int, char**, const char*);
    try {
        const int handedOver = quarrix::modules::entry<Entry>("launch", "quarrix_hand_over")(argc, argv, workingFolder);
        if (handedOver >= 0) return handedOver;
        return quarrix::modules::entry<Entry>("desktop", "quarrix_desktop_main")(argc, argv, workingFolder);
    } catch (const quarrix::modules::ModuleError& error) {
        std::fprintf(stderr, "Quarrix can’t start its desktop application: %s. Build or install Quarrix again.\n",
                     error.what());
        return 70;
    }
#else
    std::fputs("This build of Quarrix has no desktop application; use quarrix --cli.\n", stderr);
    return 64;
#endif
}
