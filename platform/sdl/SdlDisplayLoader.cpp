#include "platform/sdl/SdlDisplayLoader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace dialclock {

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Only the program's own folders are searched, never the current directory or a library path.
void* openWindowModule()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return nullptr;
    const std::filesystem::path folder = program.parent_path();
    for (const std::filesystem::path& candidate : {folder / windowModuleName, folder / DIALCLOCK_WINDOW_MODULE_DIR / windowModuleName}) {
        if (!std::filesystem::is_regular_file(candidate, error)) continue;
        if (void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<DisplayDevice> loadSdlDisplay()
{
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("SDL_VIDEODRIVER")) return nullptr;
    void* module = openWindowModule();
    if (module == nullptr) return nullptr;
    using Open = DisplayDevice* (*)();
    const auto open = reinterpret_cast<Open>(dlsym(module, windowModuleEntry));
    // The module stays loaded for the rest of the program: the window's code lives in it.
    return std::unique_ptr<DisplayDevice>(open ? open() : nullptr);
}

}  // namespace dialclock
