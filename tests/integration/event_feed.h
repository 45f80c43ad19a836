// tests/integration/event_feed.h: a raw "/events" reader for the board feed tests.
// It speaks HTTP over a plain socket so a test sees the exact bytes (pings, event
// framing, headers) and can hang up whenever it likes.
//
//   EventFeed feed(h.port());
//   auto s = feed.waitState([](const json& s) { return s["connected"] == true; }, 10s);
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

// Opens "/events" on loopback and keeps what arrives as timestamped items that a test can poll or
// wait for. The constructor connects, sends the request and starts a reader thread; that thread
// parses the response head, undoes the chunked coding, cuts the body into events at blank lines
// and wakes the waiters after each one. The reader shares items, headers, status and the end flag
// with the test's thread under one mutex. Hanging up makes the reader's blocked receive return,
// which is how the destructor can join it.
class EventFeed {
public:
    using json = nlohmann::ordered_json;

    // One piece of the stream: an event's data, or a comment (": ping").
    struct Item {
        // True for a ": ping" comment, whose data then stays empty.
        bool ping = false;
        std::string data;
        // When the reader cut the event out of the stream, so gaps between pings can be measured.
        std::chrono::steady_clock::time_point at;
    };

    explicit EventFeed(int port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
            // With no reader thread to set it, the flag is set here, so waitState gives up at once
            // instead of using its whole timeout.
            ended_ = true;
            return;
        }
        std::string req = "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nAccept: text/event-stream\r\n\r\n";
        (void)!::send(fd_, req.data(), req.size(), MSG_NOSIGNAL);
        // Started last: the thread uses fd_ and the other members through `this`, so they must all
        // be ready by now.
        reader_ = std::thread([this] { read(); });
    }

    ~EventFeed()
    {
        // The order matters: the shutdown wakes the reader from recv, the join waits until it has
        // left the members alone, and only then is the descriptor released, so the reader cannot
        // end up on a reused number.
        close();
        if (reader_.joinable())
            reader_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }

    // Hangs up the way a closed browser tab does.
    void close()
    {
        std::lock_guard lock(m_);
        // Only shuts the socket down; the descriptor stays open because the reader may still be
        // inside recv on it.
        if (fd_ >= 0 && !closed_)
            ::shutdown(fd_, SHUT_RDWR);
        closed_ = true;
    }

    int status()
    {
        // Stays 0 until the whole response head has arrived; once an item exists, the status and
        // headers are set.
        std::lock_guard lock(m_);
        return status_;
    }
    std::string header(const std::string& name)
    {
        std::lock_guard lock(m_);
        // The lookup is case-sensitive, so the name must be spelled as the server sends it; a
        // missing header gives "".
        auto it = headers_.find(name);
        return it == headers_.end() ? "" : it->second;
    }
    std::vector<Item> items()
    {
        std::lock_guard lock(m_);
        return items_;
    }
    // Every event's State, in order.
    std::vector<json> states()
    {
        std::vector<json> out;
        for (const auto& i : items())
            if (!i.ping)
                out.push_back(json::parse(i.data, nullptr, false));
        return out;
    }
    bool waitItems(std::size_t n, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_);
        // Pings count towards n too.
        return cv_.wait_for(lock, timeout, [&] { return items_.size() >= n; });
    }
    // The first State (from index `from` of items on) that satisfies pred.
    std::optional<json> waitState(const std::function<bool(const json&)>& pred, std::chrono::milliseconds timeout,
                                  std::size_t from = 0)
    {
        std::unique_lock lock(m_);
        // Lives outside the wait's predicate so that a wake-up resumes after the items already
        // tried. A count() taken before an action, passed as `from`, leaves out the older States.
        std::size_t seen = from;
        std::optional<json> found;
        cv_.wait_for(lock, timeout, [&] {
            for (; seen < items_.size(); ++seen) {
                if (items_[seen].ping)
                    continue;
                auto j = json::parse(items_[seen].data, nullptr, false);
                // pred runs with m_ held, so it must not call this object's own methods, which
                // would lock m_ again.
                if (!j.is_discarded() && pred(j)) {
                    found = std::move(j);
                    return true;
                }
            }
            // Looked at only after the items, so a match that came just before the stream closed
            // is still found.
            return ended_;
        });
        return found;
    }
    std::size_t count()
    {
        std::lock_guard lock(m_);
        return items_.size();
    }
    bool ended()
    {
        std::lock_guard lock(m_);
        return ended_;
    }

