// The platform layer's pure parts for windows, processes and addresses: the app
// window switches, the browser candidates, the profile process match, the
// firewall command and the order of the LAN links.
#include <gtest/gtest.h>

#include <map>

#include "platform/browser.h"
#include "platform/firewall.h"
#include "platform/net.h"

using V = std::vector<std::string>;

TEST(Browser, AppWindowSwitchesInOrder)
{
    V common{"--app=http://127.0.0.1:8787/",
             "--user-data-dir=/cfg/Halyard/profile-board",
             "--window-size=1440,880",
             "--no-first-run",
             "--no-default-browser-check",
             "--disable-features=Translate,msEdgeSidebarV2",
             "--disable-sync",
             "--hide-crash-restore-bubble",
             "--disable-background-mode"};
    EXPECT_EQ(platform::appWindowArgs("http://127.0.0.1:8787/", "/cfg/Halyard/profile-board", "1440,880", false),
              common);
    common.push_back("--start-maximized");
    EXPECT_EQ(platform::appWindowArgs("http://127.0.0.1:8787/", "/cfg/Halyard/profile-board", "1440,880", true),
              common);
}

TEST(Browser, WindowsCandidatesInOrderSkippingEmptyBases)
{
    std::map<std::string, std::string> vars{{"ProgramFiles(x86)", "C:\\PF86"},
                                            {"ProgramFiles", "C:\\PF"},
                                            {"LocalAppData", "C:\\U\\L"}};
    auto env = [&](const char* v) { return vars[v]; };
    EXPECT_EQ(platform::windowsBrowserCandidates(env),
              (V{"C:\\PF86\\Microsoft\\Edge\\Application\\msedge.exe", "C:\\PF86\\Google\\Chrome\\Application\\chrome.exe",
                 "C:\\PF\\Microsoft\\Edge\\Application\\msedge.exe", "C:\\PF\\Google\\Chrome\\Application\\chrome.exe",
                 "C:\\U\\L\\Microsoft\\Edge\\Application\\msedge.exe",
                 "C:\\U\\L\\Google\\Chrome\\Application\\chrome.exe"}));
    vars["ProgramFiles(x86)"] = "";
    vars["LocalAppData"] = "";
    EXPECT_EQ(platform::windowsBrowserCandidates(env),
              (V{"C:\\PF\\Microsoft\\Edge\\Application\\msedge.exe", "C:\\PF\\Google\\Chrome\\Application\\chrome.exe"}));
}

TEST(Browser, KillProfileCommandText)
{
    EXPECT_EQ(platform::killProfileCommand("profile-start"),
              "Get-CimInstance Win32_Process | Where-Object { $_.CommandLine -like '*profile-start*' -and $_.Name "
              "-match 'msedge|chrome' } | ForEach-Object { Stop-Process -Id $_.ProcessId -Force -ErrorAction "
              "SilentlyContinue }");
}

