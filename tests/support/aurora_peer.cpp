#include "support/aurora_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

AuroraPeer::AuroraPeer(const std::string& host, int port)
{
    bool v6 = host.find(':') != std::string::npos;
    listenFd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int rc;
    if (v6) {
        setsockopt(listenFd_, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET6, host.c_str(), &a.sin6_addr);
        rc = ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, host.c_str(), &a.sin_addr);
        rc = ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (rc != 0 || ::listen(listenFd_, 8) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return;
    }
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&ss), &len);
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

AuroraPeer::~AuroraPeer() { stop(); }

void AuroraPeer::stop()
{
    if (stopping_.exchange(true))
        return;
    if (listenFd_ >= 0)
        ::shutdown(listenFd_, SHUT_RDWR);
    dropConnection();
    if (acceptThread_.joinable())
        acceptThread_.join();
    for (auto& t : clientThreads_)
        if (t.joinable())
            t.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

void AuroraPeer::answer(const std::string& head, const std::string& reply)
{
    std::lock_guard lock(m_);
    answers_[head] = reply;
}

void AuroraPeer::script(Script s)
{
    std::lock_guard lock(m_);
    script_ = std::move(s);
}

void AuroraPeer::send(const std::string& bytes)
{
    std::lock_guard lock(m_);
    if (clientFd_ >= 0)
        (void)!::send(clientFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void AuroraPeer::dropConnection()
{
    std::lock_guard lock(m_);
    if (clientFd_ >= 0)
        ::shutdown(clientFd_, SHUT_RDWR);
}

std::vector<std::string> AuroraPeer::lines() const
{
    std::lock_guard lock(m_);
    return lines_;
}

bool AuroraPeer::waitForLine(const std::string& prefix, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, timeout, [&] {
        for (const auto& l : lines_)
            if (l.rfind(prefix, 0) == 0)
                return true;
        return false;
    });
}

bool AuroraPeer::waitForConnections(int n, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, timeout, [&] { return connections_.load() >= n; });
}

void AuroraPeer::acceptLoop()
{
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (stopping_)
                return;
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        {
            std::lock_guard lock(m_);
            if (clientFd_ >= 0)
                ::shutdown(clientFd_, SHUT_RDWR);
            clientFd_ = fd;
            ++connections_;
        }
        cv_.notify_all();
        clientThreads_.emplace_back([this, fd] { serve(fd); });
    }
}

std::optional<std::string> AuroraPeer::reply(const std::string& line)
{
    Script s;
    {
        std::lock_guard lock(m_);
        s = script_;
        if (!s) {
            auto it = answers_.find(line.substr(0, line.find(';')));
            if (it == answers_.end())
                return std::nullopt;
            return it->second + "\r\n";
        }
    }
    return s(line);
}

void AuroraPeer::serve(int fd)
{
    std::string buf;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        buf.append(chunk, static_cast<size_t>(n));
        size_t nl;
        while ((nl = buf.find('\n')) != std::string::npos) {
            std::string line = buf.substr(0, nl);
            buf.erase(0, nl + 1);
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.pop_back();
            {
                std::lock_guard lock(m_);
                lines_.push_back(line);
            }
            cv_.notify_all();
            if (auto r = reply(line))
                (void)!::send(fd, r->data(), r->size(), MSG_NOSIGNAL);
        }
    }
    std::lock_guard lock(m_);
    if (clientFd_ == fd)
        clientFd_ = -1;
    ::close(fd);
}
