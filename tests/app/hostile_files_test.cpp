// Company files from anyone, the files beside the database: a control file that is a pipe, a device or a
// folder, or holds more than Varnox ever stores; a database in another text encoding or that is no file; a
// lock file, journal or log put in Varnox's place; a journal whose playback damages a table. Varnox
// (ＤＢオープン, the command line, every window) and VarnoxReplica say what it is, at once, and change
// nothing.
#include "support/MainRoad.h"
#include "support/ReplicaRoad.h"

#include "core/ControlFile.h"
#include "core/ErrorTexts.h"
#include "core/FileProblems.h"
#include "db/CheckWatch.h"
#include "db/CountsAhead.h"
#include "db/DamageCheck.h"
#include "db/Database.h"
#include "db/SideFiles.h"
#include "db/UseLock.h"
#include "db/WriteErrors.h"
#include "masters/CompanySettingsDialog.h"
#include "masters/MasterWindow.h"
#include "orders/CancelWindow.h"
#include "orders/GetOrderWindow.h"
#include "orders/PaymentChooser.h"
#include "orders/PaymentWindow.h"
#include "ui/CheckProgress.h"
#include "viewers/ListWindow.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using mainroad::Program;
using mainroad::Way;
using enum mainroad::Way;
using mainroad::giveFile;
using mainroad::kWays;

namespace {

QByteArray digest(const QString& path) {
    if (!QFileInfo(path).isFile())
        return "no file"; // a pipe is not read here either
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : "missing";
}

QString said(Program& p) { return p.messages().texts().join('|'); }

// The line of the damaged-file message that a user copies into a terminal: the cure of that very file.
QString cureOf(const QString& db) {
    return QStringLiteral("  sqlite3 '%1' .dump | sed ").arg(QString(db).replace("'", "'\\''"));
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The file's own journal as a write killed half way leaves it, but with the page of fromTable's root under
// the number of toTable's: playing it back puts fromTable's rows into toTable.
QByteArray bigEndian(quint32 v) {
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}
quint32 rootOf(const QString& db, const QString& table) {
    const QString sql = QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(table);
    return mainroad::sqlite(db, sql).toUInt();
}

// The journal that writes page over page number `to` when it is played back.
bool plantPage(const QString& db, quint32 to, const QByteArray& page) {
    QFile f(db); // pages of 4096 bytes, as the engine makes them here
    if (!f.open(QIODevice::ReadOnly)) return false;
    quint32 sum = 0; // the engine's check of a record: every 200th byte from the end, on a start of 0
    for (int i = 4096 - 200; i > 0; i -= 200)
        sum += quint8(page[i]);
    const QByteArray head = QByteArray::fromHex("d9d505f920a163d70000000100000000") +
                            bigEndian(quint32(f.size() / 4096)) + bigEndian(512) + bigEndian(4096);
    return writeBytes(db + QStringLiteral("-journal"), head + QByteArray(512 - head.size(), '\0') +
                                                           bigEndian(to) + page + bigEndian(sum));
}
QByteArray pageOf(const QString& db, quint32 no) {
    QFile f(db);
    return f.open(QIODevice::ReadOnly) && f.seek(qint64(no - 1) * 4096) ? f.read(4096) : QByteArray();
}
bool plantHotJournal(const QString& db, const QString& toTable, const QString& fromTable) {
    return plantPage(db, rootOf(db, toTable), pageOf(db, rootOf(db, fromTable)));
}
// A first page whose free list starts at table's root: the engine's check finds only its trees wrong.
bool plantFreeListInto(const QString& db, const QString& table) {
    const QByteArray first = pageOf(db, 1);
    return plantPage(db, 1, first.left(32) + bigEndian(rootOf(db, table)) + first.mid(36));
}
// Pages of zeros past the last one a table uses, as a file grown and never written there has them.
bool zeroPagesAtEnd(const QString& db, int n) {
    QFile f(db);
    const quint32 pages = quint32(f.size() / 4096 + n);
    return f.open(QIODevice::ReadWrite) && f.seek(f.size()) &&
           f.write(QByteArray(n * 4096, '\0')) == n * 4096 && f.seek(28) && f.write(bigEndian(pages)) == 4;
}
// Pages no table uses, past the size above which the engine's quick check is run.
bool padded(const QString& db) {
    mainroad::sqlite(db, QStringLiteral("CREATE TABLE pad(x); INSERT INTO pad SELECT zeroblob(1000000) FROM "
                                        "generate_series(1, 70); DROP TABLE pad;"));
    return QFileInfo(db).size() > db::kWholeCheckBytes;
}

// Another database's write-ahead log and its index, as they lie beside it while it is open, copied beside db.
bool plantForeignLog(const QString& db) {
    const QString other = db + QStringLiteral(".other");
    sqlite3* h = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(other).constData(), &h) == SQLITE_OK &&
                    sqlite3_exec(h, "PRAGMA journal_mode = WAL; CREATE TABLE t(x); INSERT INTO t VALUES (1)", nullptr,
                                 nullptr, nullptr) == SQLITE_OK &&
                    QFile::copy(other + "-wal", db + "-wal") && QFile::copy(other + "-shm", db + "-shm");
    sqlite3_close(h);
    return ok;
}

// Another user of the folder while it lives, as root can be one: nobody, owning the folder and its files but
// those whose names hold `theirs`. Any other runner is such a user already, whose files of mode 000 it
// cannot read either.
struct AsAnotherUser {
    bool switched = false;
    AsAnotherUser(bool on, const QString& folder, const QString& theirs) {
        if (!on || ::geteuid() != 0) return;
        for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (!f.contains(theirs)) (void)::chown(QFile::encodeName(QDir(folder).filePath(f)).constData(), 65534, 0);
        (void)::chown(QFile::encodeName(folder).constData(), 65534, 0);
        switched = ::setresuid(65534, 65534, 0) == 0;
    }
    ~AsAnotherUser() {
        if (switched) (void)::setresuid(0, 0, 0);
    }
};

// Something put where a file of ours belongs.
struct Planted {
    const char* what;
    QString named; // what the messages call it
    std::function<bool(Program&, const QString&)> make;
    const char* side = "-lock"; // beside the database
    QString file = QStringLiteral("ロックファイル");
};

const std::vector<Planted>& plants() {
    static const std::vector<Planted> all{
        {"link", QStringLiteral("リンク"),
         [](Program& p, const QString& at) {
             writeBytes(p.path(QStringLiteral("elsewhere")), "x");
             return QFile::link(p.path(QStringLiteral("elsewhere")), at);
         }},
        {"folder", QStringLiteral("フォルダ"), [](Program&, const QString& at) { return QDir().mkdir(at); }},
        {"pipe", QStringLiteral("パイプ"), [](Program&, const QString& at) { return testenv::makePipe(at); }},
        {"journal pipe", QStringLiteral("パイプ"),
         [](Program&, const QString& at) { return testenv::makePipe(at); }, "-journal",
         QStringLiteral("ジャーナルファイル")},
    };
    return all;
}

void unplant(const QString& at) {
    if (!QFile::remove(at))
        QDir().rmdir(at);
}

// Another program that puts something in a journal's place after the engine looked at it, just before the
// engine's open(2) of it, once.
struct RacedJournal {
    using Open = int (*)(const char*, int, int);
    static inline std::string armed;
    static inline std::function<void(const QString&)> swap;
    static inline Open next = nullptr;
    static int open(const char* path, int flags, int mode) {
        if (!armed.empty() && armed == path) {
            armed.clear();
            swap(QString::fromStdString(path));
        }
        return next(path, flags, mode);
    }
    sqlite3_vfs* vfs = (db::recordWriteErrors(), sqlite3_vfs_find("unix"));
    RacedJournal() {
        next = reinterpret_cast<Open>(vfs->xGetSystemCall(vfs, "open"));
        vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&RacedJournal::open));
    }
    ~RacedJournal() { vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(next)); }
};

