// The program's way of bringing a tool module in: the shared module quarrix-<name>.so beside the
// executable. A module that is missing or broken fails each file of its tools with a message
// that names it, instead of ending the program.
#include "engine/tool_modules.h"

#include "catalog/tool_error.h"
#include "platform/modules/module_library.h"

namespace quarrix {

void loadToolModule(ToolModule module, ToolModuleRegistry& registry) {
    using Register = void(ToolModuleRegistry&);
    Register* entry = nullptr;
    try {
        entry = modules::entry<Register>(moduleName(module), "quarrix_register_tools");
    } catch (const modules::ModuleError& error) {
        throw ToolError::unsupported(std::string("This tool’s part of Quarrix can’t be loaded (") + error.what() +
                                     "). Build or install Quarrix again.");
    }
    entry(registry);
}

}  // namespace quarrix
