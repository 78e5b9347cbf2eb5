/*
 * Drives importMasterFile end to end against a database built in a temporary folder. Each test
 * writes a tab-separated text file, usually as CP932 and sometimes as raw bytes, and imports it as
 * clients, employees or goods. It then checks three things: the counts in the returned result, the
 * boxes captured by the recording message service in the order they were raised, and the rows read
 * back from the table. The fixture installs the recorder before building the database and removes
 * it afterwards, so no import in these tests ever opens a real dialog.
 */
#include "MastersTestDb.h"
#include "db/Database.h"
#include "masters/MasterImport.h"
#include "text/Cp932.h"
#include "ui/MessageService.h"

#include <gtest/gtest.h>

using masters::ImportKind;
using masters::importMasterFile;
using masterstest::writeBytes;
using masterstest::writeCp932;

namespace {

// Box titles the tests compare exactly, so each must match the importer's text character for
// character. kDup is expected for a taken number or code, and also for numbers past 32 bits and
// for a line that starts with a NUL character.
const QString kDup = QStringLiteral("番号かコードが重複しているのでスキップします。");
const QString kReserved = QStringLiteral("無効なコードなのでスキップします。");
const QString kCategory = QStringLiteral("カテゴリーが未定義なのでスキップします。");
// Expected only when the file cannot be opened at all or there is no database path; folders,
// pipes, devices, empty files and wrongly encoded files get another title.
const QString kFileErrorTitle = QStringLiteral("このエラーは該当ファイルを他の人が使用している場合に起こることがあります。");

class MasterImport : public ::testing::Test {
protected:
    // The recorder goes in first so every box from here on lands in rec. Goods lines may name only
    // the three categories seeded here; the third is exactly twenty characters long for the cut
    // checked in GoodsValuesAndCategories.
    void SetUp() override {
        ui::setMessageService(&rec);
        masterstest::makeDb(s, dir.path(QStringLiteral("co.vrd")), {QStringLiteral("文具"), QStringLiteral("事務用品"), QStringLiteral("ABCDEFGHIJKLMNOPQRST")});
    }
    // Unhooks the recorder before rec, a member, is destroyed, so the message service is never
    // left pointing at a dead object.
    void TearDown() override { ui::setMessageService(nullptr); }

    // Overwrites the same in.txt on every call and imports into the fixture's one database, so a
    // second run in a test sees the rows the first one stored.
    masters::ImportResult run(ImportKind kind, const QString& content) {
        const QString file = dir.path(QStringLiteral("in.txt"));
        writeCp932(file, content);
        return importMasterFile(s, kind, file);
    }

    // Rows of a table other than the seed row, as "No|code|rest..." texts in number order.
    QStringList rows(const QString& table) {
        // A new connection per call, so the rows are what the import left in the file. rowid > 1
        // drops only the seed row, and ORDER BY 1 sorts by the number column whatever the
        // insertion order.
        db::Database d(s.gDbPath);
        QStringList out;
        db::Query q = d.query(QStringLiteral("SELECT * FROM %1 WHERE rowid > 1 ORDER BY 1").arg(db::Database::quoteIdent(table)));
        while (q.next()) {
            QStringList cols;
            // NULL cells are written as "<null>" so a missing value cannot pass for the single
            // blank that empty fields are stored as.
            for (int i = 0; i < q.columnCount(); ++i)
                cols << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }

    // Titles only, in the order shown, for tests that check which refusals happened but not their
    // texts.
    QStringList titles() const {
        QStringList t;
        for (const auto& m : rec.shown())
            t << m.title;
        return t;
    }

    // Members are destroyed in reverse order, so the temporary folder holding the database is
    // removed after the state and recorder that refer to it.
    testenv::TempFolder dir;
    ui::RecordingMessageService rec;
    core::AppState s;
};

} // namespace

TEST_F(MasterImport, ClientsWithJapaneseTextApostropheAndBothLineEnds) {
    const auto r = run(ImportKind::Clients,
                       QStringLiteral("1\tC001\tO'Neil & Co.\t100-0001\t東京都千代田区\t03-1111-2222\t03-1111-3333\ta@b.jp\r\n"
                                      "2\tC002\t山田商店\t\t大阪府\t06\n"
                                      "3\tC003\tｱｲｳ商会\t\t\t\t\t\r\n"));
    EXPECT_EQ(r.added, 3);
    // On failure, prints every recorded text so an unexpected refusal can be read in the test log.
    EXPECT_TRUE(rec.shown().empty()) << rec.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rows(QStringLiteral("顧客マスタ")),
              (QStringList{QStringLiteral("1|C001|O'Neil & Co.|100-0001|東京都千代田区|03-1111-2222|03-1111-3333|a@b.jp"),
                           // an empty middle field is stored as a blank, not as its tab
                           QStringLiteral("2|C002|山田商店| |大阪府|06| | "),
                           QStringLiteral("3|C003|ｱｲｳ商会| | | | | ")}));
}