// A disk that fails every read the engine makes, as a dying one does, or only those at one place.
struct FailingReads {
    sqlite3_vfs* vfs = (db::recordWriteErrors(), sqlite3_vfs_find("unix"));
    static inline sqlite3_syscall_ptr next = nullptr;
    static inline off_t only = -1;
    static ssize_t fail(int fd, void* to, size_t n, off_t at) {
        if (only >= 0 && at != only)
            return reinterpret_cast<ssize_t (*)(int, void*, size_t, off_t)>(next)(fd, to, n, at);
        return errno = EIO, -1;
    }
    explicit FailingReads(off_t at = -1) {
        only = at;
        next = vfs->xGetSystemCall(vfs, "pread64");
        vfs->xSetSystemCall(vfs, "pread64", reinterpret_cast<sqlite3_syscall_ptr>(&fail));
    }
    ~FailingReads() { vfs->xSetSystemCall(vfs, "pread64", next); }
};

// What opening the file met: ErrorKind::Other when it opened.
db::ErrorKind openedAs(const QString& file) {
    try {
        db::Database look(file, db::Database::Access::ReadOnly);
    } catch (const db::DbError& e) {
        return e.kind();
    }
    return db::ErrorKind::Other;
}

// Counts the engine's reads, writes and removals of files while it lives; the one numbered killAt kills
// the process.
struct EngineCalls {
    static inline std::atomic<long> count = 0; // the counts made ahead read on a thread of their own
    static inline long killAt = 0;
    static inline sqlite3_syscall_ptr next[3] = {};
    static constexpr const char* kNames[3] = {"pread64", "pwrite64", "unlink"};
    sqlite3_vfs* vfs = (db::recordWriteErrors(), sqlite3_vfs_find("unix"));
    template <int I, typename R, typename... A> static R call(A... a) {
        if (++count == killAt) ::raise(SIGKILL);
        return reinterpret_cast<R (*)(A...)>(next[I])(a...);
    }
    explicit EngineCalls(long kill = 0) {
        count = 0;
        killAt = kill;
        const sqlite3_syscall_ptr ours[3] = {
            reinterpret_cast<sqlite3_syscall_ptr>(&call<0, ssize_t, int, void*, size_t, off_t>),
            reinterpret_cast<sqlite3_syscall_ptr>(&call<1, ssize_t, int, const void*, size_t, off_t>),
            reinterpret_cast<sqlite3_syscall_ptr>(&call<2, int, const char*>)};
        for (int i = 0; i < 3; ++i) {
            next[i] = vfs->xGetSystemCall(vfs, kNames[i]);
            vfs->xSetSystemCall(vfs, kNames[i], ours[i]);
        }
    }
    ~EngineCalls() {
        for (int i = 0; i < 3; ++i)
            vfs->xSetSystemCall(vfs, kNames[i], next[i]);
    }
};

// Another program's lease on a file, as a file server with oplocks holds one: a shell that lets go a moment
// after it is told to break it (its client writes back first).
// One that never answers keeps it until the kernel ends it (fs.lease-break-time) or it is killed.
struct LeaseHolder : QProcess {
    explicit LeaseHolder(const QString& path, bool answers = true) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY); // the shell's, and the lease
        if (fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
            start("/bin/sh", {"-c", QStringLiteral("trap '%1' IO; echo; while :; do sleep 1; done")
                                        .arg(answers ? "sleep 0.2; exit" : "")});
            if (waitForReadyRead()) ::fcntl(fd, F_SETOWN, processId());
        }
        ::close(fd);
    }
    ~LeaseHolder() {
        if (state() == Running && ::kill(pid_t(processId()), SIGIO) == 0 && !waitForFinished(1000)) {
            kill();
            waitForFinished();
        }
    }
};

// The check's window, shown at once, met by act at the first turn of events the check lets run.
struct OnCheckWindow {
    QTimer timer;
    bool met = false;
    int moment = ui::CheckProgress::setMomentMs(0);
    explicit OnCheckWindow(std::function<void(QProgressDialog&)> act) {
        QObject::connect(&timer, &QTimer::timeout, [this, act] {
            // Once the check's thread is in the engine: the stop must reach the step under way.
            auto* d = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!d || met || !db::CheckWatch::stepping()) return;
            met = true;
            act(*d);
        });
        timer.start(0);
    }
    ~OnCheckWindow() { ui::CheckProgress::setMomentMs(moment); }
};

void closeAllWork(Program& p) {
    for (auto* m : p.window().findChildren<masters::MasterWindow*>())
        m->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    p.window().mdiArea()->closeAllSubWindows();
    mainroad::waitFor([&] { return p.workCount() == 0; });
    // The menus back: ファイルを閉じる where a file is open, else ＤＢオープン (never a wait for the one not
    // there).
    mainroad::waitFor([&] {
        return p.reachable(p.state().gOpenDbName.isEmpty() ? QStringLiteral("mnuFileOpen")
                                                           : QStringLiteral("mnuFileClose"));
    });
}

// A window of the program, started from its menu; plant() puts the lock file in place when the window
// would meet it (an export: after its list was built).
struct Window {
    QString name;
    bool list; // the lists share one way of reading: each meets one kind of lock file, in turn
    std::function<void(Program&, const std::function<void()>& plant)> run;
};

std::vector<Window> windows(const QString& importFile) {
    std::vector<Window> out;
    for (int i = 0; i < 14; ++i)
        out.push_back({QStringLiteral("list %1").arg(i), true, [i](Program& p, const std::function<void()>& plant) {
                           plant();
                           mainroad::readList(p, i);
                       }});
    out.push_back({QStringLiteral("export"), false, [](Program& p, const std::function<void()>& plant) {
                       mainroad::answerReportDialog();
                       p.trigger(QStringLiteral("mnuVComm"));
                       viewers::ListWindow* w = nullptr;
                       if (!mainroad::waitFor([&] { return (w = p.work<viewers::ListWindow>()) && w->loaded(); }))
                           return;
                       plant();
                       p.nextPath(p.path(QStringLiteral("export.txt")));
                       w->findChild<QPushButton*>(QStringLiteral("cmdCSV"))->click();
                   }});
    out.push_back({QStringLiteral("order"), false, [](Program& p, const std::function<void()>& plant) {
                       plant();
                       p.trigger(QStringLiteral("mnuOrder"));
                       mainroad::waitFor([&] { return !p.messages().shown().empty(); });
                   }});
    out.push_back({QStringLiteral("payment"), false, [](Program& p, const std::function<void()>& plant) {
                       plant();
                       mainroad::onNextModalOf<orders::PaymentChooser>([](orders::PaymentChooser& c) { c.cmd[1]->click(); });
                       p.trigger(QStringLiteral("mnuReceipt"));
                       mainroad::waitFor([&] { return !p.messages().shown().empty(); });
                   }});
    out.push_back({QStringLiteral("master grid"), false, [](Program& p, const std::function<void()>& plant) {
                       plant();
                       p.trigger(QStringLiteral("mnuManComm"));
                       mainroad::waitFor([&] { return !p.messages().shown().empty(); });
                   }});
    out.push_back({QStringLiteral("import"), false, [importFile](Program& p, const std::function<void()>& plant) {
                       plant();
                       p.nextPath(importFile);
                       p.trigger(QStringLiteral("mnuImpEmp"));
                   }});
    return out;
}

} // namespace

