#include "updater/program.h"

#include "platform/system.h"

namespace updater {

base::Result<std::filesystem::path> runningProgram()
{
    std::filesystem::path exe = platform::executablePath();
    if (exe.empty())
        return base::fail("cannot find the running program");
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(exe, ec);
    return ec ? exe : real;
}

std::filesystem::path besideProgram(const std::filesystem::path& exe, const char* suffix)
{
    std::filesystem::path out = exe;
    out += suffix;
    return out;
}

} // namespace updater
