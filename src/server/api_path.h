// server/api_path.h: "/api/path", the fixes of an aircraft's route for the route
// menu. Read-only.
#pragma once
#include <httplib.h>
#include <string>
#include <string_view>
#include <vector>

namespace server {

void routePath(const httplib::Request& req, httplib::Response& res);
void apiPath(httplib::Response& res, std::string cs);

// Pure: the fix names of a route reply, in order of first appearance, skipping
// times, numbers and placeholders.
std::vector<std::string> pathFixes(std::string_view reply);

} // namespace server
