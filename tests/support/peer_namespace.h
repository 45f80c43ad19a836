// tests/support/peer_namespace.h: another device on the network, for the tests
// that need a peer address that is not loopback: a network namespace joined to
// this one by a veth pair that the test makes itself, removed again at the end.
// Needs root (CI runs as root); a test skips when ok is false.
//
//   PeerNamespace ns;
//   if (!ns.ok) GTEST_SKIP();
//   ns.run([&] { httplib::Client lan(ns.hostAddress, port); ... });
#pragma once
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

inline int quietShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// A namespace "hydN" with 10.213.X.2/24 on its end of a veth pair; this side's
// end has 10.213.X.1/24. Removed again at the end.
class PeerNamespace {
public:
    PeerNamespace()
    {
        int n = static_cast<int>(::getpid() % 200) + 20;
        name = "hyd" + std::to_string(::getpid());
        hostIf = "hyv" + std::to_string(::getpid());
        std::string peerIf = hostIf + "p";
        hostAddress = "10.213." + std::to_string(n) + ".1";
        peerAddress = "10.213." + std::to_string(n) + ".2";
        ok = quietShell("ip netns add " + name) == 0 &&
             quietShell("ip link add " + hostIf + " type veth peer name " + peerIf) == 0 &&
             quietShell("ip link set " + peerIf + " netns " + name) == 0 &&
             quietShell("ip addr add " + hostAddress + "/24 dev " + hostIf) == 0 &&
             quietShell("ip link set " + hostIf + " up") == 0 &&
             quietShell("ip netns exec " + name + " ip addr add " + peerAddress + "/24 dev " + peerIf) == 0 &&
             quietShell("ip netns exec " + name + " ip link set " + peerIf + " up") == 0 &&
             quietShell("ip netns exec " + name + " ip link set lo up") == 0;
    }
    ~PeerNamespace()
    {
        quietShell("ip link del " + hostIf);
        quietShell("ip netns del " + name);
    }

    // Runs f on a thread that has joined the namespace, so its sockets live there.
    template<typename F>
    void run(F f) const
    {
        std::thread t([&] {
            int fd = ::open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
            bool joined = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
            if (fd >= 0)
                ::close(fd);
            ASSERT_TRUE(joined);
            f();
        });
        t.join();
    }

    std::string name, hostIf, hostAddress, peerAddress;
    bool ok = false;
};
