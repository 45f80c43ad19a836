// replay/player.h: a recording played on a clock: each command gets the reply
// Aurora gave the same command at the latest recorded moment at or before the
// replay clock. The file is read forward as the clock moves; what is kept is, per
// distinct command, where its latest reply lies in the file, so memory follows
// the number of different commands, not the length of the recording.
//
//   auto p = replay::Player::open(path, speed);    // fails: nothing usable
//   std::string line = (*p)->answer("#TRPOS;BAW1");
//
// Lock: the player lock, taken alone, around each answer and each clock read.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/clock.h"
#include "base/result.h"
#include "replay/exchange.h"
#include "replay/line_reader.h"

namespace replay {

inline constexpr int minSpeed = 1;
inline constexpr int maxSpeed = 20;
inline constexpr const char* nothingSentMessage = "Replay: nothing is sent to Aurora";
inline constexpr const char* nothingUsableMessage = "it has no exchange with Aurora that can be replayed";
// How far ahead a command never seen yet is looked for: the poll asks for a new
// aircraft's plan a moment after the traffic list that named it, and the replay
// clock may be a little earlier than that moment.
inline constexpr std::uint64_t lookAheadBytes = 4u << 20;

// Pure: the recorded moment the replay is at, elapsedMs after it began at
// startMs; held at endMs once the end of the recording is known.
std::int64_t replayClock(std::int64_t startMs, std::int64_t elapsedMs, int speed, std::optional<std::int64_t> endMs);

class Player final {
public:
    static base::Result<std::shared_ptr<Player>> open(const std::filesystem::path& path, int speed);

    // The reply line for a command at the clock's present moment: the recorded
    // reply, a refusal for a command that would change Aurora, or an error line
    // for a command the recording never answered.
    std::string answer(std::string_view request);
    // The same at a given recorded moment; moments must not go backwards. Nothing
    // when the recording never answered it.
    std::optional<std::string> replyAt(std::string_view request, std::int64_t recordedMs);

    // The recorded moment the replay is at, held at the last line after the end.
    std::int64_t recordedNow();
    std::int64_t startMs() const { return startMs_; }
    // Lines passed so far that could not be used.
    std::uint64_t skipped();

private:
    struct Place {
        std::int64_t at;
        std::uint64_t offset;
        std::uint32_t length;
    };

    Player(LineReader reader, std::ifstream random, int speed);
    bool readExchange();
    void advance(std::int64_t recordedMs);
    std::optional<std::string> lookAhead(const std::string& request);
    std::int64_t clockLocked();

    std::mutex lock_;
    LineReader reader_;
    std::ifstream random_;
    std::filesystem::path path_;
    Timeline timeline_;
    Pairer pairer_;
    std::optional<Exchange> next_; // read, but later than the clock
    bool ended_ = false;
    std::int64_t lastMs_ = 0;
    std::int64_t startMs_ = 0;
    base::SteadyTime began_;
    int speed_ = 1;
    std::uint64_t skipped_ = 0;
    std::unordered_map<std::string, Place> latest_;
    std::unordered_map<std::string, std::uint64_t> absentBefore_; // looked ahead to there in vain
};

} // namespace replay
