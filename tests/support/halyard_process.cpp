/*
 * Runs the real program as a child process in a throwaway home folder and watches it from outside.
 * Both constructors end in start(), which settles ports and configuration files before it forks;
 * the child then writes stdout and stderr into one file that output() and waitForLog() read back.
 * The life of the child is tracked in pid_: running() collects its exit status into exitCode_ and
 * resets pid_ to -1, and waitReady(), waitExit() and kill() all go through it.
 */
#include "support/halyard_process.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

ClosedPort::ClosedPort()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    // The bind above asked for port 0, so the kernel picked a port; only getsockname() can tell
    // which one.
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
}

ClosedPort::~ClosedPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The port of a ClosedPort, released at once.
int freePort()
{
    return ClosedPort().port();
}

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "halyard-test-XXXXXX").string();
    // mkdtemp() writes the final name over the X characters, so it needs a writable,
    // null-terminated buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    path = ::mkdtemp(buf.data());
}

TempDir::~TempDir()
{
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

HalyardProcess::HalyardProcess(std::vector<std::string> args)
{
    Options o;
    o.args = std::move(args);
    start(std::move(o));
}

HalyardProcess::HalyardProcess(Options options) { start(std::move(options)); }

// The child dies here before home_ is destroyed, so it can't go on writing into a folder that is
// being removed.
HalyardProcess::~HalyardProcess() { kill(); }

void HalyardProcess::start(Options o)
{
    port_ = o.pagePort ? o.pagePort : freePort();
    demoPort_ = o.demoPort ? o.demoPort : freePort();
    outFile_ = home_.path / "output.txt";
    std::filesystem::create_directories(home_.path / "config");
    if (!o.configFiles.empty()) {
        std::filesystem::create_directories(configDir());
        for (const auto& [name, content] : o.configFiles)
            std::ofstream(configDir() / name, std::ios::binary) << content;
    }
    // HALYARD_UNDER_TEST puts another build of the program in its place: the build
    // before a change (to show which tests tell the two apart), or Halyard.exe under
    // Wine through a script that takes the same arguments.
    const char* underTest = std::getenv("HALYARD_UNDER_TEST");
    // A binary named in the options wins, then a non-empty HALYARD_UNDER_TEST, then the built-in
    // path.
    std::string binary = !o.binary.empty()       ? o.binary.string()
                         : underTest && *underTest ? std::string(underTest)
                                                   : std::string(HALYARD_BINARY);

    std::vector<std::string> argv{binary};
    if (o.addHttpFlag) {
        argv.push_back("-http");
        argv.push_back(std::to_string(port_));
    }
    argv.insert(argv.end(), o.args.begin(), o.args.end());

    // The parent returns at once with the child's pid; callers wait with waitReady() or
    // waitForLog() before they rely on the program.
    pid_ = ::fork();
    if (pid_ == 0) {
        // The log is opened before close_range(), which closes descriptors from 3 up; the copies
        // on 1 and 2 survive it and the exec.
        int out = ::open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // Sockets the test holds (peers, port holders, clients) must not live on
        // in the program under test.
        ::close_range(3, ~0U, 0);
        ::setenv("HOME", home_.path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_.path / "config").c_str(), 1);
        ::unsetenv("HYD_RESTART");
        ::unsetenv("HYD_UPDATE_API");
        ::unsetenv("AURORA_DIR");
        ::unsetenv("MOCK_NOSQK");
        ::setenv("HYD_DEMO_PORT", std::to_string(demoPort_).c_str(), 1);
        // Applied last, so a test can override the values set above or bring back a variable just
        // unset.
        for (const auto& [k, v] : o.env)
            ::setenv(k.c_str(), v.c_str(), 1);
        // These pointers refer to the strings in argv, which must stay unchanged until execv().
        // That call returns only on failure, and the child then exits with 127.
        std::vector<char*> cargv;
        for (auto& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        ::execv(binary.c_str(), cargv.data());
        ::_exit(127);
    }
}

std::string HalyardProcess::output() const
{
    std::ifstream in(outFile_);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool HalyardProcess::waitForLog(const std::string& text, std::chrono::milliseconds timeout) const
{
    auto until = std::chrono::steady_clock::now() + timeout;
    // The check comes before the clock, so even a zero timeout looks at the log once.
    do {
        if (output().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

bool HalyardProcess::waitReady(std::chrono::milliseconds timeout)
{
    // A stand-in such as Halyard.exe under Wine starts far slower than the build's
    // own program, the more so while other suites start theirs beside it.
    const char* underTest = std::getenv("HALYARD_UNDER_TEST");
    if (underTest && *underTest)
        timeout += std::chrono::seconds(30);
    auto until = std::chrono::steady_clock::now() + timeout;
    do {
        auto c = client();
        if (auto r = c->Get("/ping"); r && r->status == 200)
            return true;
        // A program that has already exited will never answer, so this gives up without using the
        // rest of the timeout.
        if (!running())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// Stays empty after a kill() that really stopped the child, because only running() fills
// exitCode_.
std::optional<int> HalyardProcess::waitExit(std::chrono::milliseconds timeout)
{
    auto until = std::chrono::steady_clock::now() + timeout;
    do {
        if (!running())
            return exitCode_;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
}

bool HalyardProcess::running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0)
        return true;
    // A normal exit keeps its code; death by a signal becomes 128 plus its number, so SIGKILL (9)
    // gives 137.
    if (r == pid_)
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Once collected, the pid may be reused by the system, so it is forgotten and never waited for
    // or signalled again.
    pid_ = -1;
    return false;
}

void HalyardProcess::kill()
{
    // Also collects a child that ended by itself, so the signal below goes only to one not yet
    // reaped.
    if (!running())
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::unique_ptr<httplib::Client> HalyardProcess::client() const
{
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    // The limits hold per request, so one slow probe in waitReady() can outlast the timeout given
    // there.
    c->set_connection_timeout(2, 0);
    c->set_read_timeout(10, 0);
    return c;
}

std::string HalyardProcess::readFile(const std::string& nameInConfig) const
{
    // A file that can't be opened reads as an empty string, the same as an empty file.
    std::ifstream in(configDir() / nameInConfig, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
