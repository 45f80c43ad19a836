// replay/line_reader.h: a recording read forward a buffer at a time, line by line,
// from any offset, so a file of any size costs one buffer.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace replay {

inline constexpr std::size_t readBufferBytes = 256 * 1024;
// No raw line is longer than the longest line the link takes, and its stamp.
inline constexpr std::size_t maxRecordedLine = (4u << 20) + 64;

class LineReader final {
public:
    static base::Result<LineReader> open(const std::filesystem::path& path, std::uint64_t from = 0);

    struct Line {
        std::string_view text;   // without the line feed; valid until the next call
        std::uint64_t offset = 0; // where it begins in the file
        bool whole = true;       // false: cut short (the file ends inside it, or it is too long)
    };
    // The next line, or nothing at the end of the file.
    std::optional<Line> next();
    // Where the next line begins.
    std::uint64_t offset() const { return offset_; }

    LineReader(LineReader&&) = default;
    LineReader& operator=(LineReader&&) = default;

private:
    LineReader() = default;
    bool fill();

    std::ifstream in_;
    std::string buf_;
    std::size_t at_ = 0;        // first unread byte of buf_
    std::uint64_t offset_ = 0;  // file offset of buf_[at_]
    bool eof_ = false;
};

// The text of one line at a known place, for a reply found earlier.
base::Result<std::string> readAt(std::ifstream& in, std::uint64_t offset, std::uint32_t length);

} // namespace replay