TEST_F(MasterImport, AutomaticNumbersTakeTheFirstFreeFromTheRowCount) {
    // Rows 0 (seed), 1 and 5: the row count is 3, so the free numbers are 3, 4, then 6.
    const auto r = run(ImportKind::Employees, QStringLiteral("1\tE1\ta\n5\tE5\tb\n\tE6\tc\nabc\tE7\td\n-3\tE8\te\n"));
    // All five lines land. The empty, non-numeric ("abc") and negative ("-3") numbers are each
    // treated as automatic and take 3, 4 and then 6 in file order, because 5 was already taken by
    // the second line.
    EXPECT_EQ(r.added, 5);
    QStringList numbers;
    // section(…, 0, 1) keeps just the number and code fields of each row.
    for (const QString& row : rows(QStringLiteral("社員マスタ")))
        numbers << row.section(QLatin1Char('|'), 0, 1);
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("1|E1"), QStringLiteral("3|E6"), QStringLiteral("4|E7"),
                                    QStringLiteral("5|E5"), QStringLiteral("6|E8")}));
}

// The comma in "1,0" is dropped as a digit-group separator, not read as a decimal point. The
// expected list is in number order, not file order, so C sits between A and B.
TEST_F(MasterImport, NumbersRoundHalfToEvenAndZeroIsAutomatic) {
    const auto r = run(ImportKind::Employees, QStringLiteral("2.5\tA\tx\n3.5\tB\tx\n0\tC\tx\n1,0\tD\tx\n"));
    EXPECT_EQ(r.added, 4);
    QStringList numbers;
    for (const QString& row : rows(QStringLiteral("社員マスタ")))
        numbers << row.section(QLatin1Char('|'), 0, 1);
    // 2.5 -> 2, 3.5 -> 4, 0 -> first free from count 3 = 3, "1,0" -> 10
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("2|A"), QStringLiteral("3|C"), QStringLiteral("4|B"), QStringLiteral("10|D")}));
}

