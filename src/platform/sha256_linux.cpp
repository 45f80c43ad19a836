#ifndef __linux__
#error "sha256_linux.cpp is for Linux only"
#endif
#include "platform/sha256.h"

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include "platform/shared_library_linux.h"

namespace platform {

namespace {

// The libcrypto functions used here, found in the library when first needed.
struct Crypto {
    decltype(&::EVP_MD_CTX_new) ctx_new;
    decltype(&::EVP_MD_CTX_free) ctx_free;
    decltype(&::EVP_sha256) sha256;
    decltype(&::EVP_DigestInit_ex) init;
    decltype(&::EVP_DigestUpdate) update;
    decltype(&::EVP_DigestFinal_ex) final;
};

#define HYD_TEXT(x) #x
#define HYD_CRYPTO_SONAME(major) "libcrypto.so." HYD_TEXT(major)

base::Result<Crypto> loadCrypto()
{
    // The library of the headers this was built with.
    const char* soname = HYD_CRYPTO_SONAME(OPENSSL_VERSION_MAJOR);
    auto lib = SharedLibrary::open(soname);
    if (!lib)
        return base::fail(lib.error());
    Crypto c{};
    lib->bind(c.ctx_new, "EVP_MD_CTX_new");
    lib->bind(c.ctx_free, "EVP_MD_CTX_free");
    lib->bind(c.sha256, "EVP_sha256");
    lib->bind(c.init, "EVP_DigestInit_ex");
    lib->bind(c.update, "EVP_DigestUpdate");
    lib->bind(c.final, "EVP_DigestFinal_ex");
    if (!lib->missing().empty())
        return base::fail(std::string(soname) + " lacks " + lib->missing());
    return c;
}

// Loaded once per process, by whichever thread asks first. A library that
// cannot be loaded leaves every digest empty, which matches nothing.
const Crypto* crypto()
{
    static const base::Result<Crypto> loaded = loadCrypto();
    return loaded ? &*loaded : nullptr;
}

} // namespace

struct Sha256::Ctx {
    const Crypto* api = crypto();
    EVP_MD_CTX* md = api ? api->ctx_new() : nullptr;
    ~Ctx()
    {
        if (md)
            api->ctx_free(md);
    }
};

Sha256::Sha256() : ctx_(std::make_unique<Ctx>())
{
    if (ctx_->md && ctx_->api->init(ctx_->md, ctx_->api->sha256(), nullptr) != 1) {
        ctx_->api->ctx_free(ctx_->md);
        ctx_->md = nullptr;
    }
}

Sha256::~Sha256() = default;

void Sha256::add(std::string_view bytes)
{
    if (ctx_->md)
        ctx_->api->update(ctx_->md, bytes.data(), bytes.size());
}

std::string Sha256::finish()
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!ctx_->md || ctx_->api->final(ctx_->md, out, &n) != 1)
        return "";
    return std::string(reinterpret_cast<const char*>(out), n);
}

} // namespace platform
