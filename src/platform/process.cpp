#include "platform/process.h"

#include <thread>

namespace platform {

base::Status launch(const std::filesystem::path& program, const std::vector<std::string>& args, StartOptions options)
{
    auto p = Process::start(program, args, options);
    if (!p)
        return base::fail(p.error());
    std::thread([proc = *p] { proc->wait(); }).detach();
    return base::Status::ok();
}

base::Result<int> run(const std::filesystem::path& program, const std::vector<std::string>& args,
                      StartOptions options)
{
    auto p = Process::start(program, args, options);
    if (!p)
        return base::fail(p.error());
    return (*p)->wait();
}

} // namespace platform