// A lock file that is a link, a folder or a pipe, or a journal that is a pipe, is named in every window,
// after the window's own first line, and nothing is written; ＤＢオープン and the command line refuse the
// file at once.
TEST(HostileFiles, APlantedLockFileIsNamedInEveryWindowAndRefusedAtOpen) {
    Program p;
    const QString db = p.openShopWithOrders();
    ASSERT_FALSE(db.isEmpty()) << said(p).toStdString();
    const QString dbPath = QFileInfo(db).canonicalFilePath();
    const QString importFile = p.path(QStringLiteral("more.txt"));
    mainroad::writeCp932(importFile, {QStringLiteral("9\tE09\t山本次郎")});
    const QString rowsBefore = mainroad::sqlite(db, QStringLiteral("SELECT * FROM 社員マスタ; SELECT * FROM 受注データ"));
    for (size_t k = 0; k < plants().size(); ++k) {
        const Planted& plant = plants()[k];
        const QString lock = dbPath + QLatin1String(plant.side);
        int listNo = 0;
        for (const Window& w : windows(importFile)) {
            if (w.list && listNo++ % plants().size() != k)
                continue;
            SCOPED_TRACE(std::string(plant.what) + " " + w.name.toStdString());
            p.messages().clear();
            std::unique_ptr<testenv::PipeWatch> watch;
            w.run(p, [&] {
                ASSERT_TRUE(plant.make(p, lock));
                watch = std::make_unique<testenv::PipeWatch>(lock);
            });
            mainroad::waitFor([&] { return !p.messages().shown().empty(); }, 3000);
            const QString all = said(p);
            const QString sentence = QStringLiteral("ＤＢの%1「%2」が%3").arg(plant.file, lock, plant.named);
            EXPECT_TRUE(all.contains(sentence)) << all.toStdString();
            for (const QString& text : p.messages().texts())
                EXPECT_FALSE(text.startsWith(QStringLiteral("ＤＢの") + plant.file))
                    << "no first line of its own";
            EXPECT_FALSE(watch && watch->fired());
            watch.reset();
            unplant(lock);
            closeAllWork(p);
        }
        EXPECT_EQ(mainroad::sqlite(db, QStringLiteral("SELECT * FROM 社員マスタ; SELECT * FROM 受注データ")), rowsBefore);

        p.trigger(QStringLiteral("mnuFileClose"));
        for (Way way : {Menu, CommandLine}) {
            SCOPED_TRACE(std::string(plant.what) + " open " + std::to_string(way));
            ASSERT_TRUE(plant.make(p, lock));
            giveFile(p, way, db, {});
            EXPECT_TRUE(p.state().gDbPath.isEmpty());
            ASSERT_EQ(p.messages().shown().size(), 1u) << said(p).toStdString();
            EXPECT_TRUE(
                said(p).contains(QStringLiteral("ＤＢの%1「%2」が%3").arg(plant.file, lock, plant.named)))
                << said(p).toStdString();
            unplant(lock);
        }
        giveFile(p, Menu, db, {});
        ASSERT_EQ(p.state().gDbPath, db) << said(p).toStdString();
    }
}

// A control file that is a pipe, a device or a folder, or that holds more than the dialogs store, is
// refused at once by every way in, naming it; at the limit the file opens and copies.
TEST(HostileFiles, AControlFileThatIsNoFileOrHoldsTooMuchIsRefusedAtOnceByName) {
    Program p;
    const QString base = p.newDatabase(QStringLiteral("base.vrd"));
    ASSERT_FALSE(base.isEmpty()) << said(p).toStdString();
    p.trigger(QStringLiteral("mnuFileClose"));
    QFile ctl(core::controlPathFor(base));
    ASSERT_TRUE(ctl.open(QIODevice::ReadOnly));
    const core::ControlData data = core::decodeControl(ctl.readAll());
    const auto withData = [&](const std::function<void(core::ControlData&)>& change) {
        return [=](const QString& at) {
            core::ControlData d = data;
            change(d);
            return writeBytes(at, core::encodeControl(d));
        };
    };
    const auto categories = [](int n) {
        return [n](core::ControlData& d) {
            d.categories.clear();
            for (int i = 0; i < n; ++i)
                d.categories << QString::number(i);
        };
    };
    const struct {
        const char* what;
        std::function<bool(const QString&)> make;
        QString named; // "" for a file that opens
    } cases[] = {
        {"pipe", [](const QString& at) { return testenv::makePipe(at); }, QStringLiteral("コントロールファイルがパイプ")},
        {"zero", [](const QString& at) { return QFile::link(QStringLiteral("/dev/zero"), at); },
         QStringLiteral("リンク先がデバイス")},
        {"folder", [](const QString& at) { return QDir().mkdir(at); }, QStringLiteral("コントロールファイルがフォルダ")},
        {"categories past", withData(categories(core::kMaxCategories + 1)), QStringLiteral("カテゴリの数（32768）")},
        {"name past", withData([](core::ControlData& d) { d.company.CompanyName = QString(core::kMaxCompanyTextLength + 1, 'a'); }),
         QStringLiteral("社名が長すぎます")},
        {"10 MB name", withData([](core::ControlData& d) { d.company.CompanyName = QString(10'000'000, 'a'); }),
         QStringLiteral("大きすぎます")},
        {"categories at", withData(categories(core::kMaxCategories)), QString()},
        {"name at", withData([](core::ControlData& d) { d.company.CompanyName = QString(core::kMaxCompanyTextLength, 'a'); }),
         QString()},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (Way way : kWays) {
            SCOPED_TRACE(std::string(c.what) + " way " + std::to_string(way));
            const QString file = p.path(QStringLiteral("c%1.vrd").arg(++n));
            const QString target = p.path(QStringLiteral("t%1.vrd").arg(n));
            ASSERT_TRUE(QFile::copy(base, file));
            ASSERT_TRUE(c.make(core::controlPathFor(file)));
            const QByteArray before = digest(file);
            {
                testenv::PipeWatch watch(core::controlPathFor(file));
                giveFile(p, way, file, target);
                EXPECT_FALSE(watch.fired()) << "waited on the pipe";
            }
            if (c.named.isEmpty()) {
                // VarnoxReplica says it is done.
                EXPECT_TRUE(said(p).isEmpty() || said(p).startsWith(QStringLiteral("DBを初期化"))) << said(p).toStdString();
                EXPECT_TRUE(way >= ReplicaCopy || p.state().gDbPath == file);
                EXPECT_EQ(way == ReplicaCopy, QFileInfo::exists(target));
                p.trigger(QStringLiteral("mnuFileClose"));
                continue;
            }
            ASSERT_EQ(p.messages().shown().size(), 1u) << said(p).toStdString();
            EXPECT_TRUE(said(p).contains(c.named)) << said(p).toStdString();
            EXPECT_TRUE(said(p).contains(core::controlPathFor(file))) << said(p).toStdString();
            EXPECT_TRUE(p.state().gDbPath.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(target));
            EXPECT_EQ(digest(file), before);
        }
    }
    // A .vrk linked to one outside: 自社情報変更 writes a file of its own in its place, the outside one as it
    // was.
    const QString outside = p.path(QStringLiteral("outside/other.vrk")),
                  linked = p.path(QStringLiteral("linked.vrd"));
    QDir().mkdir(QFileInfo(outside).path());
    ASSERT_TRUE(QFile::copy(base, linked) && QFile::copy(core::controlPathFor(base), outside));
    ASSERT_TRUE(QFile::link(outside, core::controlPathFor(linked)));
    const QByteArray outsideBefore = digest(outside);
    giveFile(p, Menu, linked);
    ASSERT_EQ(p.state().gDbPath, linked) << said(p).toStdString();
    mainroad::onNextModalOf<masters::CompanySettingsDialog>([](masters::CompanySettingsDialog& d) {
        d.txtMyName->setText(QStringLiteral("リンク商事"));
        d.cmdOK->click();
    });
    p.trigger(QStringLiteral("mnuMyNameChange"));
    EXPECT_TRUE(said(p).isEmpty()) << said(p).toStdString();
    EXPECT_EQ(digest(outside), outsideBefore);
    EXPECT_EQ(core::decodeControl(core::readControlBytes(core::controlPathFor(linked))).company.CompanyName,
              QStringLiteral("リンク商事"));
}

