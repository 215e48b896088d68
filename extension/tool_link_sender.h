// Hands a tool link to the running application over the session bus, without waiting: the call
// is made from the file manager's interface thread, which must never block. When the application
// isn't running, the bus starts it in the background from its service file and delivers the call
// once it is up. Nothing comes back to the user either way: a failed hand-off is dropped.
#pragma once

#include <string>

namespace quarrix {

void sendToolLink(std::string link, std::string workingFolder);

}  // namespace quarrix
