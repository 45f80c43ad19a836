// aurora/framing.h: cuts the byte stream from Aurora into reply lines. Pure; one
// instance per connection, fed by the connection loop only.
//
//   LineFramer f;
//   f.feed(bytes, [](std::string_view line) { ... });   // whole lines only
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace aurora {

class LineFramer final {
public:
    explicit LineFramer(std::size_t maxLineBytes) : maxLine_(maxLineBytes) {}

    // Calls onLine for every complete line in the bytes fed so far: trailing CRs
    // and LFs removed, empty lines skipped. Returns false once an unfinished line
    // has grown past the limit; the stream is then unusable.
    bool feed(std::string_view bytes, const std::function<void(std::string_view)>& onLine);
    // Bytes of the unfinished last line.
    std::size_t pending() const { return buffer_.size(); }

private:
    std::string buffer_;
    std::size_t maxLine_;
};

} // namespace aurora
