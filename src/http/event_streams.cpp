#include "http/event_streams.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "base/settings.h"

namespace http {

namespace {

using Millis = std::chrono::milliseconds;

constexpr const char* responseHead = "HTTP/1.1 200 OK\r\n"
                                     "Content-Type: text/event-stream\r\n"
                                     "Cache-Control: no-cache\r\n"
                                     "Connection: keep-alive\r\n"
                                     "Transfer-Encoding: chunked\r\n"
                                     "\r\n";

struct Stream {
    platform::SocketHandle socket;
    std::string peer; // its address, as counted
    StreamQueue queue;
    std::shared_ptr<const std::string> writing; // the bytes being written
    std::size_t written = 0;                    // of writing
    base::SteadyTime lastWrite;                 // the last whole event or ping
    base::SteadyTime lastProgress;              // the last byte the page took
};

struct Published {
    std::uint64_t stamp;
    std::shared_ptr<const std::string> bytes;
};

// Shared between the publishers, the adopting handlers and the writer.
struct Streams {
    std::mutex lock;
    std::vector<Stream> arriving;     // adopted, not yet seen by the writer
    std::vector<Published> published; // not yet offered to the streams
    std::size_t open = 0;             // reserved, arriving and served
    std::map<std::string, std::size_t> perPeer; // of open, by address
    bool pageSeen = false;
    base::SteadyTime lastLeft = base::steadyNow();
    platform::Wakeup wakeup;
};

// Lives for the process: the writer thread runs until it ends.
Streams& shared = *new Streams;

// Under the stream lock: one stream of peer fewer.
void uncount(const std::string& peer)
{
    --shared.open;
    auto it = shared.perPeer.find(peer);
    if (it != shared.perPeer.end() && --it->second == 0)
        shared.perPeer.erase(it);
}

// Writes what the stream has to write until the socket would block. False when
// the page has gone.
bool flush(Stream& s, base::SteadyTime now)
{
    for (;;) {
        if (!s.writing) {
            s.writing = s.queue.next();
            s.written = 0;
            if (!s.writing)
                return true;
        }
        const std::string& b = *s.writing;
        long n = platform::sendSome(s.socket, b.data() + s.written, b.size() - s.written);
        if (n < 0)
            return platform::wouldBlock();
        s.written += static_cast<std::size_t>(n);
        s.lastProgress = now;
        if (s.written == b.size()) {
            s.writing.reset();
            s.lastWrite = now;
        }
    }
}

// The page's side of an event stream sends nothing; readable means it has gone
// (or sent something, which is read and ignored).
bool pageStillThere(Stream& s)
{
    char scratch[512];
    for (;;) {
        long n = platform::receiveSome(s.socket, scratch, sizeof scratch);
        if (n > 0)
            continue;
        return n < 0 && platform::wouldBlock();
    }
}

const std::shared_ptr<const std::string>& pingChunk()
{
    static const auto ping = std::make_shared<const std::string>(chunk(pingText));
    return ping;
}

[[noreturn]] void writeStreams()
{
    std::vector<Stream> streams;
    std::vector<platform::SocketWait> waits;
    for (;;) {
        auto now = base::steadyNow();
        // Sleep until something happens, or until the first ping or stall is due.
        Millis wait{1000};
        for (const auto& s : streams) {
            auto due = s.writing ? s.lastProgress + stalledAfter : s.lastWrite + keepAliveAfter;
            wait = std::min(wait, std::max(Millis(0), std::chrono::duration_cast<Millis>(due - now) + Millis(1)));
        }
        waits.clear();
        waits.push_back({shared.wakeup.handle()});
        for (const auto& s : streams)
            waits.push_back({s.socket, s.writing != nullptr || !s.queue.empty()});
        platform::waitAny(waits, wait);
        if (waits[0].readable)
            shared.wakeup.drain();

        std::vector<Published> published;
        {
            std::lock_guard lock(shared.lock);
            for (auto& s : shared.arriving)
                streams.push_back(std::move(s));
            shared.arriving.clear();
            published.swap(shared.published);
        }
        now = base::steadyNow();
        for (auto& s : streams)
            for (const auto& p : published)
                s.queue.offer(p.stamp, p.bytes);

        std::vector<std::string> gone;
        for (std::size_t i = 0; i < streams.size(); ++i) {
            Stream& s = streams[i];
            bool watched = i + 1 < waits.size() && waits[i + 1].socket == s.socket;
            bool alive = !(watched && waits[i + 1].failed) && (!(watched && waits[i + 1].readable) || pageStillThere(s));
            if (alive && !s.writing && s.queue.empty() && now - s.lastWrite >= keepAliveAfter)
                s.writing = pingChunk(), s.written = 0;
            alive = alive && flush(s, now);
            alive = alive && !(s.writing && now - s.lastProgress > stalledAfter);
            if (!alive) {
                platform::closeSocket(s.socket);
                s.socket = -1;
                gone.push_back(std::move(s.peer));
            }
        }
        if (!gone.empty()) {
            std::erase_if(streams, [](const Stream& s) { return s.socket == -1; });
            std::lock_guard lock(shared.lock);
            for (const auto& peer : gone)
                uncount(peer);
            shared.lastLeft = base::steadyNow();
        }
    }
}

void startWriter()
{
    static std::once_flag once;
    std::call_once(once, [] { std::thread(writeStreams).detach(); });
}

} // namespace

void StreamQueue::begin(std::uint64_t stamp)
{
    newest_ = std::max(newest_, stamp);
    std::erase_if(items_, [&](const Item& i) { return i.stamp <= stamp; });
}

bool StreamQueue::offer(std::uint64_t stamp, std::shared_ptr<const std::string> bytes)
{
    if (stamp <= newest_ || items_.size() >= streamQueueDepth)
        return false;
    newest_ = stamp;
    items_.push_back({stamp, std::move(bytes)});
    return true;
}

std::shared_ptr<const std::string> StreamQueue::next()
{
    if (items_.empty())
        return nullptr;
    auto b = std::move(items_.front().bytes);
    items_.pop_front();
    return b;
}

std::string chunk(std::string_view data)
{
    static const char digits[] = "0123456789abcdef";
    std::string size;
    for (std::size_t n = data.size(); n || size.empty(); n /= 16)
        size.insert(size.begin(), digits[n % 16]);
    std::string out;
    out.reserve(size.size() + data.size() + 4);
    out.append(size).append("\r\n").append(data).append("\r\n");
    return out;
}

StreamRoom reserveEventStream(const std::string& peer)
{
    auto settings = base::settings();
    std::lock_guard lock(shared.lock);
    auto it = shared.perPeer.find(peer);
    if (it != shared.perPeer.end() && it->second >= static_cast<std::size_t>(settings.streamsPerPeer))
        return StreamRoom::peerFull;
    if (shared.open >= static_cast<std::size_t>(settings.streamsInAll))
        return StreamRoom::allFull;
    ++shared.open;
    ++shared.perPeer[peer];
    return StreamRoom::granted;
}

void cancelEventStream(const std::string& peer)
{
    std::lock_guard lock(shared.lock);
    uncount(peer);
}

void adoptEventStream(platform::SocketHandle socket, const std::string& peer, std::uint64_t stamp,
                      std::string_view firstEvent)
{
    startWriter();
    platform::setNonBlocking(socket);
    Stream s;
    s.socket = socket;
    s.peer = peer;
    s.queue.begin(stamp);
    s.writing = std::make_shared<const std::string>(std::string(responseHead) + chunk(firstEvent));
    s.lastWrite = s.lastProgress = base::steadyNow();
    {
        std::lock_guard lock(shared.lock);
        shared.arriving.push_back(std::move(s));
        shared.pageSeen = true;
    }
    shared.wakeup.signal();
}

void publishEvent(std::uint64_t stamp, std::string_view event)
{
    // One chunk shared by every stream: a hundred boards cost one copy.
    auto bytes = std::make_shared<const std::string>(chunk(event));
    {
        std::lock_guard lock(shared.lock);
        if (shared.open == 0)
            return;
        shared.published.push_back({stamp, std::move(bytes)});
    }
    shared.wakeup.signal();
}

StreamFacts streamFacts()
{
    std::lock_guard lock(shared.lock);
    return StreamFacts{shared.open, shared.pageSeen, shared.lastLeft};
}

} // namespace http
