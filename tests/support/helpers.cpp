/*
 * Independent helpers: two work on whole byte strings in memory, PortHolder ties a listening
 * socket to its own lifetime, and stripOf() searches a JSON state without copying it.
 */
#include "support/helpers.h"

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

std::string readBytes(const std::filesystem::path& p)
{
    // A file that can't be opened gives an empty string, not an error.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string sha256Hex(const std::string& bytes)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), out, &n, EVP_sha256(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < n; ++i) {
        // High half first: byte 0xA7 becomes "a7".
        hex += digits[out[i] >> 4];
        hex += digits[out[i] & 15];
    }
    return hex;
}

PortHolder::PortHolder(int port)
{
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // When the port is already taken bind() fails, listen() is skipped and ok is false.
    ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 4) == 0;
}

PortHolder::~PortHolder() { ::close(fd); }

// The result points into state, so it is valid only while state lives unchanged.
const nlohmann::ordered_json* stripOf(const nlohmann::ordered_json& state, const std::string& cs)
{
    if (!state.is_object() || !state.contains("strips") || !state["strips"].is_array())
        return nullptr;
    for (const auto& s : state["strips"])
        if (s.is_object() && s.value("cs", "") == cs)
            return &s;
    return nullptr;
}
