// core/flags.h: the command line. Pure: parsing touches no process state, so the
// rules can be tested without starting anything.
//
// A flag is written with one or two dashes; a value follows after "=" or as the
// next argument; a switch takes no separate argument but accepts "=true" or
// "=false". Parsing stops at the first argument that is not a flag, or after "--".
#pragma once
#include <set>
#include <string>
#include <vector>

#include "base/settings.h"

namespace core {

struct CommandLine {
    std::string airport;
    bool mock = false;
    bool all = false;
    bool lan = false;
    int http = base::defaultPagePort;
    int auroraPort = base::defaultAuroraPort;
    int poll = base::defaultPollSeconds;
    std::string host = base::loopbackHost;
    bool noraw = false;
    bool nobrowser = false;
    std::string replay; // a recorded raw log to play instead of Aurora
    int speed = 1;
    std::set<std::string> written;    // names of the flags that appeared
    std::vector<std::string> rest;    // arguments after the flags
    bool wrote(const std::string& name) const { return written.count(name) != 0; }
};

enum class FlagOutcome { Ok, Help, Bad };

struct FlagParse {
    FlagOutcome outcome = FlagOutcome::Ok;
    CommandLine line;
    std::string error; // for Bad: what was wrong, in one line
};

FlagParse parseFlags(const std::vector<std::string>& args);
std::string usageText(const std::string& program);

} // namespace core
