/*
 * Turns what the database layer threw, and what the file system says of a path, into sentences for
 * the user. fileProblemText sorts a DbError by kind into the causes that explain a refused write
 * and words them through errorText as a write; tellFileProblem shows that text. dbFailureText
 * chooses between a named cause and the caller's own text, and causeText falls back to the
 * exception's own message. writeCauseText looks at the path before any error number, and
 * specialFileKind and the group and rights texts read the file's metadata with stat.
 */
#include "core/FileProblems.h"

#include "core/ControlFile.h"
#include "db/DbError.h"
#include "db/Defensive.h"
#include "ui/MessageService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <grp.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>

namespace core {

namespace {

// The three kinds that concern a file beside the database rather than the database itself;
// besideFileText and dbFailureText both test for them.
bool beside(db::ErrorKind kind) {
    return kind == db::ErrorKind::BadLock || kind == db::ErrorKind::BadSideFile ||
           kind == db::ErrorKind::ForeignLog;
}

} // namespace

// S_ISREG is tested first so a regular file yields ""; a mode that matches none of the tests gets
// the general wording.
QString specialFileKind(unsigned mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return QStringLiteral("フォルダ");
    if (S_ISFIFO(mode)) return QStringLiteral("パイプ");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("デバイス");
    if (S_ISSOCK(mode)) return QStringLiteral("ソケット");
    if (S_ISLNK(mode)) return QStringLiteral("リンク");
    return QStringLiteral("特殊なファイル");
}

QString specialFileKind(const QString& path, bool followLinks) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    // A failed stat or lstat (nothing there, no search right) gives "" just as a regular file
    // does. Only lstat can report a link, because stat follows it to its target.
    if ((followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0) return {};
    return specialFileKind(st.st_mode);
}

QString besideFileText(const std::exception& e) {
    // The database path is passed as "" since this call has none, which errorText accepts as
    // unknown.
    const auto* d = dynamic_cast<const db::DbError*>(&e);
    return d && beside(d->kind()) ? errorText(*d, Doing::Reading, {}) : QString();
}

QString groupNotGivenText(const QString& path) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    // getgrgid returns null for a group id with no entry, and the group is then named by its
    // number.
    const struct group* g = ::stat(name.constData(), &st) == 0 ? ::getgrgid(st.st_gid) : nullptr;
    const QString group = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
    return QStringLiteral("「%1」のグループ「%2」を新しいファイルに付けられません"
                          "（このユーザーはそのグループに属していません）。"
                          "他の利用者が書き込めなくなるため、ファイルは置き換えていません。")
        .arg(QDir::toNativeSeparators(path), group);
}

QString rightsNotKeptText(const QString& path, const QStringList& notKept) {
    QStringList named;
    // The access-list attribute is shown as "ACL", "*" as extended attributes, and any other name
    // as it stands; {"system.posix_acl_access", "user.x"} joins to "ACL、user.x".
    for (const QString& n : notKept)
        named << (n == QLatin1String("system.posix_acl_access") ? QStringLiteral("ACL")
                  : n == QLatin1String("*")                     ? QStringLiteral("拡張属性")
                                                                : n);
    return QStringLiteral("「%1」のアクセス権（%2）を新しいファイルに付けられません。"
                          "他の利用者が使えなくなるため、ファイルは置き換えていません。")
        .arg(QDir::toNativeSeparators(path), named.join(QStringLiteral("、")));
}

// Anything but a DbError, and any kind not listed, gives "" so the caller keeps its own handling.
QString fileProblemText(const std::exception& e, const QString& dbPath) {
    const auto* d = dynamic_cast<const db::DbError*>(&e);
    if (!d)
        return {};
    switch (d->kind()) {
    case db::ErrorKind::Replaced:
    case db::ErrorKind::LockNotShared:
    case db::ErrorKind::LockUnmade:
    case db::ErrorKind::ForeignSchema:
    case db::ErrorKind::Damaged:
    case db::ErrorKind::Corrupt:
    case db::ErrorKind::Stopped:
    case db::ErrorKind::TooBig:
    case db::ErrorKind::DiskFull:
    case db::ErrorKind::ReadOnly:
    case db::ErrorKind::BadLock:
    case db::ErrorKind::BadSideFile:
    case db::ErrorKind::ForeignLog:
        return errorText(*d, Doing::Writing, dbPath);
    // A plain I/O error is named only when the database file or its folder takes no write, which
    // explains it; any other I/O error stays unnamed.
    case db::ErrorKind::Io:
        return folderTakesNoFile(dbPath) ? errorText(*d, Doing::Writing, dbPath) : QString();
    default: return {};
    }
}