// Leftovers of our naming that are no files (a pipe under a temporary's name, a lock file left aside that is
// a link to a pipe) are passed over by every way in, never waited on: the file opens, is copied or cleared.
// Another program's lease on the file itself is waited for: the file opens for writing and is cleared.
TEST(HostileFiles, LeftoversThatAreNoFilesAreNeverWaitedOn) {
    Program p;
    const QString base = p.openShopWithOrders(QStringLiteral("base.vrd"));
    ASSERT_FALSE(base.isEmpty()) << said(p).toStdString();
    p.trigger(QStringLiteral("mnuFileClose"));
    const QString pipe = p.path(QStringLiteral("pipe"));
    ASSERT_TRUE(testenv::makePipe(pipe));
    const struct {
        const char* name;
        bool link; // to the pipe
        bool lease = false; // on the database, no leftover
        bool answers = true; // the lease's holder lets go when told: else 中止
    } leftovers[] = {{".%1.vrd.AbC123", false},
                     {".%1.vrd-lock.AbC123", false},
                     {".%1.vrk.AbC123", false},
                     {".varnox-lock.AbC123", true},
                     {".varnox-probe.AbC123", false},
                     {"%1.vrd", false, true},
                     {"%1.vrd", false, true, false}};
    const QString gaveUp =
        QStringLiteral("他のプログラムがＤＢファイルを手放すのを待つのを中止したため、ＤＢを");
    int n = 0;
    for (const auto& l : leftovers)
        for (Way way : kWays) {
            SCOPED_TRACE(std::string(l.name) + " way " + std::to_string(way));
            const QString stem = QStringLiteral("l%1").arg(++n);
            const QString file = p.path(stem + ".vrd"), target = p.path(QStringLiteral("t%1.vrd").arg(n));
            ASSERT_TRUE(QFile::copy(base, file) &&
                        QFile::copy(core::controlPathFor(base), core::controlPathFor(file)));
            const QString left = p.path(QString::fromLatin1(l.name).replace(QLatin1String("%1"), stem));
            ASSERT_TRUE(l.lease || (l.link ? QFile::link(pipe, left) : testenv::makePipe(left)));
            const QByteArray before = digest(file);
            {
                testenv::PipeWatch watch(l.link ? pipe : left);
                const std::unique_ptr<LeaseHolder> lease(l.lease ? new LeaseHolder(file, l.answers)
                                                                 : nullptr);
                ASSERT_TRUE(!lease || lease->state() == QProcess::Running);
                bool stopped = false; // 中止 in the window of the wait, shown at once
                const int moment = ui::CheckProgress::setMomentMs(0);
                QTimer stopper;
                QElapsedTimer since; // the event loop's longest pause
                qint64 longest = 0;
                since.start();
                QObject::connect(&stopper, &QTimer::timeout, [&] {
                    longest = qMax(longest, since.restart());
                    auto* d = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
                    if (l.answers || stopped || !d || d->labelText() != core::kLeaseWaitText) return;
                    stopped = true;
                    d->findChild<QPushButton*>()->click();
                });
                stopper.start(0);
                giveFile(p, way, file, target);
                ui::CheckProgress::setMomentMs(moment);
                EXPECT_LT(longest, 10000); // not the lease's 45 s
                EXPECT_FALSE(watch.fired()) << "waited on the pipe";
                EXPECT_TRUE(stopped == !l.answers && stopped == said(p).contains(gaveUp))
                    << said(p).toStdString();
            }
            if (said(p).contains(gaveUp)) {
                EXPECT_EQ(digest(file), before);
                EXPECT_FALSE(QFileInfo::exists(target));
                EXPECT_TRUE(p.state().gDbPath.isEmpty());
                continue;
            }
            EXPECT_TRUE(said(p).isEmpty() || said(p).startsWith(QStringLiteral("DBを初期化")))
                << said(p).toStdString();
            EXPECT_EQ(way == ReplicaCopy, QFileInfo::exists(target));
            p.trigger(QStringLiteral("mnuFileClose"));
            QFile::remove(left);
        }
}

// Anything at the mark's name is a mark: a damaged file is refused by every opener whatever lies there; a
// sound one opens and the mark goes (a link, never its target), or, where it cannot (a folder), is said
// once, and the file is not checked again while it is unchanged.
TEST(HostileFiles, AnythingAtTheMarksNameIsAMark) {
    Program p;
    const QString base = p.openShopWithOrders(QStringLiteral("base.vrd"));
    ASSERT_FALSE(base.isEmpty()) << said(p).toStdString();
    p.trigger(QStringLiteral("mnuFileClose"));
    const auto dangling = [&](Program&, const QString& at) {
        return QFile::link(p.path(QStringLiteral("none")), at);
    };
    const std::function<bool(Program&, const QString&)> marks[] = {plants()[0].make, plants()[1].make,
                                                                   plants()[2].make, dangling};
    for (int n = 0; n < 8; ++n) {
        const bool damaged = n % 2, stays = n / 2 == 1; // a folder cannot be removed
        SCOPED_TRACE(n);
        const QString file = p.path(QStringLiteral("m%1.vrd").arg(n));
        ASSERT_TRUE(QFile::copy(base, file) &&
                    QFile::copy(core::controlPathFor(base), core::controlPathFor(file)));
        if (damaged) { // played back by another program, which leaves no mark
            ASSERT_TRUE(
                plantHotJournal(file, QStringLiteral("顧客マスタ"), QStringLiteral("商品マスタ")) &&
                !mainroad::sqlite(file, QStringLiteral("SELECT count(*) FROM sqlite_master")).isEmpty() &&
                !QFileInfo::exists(file + "-journal"));
        }
        const QString mark = QFileInfo(file).canonicalFilePath() + QStringLiteral("-damaged");
        ASSERT_TRUE(marks[n / 2](p, mark));
        long reads[2] = {};
        for (int open = 0; open < 2; ++open) {
            const EngineCalls counted;
            giveFile(p, Menu, file);
            while (db::countingAhead(file)) // each open's counts made ahead, read whole both times
                QThread::msleep(1);
            reads[open] = EngineCalls::count;
            EXPECT_EQ(p.state().gDbPath.isEmpty(), damaged) << said(p).toStdString();
            EXPECT_EQ(said(p).contains(cureOf(file)), damaged) << said(p).toStdString();
            EXPECT_EQ(said(p).contains(core::stuckMarkText(mark)), !damaged && stays && open == 0)
                << said(p).toStdString();
            p.trigger(QStringLiteral("mnuFileClose"));
        }
        EXPECT_LT(reads[1], reads[0]) << "checked again, unchanged";
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(mark).constData(), &st) == 0, damaged || stays);
        EXPECT_EQ(digest(p.path(QStringLiteral("elsewhere"))),
                  QCryptographicHash::hash("x", QCryptographicHash::Sha256));
    }
}