TEST_F(MasterImport, RefusalsShowOneBoxEachWithTheirTitles) {
    struct Case {
        QString line;
        QString title;
    };
    // A line whose number field is a NUL character. It is expected under the duplicate title, and
    // its box text carries the NUL as written.
    const QString nul = QString(QChar(0)) + QStringLiteral("\tZ1\tz");
    const std::vector<Case> cases{
        {QStringLiteral("1\tE2\ttaken number"), kDup},
        {QStringLiteral("7\tE1\ttaken code"), kDup},
        {QStringLiteral("8\tXXXXXXXXXX\treserved code"), kReserved},
        {QStringLiteral("9\tE1234567890\tsame code after the cut"), kDup},
        {QStringLiteral("99999999999\tE9\tnumber beyond 32 bits"), kDup},
        {QStringLiteral("2147483647.5\tE10\tnumber rounding beyond 32 bits"), kDup},
        {nul, kDup},
    };
    // The second code is exactly ten characters long, the length a code is cut to, so the cut case
    // below collides with it.
    QString content = QStringLiteral("1\tE1\tfirst\n2\tE123456789\tcut to ten\n");
    for (const Case& c : cases)
        content += c.line + QLatin1Char('\n');
    const auto r = run(ImportKind::Employees, content);
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(r.refused, int(cases.size()));
    ASSERT_EQ(rec.shown().size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rec.shown()[i].title, cases[i].title) << i;
        // The box text is the fixed prefix, ending in an ideographic space, followed by the line
        // exactly as read, without its line end.
        EXPECT_EQ(rec.shown()[i].text, QStringLiteral("エラーデータ=　") + cases[i].line) << i;
        EXPECT_TRUE(rec.shown()[i].beepBefore) << i;
        EXPECT_EQ(rec.shown()[i].buttons, ui::Buttons::Ok);
        EXPECT_EQ(rec.shown()[i].icon, ui::Icon::None);
    }
    // Only the two accepted lines remain; no refused line leaves even part of a row behind.
    EXPECT_EQ(rows(QStringLiteral("社員マスタ")),
              (QStringList{QStringLiteral("1|E1|first"), QStringLiteral("2|E123456789|cut to ten")}));
}

// If codes were matched as patterns, A_ and A% would match A1, and A[ could fail as a malformed
// pattern. A case-insensitive comparison would refuse a1. Here all five must be accepted without a
// box.
TEST_F(MasterImport, CodesCompareExactlyWithoutPatterns) {
    const auto r = run(ImportKind::Employees,
                       QStringLiteral("1\tA1\tx\n2\tA_\tpattern one\n3\tA%\tpattern any\n4\tA[\tbad pattern\n5\ta1\tother case\n"));
    EXPECT_EQ(r.added, 5);
    EXPECT_TRUE(rec.shown().empty());
}

TEST_F(MasterImport, EmptyAndBlankLines) {
    // An empty line is a row of blanks with a number; a second one collides on the code " ";
    // a line of blanks is passed over without a message.
    const auto r = run(ImportKind::Clients, QStringLiteral("\r\n   \r\n\r\n"));
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(titles(), QStringList{kDup});
    // The one stored row has a blank in every field except the number.
    EXPECT_EQ(rows(QStringLiteral("顧客マスタ")), QStringList{QStringLiteral("1| | | | | | | ")});
}

TEST_F(MasterImport, GoodsValuesAndCategories) {
    const QString longCat = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"); // 25 characters
    const auto r = run(ImportKind::Goods,
                       QStringLiteral("1\tG1\tペン\t1,234\t1000.5\t800\t10\t12.5\t13.5\t文具\n"
                                      "2\tG2\t紙\tabc\t-5\t\t8.25\t\t\t事務用品\n"
                                      "3\tG3\tのり\t0\t0\t0\t0\t0\t0\t未定義\n"
                                      "4\tG4\t糊\n"
                                      "5\tG5\tはさみ\t1\t1\t1\t1\t2147483648\t0\t文具\n"
                                      "6\tG6\t定規\t99999999999\t1\t1\t1\t1\t0\t文具\n") +
                           QStringLiteral("7\tG7\tテープ\t1\t1\t1\t1\t1\t1\t") + longCat + QLatin1Char('\n') +
                           QStringLiteral("8\tG8\t箱\t1\t1\t1\t1\t1\t1\tABCDEFGHIJKLMNOPQRSxUVWXY\n"));
    EXPECT_EQ(titles(), (QStringList{kCategory, kCategory, kDup, kDup, kCategory}));
    // Three of eight lines land. Row 1 shows 1,234 becoming 12340000 and 12.5 and 13.5 rounding to
    // 12 and 14. Row 2 shows "abc", -5 and empty money fields becoming 0, while its seventh field
    // keeps 8.25 unrounded.
    EXPECT_EQ(r.added, 3);
    // Money is stored in ten-thousandths; stock rounds half to even.
    EXPECT_EQ(rows(QStringLiteral("商品マスタ")),
              (QStringList{QStringLiteral("1|G1|ペン|12340000|10005000|8000000|10|12|14|文具"),
                           QStringLiteral("2|G2|紙|0|0|0|8.25|0|0|事務用品"),
                           QStringLiteral("7|G7|テープ|10000|10000|10000|1|1|1|") + longCat.left(20)}));
    // The numbers and codes of the refused lines stay free.
    rec.clear();
    run(ImportKind::Goods, QStringLiteral("3\tG3\tのり\t0\t0\t0\t0\t0\t0\t文具\n"));
    EXPECT_TRUE(rec.shown().empty());
}

