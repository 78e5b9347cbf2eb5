#include "support/SharedFolder.h"

#include "db/UseLock.h"

#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>

namespace testenv {

SharedFolder::SharedFolder(const QString& real, const QString& at, bool readOnly) : at_(at) {
    if (QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty())
        return;
    QStringList args;
    // Others may enter the mount only where root runs the tests as other users: a normal user may not ask
    // for that where /etc/fuse.conf does not allow it, as Debian's does not.
    if (::geteuid() != 0) args << QStringLiteral("--no-allow-other");
    if (readOnly)
        args << QStringLiteral("-o") << QStringLiteral("ro");
    args << real << at;
    QProcess p;
    p.start(QStringLiteral("bindfs"), args);
    mounted_ = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (mounted_ && !db::onSharedFileSystem(at)) // mounted, but not as another file system
        unmount();
}

SharedFolder::~SharedFolder() { unmount(); }

void SharedFolder::unmount() {
    if (!mounted_)
        return;
    for (const char* tool : {"fusermount", "fusermount3"})
        if (QProcess::execute(QString::fromLatin1(tool), {QStringLiteral("-u"), at_}) == 0)
            break;
    mounted_ = false;
}

} // namespace testenv
