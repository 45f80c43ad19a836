#include "updater/digest.h"

#include <openssl/evp.h>

#include "base/text.h"

namespace updater {

struct Sha256::Ctx {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Ctx() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : ctx_(std::make_unique<Ctx>())
{
    if (ctx_->md)
        EVP_DigestInit_ex(ctx_->md, EVP_sha256(), nullptr);
}

Sha256::~Sha256() = default;

void Sha256::add(std::string_view bytes)
{
    if (ctx_->md)
        EVP_DigestUpdate(ctx_->md, bytes.data(), bytes.size());
}

std::string Sha256::hexDigest()
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // Without a digest context nothing can match a published checksum, which is
    // the safe way to fail.
    if (!ctx_->md || EVP_DigestFinal_ex(ctx_->md, out, &n) != 1)
        return "";
    return base::hex(std::string_view(reinterpret_cast<const char*>(out), n));
}

} // namespace updater
