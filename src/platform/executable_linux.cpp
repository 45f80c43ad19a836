#ifndef __linux__
#error "executable_linux.cpp is for Linux only"
#endif
#include "platform/executable.h"

namespace platform {

// One program file per machine kind, so a release can carry several side by side.
#if defined(__x86_64__)
#define HALYARD_LINUX_ASSET "halyard-linux-x86_64"
#elif defined(__aarch64__)
#define HALYARD_LINUX_ASSET "halyard-linux-aarch64"
#else
#define HALYARD_LINUX_ASSET "halyard-linux"
#endif

std::string_view programAssetName() { return HALYARD_LINUX_ASSET; }
std::string_view checksumAssetName() { return HALYARD_LINUX_ASSET ".sha256"; }

std::string_view programMagic() { return std::string_view("\x7f" "ELF", 4); }

std::string_view notAProgramMessage() { return "downloaded file is not a Linux program"; }
std::string_view programFolderAdvice()
{
    return "move the halyard program to a folder you own, such as your home folder";
}

} // namespace platform
