#include "http/connection.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "http/guards.h"
#include "http/reply.h"

namespace http {

namespace {

using Millis = std::chrono::milliseconds;

// The library's own defaults for a connection between requests and for a slow
// read; writes may wait longer, for a page that reads slowly.
constexpr Millis keepAliveWait{5000};
constexpr Millis readWait{5000};
constexpr Millis writeWait{60000};
constexpr Millis stopCheckEvery{100};
constexpr int requestsPerConnection = 5;

// One accepted connection as the library reads and writes it. Reads go through a
// small buffer: the library reads request lines a byte at a time. A read waits no
// later than the request's deadline.
class Connection final : public httplib::Stream {
public:
    explicit Connection(platform::SocketHandle s) : socket_(s) {}

    bool is_readable() const override { return filled_ > used_ || platform::waitReadable(socket_, readLimit()) == 1; }
    bool is_writable() const override { return !taken_ && platform::waitWritable(socket_, writeWait) == 1; }

    ssize_t read(char* ptr, size_t size) override
    {
        if (filled_ == used_) {
            Millis wait = readLimit();
            if (wait <= Millis(0) || platform::waitReadable(socket_, wait) != 1) {
                expired_ = base::steadyNow() >= deadline_;
                return -1;
            }
            long n = platform::receiveSome(socket_, buffer_, sizeof buffer_);
            if (n <= 0)
                return n;
            filled_ = static_cast<std::size_t>(n);
            used_ = 0;
        }
        std::size_t n = std::min(size, filled_ - used_);
        std::memcpy(ptr, buffer_ + used_, n);
        used_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (taken_ || expired_)
            return static_cast<ssize_t>(size); // the handler answers by itself now, or serve() does
        if (platform::waitWritable(socket_, writeWait) != 1)
            return -1;
        return platform::sendSome(socket_, ptr, size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        if (!platform::peerAddress(socket_, ip, port)) {
            ip.clear();
            port = 0; // nothing is trusted about an unknown peer
        }
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        if (!platform::localAddress(socket_, ip, port)) {
            ip.clear();
            port = 0;
        }
    }
    socket_t socket() const override { return static_cast<socket_t>(socket_); }

    platform::SocketHandle take()
    {
        taken_ = true;
        return socket_;
    }
    bool taken() const { return taken_; }
    bool buffered() const { return filled_ > used_; }
    void setDeadline(base::SteadyTime t) { deadline_ = t; }
    // The connection cannot carry another request after this one.
    void closeAfter() { closeAfter_ = true; }
    bool closing() const { return closeAfter_; }
    // The request did not arrive whole in its time.
    bool expired() const { return expired_; }

private:
    Millis readLimit() const
    {
        auto left = std::chrono::duration_cast<Millis>(deadline_ - base::steadyNow());
        return std::clamp(left, Millis(0), readWait);
    }

    platform::SocketHandle socket_;
    bool taken_ = false;
    bool closeAfter_ = false;
    bool expired_ = false;
    base::SteadyTime deadline_ = base::steadyNow() + readWait;
    char buffer_[4096];
    std::size_t filled_ = 0, used_ = 0;
};

// The answer to a request whose time ran out; the connection closes after it.
constexpr std::string_view timeoutReply = "HTTP/1.1 408 Request Timeout\r\n"
                                          "Content-Type: application/json\r\n"
                                          "Content-Length: 28\r\n"
                                          "Connection: close\r\n"
                                          "\r\n"
                                          "{\"error\":\"request timeout\"}\n";

void sendAll(platform::SocketHandle s, std::string_view bytes)
{
    while (!bytes.empty() && platform::waitWritable(s, readWait) == 1) {
        long n = platform::sendSome(s, bytes.data(), bytes.size());
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The connection whose request this worker is handling.
thread_local Connection* handling = nullptr;

// Waits up to limit for the next request on a connection, giving up when the
// server stops.
bool nextRequestComes(const Connection& c, platform::SocketHandle s, const httplib::Server& server, Millis limit)
{
    if (c.buffered())
        return true;
    for (Millis waited{0}; waited < limit && server.is_running(); waited += stopCheckEvery) {
        int r = platform::waitReadable(s, std::min(stopCheckEvery, limit - waited));
        if (r != 0)
            return r == 1;
    }
    return false;
}

// A request whose body is framed twice is refused before its body is read, and
// its connection closed: where the next request would begin is not known.
httplib::Server::HandlerResponse refuseTwiceFramed(const httplib::Request& req, httplib::Response& res)
{
    if (!framedTwice(req))
        return httplib::Server::HandlerResponse::Unhandled;
    writeError(res, 400, "both Content-Length and Transfer-Encoding");
    res.set_header("Connection", "close");
    if (handling)
        handling->closeAfter();
    return httplib::Server::HandlerResponse::Handled;
}

} // namespace

// The library's accept loop hands each connection to its task queue; this one
// runs the hand-over at once (PageServer sorts the connection there) and keeps
// the workers: this PC's connections first, others up to their share.
class PageServer::Workers final : public httplib::TaskQueue {
public:
    Workers()
    {
        for (std::size_t i = 0; i < httpWorkers; ++i)
            threads_.emplace_back([this] { work(); });
    }
    ~Workers() override { shutdown(); }

    void enqueue(std::function<void()> fn) override { fn(); }

    void add(std::function<void()> job, bool loopback)
    {
        {
            std::lock_guard lock(lock_);
            (loopback ? loopback_ : network_).push_back(std::move(job));
        }
        ready_.notify_one();
    }

    // Serves what waits, then ends the workers.
    void shutdown() override
    {
        {
            std::lock_guard lock(lock_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (auto& t : threads_)
            if (t.joinable())
                t.join();
    }

private:
    bool networkMayGo() const { return !network_.empty() && networkBusy_ < networkWorkers; }

    void work()
    {
        for (;;) {
            std::function<void()> job;
            bool network = false;
            {
                std::unique_lock lock(lock_);
                ready_.wait(lock, [&] {
                    return !loopback_.empty() || networkMayGo() || (stopping_ && network_.empty());
                });
                if (!loopback_.empty()) {
                    job = std::move(loopback_.front());
                    loopback_.pop_front();
                } else if (networkMayGo()) {
                    job = std::move(network_.front());
                    network_.pop_front();
                    network = true;
                    ++networkBusy_;
                } else {
                    return; // stopping, and nothing waits
                }
            }
            job();
            if (network) {
                {
                    std::lock_guard lock(lock_);
                    --networkBusy_;
                }
                ready_.notify_all(); // a network connection may wait for this share
            }
        }
    }

    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> loopback_, network_;
    std::size_t networkBusy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

PageServer::PageServer(std::chrono::milliseconds requestTime) : requestTime_(requestTime)
{
    new_task_queue = [this] {
        workers_ = new Workers;
        return workers_;
    };
    set_pre_routing_handler(refuseTwiceFramed);
}

bool PageServer::process_and_close_socket(socket_t sock)
{
    auto s = static_cast<platform::SocketHandle>(sock);
    std::string peer;
    int port = 0;
    if (!platform::peerAddress(s, peer, port))
        peer.clear(); // an unknown address is one more address of the network
    bool loopback = !peer.empty() && isLoopbackAddress(peer);
    if (!loopback) {
        std::lock_guard lock(peerLock_);
        std::size_t& held = peers_[peer];
        if (held >= connectionsPerPeer) {
            platform::closeSocket(s);
            return false;
        }
        ++held;
    }
    workers_->add(
        [this, s, loopback, peer] {
            serve(s);
            if (!loopback)
                release(peer);
        },
        loopback);
    return true;
}

void PageServer::release(const std::string& peer)
{
    std::lock_guard lock(peerLock_);
    auto it = peers_.find(peer);
    if (it != peers_.end() && --it->second == 0)
        peers_.erase(it);
}

void PageServer::serve(platform::SocketHandle s)
{
    bool taken = false;
    Connection c(s); // one for the whole connection: its buffer may hold the next request
    // A connection is opened to send a request: the first one's time runs from
    // the start; a later one's from its first byte, after an idle keep-alive wait.
    auto begun = base::steadyNow();
    for (int left = requestsPerConnection; left > 0 && is_running(); --left) {
        bool first = left == requestsPerConnection;
        if (!nextRequestComes(c, s, *this, first ? std::min(keepAliveWait, requestTime_) : keepAliveWait))
            break;
        c.setDeadline((first ? begun : base::steadyNow()) + requestTime_);
        bool closed = false;
        handling = &c;
        bool ok = process_request(c, left == 1, closed, nullptr);
        handling = nullptr;
        taken = c.taken();
        if (c.expired()) {
            // Whatever the library made of the part that came is not sent; a client
            // that trickles a byte now and then gets no second request's time.
            sendAll(s, timeoutReply);
            break;
        }
        if (!ok || closed || taken || c.closing())
            break;
    }
    if (!taken)
        platform::closeSocket(s);
}

std::optional<platform::SocketHandle> takeConnection()
{
    if (!handling)
        return std::nullopt;
    return handling->take();
}

} // namespace http
