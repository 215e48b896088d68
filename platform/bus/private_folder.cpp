#include "platform/bus/private_folder.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace quarrix::bus {

namespace {

FolderCheck judged(const struct stat& facts) {
    if (!S_ISDIR(facts.st_mode)) return {false, "it is not a folder"};
    if (facts.st_uid != ::geteuid()) return {false, "it belongs to another user"};
    if ((facts.st_mode & 077) != 0) return {false, "other users can open it"};
    return {true, ""};
}

}  // namespace

FolderCheck makePrivateFolder(const std::string& path) {
    if (path.empty()) return {false, "it has no name"};
    struct stat facts {};
    // lstat: a link to a folder someone else controls is not ours, whatever it points at.
    if (::lstat(path.c_str(), &facts) == 0) return judged(facts);
    if (errno != ENOENT) return {false, std::string("it can’t be read (") + std::strerror(errno) + ")"};
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return {false, std::string("it can’t be created (") + std::strerror(errno) + ")"};
    // Judge what is there now: another process may have won the race to create it.
    if (::lstat(path.c_str(), &facts) != 0) return {false, std::string("it can’t be read (") + std::strerror(errno) + ")"};
    return judged(facts);
}

}  // namespace quarrix::bus
