#include "replay/exchange.h"

#include "aurora/link.h"
#include "aurora/messages.h"

namespace replay {

namespace {

std::string_view headOf(std::string_view request) { return request.substr(0, request.find(';')); }

} // namespace

std::optional<std::int64_t> Timeline::place(std::int64_t timeOfDayMs)
{
    std::int64_t at = day_ * logs::msPerDay + timeOfDayMs;
    if (last_ && at < *last_) {
        if (*last_ - at < dayTurnMs)
            return std::nullopt;
        ++day_;
        at += logs::msPerDay;
    }
    last_ = at;
    return at;
}

std::optional<Exchange> Pairer::take(const logs::RawLine& line, std::int64_t at, std::uint64_t textOffset)
{
    if (line.sent) {
        pending_ = Exchange{std::string(line.text), at, 0, 0};
        return std::nullopt;
    }
    if (!pending_ || !aurora::isReplyTo(line.text, pending_->request, extraHeadsFor(pending_->request)))
        return std::nullopt;
    Exchange out = std::move(*pending_);
    pending_.reset();
    out.offset = textOffset;
    out.length = static_cast<std::uint32_t>(line.text.size());
    return out;
}

std::vector<std::string> extraHeadsFor(std::string_view request)
{
    auto head = headOf(request);
    if (head == "#CTRLRWY")
        return aurora::heads::ctrlRwy;
    if (head == "#CONN")
        return aurora::heads::conn;
    if (head == "#TRPATHA")
        return aurora::heads::pathA;
    return {};
}

bool changesAurora(std::string_view request)
{
    static const std::string_view heads[] = {"#TRAS", "#TRSQK", "#TRRE", "#TRTR", "#LBALT", "#LBWP", "#LBSQK"};
    auto head = headOf(request);
    for (auto h : heads)
        if (head == h)
            return true;
    return false;
}

std::string airportOf(std::string_view request)
{
    if (headOf(request) != "#METAR" || request.size() < 11)
        return "";
    std::string icao(request.substr(7, 4));
    for (char c : icao)
        if (c < 'A' || c > 'Z')
            return "";
    return icao;
}

} // namespace replay