// Returns true only when a message was shown.
bool tellFileProblem(const std::exception& e, const QString& dbPath) {
    const QString text = fileProblemText(e, dbPath);
    if (text.isEmpty())
        return false;
    ui::messages().error(text);
    return true;
}

// A non-database exception is named only when errorText knows it (an overflowing number, no
// memory); otherwise the caller's text is used.
QString dbFailureText(const std::exception& e, const QString& otherwise) {
    const auto* d = dynamic_cast<const db::DbError*>(&e);
    if (!d) {
        const QString named = errorText(e, Doing::Reading, {});
        return named.isEmpty() ? otherwise : named;
    }
    // A file beside the database is named after the caller's text on a new line, or alone when
    // that text is empty.
    if (beside(d->kind()))
        return otherwise.isEmpty() ? errorText(*d, Doing::Reading, {})
                                   : otherwise + QLatin1Char('\n') + errorText(*d, Doing::Reading, {});
    switch (d->kind()) {
    case db::ErrorKind::TooBig:
    case db::ErrorKind::NotADatabase:
    case db::ErrorKind::Replaced:
    case db::ErrorKind::ForeignSchema:
    case db::ErrorKind::Damaged:
    case db::ErrorKind::Corrupt:
    case db::ErrorKind::Stopped:
    case db::ErrorKind::NoMemory:
        return errorText(*d, Doing::Reading, {});
    default:
        // Other kinds are named only for a value the field's rule refused or a failed disk; a
        // foreign lock or a vanished file keeps the caller's text.
        return db::faultOf(d->kind()) == db::Fault::Value || db::diskFailed(*d)
                   ? errorText(*d, Doing::Reading, {})
                   : otherwise;
    }
}

// Something errorText cannot name still yields its what() text, read as UTF-8, so the cause is
// never blank.
QString causeText(const std::exception& e, const QString& dbPath) {
    const QString named = errorText(e, Doing::Writing, dbPath);
    return named.isEmpty() ? QString::fromUtf8(e.what()) : named;
}

namespace {

// Path checks come first: a folder by that name or a missing parent folder decides the sentence
// whatever the kind. For "/a/b.db" with no "/a", the folder is reported missing even on a full
// disk.
QString writeCause(const QString& path, db::ErrorKind kind) {
    const QFileInfo fi(path);
    if (fi.isDir())
        return QStringLiteral("同じ名前のフォルダがあります。");
    if (!QFileInfo(fi.absolutePath()).isDir())
        return QStringLiteral("保存先のフォルダが見つかりません。");
    switch (kind) {
    case db::ErrorKind::DiskFull: return QStringLiteral("ディスクがいっぱいです。");
    case db::ErrorKind::ReadOnly: return QStringLiteral("保存先が読み取り専用です。");
    default: return {};
    }
}

} // namespace

// A refused permission is worded as read-only; every other error number is sorted by
// db::writeErrorKind.
QString writeCauseText(const QString& path, int systemErrno) {
    // A file or folder we may not write is read-only to the user, as a read-only file system is.
    const bool denied = systemErrno == EACCES || systemErrno == EPERM;
    return writeCause(path, denied ? db::ErrorKind::ReadOnly : db::writeErrorKind(systemErrno));
}

// Only an error in the generic category carries an errno; any other category passes 0. Any other
// exception reaches writeCause as Other, so only the path checks can name it.
QString writeCauseText(const QString& path, const std::exception& e) {
    if (const auto* s = dynamic_cast<const std::system_error*>(&e))
        return writeCauseText(path, s->code().category() == std::generic_category() ? s->code().value() : 0);
    if (const auto* d = dynamic_cast<const db::DbError*>(&e))
        return writeCause(path, d->kind());
    return writeCause(path, db::ErrorKind::Other);
}

} // namespace core
