#ifndef __linux__
#error "aurora_paths_linux.cpp is for Linux only"
#endif
#include "platform/aurora_paths.h"

#include "platform/system.h"

namespace platform {

std::vector<std::filesystem::path> auroraInstallFolders()
{
    // Aurora is a Windows program; on Linux it only runs under Wine, whose C:
    // drive is drive_c inside the prefix.
    std::filesystem::path prefix = env("WINEPREFIX");
    if (prefix.empty()) {
        std::string home = env("HOME");
        if (home.empty())
            return {};
        prefix = std::filesystem::path(home) / ".wine";
    }
    std::filesystem::path c = prefix / "drive_c";
    return {c / "Aurora", c / "Program Files" / "Aurora"};
}

} // namespace platform
