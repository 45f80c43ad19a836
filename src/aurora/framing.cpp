#include "aurora/framing.h"

namespace aurora {

bool LineFramer::feed(std::string_view bytes, const std::function<void(std::string_view)>& onLine)
{
    // Only the new bytes can hold a line feed the buffer did not have.
    size_t scanFrom = buffer_.size();
    buffer_.append(bytes);
    size_t start = 0;
    for (;;) {
        size_t nl = buffer_.find('\n', scanFrom);
        if (nl == std::string::npos)
            break;
        size_t end = nl;
        while (end > start && (buffer_[end - 1] == '\r' || buffer_[end - 1] == '\n'))
            --end;
        if (end > start)
            onLine(std::string_view(buffer_).substr(start, end - start));
        start = nl + 1;
        scanFrom = start;
    }
    buffer_.erase(0, start);
    return buffer_.size() <= maxLine_;
}

} // namespace aurora