// Every case targets something that is not a readable regular file. countLines must return -1, or
// 0 for the two that read as empty. The import must flag fileError, raise exactly one beeping box
// and leave the employee table untouched.
TEST_F(MasterImport, FileErrorsChangeNothing) {
    struct Case {
        const char* what;
        std::function<QString()> prepare;
        // Defaults: the generic read-error text and a line count of -1; cases override only what
        // differs.
        QString says = QStringLiteral("ファイル読み込み中にエラーが発生しました。");
        int lines = -1;
    };
    const QString pipe = dir.path(QStringLiteral("pipe.txt"));
    const QString endless = dir.path(QStringLiteral("endless.txt"));
    // A prepare that cannot make its target, such as a pipe or link, returns an empty path, which
    // is still imported and must still give a file error.
    const std::vector<Case> cases{
        {"missing file", [&] { return dir.path(QStringLiteral("none.txt")); }},
        {"a folder", [&] { return dir.path(); }, QStringLiteral("」はフォルダのため、インポートできません。")},
        {"a pipe", [&] { return testenv::makePipe(pipe) ? pipe : QString(); }, QStringLiteral("」はパイプのため")},
        {"a device", [] { return QStringLiteral("/dev/zero"); }, QStringLiteral("/dev/zero」はデバイスのため")},
        {"a file with no end",
         [&] { return QFile::link(QStringLiteral("/proc/self/pagemap"), endless) ? endless : QString(); },
         QStringLiteral("endless.txt」は空のため、何もインポートしていません。"), 0},
        {"a file that says it is empty", [] { return QStringLiteral("/proc/self/status"); },
         QStringLiteral("status」は空のため"), 0},
    };
    for (const Case& c : cases) {
        rec.clear();
        const QString path = c.prepare();
        // Made for every case, not just the pipe, and checked after both countLines and the
        // import; it must never fire.
        testenv::PipeWatch watch(pipe);
        EXPECT_EQ(masters::countLines(path), c.lines) << c.what;
        const auto r = importMasterFile(s, ImportKind::Employees, path);
        EXPECT_FALSE(watch.fired()) << c.what;
        EXPECT_TRUE(r.fileError) << c.what;
        ASSERT_EQ(rec.shown().size(), 1u) << c.what;
        EXPECT_TRUE(rec.shown()[0].text.contains(c.says)) << rec.shown()[0].text.toStdString();
        // True only for the missing file: the file-in-use title belongs to that case alone.
        EXPECT_EQ(rec.shown()[0].title == kFileErrorTitle, c.what == std::string("missing file"));
        EXPECT_TRUE(rec.shown()[0].beepBefore);
    }
    EXPECT_TRUE(rows(QStringLiteral("社員マスタ")).isEmpty());
}

