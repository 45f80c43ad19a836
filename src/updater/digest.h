// updater/digest.h: a SHA-256 digest fed piece by piece. One object per thread.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace updater {

class Sha256 final {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(std::string_view bytes);
    // 64 lower-case hexadecimal characters; ends the digest.
    std::string hexDigest();

private:
    struct Ctx;
    std::unique_ptr<Ctx> ctx_;
};

} // namespace updater
