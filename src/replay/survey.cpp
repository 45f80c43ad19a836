#include "replay/survey.h"

#include "replay/exchange.h"
#include "replay/line_reader.h"

namespace replay {

base::Result<Survey> survey(const std::filesystem::path& path)
{
    auto reader = LineReader::open(path);
    if (!reader)
        return base::fail(reader.error());
    Survey s;
    Timeline timeline;
    Pairer pairer;
    bool any = false;
    while (auto line = reader->next()) {
        auto raw = line->whole ? logs::parseRawLine(line->text) : std::nullopt;
        auto at = raw ? timeline.place(raw->ms) : std::nullopt;
        if (!at) {
            ++s.skipped;
            continue;
        }
        if (!any)
            s.firstMs = *at;
        any = true;
        s.lastMs = *at;
        if (s.airport.empty() && raw->sent)
            s.airport = airportOf(raw->text);
        if (pairer.take(*raw, *at, line->offset + (raw->text.data() - line->text.data())))
            ++s.exchanges;
    }
    return s;
}

std::string recordedAirport(const std::filesystem::path& path, std::uint64_t maxBytes)
{
    auto reader = LineReader::open(path);
    if (!reader)
        return "";
    while (auto line = reader->next()) {
        if (reader->offset() > maxBytes)
            break;
        auto raw = line->whole ? logs::parseRawLine(line->text) : std::nullopt;
        if (raw && raw->sent)
            if (auto icao = airportOf(raw->text); !icao.empty())
                return icao;
    }
    return "";
}

} // namespace replay