// Files as editors write them: UTF-8 is refused as such and a byte CP932 cannot read is named by its
// line; neither reaches the table. CP932 with the extension characters lands exactly.
TEST_F(MasterImport, FilesInOtherEncodingsAreRefusedPlainlyBeforeAnythingIsWritten) {
    // Kanji make the UTF-8 bytes differ from plain ASCII, which CP932 would read just the same and
    // could not be told apart.
    const QString utf8Lines = QStringLiteral("1\t東京\t佐藤\r\n2\tC2\t株式会社\r\n3\tC3\tx\r\n");
    // rows is the table expected after the import. It is empty for each refused file, even the one
    // whose first line is readable, so refusal comes before any row is written.
    struct Case {
        const char* what;
        QByteArray bytes;
        QString says; // part of the message; "" for a file that imports
        QStringList rows;
    } cases[] = {
        {"UTF-8 without mark", utf8Lines.toUtf8(), QStringLiteral("UTF-8で保存されています"), {}},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + utf8Lines.toUtf8(), QStringLiteral("UTF-8で保存されています"), {}},
        {"broken byte on line 2", QByteArray("1\tE1\tok\r\n2\tE2\t\x81\x20\r\n3\tE3\tok\r\n"),
         QStringLiteral("ファイルの2行目に、Shift_JIS（CP932）として読めないバイトがあります。"), {}},
        {"CP932 with extension characters", text::toCp932(QStringLiteral("1\tE①\t髙橋～\r\n2\tE2\t①②\r\n")), QString(),
         {QStringLiteral("1|E①|髙橋～"), QStringLiteral("2|E2|①②")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the table apart from the seed row so one case's rows cannot leak into the next
        // case's check.
        db::Database(s.gDbPath).execute(QStringLiteral("DELETE FROM 社員マスタ WHERE rowid > 1"));
        rec.clear();
        const QString file = dir.path(QStringLiteral("in.txt"));
        // Raw bytes, unconverted, so the importer sees exactly what an editor would have saved.
        writeBytes(file, c.bytes);
        const auto r = importMasterFile(s, ImportKind::Employees, file);
        EXPECT_EQ(rows(QStringLiteral("社員マスタ")), c.rows);
        if (c.says.isEmpty()) {
            EXPECT_FALSE(r.fileError);
            EXPECT_TRUE(rec.shown().empty());
            continue;
        }
        EXPECT_TRUE(r.fileError);
        ASSERT_EQ(rec.shown().size(), 1u);
        EXPECT_TRUE(rec.shown()[0].text.contains(c.says)) << rec.shown()[0].text.toStdString();
        // The message must also name the file it refers to.
        EXPECT_TRUE(rec.shown()[0].text.contains(file));
        EXPECT_NE(rec.shown()[0].title, kFileErrorTitle); // nobody else is using the file
        EXPECT_TRUE(rec.shown()[0].beepBefore);
    }
}

// With no database path, the import reports a file error under the same title as a file that
// cannot be opened.
TEST_F(MasterImport, NoDatabaseGivesTheFileError) {
    s.gDbPath.clear();
    const auto r = run(ImportKind::Clients, QStringLiteral("1\tC1\tx\n"));
    EXPECT_TRUE(r.fileError);
    EXPECT_EQ(titles(), QStringList{kFileErrorTitle});
}

// 12000 distinct lines and then a repeat of number 5, refused after all the earlier lines have
// landed. Progress is expected more than ten times and ends at 12001 of 12001, so the refused line
// counts too. The table then holds 12001 rows, the seed row included.
TEST_F(MasterImport, ManyLinesLandAcrossBatchesWithProgress) {
    QString content;
    for (int i = 1; i <= 12000; ++i)
        content += QStringLiteral("%1\tE%1\tname %1\r\n").arg(i);
    content += QStringLiteral("5\tdup\tx\r\n");
    const QString file = dir.path(QStringLiteral("many.txt"));
    writeCp932(file, content);
    int calls = 0, lastDone = -1, lastTotal = -1;
    // Records the number of calls and the last (done, total) pair for the checks below.
    const auto r = importMasterFile(s, ImportKind::Employees, file, [&](int done, int total) {
        ++calls;
        lastDone = done;
        lastTotal = total;
    });
    EXPECT_EQ(r.added, 12000);
    EXPECT_EQ(titles(), QStringList{kDup});
    EXPECT_GT(calls, 10);
    EXPECT_EQ(lastDone, 12001);
    EXPECT_EQ(lastTotal, 12001);
    EXPECT_EQ(masters::countLines(file), 12001);
    db::Database d(s.gDbPath);
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT count(*) FROM 社員マスタ")).toInt(), 12001);
}
