#pragma once
// A disk that fills up, for the test process only: while a FileSizeLimit lives, no file this
// process writes grows past `bytes` (the write fails with "File too large", as it fails with
// "No space left on device" on a full disk). Needs no privileges; the earlier limit comes back
// when it ends.

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
#ifdef Q_OS_UNIX
        // Past the limit the system also sends SIGXFSZ, which would end the process.
        saved_handler = std::signal(SIGXFSZ, SIG_IGN);
        active = ::getrlimit(RLIMIT_FSIZE, &saved) == 0;
        if (active) {
            rlimit lower = saved;
            lower.rlim_cur = static_cast<rlim_t>(bytes);
            active = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
        }
#else
        Q_UNUSED(bytes);
#endif
    }
    ~FileSizeLimit()
    {
#ifdef Q_OS_UNIX
        if (active)
            ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, saved_handler);
#endif
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // False where the limit could not be set: a test then has nothing to check.
    bool active = false;

private:
#ifdef Q_OS_UNIX
    rlimit saved{};
    void (*saved_handler)(int) = SIG_DFL;
#endif
};

}  // namespace testsupport