private:
    void read()
    {
        std::string buf;
        bool headersDone = false;
        std::string body; // de-chunked
        char chunk[65536];
        for (;;) {
            // Received without holding m_, or the test's calls would block for as long as the
            // stream is quiet.
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            buf.append(chunk, static_cast<std::size_t>(n));
            if (!headersDone) {
                auto end = buf.find("\r\n\r\n");
                if (end == std::string::npos)
                    continue;
                parseHeaders(buf.substr(0, end));
                buf.erase(0, end + 4);
                headersDone = true;
            }
            // Chunked transfer coding: hex size, CRLF, data, CRLF.
            for (;;) {
                auto eol = buf.find("\r\n");
                if (eol == std::string::npos)
                    break;
                std::size_t size = std::stoul(buf.substr(0, eol), nullptr, 16);
                // Waits until the chunk and its closing CRLF are complete. For "8\r\n:
                // ping\n\n\r\n", eol is 1 and size 8, so 1 + 2 + 8 + 2 = 13 bytes are needed and
                // the data starts at 3.
                if (buf.size() < eol + 2 + size + 2)
                    break;
                body.append(buf, eol + 2, size);
                buf.erase(0, eol + 2 + size + 2);
                if (size == 0)
                    break;
            }
            std::size_t sep;
            // body outlives the chunk loop, so an event may span several chunks and one chunk may
            // hold several events.
            while ((sep = body.find("\n\n")) != std::string::npos) {
                std::string ev = body.substr(0, sep);
                body.erase(0, sep + 2);
                Item it;
                it.at = std::chrono::steady_clock::now();
                if (ev.rfind(": ping", 0) == 0 && ev.size() == 6) {
                    it.ping = true;
                } else if (ev.rfind("data: ", 0) == 0) {
                    it.data = ev.substr(6);
                } else {
                    // Kept as an item so the odd text shows up in items(); it is not valid JSON,
                    // so waitState passes over it.
                    it.data = "unexpected: " + ev;
                }
                {
                    std::lock_guard lock(m_);
                    items_.push_back(std::move(it));
                }
                cv_.notify_all();
            }
        }
        {
            std::lock_guard lock(m_);
            // Set under the lock so that a waiter cannot check the flag, miss the change and then
            // sleep through the notification.
            ended_ = true;
        }
        cv_.notify_all();
    }

    void parseHeaders(const std::string& head)
    {
        std::lock_guard lock(m_);
        std::size_t pos = 0;
        bool first = true;
        while (pos <= head.size()) {
            auto eol = head.find("\r\n", pos);
            std::string line = head.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
            if (first) {
                auto sp = line.find(' ');
                // In "HTTP/1.1 200 OK" the space is at 8, so atoi reads from 9 and stops after
                // 200.
                status_ = sp == std::string::npos ? 0 : std::atoi(line.c_str() + sp + 1);
                first = false;
            } else if (auto colon = line.find(':'); colon != std::string::npos) {
                std::string v = line.substr(colon + 1);
                while (!v.empty() && v.front() == ' ')
                    v.erase(0, 1);
                // A header sent twice keeps its last value.
                headers_[line.substr(0, colon)] = v;
            }
            // The head comes without its closing blank line, so the last header has no CRLF and
            // ends the loop here.
            if (eol == std::string::npos)
                break;
            pos = eol + 2;
        }
    }

    // Not changed once the reader runs, which lets the reader use it without the lock.
    int fd_ = -1;
    std::thread reader_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Item> items_;
    std::map<std::string, std::string> headers_;
    int status_ = 0;
    bool ended_ = false;
    bool closed_ = false;
};
