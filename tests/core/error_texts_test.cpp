/*
 * Builds real side files beside a temporary database path, then checks that core::errorText gives
 * the exact expected sentence for each pairing of error kind and activity. The side files are a
 * pipe, a symlink and a file with no permissions. They exist because some texts describe the file
 * itself: that it is a pipe or a link, or who owns it and what its permission bits are. Each row
 * fixes the kind, the activity, the file concerned and the full expected text, and one loop
 * compares them all.
 */
#include "core/ErrorTexts.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using core::Doing;
using K = db::ErrorKind;

// Each kind of error, and the file it concerns, in the one set of words every window and VarnoxReplica use.
TEST(ErrorTexts, EachKindHasItsOneText) {
    // Only the side files are created here; the database file itself is never made, so every text
    // is produced from its path alone.
    testenv::TempFolder tmp;
    const QString db = tmp.path(QStringLiteral("shop.vrd"));
    // Drops the four-character ".vrd" suffix and adds "_修復.vrd", so shop.vrd becomes shop_修復.vrd.
    // This is the target that the Corrupt text's recovery command writes to.
    const QString fixed = db.chopped(4) + QStringLiteral("_修復.vrd");
    // The -lock file is a named pipe and -wal is a symlink to the database, matching the BadLock
    // text ("パイプ") and the BadSideFile text ("リンク").
    ASSERT_TRUE(testenv::makePipe(db + "-lock") && QFile::link(db, db + "-wal"));
    // The -shm file only has to exist, because the ForeignLog text names it alongside -wal.
    QFile journal(db + "-journal"), shm(db + "-shm");
    // The journal is an empty regular file, and the chmod below sets its mode to 0. That is why
    // the expected Opening text shows the permission string "---------".
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly) && shm.open(QIODevice::WriteOnly));
    ::chmod(QFile::encodeName(journal.fileName()).constData(), 0);
    // The expected journal text names the owner, so it falls back to the numeric uid when getpwuid
    // returns null.
    const struct passwd* pw = ::getpwuid(::geteuid()); // none for a uid without a name, as in some containers
    const QString me = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
    const QString notSaved = QStringLiteral("変更は保存されていません。");
    // An empty path means the error concerns only the database, not one of its side files.
    const struct {
        K kind;
        Doing doing;
        QString path, text;
    } rows[] = {
        {K::DuplicateKey,
         Doing::Writing,
         {},
         "ＤＢの項目の規則に合わない値のため、書き込めませんでした。" + notSaved + "\n(d)"},
        {K::TooLong,
         Doing::Reading,
         {},
         "ＤＢの項目の規則に合わない値のため、書き込めませんでした。" + notSaved + "\n(d)"},
        {K::Busy,
         Doing::Opening,
         {},
         "ＤＢを他のプログラムが使用中です。しばらくしてから、もう一度やり直してください。"},
        {K::Busy,
         Doing::Writing,
         {},
         "ＤＢを他のプログラムが使用中です。しばらくしてから、もう一度やり直してください。"},
        {K::NotADatabase, Doing::Reading, {}, "VarnoxのＤＢではないか、壊れています。"},
        {K::NotADatabase, Doing::Opening, {}, "VarnoxのＤＢではないか、壊れています。"},
        {K::Io, Doing::Opening, {}, "ＤＢファイルを開けません。"},
        {K::Io, Doing::Reading, {}, "ＤＢファイルを読み書きできませんでした。"},
        {K::Other, Doing::Reading, {}, "ＤＢファイルを読み書きできませんでした。"},
        {K::Replaced,
         Doing::Reading,
         {},
         "読んでいる間に、ＤＢファイルが他のプログラムによって書き換えられました。もう一度表示してください"
         "。"},
        {K::ReadOnly,
         Doing::Writing,
         {},
         "ＤＢファイル「" + db + "」またはそのフォルダが読み取り専用のため、書き込めません。" + notSaved},
        {K::DiskFull, Doing::Writing, {}, "ディスクがいっぱいのため、ＤＢに書き込めません。" + notSaved},
        {K::TooBig,
         Doing::Writing,
         {},
         "ＤＢに、Varnoxで扱える大きさ（16384バイト）を超える値があります。\n" + notSaved},
        {K::BadLock, Doing::Reading, db + "-lock",
         "ＤＢのロックファイル「" + db +
             "-lock」がパイプのため、ＤＢを使えません。Varnoxの作るロックファイルは普通のファイルです。"},
        {K::BadSideFile, Doing::Writing, db + "-wal",
         "ＤＢのログファイル「" + db +
             "-wal」がリンクのため、ＤＢを使えません。Varnoxの作るログファイルは普通のファイルです。"},
        {K::BadSideFile, Doing::Opening, db + "-journal",
         "ＤＢのジャーナルファイル「" + db +
             "-journal」を開けないため、ＤＢを使えません。このファイルの持ち主は「" + me +
             "」で、権限は「---------"
             "」です。このＤＢを使う利用者が読み書きできる権限を、持ち主か管理者に付けてもらってください。"},
        {K::ForeignLog, Doing::Opening, db + "-wal",
         "ＤＢファイル「" + db + "」の横に、他のＤＢのログファイル「" + db +
             "-wal」があります。このＤＢはログファイルを使わないため、これを読むと他のＤＢの中身が混ざります"
             "。"
             "ＤＢファイルは壊れていません。\nこのＤＢを開いているVarnoxをすべて終了してから、「" +
             db + "-wal」と「" + db + "-shm」を別のフォルダに移してください。"},
        {K::LockNotShared, Doing::Opening, db + "-lock",
         "ロックファイル「" + db +
             "-lock」に、他の利用者も使える権限を付けられません。このままでは他の利用者がＤＢを使えなくなる"
             "ため、ＤＢを開けません。\n権限を付けられるフォルダにＤＢを置くか、管理者に相談してください。"},
        {K::LockUnmade, Doing::Opening, db + "-lock",
         "ロックファイル「" + db +
             "-lock」を作れないため（ディスクがいっぱいか、作れるファイルの数の上限です）、ＤＢに書き込め"
             "ません。ＤＢを読むことだけできます。\nロックファイルは、他の利用者のVarnoxReplicaが使用中のＤＢ"
             "を変えないためのものです。"},
        {K::NoMemory,
         Doing::Reading,
         {},
         "メモリが足りないため、処理を続けられませんでした。他のアプリケーションを終了してから、もう一度やり"
         "直してください。"},
        {K::Corrupt,
         Doing::Opening,
         {},
         "ＤＢファイルが壊れています（d）。このＤＢは使えません。\ndには、他のテーブルの行が入っているかもしれま"
         "せん。確かなのは、バックアップから戻すことです。\nバックアップがない場合は、このＤＢを開いているVarnoxを"
         "すべて終了してから、端末で次のように実行すると、sqlite3 ツールで読める中身を新しいファイル「" +
             fixed + "」に取り出せます（読めなかった行と、規則に合わない行は失われます。他のテーブルの行はそのまま移"
             "るため、中身を確かめてください）。\n  sqlite3 '" + db +
             "' .dump | sed 's/^ROLLBACK; -- due to errors$/COMMIT;/' | sqlite3 '" + fixed + "'; cp '" +
             db.chopped(4) + ".vrk' '" + fixed.chopped(4) + ".vrk'"},
        {K::Damaged,
         Doing::Reading,
         {},
         "ＤＢファイルが壊れています（dの索引が中身と合いません）。\nバックアップがない場合は、この"
         "ＤＢを開いているVarnoxをすべて終了してから、端末で次のように実行すると、索引を作り直せます（テーブルの行は"
         "そのまま残ります）。\n  sqlite3 '" + db + "' 'REINDEX;'"},
    };
    // The text depends on activity as well as kind. For example, Io while Opening gives "開けません"
    // but Io while Reading gives "読み書きできませんでした".
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        // Every row passes "d" as the detail, which is why "(d)", "（d）" and "dの索引" appear where a
        // table or detail name would go.
        EXPECT_EQ(core::errorText(r.kind, r.doing, db, r.path, QStringLiteral("d")), r.text);
    }
}
