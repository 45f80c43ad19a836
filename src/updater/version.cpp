#include "updater/version.h"

#include <limits>
#include <string>

#include "base/text.h"

namespace updater {

namespace {

// Only the first four numbers take part in a comparison; a fifth is ignored.
constexpr std::size_t comparedNumbers = 4;

std::optional<std::int64_t> wholeNumber(std::string_view piece)
{
    if (piece.empty())
        return std::nullopt;
    std::int64_t n = 0;
    for (char c : piece) {
        if (c < '0' || c > '9')
            return std::nullopt;
        int d = c - '0';
        if (n > (std::numeric_limits<std::int64_t>::max() - d) / 10)
            return std::nullopt; // too large to be a version number
        n = n * 10 + d;
    }
    return n;
}

} // namespace

std::optional<std::vector<std::int64_t>> verNums(std::string_view text)
{
    std::string s = base::trim(text);
    std::string_view v = s;
    if (!v.empty() && v.front() == 'v')
        v.remove_prefix(1);
    if (auto cut = v.find_first_of("-+"); cut != std::string_view::npos)
        v = v.substr(0, cut);
    std::vector<std::int64_t> nums;
    for (const auto& piece : base::split(v, '.')) {
        auto n = wholeNumber(piece);
        if (!n)
            return std::nullopt;
        nums.push_back(*n);
    }
    return nums;
}

bool newerVer(std::string_view a, std::string_view b)
{
    auto x = verNums(a);
    auto y = verNums(b);
    if (!x || !y)
        return false;
    for (std::size_t i = 0; i < comparedNumbers; ++i) {
        std::int64_t p = i < x->size() ? (*x)[i] : 0;
        std::int64_t q = i < y->size() ? (*y)[i] : 0;
        if (p != q)
            return p > q;
    }
    return false;
}

} // namespace updater
