#ifndef _WIN32
#error "executable_windows.cpp is for Windows only"
#endif
#include "platform/executable.h"

namespace platform {

std::string_view programAssetName() { return "Halyard.exe"; }
std::string_view checksumAssetName() { return "Halyard.exe.sha256"; }

std::string_view programMagic() { return "MZ"; }

std::string_view notAProgramMessage() { return "downloaded file is not a Windows program"; }
std::string_view programFolderAdvice() { return "move Halyard.exe to a folder you own, such as Documents"; }

} // namespace platform
