#include "os/OpenChecked.h"

#include <QFile>
#include <QScopeGuard>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace os {

namespace {

// What lies at the path when the open itself said no for what it is (a link refused, a pipe with no reader,
// a folder opened for writing): O_PATH opens nothing, so no pipe waits and no device acts.
mode_t kindAt(const char* path, bool follow) {
    const int fd = ::open(path, O_PATH | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return 0;
    struct stat st {};
    const mode_t kind = ::fstat(fd, &st) == 0 ? st.st_mode & S_IFMT : 0;
    ::close(fd);
    return kind == S_IFREG ? 0 : kind;
}

constexpr std::chrono::milliseconds kLeaseLookEvery{5};

// Another program holds a lease on the file (a file server's oplock) and was told to let go: a regular
// file, confirmed on a descriptor that breaks no lease, is opened again through that descriptor, so the
// open waits for the holder as every program's does (the kernel ends the lease after fs.lease-break-time),
// and nothing put at the path meanwhile is opened instead.
int openUnderLease(const char* path, int flags, bool follow) {
    const int at = ::open(path, O_PATH | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (at < 0) return -1;
    struct stat st {};
    if (::fstat(at, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(at);
        errno = ENXIO; // no longer the file that was leased: named for what it is
        return -1;
    }
    return LeaseWatch::reopen(at, (flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK)) | O_CLOEXEC);
}

int blockingOpen(int at, int flags) {
    const std::string self = "/proc/self/fd/" + std::to_string(at);
    int fd = -1;
    do
        fd = ::open(self.c_str(), flags);
    while (fd < 0 && errno == EINTR);
    const int err = errno;
    ::close(at);
    errno = err;
    return fd;
}

} // namespace

LeaseWatch::LeaseWatch(std::function<bool()> look, std::function<void()> ended)
    : look_(std::move(look)), ended_(std::move(ended)) {}

// An open begun by what runs inside a look waits where it is: the look that let it run is still under way.
int LeaseWatch::reopen(int at, int flags) {
    LeaseWatch* const w = current() && !current()->waiting_ ? current() : nullptr;
    if (!w) return blockingOpen(at, flags);
    struct Waiting {
        std::mutex m;
        std::condition_variable changed;
        bool done = false;
        bool givenUp = false;
        int fd = -1;
        int err = 0;
    };
    std::shared_ptr<Waiting> waiting;
    // An open that blocks cannot be called off: given up, its thread closes what it gets at last.
    try {
        waiting = std::make_shared<Waiting>();
        std::thread([waiting, at, flags] {
            const int fd = blockingOpen(at, flags);
            const int err = errno;
            const std::lock_guard<std::mutex> hold(waiting->m);
            if (waiting->givenUp) {
                if (fd >= 0) ::close(fd);
                return;
            }
            waiting->fd = fd;
            waiting->err = err;
            waiting->done = true;
            waiting->changed.notify_one();
        }).detach();
    } catch (const std::exception&) { // no thread to be had: the open waits here
        return blockingOpen(at, flags);
    }
    w->waiting_ = true;
    const auto over = qScopeGuard([w] {
        w->waiting_ = false;
        if (w->ended_) w->ended_();
    });
    // Called from inside the engine: nothing may be thrown through it.
    const auto look = [w] {
        try {
            return w->look_();
        } catch (...) {
            return false;
        }
    };
    for (bool go = true;; go = look()) {
        std::unique_lock<std::mutex> hold(waiting->m);
        if (go ? waiting->changed.wait_for(hold, kLeaseLookEvery, [&] { return waiting->done; })
               : waiting->done) {
            errno = waiting->err;
            return waiting->fd;
        }
        if (!go) {
            waiting->givenUp = true;
            errno = ECANCELED;
            return -1;
        }
    }
}

namespace {

Opened refused(int error, mode_t kind) {
    Opened o;
    o.error = error;
    o.kind = kind;
    errno = error;
    return o;
}

} // namespace

Opened openChecked(const char* path, int flags, mode_t mode, Links links) {
    const bool follow = links == Links::Follow;
    int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW), mode);
    if (fd < 0 && errno == EWOULDBLOCK) fd = openUnderLease(path, flags, follow);
    if (fd < 0) {
        const int err = errno;
        const bool forWhatItIs = err == ELOOP || err == ENXIO || err == EISDIR || err == ENODEV ||
                                 err == EOPNOTSUPP || err == ETXTBSY;
        return refused(err, forWhatItIs ? kindAt(path, follow) : 0);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return refused(err, 0);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refused(S_ISDIR(st.st_mode) ? EISDIR : ENXIO, st.st_mode & S_IFMT);
    }
    // A regular file does not wait anyway; its reads and writes are as everyone expects them.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        const int err = errno;
        ::close(fd);
        return refused(err, 0);
    }
    Opened o;
    o.fd = fd;
    return o;
}

Opened openChecked(const QString& path, int flags, mode_t mode, Links links) {
    return openChecked(QFile::encodeName(path).constData(), flags, mode, links);
}

Opened openFolder(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return refused(err, err == ENOTDIR ? kindAt(path, true) : 0);
    }
    Opened o;
    o.fd = fd;
    return o;
}

Opened openFolder(const QString& path) {
    return openFolder(QFile::encodeName(path).constData());
}

Links linksFor(const char* path) {
    const size_t n = std::strlen(path);
    const auto endsWith = [&](const char* tail) {
        const size_t t = std::strlen(tail);
        return n > t && path[n - t - 1] != '/' && ::strcasecmp(path + n - t, tail) == 0;
    };
    return endsWith(".vrd") || endsWith(".vrk") ? Links::Follow : Links::Refuse;
}

} // namespace os
