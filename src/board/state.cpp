#include "board/state.h"

#include <thread>

#include <charconv>
#include <cmath>

namespace board {

namespace {

std::shared_mutex stateLock;
State current;
std::uint64_t currentStamp = 0; // under the State lock

// Aurora passes its texts through as bytes and may send any code page; a JSON text
// must be UTF-8, so a byte that does not start a valid sequence becomes U+FFFD
// instead of making the whole State unreadable for the page.
std::size_t validUtf8Length(std::string_view s, std::size_t i)
{
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    auto cont = [&](std::size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
    unsigned char c = b(i);
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(i + 1) || !cont(i + 2))
            return 0;
        unsigned char c1 = b(i + 1);
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F))
            return 0; // overlong form, or a UTF-16 surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3))
            return 0;
        unsigned char c1 = b(i + 1);
        if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

bool plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// A small writer rather than a JSON library: the key order, the null lists and
// the number form are the page's contract, and this keeps all three in plain sight.
class Writer {
public:
    std::string out;

    void raw(std::string_view s) { out.append(s); }

    void key(std::string_view k, bool first = false)
    {
        if (!first)
            out += ',';
        text(k);
        out += ':';
    }

    void text(std::string_view s)
    {
        static const char hexDigits[] = "0123456789abcdef";
        out += '"';
        for (std::size_t i = 0; i < s.size();) {
            // Most of a State is plain ASCII: copy such runs whole.
            std::size_t run = i;
            while (run < s.size() && plain(static_cast<unsigned char>(s[run])))
                ++run;
            if (run > i) {
                out.append(s.data() + i, run - i);
                i = run;
                if (i == s.size())
                    break;
            }
            unsigned char c = static_cast<unsigned char>(s[i]);
            switch (c) {
            case '"': out += "\\\""; ++i; continue;
            case '\\': out += "\\\\"; ++i; continue;
            case '\n': out += "\\n"; ++i; continue;
            case '\r': out += "\\r"; ++i; continue;
            case '\t': out += "\\t"; ++i; continue;
            case '\b': out += "\\b"; ++i; continue;
            case '\f': out += "\\f"; ++i; continue;
            default: break;
            }
            if (c < 0x20) {
                out += "\\u00";
                out += hexDigits[c >> 4];
                out += hexDigits[c & 0xF];
                ++i;
                continue;
            }
            std::size_t n = validUtf8Length(s, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
                continue;
            }
            out.append(s.substr(i, n));
            i += n;
        }
        out += '"';
    }

    void boolean(bool b) { out += b ? "true" : "false"; }

    void integer(std::int64_t v) { out += std::to_string(v); }

    void number(double v)
    {
        // JSON has no NaN or infinity, and "-0" reads oddly on a strip.
        if (!std::isfinite(v) || v == 0) {
            out += '0';
            return;
        }
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v); // shortest form that reads back exactly
        out.append(buf, r.ptr);
    }

    void texts(const OptionalList& list)
    {
        if (!list) {
            out += "null";
            return;
        }
        out += '[';
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (i)
                out += ',';
            text((*list)[i]);
        }
        out += ']';
    }

    void strip(const Strip& s)
    {
        out += '{';
        key("cs", true), text(s.cs);
        key("kind"), text(s.kind);
        key("type"), text(s.type);
        key("wake"), text(s.wake);
        key("fr"), text(s.fr);
        key("icao"), text(s.icao);
        key("sq"), text(s.sq);
        key("stand"), text(s.stand);
        key("airborne"), boolean(s.airborne);
        key("alt"), text(s.alt);
        key("assr"), text(s.assr);
        key("cfl"), text(s.cfl);
        key("route"), text(s.route);
        key("fprem"), text(s.fprem);
        key("eobt"), text(s.eobt);
        key("spd"), number(s.spd);
        key("hdg"), number(s.hdg);
        key("trk"), number(s.trk);
        key("cruise"), text(s.cruise);
        key("asm"), text(s.asm_);
        key("nxt"), text(s.nxt);
        key("wp"), text(s.wp);
        out += '}';
    }

    void state(const State& s)
    {
        out += '{';
        key("airport", true), text(s.airport);
        key("connected"), boolean(s.connected);
        key("auroraErr"), text(s.auroraErr);
        key("auroraPort"), integer(s.auroraPort);
        key("time"), integer(s.time);
        key("strips");
        if (!s.strips) {
            out += "null";
        } else {
            out += '[';
            for (std::size_t i = 0; i < s.strips->size(); ++i) {
                if (i)
                    out += ',';
                strip((*s.strips)[i]);
            }
            out += ']';
        }
        key("atis"), text(s.atis);
        key("qnh"), integer(s.qnh);
        key("metar"), text(s.metar);
        key("depRwys"), texts(s.depRwys);
        key("arrRwys"), texts(s.arrRwys);
        key("station"), text(s.station);
        key("version"), text(s.version);
        key("lan"), texts(s.lan);
        key("positions"), texts(s.positions);
        key("replay"), boolean(s.replay);
        key("replayTime"), text(s.replayTime);
        out += '}';
    }
};

} // namespace

std::string encodeState(const State& s)
{
    Writer w;
    // A strip takes about 300 bytes; reserving once saves the regrowth copies on
    // every broadcast.
    w.out.reserve(512 + (s.strips ? s.strips->size() * 320 : 0));
    w.state(s);
    return std::move(w.out);
}

std::string encodeStrip(const Strip& s)
{
    Writer w;
    w.strip(s);
    return std::move(w.out);
}

StateWriter::StateWriter() : lock_(stateLock), state_(&current) {}

// Runs before lock_ is released, so the stamp moves with the write it marks.
StateWriter::~StateWriter() { ++currentStamp; }

StateWriter writeState() { return StateWriter(); }

State readState()
{
    std::shared_lock lock(stateLock);
    return current;
}

std::string encodeCurrentState()
{
    std::shared_lock lock(stateLock);
    return encodeState(current);
}

StateText encodeStampedState()
{
    std::shared_lock lock(stateLock);
    return StateText{currentStamp, encodeState(current)};
}

bool stateWriteLocked()
{
    bool locked = false;
    std::thread([&] {
        locked = !stateLock.try_lock_shared();
        if (!locked)
            stateLock.unlock_shared();
    }).join();
    return locked;
}

} // namespace board
