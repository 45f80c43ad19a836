#ifndef __linux__
#error "shared_library_linux.cpp is for Linux only"
#endif
#include "platform/shared_library_linux.h"

#include <dlfcn.h>

namespace platform {

base::Result<SharedLibrary> SharedLibrary::open(const char* soname)
{
    // RTLD_LOCAL: the library's symbols stay out of everyone else's way.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return base::fail(std::string("cannot load ") + soname + (why ? std::string(": ") + why : std::string()));
    }
    return SharedLibrary(handle);
}

void* SharedLibrary::address(const char* name) const
{
    return dlsym(handle_, name);
}

} // namespace platform