// The same schema in a UTF-16 file reads back converted but finds and stores otherwise: refused, with the
// encoding named, by Varnox and VarnoxReplica; a database that is a pipe, a folder or a device is named
// for what it is and never waited on.
TEST(HostileFiles, ADatabaseInUtf16OrThatIsNoFileIsRefusedNamingWhatItIs) {
    Program p;
    const QString base = p.openShopWithOrders(QStringLiteral("base.vrd"));
    ASSERT_FALSE(base.isEmpty()) << said(p).toStdString();
    p.trigger(QStringLiteral("mnuFileClose"));
    const QString dump = mainroad::sqlite(base, QStringLiteral(".dump"));
    const QString version = mainroad::sqlite(base, QStringLiteral("PRAGMA user_version"));
    const auto withSide = [&](const char* side, int plant) { // a link, a folder, a pipe, as for the lock file
        return [=, &p](const QString& at) {
            return QFile::copy(base, at) && plants()[plant].make(p, at + side);
        };
    };
    RacedJournal race;
    // A hot journal (or a log of a file in that mode), one of those when the engine opens it.
    const auto racedSide = [&](const char* side, int plant) {
        return [=, &p](const QString& at) {
            RacedJournal::swap = [=, &p](const QString& j) {
                QFile::remove(j);
                plants()[plant].make(p, j);
            };
            const bool made = QFile::copy(base, at) &&
                              (side == std::string("-journal")
                                   ? plantHotJournal(at, QStringLiteral("顧客マスタ"), QStringLiteral("商品マスタ"))
                                   : mainroad::sqlite(at, QStringLiteral("PRAGMA journal_mode = WAL")) == "wal");
            RacedJournal::armed = QFile::encodeName(QFileInfo(at).canonicalFilePath() + side).toStdString();
            return made;
        };
    };
    struct Case {
        const char* what;
        std::function<bool(const QString&)> make;
        QString named;
        const char* side = ""; // the file a pipe may be in
        bool playedBack = false;
        bool byAnother = false; // given by another user than the journal's
        bool held = false;      // while another window has the file open
        std::function<void(Program&)> meanwhile = {}; // tried in the main window while the file is checked,
                                                      // before 中止
    };
    const auto intoClients = [](const QString& at) {
        return plantHotJournal(at, QStringLiteral("顧客マスタ"), QStringLiteral("商品マスタ"));
    };
    const auto intoOrders = [](const QString& at) { return plantHotJournal(at, QStringLiteral("受注データ"), QStringLiteral("商品マスタ")); };
    const auto freeList = [](const QString& at) { return plantFreeListInto(at, QStringLiteral("商品マスタ")); };
    const auto copied = [&](const std::function<bool(const QString&)>& plant, bool pad = false,
                            QString from = {}) {
        return [=, &base](const QString& at) {
            return QFile::copy(from.isEmpty() ? base : from, at) && (!pad || padded(at)) && plant(at);
        };
    };
    // 受注データ of a few hundred orders under an inner root page, which a lost write leaves an empty leaf.
    const QString many = p.path(QStringLiteral("many.vrd"));
    ASSERT_TRUE(QFile::copy(base, many));
    mainroad::sqlite(
        many, QStringLiteral("INSERT INTO 受注データ SELECT 受注No + 1000 * value, 顧客コード, 社員コード, "
                             "定価金額, 仕切値, 原価, 販売金額, 消費税額, 送料, 受注日付, 入金日, キャンセル "
                             "FROM 受注データ, generate_series(1, 80)"));
    const auto ordersRootEmptied = [](const QString& at) {
        return plantPage(at, rootOf(at, QStringLiteral("受注データ")),
                         QByteArray::fromHex("0d00000000100000").leftJustified(4096, '\0'));
    };
    const QString lostOrders =
        QStringLiteral("テーブル「受注データ」の行が、テーブルからたどれないページに残っています。");
    // A code held twice in 商品マスタ and in its unique index.
    const auto codeTwice = [](const QString& at) {
        const QString index =
            mainroad::sqlite(at, QStringLiteral("SELECT name FROM sqlite_master WHERE tbl_name = "
                                                "'商品マスタ' AND sql LIKE 'CREATE UNIQUE%商品コード%'"));
        const QString sql = mainroad::sqlite(
            at, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(index));
        mainroad::sqlite(
            at, QStringLiteral(
                    "DROP INDEX \"%1\"; CREATE TEMP TABLE g AS SELECT * FROM 商品マスタ LIMIT 1; "
                    "UPDATE g SET 商品No = 商品No + 1000; INSERT INTO 商品マスタ SELECT * FROM g; "
                    "%2; PRAGMA writable_schema = 1; UPDATE sqlite_master SET sql = '%3' WHERE name = '%1'")
                    .arg(index, QString(sql).replace(QLatin1String("UNIQUE "), QString()), sql));
        return plantHotJournal(at, QStringLiteral("顧客マスタ"), QStringLiteral("顧客マスタ"));
    };
    const Case cases[] = {
        {"utf-16",
         [&](const QString& at) {
             mainroad::sqlite(at, QStringLiteral("PRAGMA encoding = 'UTF-16le'; PRAGMA user_version = %1; ").arg(version) + dump);
             return mainroad::sqlite(at, QStringLiteral("PRAGMA encoding")) == QLatin1String("UTF-16le") &&
                    mainroad::sqlite(at, QStringLiteral("SELECT count(*) FROM 受注データ")) == QLatin1String("4");
         },
         QStringLiteral("UTF-16le")},
        {"pipe", [](const QString& at) { return testenv::makePipe(at); }, QStringLiteral("パイプ")},
        {"folder", [](const QString& at) { return QDir().mkdir(at); }, QStringLiteral("フォルダ")},
        {"device", [](const QString& at) { return QFile::link(QStringLiteral("/dev/null"), at); },
         QStringLiteral("デバイス")},
        {"journal pipe", withSide("-journal", 2), QStringLiteral("ジャーナルファイル「"), "-journal"},
        {"journal folder", withSide("-journal", 1), QStringLiteral("-journal」がフォルダ")},
        {"journal link", withSide("-journal", 0), QStringLiteral("-journal」がリンク")},
        {"wal pipe", withSide("-wal", 2), QStringLiteral("ログファイル「"), "-wal"},
        {"shm pipe", withSide("-shm", 2), QStringLiteral("-shm」がパイプ"), "-shm"},
        {"journal raced to a pipe", racedSide("-journal", 2), QStringLiteral("-journal」がパイプ"),
         "-journal"},
        {"journal raced to a folder", racedSide("-journal", 1), QStringLiteral("-journal」がフォルダ")},
        {"log raced to a link", racedSide("-wal", 0), QStringLiteral("-wal」がリンク")},
        {"shared memory raced to a link", racedSide("-shm", 0), QStringLiteral("-shm」がリンク")},
        {"damaging journal", copied(intoClients),
         QStringLiteral("ＤＢファイルが壊れています（テーブル「顧客マスタ」）。"), "", true},
        {"damaging journal under another window", copied(intoClients),
         QStringLiteral("ＤＢファイルが壊れています（テーブル「顧客マスタ」）。"), "", true, false, true},
        {"free list into a table", copied(freeList), QStringLiteral("ＤＢファイルが壊れています。"), "",
         true},
        {"free list into a table of a file checked quickly", copied(freeList, true),
         QStringLiteral("ＤＢファイルが壊れています。"), "", true},
        {"damaging journal in a file checked quickly", copied(intoClients, true),
         QStringLiteral("ＤＢファイルが壊れています（テーブル「顧客マスタ」）。"), "", true},
        {"damaging journal behind 120 pages never used",
         copied([&](const QString& at) { return zeroPagesAtEnd(at, 120) && intoClients(at); }),
         QStringLiteral("ＤＢファイルが壊れています（テーブル「顧客マスタ」）。"), "", true},
        {"orders' inner root played back empty", copied(ordersRootEmptied, false, many), lostOrders, "",
         true},
        {"orders' inner root played back empty, checked quickly", copied(ordersRootEmptied, true, many),
         lostOrders, "", true},
        {"clients' root leaf played back empty",
         copied([](const QString& at) {
             return plantPage(at, rootOf(at, QStringLiteral("顧客マスタ")),
                              QByteArray::fromHex("0d00000000100000").leftJustified(4096, '\0'));
         }),
         QStringLiteral("ＤＢファイルが壊れています（テーブル「顧客マスタ」）。"), "", true},
        {"a code twice", copied(codeTwice),
         QStringLiteral("ＤＢファイルが壊れています（テーブル「商品マスタ」）。"), "", true},
        {"another database's log",
         [&](const QString& at) { return QFile::copy(base, at) && plantForeignLog(at); },
         QStringLiteral("-wal」があります。このＤＢはログファイルを使わないため")},
        {"another user's journal of mode 000",
         [&](const QString& at) {
             return QFile::copy(base, at) && plantHotJournal(at, QStringLiteral("顧客マスタ"), QStringLiteral("商品マスタ")) &&
                    ::chmod(QFile::encodeName(at + "-journal").constData(), 0) == 0;
         },
         QStringLiteral("-journal」を開けないため、ＤＢを使えません。このファイルの持ち主は「"), "", false,
         true},
        {"check stopped by the user, every other command tried meanwhile",
         [&](const QString& at) { // lines enough that the check lasts well past a look
             return QFile::copy(base, at) &&
                    mainroad::sqlite(at,
                                     QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + "
                                                    "1 FROM n WHERE i < 200000) "
                                                    "INSERT INTO 受注個別データ (個別No, 受注No, 商品コード, "
                                                    "個数, 個別販売価格, 個別原価, 個別仕切値, 個別定価, "
                                                    "キャンセル, 個別消費税) SELECT i, 受注No, 商品コード, "
                                                    "個数, 個別販売価格, 個別原価, 個別仕切値, "
                                                    "個別定価, キャンセル, 個別消費税 FROM n, (SELECT * FROM "
                                                    "受注個別データ LIMIT 1); "
                                                    "SELECT changes()")) == QLatin1String("199901") &&
                    plantHotJournal(at, QStringLiteral("顧客マスタ"), QStringLiteral("顧客マスタ"));
         },
         QStringLiteral("ＤＢファイルの検査を中止したため、ＤＢを"), "", false, false, false,
         [&](Program& p) {
             for (const char* item : {"mnuFileOpen", "mnuFileNew", "mnuImpComm"})
                 EXPECT_FALSE(p.trigger(QLatin1String(item))) << item;
             EXPECT_FALSE(p.window().close());
             p.window().dropUrls({QUrl::fromLocalFile(base)});
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (Way way : kWays) {
            SCOPED_TRACE(std::string(c.what) + " way " + std::to_string(way));
            const QString file = p.path(QStringLiteral("d%1.vrd").arg(++n));
            const QString target = p.path(QStringLiteral("t%1.vrd").arg(n));
            ASSERT_TRUE(c.make(file));
            ASSERT_TRUE(QFile::copy(core::controlPathFor(base), core::controlPathFor(file)));
            const QByteArray before = digest(file);
            {
                testenv::PipeWatch watch(file + QLatin1String(c.side));
                const AsAnotherUser other(c.byAnother, QFileInfo(file).absolutePath(), QStringLiteral("-journal"));
                const auto held = c.held ? db::UseLock::take(file, db::UseLock::Mode::Shared) : nullptr;
                std::optional<OnCheckWindow> stop;
                if (c.meanwhile)
                    stop.emplace([&](QProgressDialog& d) {
                        if (way == Menu || way == CommandLine) c.meanwhile(p);
                        if (auto* r = qobject_cast<replica::frmReplica*>(d.parentWidget())) {
                            EXPECT_FALSE(r->cmdDone->isEnabled() || r->close());
                        }
                        d.findChild<QPushButton*>()->click();
                    });
                giveFile(p, way, file, target);
                EXPECT_FALSE(watch.fired()) << "waited on the pipe";
                EXPECT_EQ(stop.has_value(), stop && stop->met);
            }
            EXPECT_TRUE(RacedJournal::armed.empty()) << "the engine never opened the raced file";
            ASSERT_EQ(p.messages().shown().size(), 1u) << said(p).toStdString();
            EXPECT_TRUE(said(p).contains(c.named)) << said(p).toStdString();
            EXPECT_EQ(c.byAnother, said(p).contains(QStringLiteral("権限は「---------」")));
            EXPECT_TRUE(p.state().gDbPath.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(target));
            if (c.playedBack) // the cure is named; a second look finds the same
                EXPECT_TRUE(said(p).contains(cureOf(file)) && !said(p).contains(QStringLiteral("malformed")))
                    << said(p).toStdString();
            else
                EXPECT_EQ(digest(file), before);
        }
    }
    // A copy onto a pipe or a device is refused naming it, and neither is touched.
    for (const auto& c : {cases[1], cases[3]}) {
        SCOPED_TRACE(std::string(c.what) + " as the target");
        const QString target = p.path(QStringLiteral("t%1.vrd").arg(++n));
        ASSERT_TRUE(c.make(target));
        testenv::PipeWatch watch(target);
        giveFile(p, ReplicaCopy, base, target);
        EXPECT_FALSE(watch.fired());
        ASSERT_EQ(p.messages().shown().size(), 1u) << said(p).toStdString();
        EXPECT_TRUE(said(p).contains(QStringLiteral("「%1」は%2").arg(target, c.named)))
            << said(p).toStdString();
        EXPECT_FALSE(QFileInfo(target).isFile());
    }
    // A copy onto another user's file whose lock file that user's program left, of rights that keep us out:
    // the lock file's rights are named, not a use by another program.
    if (::geteuid() == 0) {
        const QString target = p.path(QStringLiteral("t%1.vrd").arg(++n));
        ASSERT_TRUE(QFile::copy(base, target) && writeBytes(target + "-lock", {}));
        ::chmod(QFile::encodeName(target + "-lock").constData(), 0600);
        const QByteArray before = digest(target);
        {
            const AsAnotherUser other(true, QFileInfo(target).absolutePath(), QFileInfo(target).fileName());
            giveFile(p, ReplicaCopy, base, target);
        }
        EXPECT_TRUE(said(p).startsWith(QStringLiteral("ＤＢのロックファイル「%1-lock」を開けないため").arg(target)) &&
                    said(p).contains(QStringLiteral("権限は「rw-------」")))
            << said(p).toStdString();
        EXPECT_EQ(digest(target), before);
    }
    // Damage and its cure: 受注データ入力 and VarnoxReplica name both, and the cure as the message gives it,
    // run by bash with the sqlite3 tool, runs nothing a name holds and leaves a pair Varnox opens.
    const auto loopTree = [&](const QString& at) { // a table whose tree loops back to its root
        const quint32 root = rootOf(at, QStringLiteral("顧客マスタ"));
        QFile loop(at);
        return loop.open(QIODevice::ReadWrite) && loop.seek(qint64(root - 1) * 4096) &&
               loop.write(QByteArray::fromHex("0500000000100000") + bigEndian(root)) == 12;
    };
    const QString shellish = QStringLiteral("$(touch ran) `touch ran` ' \" \n");
    const struct {
        QString name;
        std::function<bool(const QString&)> damage;
        QString named;
        bool keepsOrders = true;
    } cures[] = {
        {QStringLiteral("broken.vrd"), loopTree, {}},
        {shellish + QStringLiteral(".vrd"), loopTree, {}},
        {shellish + QStringLiteral("/broken.vrd"), loopTree, {}},
        {QStringLiteral("foreign.vrd"), intoClients,
         QStringLiteral("テーブル「顧客マスタ」には、他のテーブルの行が入っているかもしれません。確かなのは")},
        {QStringLiteral("refused.vrd"), intoOrders, QStringLiteral("規則に合わない行は失われます"), false},
    };
    for (const auto& c : cures) {
        SCOPED_TRACE(c.name.toStdString());
        const QString broken = p.path(c.name);
        QDir().mkpath(QFileInfo(broken).absolutePath());
        const QString orders = mainroad::sqlite(base, QStringLiteral("SELECT count(*) FROM 受注データ"));
        ASSERT_TRUE(QFile::copy(base, broken) &&
                    QFile::copy(core::controlPathFor(base), core::controlPathFor(broken)) && c.damage(broken));
        giveFile(p, Menu, broken);
        p.trigger(QStringLiteral("mnuOrder"));
        mainroad::waitFor([&] { return !p.messages().shown().empty(); });
        const QByteArray before = digest(broken);
        for (Way way : {Menu, ReplicaCopy, ReplicaClear}) {
            if (way != Menu) {
                closeAllWork(p);
                p.trigger(QStringLiteral("mnuFileClose"));
                giveFile(p, way, broken, p.path(QStringLiteral("t%1.vrd").arg(++n)));
            }
            EXPECT_TRUE(said(p).contains(cureOf(broken)) && said(p).contains(c.named) &&
                        !said(p).contains(QStringLiteral("malformed")))
                << way << said(p).toStdString();
            EXPECT_EQ(digest(broken), before); // VarnoxReplica's clear checks before it clears
        }
        ASSERT_TRUE(said(p).contains(cureOf(broken)));
        const QString cure = said(p).mid(said(p).indexOf(cureOf(broken))).trimmed();
        closeAllWork(p);
        p.trigger(QStringLiteral("mnuFileClose"));
        QProcess shell;
        shell.setWorkingDirectory(QFileInfo(broken).absolutePath());
        shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), cure});
        ASSERT_TRUE(shell.waitForFinished(60000)) << cure.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(broken).absolutePath() + QStringLiteral("/ran")));
        const QString cured = QFileInfo(broken).absolutePath() + QLatin1Char('/') +
                              QFileInfo(broken).completeBaseName() + QStringLiteral("_修復.vrd");
        giveFile(p, Menu, cured);
        EXPECT_EQ(p.state().gDbPath, cured) << said(p).toStdString() << shell.readAllStandardError().toStdString();
        EXPECT_EQ(p.scalar(QStringLiteral("SELECT count(*) FROM 受注データ")).toString(), c.keepsOrders ? orders : "0");
        p.trigger(QStringLiteral("mnuFileClose"));
    }

    // Damage another process found, its journal gone since: refused here too, until a copy from before
    // is put over the file.
    const QString marked = p.path(QStringLiteral("marked.vrd"));
    ASSERT_TRUE(QFile::copy(base, marked) && QFile::copy(core::controlPathFor(base), core::controlPathFor(marked)) &&
                plantHotJournal(marked, QStringLiteral("顧客マスタ"), QStringLiteral("商品マスタ")));
    if (const pid_t other = ::fork(); other == 0) {
        try {
            db::Database look(marked, db::Database::Access::ReadOnly);
        } catch (const db::DbError&) {
            ::_exit(0);
        }
        ::_exit(1);
    } else {
        int status = 1;
        ASSERT_TRUE(::waitpid(other, &status, 0) == other && status == 0 && !QFileInfo::exists(marked + "-journal"));
    }
    // Killed at each read, write and removal of the engine from the open on, until one lets the open reach
    // its verdict: at every moment the file stays refused to another process.
    for (int moment = 1; moment < 400; ++moment) {
        SCOPED_TRACE(moment);
        const QString file = p.path(QStringLiteral("k%1.vrd").arg(moment));
        ASSERT_TRUE(QFile::copy(base, file) &&
                    plantHotJournal(file, QStringLiteral("顧客マスタ"), QStringLiteral("商品マスタ")));
        const pid_t child = ::fork();
        if (child == 0) {
            const EngineCalls killing(moment);
            try {
                db::Database look(file, db::Database::Access::ReadOnly);
            } catch (const db::DbError&) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(openedAs(file), db::ErrorKind::Corrupt) << (WIFEXITED(status) ? "verdict" : "killed");
        if (WIFEXITED(status)) break; // the verdict was reached
    }
    for (const bool restored : {false, true}) {
        ASSERT_TRUE(!restored || (QFile::remove(marked) && QFile::copy(base, marked)));
        giveFile(p, Menu, marked);
        EXPECT_EQ(said(p).contains(cureOf(marked)), !restored) << said(p).toStdString();
        EXPECT_EQ(p.state().gDbPath.isEmpty(), !restored);
    }
    p.trigger(QStringLiteral("mnuFileClose"));
    // Given by a name relative to the folder Varnox runs in, the cure names the file wholly.
    const QString relative = p.path(QStringLiteral("rel.vrd")), cwd = QDir::currentPath();
    ASSERT_TRUE(QFile::copy(base, relative) &&
                QFile::copy(core::controlPathFor(base), core::controlPathFor(relative)) &&
                plantHotJournal(relative, QStringLiteral("顧客マスタ"), QStringLiteral("商品マスタ")) &&
                QDir::setCurrent(QFileInfo(relative).absolutePath()));
    giveFile(p, CommandLine, QStringLiteral("rel.vrd"));
    QDir::setCurrent(cwd);
    EXPECT_TRUE(said(p).contains(cureOf(QFileInfo(relative).canonicalFilePath()))) << said(p).toStdString();

    // A check another program keeps from reading finds nothing: the file is in use, not damaged.
    sqlite3 *holder = nullptr, *look = nullptr;
    ASSERT_TRUE(sqlite3_open(QFile::encodeName(base).constData(), &holder) == SQLITE_OK &&
                sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK &&
                sqlite3_open(QFile::encodeName(base).constData(), &look) == SQLITE_OK);
    EXPECT_EQ([&] { try { db::refuseDamagedFile(look, base); } catch (const db::DbError& e) { return e.kind(); }
                    return db::ErrorKind::Other; }(), db::ErrorKind::Busy);
    sqlite3_close(look);
    sqlite3_close(holder);
    EXPECT_FALSE(QFileInfo::exists(base + "-damaged"));
    // A journal that is a pipe, met by the check on a thread of its own: named as what it is.
    ASSERT_TRUE(sqlite3_open(QFile::encodeName(base).constData(), &look) == SQLITE_OK &&
                sqlite3_exec(look, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
                    SQLITE_OK &&
                testenv::makePipe(base + "-journal"));
    {
        const db::CheckWatch watched([] { return true; }, {});
        EXPECT_EQ(
            [&] {
                try {
                    db::refuseDamagedFile(look, base);
                } catch (const db::DbError& e) {
                    return e.kind();
                }
                return db::ErrorKind::Other;
            }(),
            db::ErrorKind::BadSideFile);
    }
    sqlite3_close(look);
    QFile::remove(base + "-journal");

    // A journal that turns into a pipe as 受注データ入力's save plays it back: the window names it.
    giveFile(p, Menu, base);
    const QString journal = QFileInfo(base).canonicalFilePath() + QStringLiteral("-journal");
    RacedJournal::swap = [](const QString& j) {
        QFile::remove(j);
        testenv::makePipe(j);
    };
    const auto raceTheSave = [&] {
        plantHotJournal(base, QStringLiteral("顧客マスタ"), QStringLiteral("商品マスタ"));
        RacedJournal::armed = QFile::encodeName(journal).toStdString();
    };
    {
        testenv::PipeWatch watch(journal);
        EXPECT_EQ(p.enterOrder(QStringLiteral("㈱山田商店"), QStringLiteral("佐藤一郎"), {{1, 1}}, {}, raceTheSave), 0);
        EXPECT_FALSE(watch.fired());
    }
    EXPECT_TRUE(said(p).contains(journal + QStringLiteral("」がパイプ"))) << said(p).toStdString();
    QFile::remove(journal);
    EXPECT_GT(p.enterOrder(QStringLiteral("㈱山田商店"), QStringLiteral("佐藤一郎"), {{1, 1}}), 0) << said(p).toStdString();
    closeAllWork(p);

    // A journal left while 入金処理 is open: the payment plays it back and is refused, naming the damage.
    giveFile(p, Menu, base);
    orders::PaymentWindow* pay = p.openPayments();
    ASSERT_TRUE(pay && plantHotJournal(base, QStringLiteral("顧客マスタ"), QStringLiteral("商品マスタ")));
    mainroad::answerCalendar(QDate(2024, 7, 1));
    mainroad::clickOrder(pay, 1);
    EXPECT_TRUE(said(p).contains(QStringLiteral("（テーブル「顧客マスタ」）"))) << said(p).toStdString();
    closeAllWork(p);

    // A journal that puts the goods into 受注データ, left while 入金処理 or キャンセル処理 is open:
    // リフレッシュ plays it back and names the damage, showing no goods as orders; 受注データ入力 then stores
    // nothing.
    const struct {
        const char* what;
        std::function<orders::OrderListWindow*()> open;
        std::function<bool(const QString&)> damage;
    } lists[] = {{"payments", [&] { return p.openPayments(); }, intoOrders},
                 {"cancels", [&] { return p.openCancels(); }, intoOrders},
                 {"payments, free list into a table", [&] { return p.openPayments(); },
                  [](const QString& f) { return plantFreeListInto(f, QStringLiteral("受注データ")); }}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.what);
        const QString file = p.path(QStringLiteral("r%1.vrd").arg(++n));
        ASSERT_TRUE(QFile::copy(base, file) &&
                    QFile::copy(core::controlPathFor(base), core::controlPathFor(file)));
        giveFile(p, Menu, file);
        orders::OrderListWindow* list = l.open();
        ASSERT_TRUE(list) << said(p).toStdString();
        ASSERT_TRUE(l.damage(file));
        p.messages().clear();
        p.trigger(QStringLiteral("mnuViewRefresh"));
        mainroad::waitFor([&] { return !p.messages().shown().empty(); });
        EXPECT_TRUE(said(p).contains(cureOf(file))) << said(p).toStdString();
        for (int r = 0; r < list->model()->rowCount(); ++r)
            for (int c = 0; c < list->model()->columnCount(); ++c)
                EXPECT_FALSE(list->model()->index(r, c).data().toString().contains(QStringLiteral("G0")));
        const QByteArray before = digest(file);
        p.messages().clear();
        p.trigger(QStringLiteral("mnuOrder"));
        mainroad::waitFor([&] { return !p.messages().shown().empty(); });
        EXPECT_TRUE(said(p).contains(cureOf(file))) << said(p).toStdString();
        EXPECT_EQ(digest(file), before);
        closeAllWork(p);
    }

    // The engine out of memory, or the disk failing (every read, or one page of the goods that the check
    // reads too), in a list read (of the goods, whole): said so, not blamed on other programs nor on damage.
    const QString sound = p.path(QStringLiteral("sound.vrd"));
    ASSERT_TRUE(QFile::copy(many, sound) &&
                QFile::copy(core::controlPathFor(base), core::controlPathFor(sound)));
    giveFile(p, Menu, sound);
    for (const int disk : {0, 1, 2}) {
        p.messages().clear();
        const off_t goods = off_t(rootOf(sound, QStringLiteral("商品マスタ")) - 1) * 4096;
        const auto failing = disk ? std::make_shared<FailingReads>(disk == 2 ? goods : -1) : nullptr;
        sqlite3_hard_heap_limit64(disk ? 0 : sqlite3_memory_used() + 1);
        mainroad::readList(p, 0);
        sqlite3_hard_heap_limit64(0);
        EXPECT_TRUE(said(p).startsWith(disk ? QStringLiteral("ディスクのエラーのため") : core::kNoMemoryText))
            << said(p).toStdString();
        EXPECT_FALSE(QFileInfo::exists(sound + "-damaged"));
    }

    // A journal beside the target that is no file is named, and nothing is put there.
    const QString target = p.path(QStringLiteral("t%1.vrd").arg(++n));
    ASSERT_TRUE(testenv::makePipe(target + QStringLiteral("-journal")));
    giveFile(p, ReplicaCopy, base, target);
    EXPECT_TRUE(said(p).contains(target + QStringLiteral("-journal」がパイプ"))) << said(p).toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
}
