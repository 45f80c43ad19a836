#include "replay/line_reader.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace replay {

base::Result<LineReader> LineReader::open(const std::filesystem::path& path, std::uint64_t from)
{
    LineReader r;
    r.in_.open(path, std::ios::binary);
    if (!r.in_)
        return base::fail(std::error_code(errno, std::generic_category()).message());
    if (from && !r.in_.seekg(static_cast<std::streamoff>(from)))
        return base::fail("cannot seek");
    r.offset_ = from;
    r.buf_.reserve(readBufferBytes);
    return r;
}

bool LineReader::fill()
{
    if (eof_)
        return false;
    buf_.erase(0, at_);
    at_ = 0;
    std::size_t had = buf_.size();
    buf_.resize(had + readBufferBytes);
    in_.read(buf_.data() + had, static_cast<std::streamsize>(readBufferBytes));
    auto got = static_cast<std::size_t>(in_.gcount());
    buf_.resize(had + got);
    if (got == 0)
        eof_ = true;
    return got != 0;
}

std::optional<LineReader::Line> LineReader::next()
{
    for (;;) {
        const char* start = buf_.data() + at_;
        std::size_t avail = buf_.size() - at_;
        if (const void* nl = std::memchr(start, '\n', avail)) {
            std::size_t len = static_cast<const char*>(nl) - start;
            Line line{std::string_view(start, len), offset_, true};
            at_ += len + 1;
            offset_ += len + 1;
            return line;
        }
        if (avail > maxRecordedLine) {
            // Not a line of ours: pass over it to its end without keeping it.
            std::uint64_t begin = offset_;
            for (;;) {
                offset_ += buf_.size() - at_;
                at_ = buf_.size();
                if (!fill())
                    return Line{std::string_view(), begin, false};
                if (const void* nl = std::memchr(buf_.data(), '\n', buf_.size())) {
                    std::size_t len = static_cast<const char*>(nl) - buf_.data();
                    at_ = len + 1;
                    offset_ += len + 1;
                    return Line{std::string_view(), begin, false};
                }
            }
        }
        if (!fill()) {
            if (avail == 0)
                return std::nullopt;
            Line line{std::string_view(buf_.data() + at_, avail), offset_, false};
            at_ += avail;
            offset_ += avail;
            return line;
        }
    }
}

base::Result<std::string> readAt(std::ifstream& in, std::uint64_t offset, std::uint32_t length)
{
    in.clear();
    std::string out(length, '\0');
    if (!in.seekg(static_cast<std::streamoff>(offset)) || !in.read(out.data(), length))
        return base::fail("the recording could not be read again");
    return out;
}

} // namespace replay
