// Starting and ending a helper process, shared by the run-to-completion call and the session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace quarrix::process::detail {

struct ChildSetup {
    // When set, this descriptor becomes the child's standard input and output (a socket the
    // caller talks over); otherwise both are /dev/null. Standard error always goes to /dev/null.
    int conversation = -1;
    // The most address space the child may map, in bytes.
    std::optional<std::uint64_t> addressSpaceLimit;
};

// Starts `arguments` (the program's path first) as the leader of a process group of its own.
// Returns -1 when the program could not be started.
pid_t startChild(const std::vector<std::string>& arguments, const ChildSetup& setup);

// Whether the child has ended, without reaping it (so its group id stays ours until
// reapGroup); also true when it can't be waited for at all.
bool hasEnded(pid_t child);

// Kills the group, whatever of it is left, and reaps the child: nothing the helper started
// outlives the call. The child's wait status, or none when it couldn't be had.
std::optional<int> reapGroup(pid_t child);

}  // namespace quarrix::process::detail
