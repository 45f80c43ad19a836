// base/web_files.h: the files under web/, built into the executable.
// Read-only after start; any thread may look them up.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

namespace base {

// name is the path as it stands in the source tree, e.g. "web/index.html".
std::optional<std::string_view> webFile(std::string_view name);
std::vector<std::string_view> webFileNames();

} // namespace base
