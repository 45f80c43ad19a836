#include "aurora/link.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "aurora/framing.h"
#include "aurora/messages.h"
#include "logs/log.h"
#include "base/settings.h"
#include "base/text.h"
#include "platform/tcp.h"

namespace aurora {

namespace {

// The one pending request: the command, the heads its reply may carry, and a
// one-slot queue.
struct Waiter {
    std::string command;
    std::vector<std::string> extraHeads;
    std::mutex m;
    std::condition_variable cv;
    std::optional<std::string> reply;
    std::atomic<bool> filled{false};

    void put(std::string text)
    {
        {
            std::lock_guard lock(m);
            if (reply)
                return; // the slot holds one text; a second can never be needed
            reply = std::move(text);
            filled.store(true, std::memory_order_release);
        }
        cv.notify_one();
    }
};

// Aurora on the same machine answers within tens of microseconds, and a poll is a
// long series of such exchanges: watching the slot briefly before sleeping saves
// the caller a wake-up per exchange, which is most of the link's own cost.
constexpr std::chrono::microseconds replySpin{200};

// The link's record lives as long as the process and is never destroyed: the
// connection loop runs until the process ends, so a destructor at exit would pull
// the record from under it.
struct LinkRecord {
    std::mutex requestLock;
    std::mutex linkLock;
    bool connected = false;
    std::shared_ptr<platform::TcpStream> connection;
    std::shared_ptr<Waiter> pending;
    std::string errorText;
};
LinkRecord& rec = *new LinkRecord;
std::mutex& requestLock = rec.requestLock;
std::mutex& linkLock = rec.linkLock;
bool& connected = rec.connected;
std::shared_ptr<platform::TcpStream>& connection = rec.connection;
std::shared_ptr<Waiter>& pending = rec.pending;
std::string& errorText = rec.errorText;

// Only the connection loop touches this.
std::optional<base::SteadyTime> lastFailureLogged;

void deliver(const std::string& line)
{
    std::shared_ptr<Waiter> w;
    std::string otherSubject;
    {
        std::lock_guard lock(linkLock);
        if (pending && isReplyTo(line, pending->command, pending->extraHeads)) {
            w = std::move(pending);
            pending.reset();
        } else if (pending && replyMatches(line, {headOf(pending->command)})) {
            // The reply of an earlier request that timed out, about another aircraft.
            otherSubject = pending->command;
        }
    }
    if (w)
        w->put(line);
    else if (!otherSubject.empty())
        logs::logf("Late reply dropped while waiting for %s - see aurora-raw.log", otherSubject);
}

// Reads lines until the connection fails. A last line without a line feed is
// dropped with the connection.
void readLines(platform::TcpStream& stream)
{
    LineFramer framer(maxLineBytes);
    char chunk[readBufferBytes];
    auto onLine = [](std::string_view line) {
        logs::raw("<", line);
        deliver(std::string(line));
    };
    for (;;) {
        auto n = stream.read(chunk, sizeof chunk);
        if (!n || *n == 0)
            return;
        if (!framer.feed(std::string_view(chunk, *n), onLine)) {
            // Without the reason the log would show only a lost connection, and
            // the reconnect runs into the same line again.
            logs::logf("Aurora sent a line longer than %d MiB - connection dropped",
                       maxLineBytes >> 20);
            return;
        }
    }
}

void onConnectionLost()
{
    std::shared_ptr<Waiter> w;
    std::shared_ptr<platform::TcpStream> c;
    {
        std::lock_guard lock(linkLock);
        if (connected)
            logs::logf("Aurora connection lost");
        connected = false;
        w = std::move(pending);
        pending.reset();
        c = std::move(connection);
        connection.reset();
    }
    if (w)
        w->put("");
    if (c)
        c->shutdown();
}

// Failures of requests are logged when they change, and a lasting one again at
// most every failureLogInterval, so a stalled Aurora does not flood the log.
void logRequestFailure(const std::string& failure)
{
    static std::mutex m;
    static std::string last;
    static std::optional<base::SteadyTime> lastAt;
    auto now = base::steadyNow();
    {
        std::lock_guard lock(m);
        if (failure == last && lastAt && now - *lastAt <= failureLogInterval)
            return;
        last = failure;
        lastAt = now;
    }
    logs::logf("No answer from Aurora: %v", failure);
}

base::Error failed(std::string why)
{
    if (why != "not connected")
        logRequestFailure(why);
    return base::fail(std::move(why));
}

} // namespace

bool isReplyTo(std::string_view line, std::string_view command, const std::vector<std::string>& extraHeads)
{
    std::string own = headOf(command);
    std::vector<std::string> heads{own};
    heads.insert(heads.end(), extraHeads.begin(), extraHeads.end());
    if (!replyMatches(line, heads))
        return false;
    if (line[0] == '$' || line[0] == '@')
        return true; // an error line names nothing to check
    std::string head = headOf(line);
    if (head == "#CTRL" && own == "#CTRLRWY")
        return isRunwayShaped(line);
    if (head == "#CTRL" && own == "#CONN")
        return !isRunwayShaped(line);
    std::string subject = subjectOf(command);
    if (subject.empty() || line.size() == head.size())
        return true;
    auto parts = base::split(line.substr(0, std::min(line.size(), line.find(';', head.size() + 1))), ';');
    return parts.size() > 1 && base::upper(base::trim(parts[1])) == base::upper(subject);
}

bool replyMatches(std::string_view line, const std::vector<std::string>& heads)
{
    if (line.empty())
        return false;
    if (line[0] == '$' || line[0] == '@')
        return true;
    for (const auto& h : heads) {
        if (line.size() == h.size() && line == h)
            return true;
        if (line.size() > h.size() && line.substr(0, h.size()) == h && line[h.size()] == ';')
            return true;
    }
    return false;
}

std::vector<std::string> addressesFor(const std::string& host)
{
    if (host == base::loopbackHost)
        return {base::loopbackHost, base::ipv6LoopbackHost};
    return {host};
}

bool shouldLogFailure(bool errorWasEmpty, std::optional<base::SteadyTime> lastLogged, base::SteadyTime now)
{
    return errorWasEmpty || !lastLogged || now - *lastLogged > failureLogInterval;
}

void aConnect()
{
    for (;;) {
        base::Settings s = base::settings();
        std::unique_ptr<platform::TcpStream> stream;
        std::string firstError;
        for (const auto& addr : addressesFor(s.auroraHost)) {
            auto r = platform::TcpStream::connect(addr, s.auroraPort, connectTimeout);
            if (r) {
                stream = std::move(*r);
                break;
            }
            if (firstError.empty())
                firstError = r.error();
        }

        if (!stream) {
            std::string text = base::formatMessage("Cannot reach Aurora on port %d: %v",
                                                   {std::to_string(s.auroraPort), firstError});
            bool wasEmpty;
            {
                std::lock_guard lock(linkLock);
                wasEmpty = errorText.empty();
                errorText = text;
            }
            auto now = base::steadyNow();
            if (shouldLogFailure(wasEmpty, lastFailureLogged, now)) {
                logs::logLine(text);
                lastFailureLogged = now;
            }
        } else {
            std::shared_ptr<platform::TcpStream> shared(std::move(stream));
            {
                std::lock_guard lock(linkLock);
                errorText.clear();
                connection = shared;
                connected = true;
            }
            logs::logf("Connected to Aurora on %s:%d", s.auroraHost, s.auroraPort);
            readLines(*shared);
            onConnectionLost();
        }
        std::this_thread::sleep_for(s.reconnectDelayMs > 0 ? std::chrono::milliseconds(s.reconnectDelayMs)
                                                           : reconnectDelay);
    }
}

base::Result<std::string> ask(std::string_view command, const std::vector<std::string>& extraHeads)
{
    // A line break would let one call send two commands.
    if (command.find_first_of("\r\n") != std::string_view::npos)
        return failed("bad command");
    std::lock_guard requestGuard(requestLock);

    auto w = std::make_shared<Waiter>();
    w->command = std::string(command);
    w->extraHeads = extraHeads;
    std::shared_ptr<platform::TcpStream> stream;
    {
        std::lock_guard lock(linkLock);
        if (!connected)
            return failed("not connected");
        pending = w;
        stream = connection;
    }
    auto forget = [&] {
        std::lock_guard link(linkLock);
        if (pending == w)
            pending.reset();
    };

    logs::raw(">", command);
    std::string line(command);
    line += "\r\n";
    if (auto written = stream->writeAll(line); !written) {
        forget();
        return failed(written.error());
    }

    auto spinUntil = std::chrono::steady_clock::now() + replySpin;
    while (!w->filled.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < spinUntil)
        std::this_thread::yield();
    std::unique_lock lock(w->m);
    if (w->cv.wait_for(lock, replyTimeout, [&] { return w->reply.has_value(); })) {
        if (w->reply->empty())
            return failed("connection lost");
        return std::move(*w->reply);
    }
    lock.unlock();
    forget();
    return failed("no reply within " + std::to_string(replyTimeout.count()) + " ms");
}

bool isConnected()
{
    std::lock_guard lock(linkLock);
    return connected;
}

std::string auroraErr()
{
    std::lock_guard lock(linkLock);
    return errorText;
}

} // namespace aurora
