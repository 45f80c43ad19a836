// platform/executable.h: what a release of this program looks like on this system:
// the names of its release assets, the first bytes of a file this system can start
// as a program, and the wording of the two update messages that name the system.
// Pure; any thread.
#pragma once
#include <string_view>

namespace platform {

// The release asset that holds the program for this system, and its checksum file.
std::string_view programAssetName();
std::string_view checksumAssetName();

// The bytes every program file of this system begins with.
std::string_view programMagic();

// "downloaded file is not a Windows program", or its counterpart here.
std::string_view notAProgramMessage();
// Where a user can put the program so that it can replace itself.
std::string_view programFolderAdvice();

} // namespace platform
