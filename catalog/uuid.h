// Identifiers for records the program keeps (job results, saved signatures): random version-4
// UUIDs in upper-case text, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
#pragma once

#include <string>

namespace quarrix {

std::string newUuid();

}  // namespace quarrix
