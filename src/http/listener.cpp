#include "http/listener.h"

#include "http/connection.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "base/settings.h"
#include "platform/net.h"
#include "platform/tcp.h"

namespace http {

namespace {

std::mutex listenerLock;
std::atomic<RouteInstaller> routeInstaller{nullptr};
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

// A fresh server with the route table, bound to address but not yet serving.
base::Result<std::shared_ptr<httplib::Server>> bindServer(const std::string& address)
{
    std::string host;
    int port = 0;
    if (!splitAddress(address, host, port))
        return base::fail("listen tcp " + address + ": bad address");

    // Connections are sorted, read and written by PageServer itself
    // (http/connection.h), with its own workers and waits; event streams leave
    // the workers for their writer.
    std::shared_ptr<httplib::Server> svr =
        std::make_shared<PageServer>(std::chrono::milliseconds(base::settings().requestMillis));
    svr->set_payload_max_length(1 << 20);
    // The library's default also sets SO_REUSEPORT, which lets a second copy of the
    // program listen on the same port instead of finding it busy.
    svr->set_socket_options([](socket_t sock) { platform::setExclusiveListenerOptions(static_cast<std::intptr_t>(sock)); });
    if (auto install = routeInstaller.load())
        install(*svr);

    if (!svr->bind_to_port(host, port)) {
        // The server library reports only that binding failed; a plain listen on the
        // same address tells why, in the system's words.
        auto probe = platform::TcpListener::listen(host, port);
        if (!probe)
            return base::fail(probe.error());
        return base::fail("listen tcp " + address + ": bind failed");
    }
    return svr;
}

// Starts serving a bound server in the background. The server only closes its
// socket on stop() once it runs, so this waits for that moment: a move that
// follows at once must be able to let the port go.
void serveInBackground(const std::shared_ptr<httplib::Server>& svr)
{
    std::thread([svr] { svr->listen_after_bind(); }).detach();
    for (int i = 0; i < 200 && !svr->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int portOf(const std::string& address)
{
    std::string host;
    int port = -1;
    return splitAddress(address, host, port) ? port : -1;
}

} // namespace

void useRoutes(RouteInstaller install) { routeInstaller = install; }

base::Status serveOn(const std::string& address)
{
    auto svr = bindServer(address);
    if (!svr)
        return base::fail(svr.error());
    {
        std::lock_guard lock(listenerLock);
        current = *svr;
        currentAddress = address;
    }
    serveInBackground(*svr);
    return base::Status::ok();
}

base::Status moveServing(const std::string& address)
{
    std::lock_guard lock(listenerLock);
    auto fresh = bindServer(address);
    if (!fresh && current && portOf(currentAddress) == portOf(address)) {
        // Our own listener holds the port (a move to all interfaces on the same
        // port): let it go, try again, and take the old address back on failure.
        std::string oldAddress = currentAddress;
        current->stop();
        current.reset();
        currentAddress.clear();
        fresh = bindServer(address);
        if (!fresh) {
            if (auto back = bindServer(oldAddress)) {
                current = *back;
                currentAddress = oldAddress;
                serveInBackground(*back);
            }
            return base::fail(fresh.error());
        }
    }
    if (!fresh)
        return base::fail(fresh.error()); // the current listener stays as it was
    auto old = std::move(current);
    current = *fresh;
    currentAddress = address;
    serveInBackground(*fresh);
    if (old)
        old->stop();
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

} // namespace http
