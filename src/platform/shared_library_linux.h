// platform/shared_library_linux.h: a system library opened on first use.
//
// libcurl and libcrypto, with everything they pull in, cost the idle program
// about 8 MB of memory when loaded at start, for an update check or a checksum
// that may never come. The Linux sides of the HTTPS client and SHA-256 open
// them through this when first asked, and keep them open.
#pragma once
#include <string>

#include "base/result.h"

namespace platform {

class SharedLibrary final {
public:
    // Opens `soname` (e.g. "libcurl.so.4"); the error names what was missing.
    static base::Result<SharedLibrary> open(const char* soname);

    // Points `slot` at the library's function `name`. A function the library
    // lacks leaves `slot` null and is named by missing(), so a caller checks
    // once after binding its whole table.
    template<typename F>
    void bind(F*& slot, const char* name)
    {
        slot = reinterpret_cast<F*>(address(name));
        if (!slot && missing_.empty())
            missing_ = name;
    }
    // Empty when every bind found its function.
    const std::string& missing() const { return missing_; }

private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* address(const char* name) const;

    void* handle_ = nullptr; // never closed: the libraries keep process-wide state
    std::string missing_;
};

} // namespace platform
