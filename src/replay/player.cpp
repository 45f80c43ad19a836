#include "replay/player.h"

#include <algorithm>
#include <chrono>

namespace replay {

namespace {

std::uint64_t textOffset(const LineReader::Line& line, const logs::RawLine& raw)
{
    return line.offset + static_cast<std::uint64_t>(raw.text.data() - line.text.data());
}

} // namespace

std::int64_t replayClock(std::int64_t startMs, std::int64_t elapsedMs, int speed, std::optional<std::int64_t> endMs)
{
    std::int64_t at = startMs + std::max<std::int64_t>(elapsedMs, 0) * std::clamp(speed, minSpeed, maxSpeed);
    return endMs ? std::min(at, std::max(*endMs, startMs)) : at;
}

Player::Player(LineReader reader, std::ifstream random, int speed)
    : reader_(std::move(reader)), random_(std::move(random)), speed_(std::clamp(speed, minSpeed, maxSpeed))
{
}

base::Result<std::shared_ptr<Player>> Player::open(const std::filesystem::path& path, int speed)
{
    auto reader = LineReader::open(path);
    if (!reader)
        return base::fail(reader.error());
    std::ifstream random(path, std::ios::binary);
    if (!random)
        return base::fail("cannot be opened twice");
    std::shared_ptr<Player> p(new Player(std::move(*reader), std::move(random), speed));
    p->path_ = path;
    // Seeking to the start is finding the first exchange; nothing usable is
    // found out here, before anything starts.
    if (!p->readExchange())
        return base::fail(nothingUsableMessage);
    p->startMs_ = p->next_->at;
    p->began_ = base::steadyNow();
    return p;
}

bool Player::readExchange()
{
    while (auto line = reader_.next()) {
        auto raw = line->whole ? logs::parseRawLine(line->text) : std::nullopt;
        auto at = raw ? timeline_.place(raw->ms) : std::nullopt;
        if (!at) {
            ++skipped_;
            continue;
        }
        lastMs_ = *at;
        if (auto ex = pairer_.take(*raw, *at, textOffset(*line, *raw))) {
            next_ = std::move(ex);
            return true;
        }
    }
    ended_ = true;
    return false;
}

void Player::advance(std::int64_t recordedMs)
{
    for (;;) {
        if (next_) {
            if (next_->at > recordedMs)
                return;
            latest_[next_->request] = Place{next_->at, next_->offset, next_->length};
            next_.reset();
        }
        if (ended_ || !readExchange())
            return;
    }
}

std::optional<std::string> Player::lookAhead(const std::string& request)
{
    std::uint64_t from = reader_.offset();
    if (auto it = absentBefore_.find(request); it != absentBefore_.end() && from < it->second)
        return std::nullopt;
    if (next_ && next_->request == request)
        if (auto text = readAt(random_, next_->offset, next_->length))
            return *text;
    auto reader = LineReader::open(path_, from);
    if (!reader)
        return std::nullopt;
    Pairer pairer;
    while (auto line = reader->next()) {
        if (reader->offset() - from > lookAheadBytes)
            break;
        auto raw = line->whole ? logs::parseRawLine(line->text) : std::nullopt;
        if (!raw)
            continue;
        if (auto ex = pairer.take(*raw, 0, textOffset(*line, *raw)); ex && ex->request == request)
            return std::string(raw->text);
    }
    absentBefore_[request] = reader->offset();
    return std::nullopt;
}

std::optional<std::string> Player::replyAt(std::string_view request, std::int64_t recordedMs)
{
    std::lock_guard g(lock_);
    advance(recordedMs);
    std::string key(request);
    if (auto it = latest_.find(key); it != latest_.end()) {
        if (auto text = readAt(random_, it->second.offset, it->second.length))
            return *text;
        return std::nullopt;
    }
    return lookAhead(key);
}

std::string Player::answer(std::string_view request)
{
    std::string_view head = request.substr(0, request.find(';'));
    if (changesAurora(request))
        return "@ERR;" + std::string(head) + ";" + nothingSentMessage;
    std::int64_t now;
    {
        std::lock_guard g(lock_);
        now = clockLocked();
    }
    if (auto reply = replyAt(request, now))
        return *reply;
    return "@ERR;" + std::string(head) + ";Not in the recording";
}

std::int64_t Player::clockLocked()
{
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(base::steadyNow() - began_).count();
    std::int64_t at = replayClock(startMs_, elapsed, speed_, std::nullopt);
    advance(at);
    return replayClock(startMs_, elapsed, speed_, ended_ ? std::optional<std::int64_t>(lastMs_) : std::nullopt);
}

std::int64_t Player::recordedNow()
{
    std::lock_guard g(lock_);
    return clockLocked();
}

std::uint64_t Player::skipped()
{
    std::lock_guard g(lock_);
    return skipped_;
}

} // namespace replay
