// The one door to the files of a company folder: every open of a path there goes through it, so that what is
// checked is the descriptor then used, never a look at the path taken before (another program may put a pipe,
// a link or a folder there in between). A pipe is never waited on, a link of our own naming never followed.
#pragma once

#include "os/ThreadScoped.h"

#include <QString>
#include <functional>
#include <sys/types.h>

namespace os {

enum class Links {
    Refuse, // a name Varnox or the engine makes: a link there is someone else's
    Follow, // a .vrd or .vrk the user chose may be a link to their file
};

// What an open gave: a descriptor of a regular file (O_CLOEXEC, blocking as usual), or why not.
struct Opened {
    int fd = -1;
    int error = 0;   // errno of the refusal; 0 when fd is valid
    mode_t kind = 0; // S_IFMT of what lies there when that is why it was refused (a link, a pipe, a folder, a
                     // device…); 0 for another cause (none there, no right)
    explicit operator bool() const { return fd >= 0; }
};

// open(2) with O_NONBLOCK and O_CLOEXEC (O_NOFOLLOW unless links are followed), then fstat(2) on what was
// opened: anything but a regular file is closed again and refused, with errno set as in error. A regular
// file another program holds a lease on is waited for, as any program's open waits (see LeaseWatch).
Opened openChecked(const char* path, int flags, mode_t mode = 0, Links links = Links::Refuse);
Opened openChecked(const QString& path, int flags, mode_t mode = 0, Links links = Links::Refuse);

// While it lives, an open on this thread that meets another program's lease waits on a thread of its own
// (the kernel may take fs.lease-break-time, 45 s, to end a lease whose holder does not answer), and look()
// runs every few milliseconds meanwhile; false gives the open up: it fails with ECANCELED, nothing opened.
// ended() runs once the wait is over, whatever its end. Without one, the open waits where it is.
class LeaseWatch : public ThreadScoped<LeaseWatch> {
public:
    LeaseWatch(std::function<bool()> look, std::function<void()> ended);

    // The open of path under a lease (the descriptor at, O_PATH, is of the regular file found there), with
    // flags; the descriptor, or -1 with errno set. Closes at.
    static int reopen(int at, int flags);

private:
    std::function<bool()> look_;
    std::function<void()> ended_;
    bool waiting_ = false;
};

// A folder opened to flush it after a file in it was made, renamed or removed: only a folder is opened.
Opened openFolder(const char* path);
Opened openFolder(const QString& path);

// Links are followed only for the database and control file themselves (".vrd", ".vrk"), never for the
// names made beside them (journals, logs, temporaries, lock files).
Links linksFor(const char* path);

} // namespace os
