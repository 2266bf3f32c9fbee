#pragma once

#include <string>

namespace kx::test {

// Points HOME and the XDG base folders at a fresh private folder for the
// life of the object, so nothing a test runs (Qt's file dialog history, the
// per-user secret key, caches) reads or writes the settings of the user
// running the tests. Made first thing in each test main, before the
// application object reads them; removed at exit.
class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    // The folder HOME now names.
    std::string home() const { return root_ + "/home"; }

private:
    std::string root_;
};

} // namespace kx::test
