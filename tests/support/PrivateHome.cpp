#include "support/PrivateHome.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::test {

namespace {

[[noreturn]] void fail(const std::string& what)
{
    // Going on would let the tests write into the real home.
    std::fprintf(stderr, "cannot set up a private home for the tests: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(EXIT_FAILURE);
}

void makeFolder(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        errno = error.value();
        fail(path);
    }
}

} // namespace

PrivateHome::PrivateHome()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kx-test-home-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        fail(pattern);
    root_ = pattern;

    // An X display opened by hand (QT_QPA_PLATFORM=xcb) still finds its
    // cookie, which lives in the real home unless XAUTHORITY names it.
    const char* realHome = std::getenv("HOME");
    if (realHome && *realHome && !std::getenv("XAUTHORITY")) {
        const std::string cookie = std::string(realHome) + "/.Xauthority";
        if (::access(cookie.c_str(), R_OK) == 0)
            ::setenv("XAUTHORITY", cookie.c_str(), 1);
    }

    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {
        {"HOME", "/home"},
        {"XDG_CONFIG_HOME", "/home/.config"},
        {"XDG_CACHE_HOME", "/home/.cache"},
        {"XDG_DATA_HOME", "/home/.local/share"},
        {"XDG_STATE_HOME", "/home/.local/state"},
    };
    for (const auto& f : folders) {
        const std::string path = root_ + f.folder;
        makeFolder(path);
        ::setenv(f.variable, path.c_str(), 1);
    }
    // A session's runtime folder holds no settings but the display and sound
    // sockets, so one that is set stays; without one Qt would make its own
    // under /tmp, so the tests get a private one.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const std::string runtime = root_ + "/runtime";
        if (::mkdir(runtime.c_str(), 0700) != 0)
            fail(runtime);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
}

PrivateHome::~PrivateHome()
{
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

} // namespace kx::test
