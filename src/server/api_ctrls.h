// server/api_ctrls.h: "/api/ctrls", the controllers online with their frequencies,
// for the transfer menu. Read-only.
#pragma once
#include <httplib.h>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct ctrl {
    std::string n; // station
    std::string f; // frequency, "118.500", or "" when none
};

void routeCtrls(const httplib::Request& req, httplib::Response& res);
void apiCtrls(httplib::Response& res);

// Pure: "21700" and "121700" give "121.700"; a text with a point passes; 0 gives "".
std::string fmtFreq(std::string_view text);
// Pure: the controllers of an "#ATCT"/"#ATC" reply that fit the station rule, in Aurora's order.
std::vector<ctrl> readCtrls(std::string_view reply);

} // namespace server
