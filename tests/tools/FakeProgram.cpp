// A stand-in for a new build of the program, small enough to store: it
// answers `--version` like Kaixun does, or dies when built as a broken one,
// and `--sleep N` keeps it running like a program the user has not closed.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--sleep") == 0) {
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
#ifdef KX_FAKE_BROKEN
        std::abort();
#else
        std::puts(KX_FAKE_VERSION);
#endif
    }
    return 0;
}
