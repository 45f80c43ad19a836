#include "core/serve.h"

#include <memory>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "core/routes.h"
#include "platform/tcp.h"

namespace core {

namespace {

std::mutex listenerLock;
std::shared_ptr<httplib::Server> current;
std::string currentAddress;

bool splitAddress(const std::string& address, std::string& host, int& port)
{
    auto colon = address.rfind(':');
    if (colon == std::string::npos)
        return false;
    host = address.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    try {
        size_t used = 0;
        port = std::stoi(address.substr(colon + 1), &used);
        return used == address.size() - colon - 1 && port >= 0 && port <= 65535;
    } catch (...) {
        return false;
    }
}

} // namespace

base::Status serveOn(const std::string& address)
{
    std::string host;
    int port = 0;
    if (!splitAddress(address, host, port))
        return base::fail("listen tcp " + address + ": bad address");

    auto svr = std::make_shared<httplib::Server>();
    svr->new_task_queue = [] { return new httplib::ThreadPool(httpWorkers); };
    // Event streams stay open as long as their clients read them; a client that
    // stops reading altogether is let go after a minute rather than holding a
    // worker forever.
    svr->set_write_timeout(60, 0);
    svr->set_payload_max_length(1 << 20);
    installRoutes(*svr);

    if (!svr->bind_to_port(host, port)) {
        // The server library reports only that binding failed; a plain listen on the
        // same address tells why, in the system's words.
        auto probe = platform::TcpListener::listen(host, port);
        if (!probe)
            return base::fail(probe.error());
        return base::fail("listen tcp " + address + ": bind failed");
    }
    {
        std::lock_guard lock(listenerLock);
        current = svr;
        currentAddress = address;
    }
    std::thread([svr] { svr->listen_after_bind(); }).detach();
    return base::Status::ok();
}

void stopServing()
{
    std::shared_ptr<httplib::Server> old;
    {
        std::lock_guard lock(listenerLock);
        old = std::move(current);
        current.reset();
        currentAddress.clear();
    }
    if (old)
        old->stop();
}

std::string listenAddress()
{
    std::lock_guard lock(listenerLock);
    return currentAddress;
}

} // namespace core
