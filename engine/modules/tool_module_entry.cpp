// The entry point of one tool module. Its CMake target names the module's registration in
// QUARRIX_REGISTER_TOOLS (engine/CMakeLists.txt).
#include "engine/tool_modules.h"

extern "C" __attribute__((visibility("default"))) void quarrix_register_tools(quarrix::ToolModuleRegistry& registry) {
    quarrix::QUARRIX_REGISTER_TOOLS(registry);
}
