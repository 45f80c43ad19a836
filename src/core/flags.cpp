#include "core/flags.h"

#include <charconv>
#include <climits>

namespace core {

namespace {

constexpr int minReplaySpeed = 1;
constexpr int maxReplaySpeed = 20;

enum class Kind { Text, Integer, Switch };

struct FlagSpec {
    const char* name;
    Kind kind;
    const char* help;
    const char* shownDefault; // "" when the usage text should not show one
};

// Registration order is the order of the usage text.
const FlagSpec flagTable[] = {
    {"airport", Kind::Text, "airport ICAO code", ""},
    {"mock", Kind::Switch, "built-in demo traffic", ""},
    {"all", Kind::Switch, "test: every pilot with a flight plan", ""},
    {"lan", Kind::Switch, "let a tablet on your Wi-Fi connect", ""},
    {"http", Kind::Integer, "page port", "8787"},
    {"aurora-port", Kind::Integer, "Aurora port", "1130"},
    {"poll", Kind::Integer, "poll seconds", "4"},
    {"host", Kind::Text, "Aurora host", "\"127.0.0.1\""},
    {"noraw", Kind::Switch, "don't write aurora-raw.log", ""},
    {"nobrowser", Kind::Switch, "don't open a window", ""},
    {"replay", Kind::Text, "play a recorded aurora-raw log instead of Aurora", ""},
    {"speed", Kind::Integer, "replay speed, 1 to 20", "1"},
};

const FlagSpec* findFlag(const std::string& name)
{
    for (const auto& f : flagTable)
        if (name == f.name)
            return &f;
    return nullptr;
}

bool parseInt(const std::string& text, int& out)
{
    if (text.empty())
        return false;
    const char* b = text.data();
    const char* e = b + text.size();
    if (*b == '+')
        ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

bool parseSwitch(const std::string& text, bool& out)
{
    if (text == "true" || text == "1") {
        out = true;
        return true;
    }
    if (text == "false" || text == "0") {
        out = false;
        return true;
    }
    return false;
}

void store(CommandLine& cl, const std::string& name, const std::string& text, bool on, int number)
{
    if (name == "airport") cl.airport = text;
    else if (name == "mock") cl.mock = on;
    else if (name == "all") cl.all = on;
    else if (name == "lan") cl.lan = on;
    else if (name == "http") cl.http = number;
    else if (name == "aurora-port") cl.auroraPort = number;
    else if (name == "poll") cl.poll = number;
    else if (name == "host") cl.host = text;
    else if (name == "noraw") cl.noraw = on;
    else if (name == "nobrowser") cl.nobrowser = on;
    else if (name == "replay") cl.replay = text;
    else if (name == "speed") cl.speed = number;
}

FlagParse bad(std::string error)
{
    FlagParse r;
    r.outcome = FlagOutcome::Bad;
    r.error = std::move(error);
    return r;
}

} // namespace

FlagParse parseFlags(const std::vector<std::string>& args)
{
    FlagParse result;
    CommandLine& cl = result.line;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 2 || arg[0] != '-')
            break; // not a flag: "-" alone, or a plain argument
        size_t dashes = arg[1] == '-' ? 2 : 1;
        if (dashes == 2 && arg.size() == 2) {
            ++i; // "--" ends the flags and is consumed
            break;
        }
        std::string body = arg.substr(dashes);
        if (body.empty() || body[0] == '-' || body[0] == '=')
            return bad("bad flag syntax: " + arg);
        std::string name = body;
        std::string value;
        bool hasValue = false;
        if (auto eq = body.find('='); eq != std::string::npos) {
            name = body.substr(0, eq);
            value = body.substr(eq + 1);
            hasValue = true;
        }
        const FlagSpec* spec = findFlag(name);
        if (!spec) {
            if (name == "h" || name == "help") {
                result.outcome = FlagOutcome::Help;
                return result;
            }
            return bad("flag provided but not defined: -" + name);
        }
        bool on = true;
        int number = 0;
        if (spec->kind == Kind::Switch) {
            if (hasValue && !parseSwitch(value, on))
                return bad("invalid boolean value \"" + value + "\" for -" + name);
        } else {
            if (!hasValue) {
                if (i + 1 >= args.size())
                    return bad("flag needs an argument: -" + name);
                value = args[++i];
            }
            if (spec->kind == Kind::Integer && !parseInt(value, number))
                return bad("invalid value \"" + value + "\" for flag -" + name + ": parse error");
            if (name == "speed" && (number < minReplaySpeed || number > maxReplaySpeed))
                return bad("invalid value \"" + value + "\" for flag -speed: 1 to 20");
        }
        store(cl, name, value, on, number);
        cl.written.insert(name);
    }
    cl.rest.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return result;
}

std::string usageText(const std::string& program)
{
    std::string out = "Usage of " + program + ":\n";
    for (const auto& f : flagTable) {
        out += "  -";
        out += f.name;
        if (f.kind == Kind::Text)
            out += " string";
        else if (f.kind == Kind::Integer)
            out += " int";
        out += "\n    \t";
        out += f.help;
        if (*f.shownDefault) {
            out += " (default ";
            out += f.shownDefault;
            out += ")";
        }
        out += "\n";
    }
    return out;
}

} // namespace core