TEST(Browser, ProfileProcessMatch)
{
    const std::string folder = "/home/u/.config/Halyard/profile-start";
    struct Case {
        std::string name;
        V args;
        bool match;
    };
    const Case cases[] = {
        {"chromium", {"/usr/lib/chromium/chromium", "--user-data-dir=" + folder, "--app=x"}, true},
        {"chrome", {"/opt/google/chrome/chrome", "--type=renderer", "--user-data-dir=" + folder}, true},
        {"msedge", {"/opt/microsoft/msedge/msedge", "--user-data-dir=" + folder}, true},
        {"chrome_crashpad", {"/opt/google/chrome/chrome_crashpad_handler", "--database=" + folder + "/Crashpad"}, true},
        // The kernel cuts the short name; the program path still tells the family.
        {"ThreadPoolForeg", {"/usr/lib/chromium/chromium", "--user-data-dir=" + folder}, true},
        {"chromium", {"/usr/lib/chromium/chromium", "--user-data-dir=" + folder + "2"}, false},
        {"chromium", {"/usr/lib/chromium/chromium", "--user-data-dir=/home/u/.config/Halyard/profile-board"}, false},
        {"chromium", {"/usr/lib/chromium/chromium"}, false},
        {"vim", {"vim", folder + "/Preferences"}, false},
        {"bash", {"bash", "-c", "ls " + folder}, false},
        {"firefox", {"firefox", "--profile", folder}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::isProfileProcess(c.name, c.args, folder), c.match) << c.name << " " << c.args.back();
    EXPECT_FALSE(platform::isProfileProcess("chromium", {"chromium", "--user-data-dir=/x"}, ""));
}

TEST(Firewall, NetshThroughElevatedPowerShell)
{
    EXPECT_EQ(platform::netshArguments(8080),
              "advfirewall firewall add rule name=\"Halyard\" dir=in action=allow protocol=TCP localport=8080 "
              "profile=any");
    EXPECT_EQ(platform::elevatedNetshCommand(8787),
              "Start-Process netsh -ArgumentList 'advfirewall firewall add rule name=\"Halyard\" dir=in action=allow "
              "protocol=TCP localport=8787 profile=any' -Verb RunAs -WindowStyle Hidden");
    EXPECT_NE(platform::manualFirewallAdvice(8080).find("8080"), std::string::npos);
}

TEST(Lan, UsableAddresses)
{
    const std::pair<const char*, const char*> cases[] = {
        {"192.168.1.20", "192.168.1.20"},
        {"::ffff:10.0.0.5", "10.0.0.5"},
        {"::FFFF:10.0.0.6", "10.0.0.6"},
        {"127.0.0.1", nullptr},
        {"169.254.3.4", nullptr},
        {"169.253.3.4", "169.253.3.4"},
        {"fe80::1", nullptr},
        {"2001:db8::1", nullptr},
        {"::1", nullptr},
        {"10.0.0.256", nullptr},
        {"", nullptr},
    };
    for (const auto& [in, out] : cases) {
        auto got = platform::lanIPv4(in);
        if (out)
            EXPECT_EQ(got, std::optional<std::string>(out)) << in;
        else
            EXPECT_FALSE(got) << in;
    }
}

TEST(Lan, DefaultRouteFirstThenSystemOrderWithoutRepeats)
{
    std::vector<platform::InterfaceAddress> addrs{
        {"lo", "127.0.0.1", true, true},
        {"Ethernet", "192.168.1.20", true, false},
        {"Ethernet", "fe80::1", true, false},
        {"Wi-Fi", "169.254.7.7", true, false},
        {"Old", "172.16.0.9", false, false}, // down, still listed
        {"VPN", "10.8.0.2", true, false},
        {"Bridge", "192.168.1.20", true, false},
    };
    EXPECT_EQ(platform::lanLinks(std::string("10.8.0.2"), addrs, 8080),
              (V{"http://10.8.0.2:8080", "http://192.168.1.20:8080", "http://172.16.0.9:8080"}));
    EXPECT_EQ(platform::lanLinks(std::nullopt, addrs, 8787),
              (V{"http://192.168.1.20:8787", "http://172.16.0.9:8787", "http://10.8.0.2:8787"}));
    EXPECT_EQ(platform::lanLinks(std::string("127.0.0.1"), {}, 8787), V{});
    EXPECT_TRUE(platform::lanLinks(std::nullopt, {{"Wi-Fi", "169.254.1.1", true, false}}, 8787).empty());

    auto ifaces = platform::interfaceLinks(addrs, std::string("http://10.8.0.2:8080"), 8080);
    ASSERT_EQ(ifaces.size(), 3u); // loopback, down, link-local and IPv6 left out; the repeat kept
    EXPECT_EQ(ifaces[0].name, "Ethernet");
    EXPECT_EQ(ifaces[0].url, "http://192.168.1.20:8080");
    EXPECT_FALSE(ifaces[0].main);
    EXPECT_EQ(ifaces[1].name, "VPN");
    EXPECT_TRUE(ifaces[1].main);
    EXPECT_EQ(ifaces[2].name, "Bridge");
    EXPECT_EQ(ifaces[2].url, "http://192.168.1.20:8080");
    EXPECT_FALSE(ifaces[2].main);
    EXPECT_TRUE(platform::interfaceLinks(addrs, std::nullopt, 8080)[1].main == false);
}

TEST(Lan, OneWifiAddress)
{
    std::vector<platform::InterfaceAddress> addrs{{"Wi-Fi", "192.168.1.20", true, false}};
    EXPECT_EQ(platform::lanLinks(std::string("192.168.1.20"), addrs, 8787), V{"http://192.168.1.20:8787"});
    auto ifaces = platform::interfaceLinks(addrs, std::string("http://192.168.1.20:8787"), 8787);
    ASSERT_EQ(ifaces.size(), 1u);
    EXPECT_TRUE(ifaces[0].main);
}
