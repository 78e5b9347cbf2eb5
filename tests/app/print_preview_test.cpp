// Print and preview started from their menu items of the real main window: both give the same pages for
// the same data, no text runs past the page edge, the printer set-up is the one both use, a PDF is replaced
// only by a complete one, and the preview holds its pages as small recordings.
#include "support/MainRoad.h"

#include "db/Database.h"
#include "db/OleDate.h"
#include "db/Transaction.h"
#include "preview/PreviewBuild.h"
#include "preview/PreviewWindow.h"
#include "print/PageSetup.h"
#include "print/RecordingTarget.h"
#include "printing/PrintCommands.h"
#include "reports/ConditionDialog.h"
#include "reports/DefaultLayouts.h"
#include "reports/InvoiceScopeDialog.h"
#include "reports/Layout.h"
#include "reports/ProgressWait.h"
#include "reports/ReportKind.h"
#include "text/Cp932.h"
#include "ui/PrinterSetupBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

using mainroad::Program;
using namespace reports;

namespace {

// Wraps a whole count of yen as a db::Currency inside a QVariant, so that money columns can be
// bound like any other query parameter.
QVariant money(qint64 yen) { return QVariant::fromValue(db::Currency::fromUnits(yen)); }

// True when the text holds only ASCII spaces, CR, LF or the ideographic space U+3000, and so
// leaves no ink. An empty string also gives true. Both page readers and the edge check skip such
// entries.
bool drawsNothing(const QString& text) {
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QChar(0x3000))
            return false;
    return true;
}

// The printer queue is what cannot run here: a recording device of the page set-up's page stands in.
struct Recorded {
    // One recording per print job, in the order the jobs were opened. They are held by unique_ptr
    // because each RecordingDevice keeps a reference to its target, and that reference must stay
    // valid when the vector grows.
    std::vector<std::unique_ptr<print::RecordingTarget>> documents;
    QStringList queues; // the queue each document went to
    QStringList papers; // and the name of its paper
    // Counts calls to finish(). A test reads it before and after a print to tell whether a job was
    // completed, since an aborted job still leaves its recording in documents.
    int finished = 0;
};
// A PrintDevice that draws into a RecordingTarget owned by Recorded. finish() counts the job and
// reports success. abort() changes nothing, so an aborted job adds no finished count.
class RecordingDevice : public printing::PrintDevice {
public:
    RecordingDevice(Recorded& r, print::RecordingTarget& t) : r_(r), t_(t) {}
    print::RenderTarget& target() override { return t_; }
    // The comma operator bumps the counter first and then yields true as the result.
    bool finish() override { return ++r_.finished, true; }
    void abort() override {}

private:
    Recorded& r_;
    print::RecordingTarget& t_;
};

using Pages = std::vector<QStringList>;

// Every text the printer got lies within the page; the count of texts that draw something.
int expectWithinPage(const print::RecordingTarget& doc, const QSizeF& page) {
    // Width is estimated at display width × font size × 10 twips, and height at font size × 20
    // twips, with one twip of slack on each edge. The count of inked texts is returned so that
    // callers can demand more than zero; an empty document would otherwise pass every check.
    int drawn = 0;
    for (const auto& e : doc.entries()) {
        if (drawsNothing(e.text))
            continue;
        ++drawn;
        // For example, a text of display width 6 at size 10 is taken as 600 twips wide. It must
        // then start at x ≤ page width − 599.
        const double width = text::displayWidth(e.text) * e.fontSize * 10;
        EXPECT_GE(e.x, -1) << e.text.toStdString();
        EXPECT_LE(e.x + width, page.width() + 1) << e.text.toStdString();
        EXPECT_LE(e.y + e.fontSize * 20, page.height() + 1) << e.text.toStdString();
    }
    return drawn;
}

// Every text of every preview page lies within the page, measured as the preview measures it.
void expectWithinPage(const print::PageRecording& rec) {
    // A separate recording with the same scale is used only to measure text. Calling setFontSize
    // on it leaves the recording under test unchanged. The slack here is 15 units on the right and
    // bottom edges.
    print::PageRecording probe(rec.scaleWidth(), rec.scaleHeight());
    for (int n = 1; n <= rec.pageCount(); ++n)
        for (const auto& item : rec.items(n)) {
            probe.setFontSize(item.fontSize);
            EXPECT_LE(item.x + probe.textWidth(item.text), rec.scaleWidth() + 15) << item.text.toStdString();
            EXPECT_LE(item.y + probe.textHeight(item.text), rec.scaleHeight() + 15) << item.text.toStdString();
        }
}

// Groups the inked, non-appended texts by their 1-based page number, in drawing order. Entries
// marked appended are left out, so that only the pages proper are compared.
Pages pagesOf(const print::RecordingTarget& t) {
    Pages out;
    for (const auto& e : t.entries()) {
        if (e.appended || drawsNothing(e.text))
            continue;
        // Pads with empty pages when page numbers jump. For example, texts on pages 1 and 3 give
        // three lists, the middle one empty. The entry's page is taken to be at least 1.
        while (int(out.size()) < e.page)
            out.emplace_back();
        out[size_t(e.page - 1)] << e.text;
    }
    return out;
}

// Unlike the printer reader, every page from 1 to pageCount gets a list, even an empty one. Every
// item's text is kept, blank ones included.
Pages pagesOf(const print::PageRecording& r) {
    Pages out;
    for (int p = 1; p <= r.pageCount(); ++p) {
        out.emplace_back();
        for (const auto& item : r.items(p))
            out.back() << item.text;
    }
    return out;
}

class PrintAndPreview : public ::testing::Test {
protected:
    // The page set-up is reset so that a queue or paper chosen by an earlier test does not carry
    // over. The hooks are saved before any are changed, so that TearDown can put them all back.
    // The wait hook is replaced with one that returns at once. Finally every report's layout is
    // set to 20 lines.
    void SetUp() override {
        print::PageSetup::current().reset();
        saved = printing::printHooks();
        printing::printHooks().wait = [](double) {};
        ASSERT_FALSE(p.newDatabase(QStringLiteral("shop.vrd")).isEmpty());
        for (int kind = 1; kind <= kReportCount; ++kind)
            setLayout(kind, 20);
    }
    // Hooks are restored first, then the shared page set-up is reset again, which leaves nothing
    // behind for the next test.
    void TearDown() override {
        printing::printHooks() = saved;
        print::PageSetup::current().reset();
    }

    // From now on, each device request creates a fresh recording sized to the printable area of
    // the page set-up at the moment of the job. It also notes that set-up's queue and paper name.
    // The queue name passed to the hook is not used.
    void useRecordingPrinter() {
        printing::printHooks().device = [this](const QString&) -> std::unique_ptr<printing::PrintDevice> {
            const QSizeF page = print::PageSetup::current().printableTwips();
            recorded.documents.push_back(std::make_unique<print::RecordingTarget>(page.width(), page.height()));
            recorded.queues << print::PageSetup::current().queue();
            recorded.papers << print::PageSetup::current().layout().pageSize().name();
            return std::make_unique<RecordingDevice>(recorded, *recorded.documents.back());
        };
    }

    // Rewrites every MAXLINE=<digits> in the kind's default layout to the given count. The layout
    // checker must accept the result, and it also yields the count. The text and the count are
    // stored together at index kind, so the two never disagree.
    void setLayout(int kind, int maxLine) {
        QString text = DefaultLayoutText(kind);
        text.replace(QRegularExpression(QStringLiteral("MAXLINE=\\d+")), QStringLiteral("MAXLINE=%1").arg(maxLine));
        std::int32_t count = 0;
        ASSERT_TRUE(FrmtValidate(text, count));
        p.state().gFrmtText[size_t(kind)] = text;
        p.state().gFrmtCount[size_t(kind)] = count;
    }

    // n goods, clients, employees and orders (every other one paid, every fourth cancelled, 0 to 2 lines
    // each); texts as long as their fields allow, amounts in the millions.
    void fill(int n, bool longTexts = false) {
        // Field lengths come from the program's state, so the long texts fill exactly as many
        // characters as each field allows.
        const auto& len = p.state().gFieldLen;
        // Builds head plus number. With longTexts, it pads with U+3042 up to the field length, or
        // cuts to that length. For example, head 商品, i = 7 and a field of 10 give 商品7 followed by
        // seven U+3042.
        const auto text = [&](const QString& head, int i, int field) {
            QString t = head + QString::number(i);
            if (longTexts)
                t = t.leftJustified(len[size_t(field)], QChar(0x3042), true);
            return t;
        };
        db::Database d(p.state().gDbPath);
        db::Transaction tx(d);
        const auto& reserved = p.state().gReservedCode;
        // Clears the masters except the row holding each reserved code. Each fill therefore
        // replaces the previous data instead of adding to it.
        d.execute(QStringLiteral("DELETE FROM 商品マスタ WHERE 商品コード <> ?"), {reserved[core::kLenGoodsCode]});
        d.execute(QStringLiteral("DELETE FROM 顧客マスタ WHERE 顧客コード <> ?"), {reserved[core::kLenClientCode]});
        d.execute(QStringLiteral("DELETE FROM 社員マスタ WHERE 社員コード <> ?"), {reserved[core::kLenEmployeeCode]});
        // Orders and order lines go as well, all but number 0.
        d.execute(QStringLiteral("DELETE FROM 受注データ WHERE 受注No <> 0"));
        d.execute(QStringLiteral("DELETE FROM 受注個別データ WHERE 個別No <> 0"));
        // Line numbers run on across all orders, so that every order line gets its own number.
        int lineNo = 0;
        for (int i = 1; i <= n; ++i) {
            // Codes are zero-padded to four digits, so i = 5 gives G0005. The column check later
            // finds goods rows by the text G0.
            const QString goods = QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0'));
            const QString client = QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'));
            // The amounts are the same on every goods row. Odd i stores 3 and even i stores 9 in
            // the column after the third amount.
            d.execute(QStringLiteral("INSERT INTO 商品マスタ VALUES (?, ?, ?, ?, ?, ?, 10.0, ?, 5, ?)"),
                      {i, goods, text(QStringLiteral("商品"), i, core::kLenGoodsName), money(9876543), money(8765432),
                       money(7654321), i % 2 ? 3 : 9, QStringLiteral("文具")});
            // Odd i leaves the last bound column NULL, and even i stores 03-9.
            d.execute(QStringLiteral("INSERT INTO 顧客マスタ VALUES (?, ?, ?, '100-0001', ?, '03-1234-5678', ?, NULL)"),
                      {i, client, text(QStringLiteral("顧客"), i, core::kLenClientName),
                       text(QStringLiteral("東京都"), i, core::kLenAddress), i % 2 ? QVariant() : QVariant("03-9")});
            d.execute(QStringLiteral("INSERT INTO 社員マスタ VALUES (?, ?, ?)"),
                      {i, QStringLiteral("E%1").arg(i), text(QStringLiteral("社員"), i, core::kLenEmployeeName)});
            // The month is i % 12 + 1, so i = 1 falls in February and i = 12 in January.
            const double date = db::toOleDate(QDate(2024, i % 12 + 1, 1));
            // Odd i stores 0.0 as the second date, and even i stores the order date plus 30 days.
            // Every fourth i (i % 4 == 0) marks the order with X; the others get a blank.
            d.execute(QStringLiteral("INSERT INTO 受注データ VALUES (?, ?, 'E1', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {i, client, money(99999999), money(88888888), money(77777777), money(99999999), money(9999999),
                       money(99999), date, i % 2 ? 0.0 : date + 30, i % 4 ? QStringLiteral(" ") : QStringLiteral("X")});
            // i % 3 lines per order. For example, i = 1 gets one line, i = 2 gets two, and i = 3
            // gets none, so some orders have no lines at all.
            for (int l = 0; l < i % 3; ++l)
                d.execute(QStringLiteral("INSERT INTO 受注個別データ VALUES (?, ?, ?, 99, ?, ?, ?, ?, ?, ' ')"),
                          {++lineNo, i, goods, money(9999999), money(8888888), money(7777777), money(9999999),
                           money(999999)});
        }
        // The whole fill is written in one transaction, committed only here.
        tx.commit();
    }

    // Answers the report's dialogs as a person would: every year, every invoice.
    void answerDialogs(int kind) {
        // The handler is registered before the menu is triggered, because the dialog opens inside
        // the trigger. Invoices press command1(1). Kinds up to kRecD, and kLack, get no handler.
        // Every other kind presses OK on the condition dialog.
        if (kind == kInv) {
            mainroad::onNextModal([](QWidget* w) {
                if (auto* d = qobject_cast<InvoiceScopeDialog*>(w))
                    d->command1(1)->click();
            });
        } else if (!(kind <= kRecD || kind == kLack)) {
            mainroad::onNextModal([](QWidget* w) {
                if (auto* d = qobject_cast<ConditionDialog*>(w))
                    d->cmdOK()->click();
            });
        }
    }

    // The progress window closes itself once a build has ended; the menus are free again then.
    void progressWindowGone() {
        // Waits up to 3000 ms for the wait form to be gone or hidden. The result is not checked; a
        // print or preview simply starts after the wait.
        mainroad::waitFor([this] {
            const reports::frmEditWait* f = reports::gEditWaitForm(p.state());
            return !f || !f->isVisible();
        }, 3000);
    }

    // 印刷 > the report; the pages the printer got (none when nothing was sent).
    Pages print(int kind) {
        // The order matters. First the previous build's window must be gone. Then the recorder is
        // installed and the finished count noted before the dialogs are answered and the menu
        // fires. Only in that order can the job be seen. gPrintDone must be true even when no job
        // came out.
        progressWindowGone();
        useRecordingPrinter();
        const int before = recorded.finished;
        answerDialogs(kind);
        p.trigger(QStringLiteral("mnuPr") + ReportTag(kind));
        EXPECT_EQ(p.state().gPrintDone, core::kTrue);
        // No completed job means nothing reached the printer. The result is then an empty list
        // rather than the pages of an older recording.
        if (recorded.finished == before)
            return {};
        return pagesOf(*recorded.documents.back());
    }

    // 印刷プレビュー > the report, built; nullptr when the window closed after a message.
    QPointer<preview::frmPreview> openPreview(int kind) {
        progressWindowGone();
        answerDialogs(kind);
        p.trigger(QStringLiteral("mnuPv") + ReportTag(kind));
        // The window is found by scanning the top-level widgets; the last preview found is kept.
        // QPointer turns null on its own if the window is destroyed, for example after a message.
        QPointer<preview::frmPreview> w;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<preview::frmPreview*>(top))
                w = f;
        if (!w)
            return w;
        // First waits for the pages to be built or the window to go, then up to 500 ms more for it
        // to become enabled.
        mainroad::waitFor([&] { return !w || w->built(); });
        mainroad::waitFor([&] { return !w || w->isEnabled(); }, 500);
        return w;
    }
    // After Close, waits for the window to be destroyed, then up to 2000 ms for the main window to
    // be enabled again. Without this, the next menu trigger could find the menus still blocked.
    void closePreview(QPointer<preview::frmPreview>& w) {
        if (w)
            w->cmdClose()->click();
        mainroad::waitFor([&] { return !w; });
        mainroad::waitFor([&] { return p.window().isEnabled(); }, 2000);
    }
    // Gives no pages when the window closed, has no recording, or has zero pages. The window is
    // always closed before returning.
    Pages preview(int kind) {
        QPointer<preview::frmPreview> w = openPreview(kind);
        mainroad::waitFor([&] { return !w || w->isEnabled(); }, 300);
        Pages pages = w && w->recording() && w->pageCount() > 0 ? pagesOf(*w->recording()) : Pages();
        closePreview(w);
        return pages;
    }

    // A fresh program with its own database for each test.
    Program p;
    printing::PrintHooks saved;
    Recorded recorded;
};

TEST_F(PrintAndPreview, GiveTheSamePagesForTheSameDataAlsoOnExactMultiplesOfTheCapacity) {
    // With four lines per page, 4 and 8 rows fill their pages exactly. 1 and 5 rows leave part of
    // the last page empty.
    constexpr int kMaxLine = 4;
    for (int kind = 1; kind <= kReportCount; ++kind)
        setLayout(kind, kMaxLine);
    for (int n : {1, 4, 5, 8}) { // 4 and 8 fill their pages exactly
        fill(n);
        for (int kind = 1; kind <= kReportCount; ++kind) {
            SCOPED_TRACE(testing::Message() << n << " rows, " << ReportName(kind).toStdString());
            // Messages are cleared before each run, so that the print's messages and the preview's
            // messages are read apart.
            p.messages().clear();
            const Pages printed = print(kind);
            const QStringList printMessages = p.messages().texts();
            p.messages().clear();
            const Pages previewed = preview(kind);
            // Comparing the sizes first gives a shorter failure report when only the page count
            // differs.
            EXPECT_EQ(previewed.size(), printed.size());
            EXPECT_EQ(previewed, printed);
            for (const QStringList& page : printed) {
                // no page with the header alone: every page ends with its number after some data line
                ASSERT_GE(page.size(), 2);
                EXPECT_TRUE(page.back().startsWith(QStringLiteral("- ")));
            }
            // When nothing was printed, both the print and the preview must have shown at least
            // one message.
            if (printed.empty()) { // both then told the user why (the texts differ by design)
                EXPECT_FALSE(printMessages.isEmpty() || p.messages().texts().isEmpty());
            }
        }
    }
}

TEST_F(PrintAndPreview, NoReportDrawsTextBeyondTheEdgeOfTheDefaultPage) {
    // Thirty rows with every text at its full field length, to push columns toward the right edge.
    fill(30, true);
    // The printable size is read once, before the loop. No test step changes the page set-up in
    // between.
    const QSizeF page = print::PageSetup::current().printableTwips();
    for (int kind = 1; kind <= kReportCount; ++kind) {
        SCOPED_TRACE(ReportName(kind).toStdString());
        // The pages are not used here; the check reads the last recording directly.
        print(kind);
        ASSERT_FALSE(recorded.documents.empty());
        // The check needs at least one inked text, so an empty job cannot pass.
        EXPECT_GT(expectWithinPage(*recorded.documents.back(), page), 0);

        QPointer<preview::frmPreview> w = openPreview(kind);
        ASSERT_TRUE(w && w->recording());
        expectWithinPage(*w->recording());
        closePreview(w);
    }
}

// Names and categories of every kind (half-width kana, one cut short of its field by a wide character)
// move no column on the page printed or previewed: on each row of goods the amounts, the same on every
// row, and the category start at the same x.
TEST_F(PrintAndPreview, EveryColumnKeepsItsPlaceWhateverTheTextBeforeIt) {
    // Fills four rows, then overwrites the name and category of goods 1 to 4 (商品No = i + 1) with
    // the texts below.
    fill(4);
    const char* const texts[][2] = {{"Pen", "文房具"}, {"ｼｭﾚｯﾀﾞｰ A4", "用紙"}, {"aあいうえおかきくけこさ", "事務機器"},
                                    {"シュレッダー A4 クロス", "x"}};
    db::Database d(p.state().gDbPath);
    for (int i = 0; i < 4; ++i)
        d.execute(QStringLiteral("UPDATE 商品マスタ SET 商品名 = ?, 商品カテゴリ = ? WHERE 商品No = ?"),
                  {QString::fromUtf8(texts[i][0]), QString::fromUtf8(texts[i][1]), i + 1});
    // The x of the first glyph of the last seven words of each row that lists goods.
    const auto lastColumns = [](const auto& items, const auto& width) {
        std::map<double, std::pair<QString, QList<double>>> rows;
        for (const auto& e : items)
            for (qsizetype i = 0; i < e.text.size(); ++i)
                if (e.text[i] != u' ' && (i == 0 || e.text[i - 1] == u' '))
                    rows[e.y].first += e.text.mid(i, 2), rows[e.y].second << e.x + width(e.text.left(i), e.fontSize);
        QList<QList<double>> out;
        // Only rows whose text contains G0, the goods codes, are kept. From each, the x of its
        // last seven words is taken.
        for (const auto& [y, row] : rows)
            if (row.first.contains(QStringLiteral("G0")))
                out << row.second.last(7);
        return out;
    };
    print(kComm);
    // The printed side is measured with the same width formula as the edge check.
    const auto printed = lastColumns(recorded.documents.back()->entries(),
                                     [](const QString& s, double size) { return text::displayWidth(s) * size * 10; });
    QPointer<preview::frmPreview> w = openPreview(kComm);
    ASSERT_TRUE(w && w->recording());
    print::PageRecording probe(w->recording()->scaleWidth(), w->recording()->scaleHeight());
    // The preview side is measured the way the preview measures text, on page 1 only, since four
    // rows fit on it.
    const auto shown = lastColumns(w->recording()->items(1), [&](const QString& s, double size) {
        probe.setFontSize(size);
        return probe.textWidth(s);
    });
    closePreview(w);
    // Both printer and preview must give four rows, each identical to the first. A name of any
    // width then moves no later column.
    for (const auto& rows : {printed, shown}) {
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows, QList<QList<double>>(4, rows.front()));
    }
}

// Layouts the check lets through whose pages are far longer than any paper holds at their size (many
// rows, a header of hundreds of line breaks): print and preview each draw every page within the page,
// smaller as a whole, or refuse the layout with its message and draw nothing; where both draw, they give
// the same pages.
TEST_F(PrintAndPreview, ALongLayoutIsDrawnWithinThePageOrRefusedWithItsMessage) {
    // 160 rows is more than the layouts below hold on one page.
    fill(160);
    const QSizeF page = print::PageSetup::current().printableTwips();
    struct Case {
        int kind;
        int maxLine;
        // The case's header-break count replaces the value of the layout's first CRLF= entry.
        int headerBreaks; // of the header's first line
        // A case that fits must be accepted by both print and preview. A case that does not fit
        // may be refused by either, or both.
        bool fits;        // a smaller page holds it on paper and on screen: neither may refuse it
    } cases[] = {
        {kComm, 150, 2, true}, {kComm, 20, 300, true},  {kComm, 20, 1000, false}, {kComm, 500, 2, true},
        {kRecG, 150, 2, true}, {kInfA, 100, 200, true}, {kInv, 60, 400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ReportName(c.kind).toStdString() + " MAXLINE=" + std::to_string(c.maxLine) + " CRLF=" +
                     std::to_string(c.headerBreaks));
        QString text = DefaultLayoutText(c.kind);
        text.replace(QRegularExpression(QStringLiteral("MAXLINE=\\d+")), QStringLiteral("MAXLINE=%1").arg(c.maxLine));
        // The first CRLF= value is replaced up to the next CR. For example, CRLF=2 followed by CR
        // becomes CRLF=300 followed by CR.
        const qsizetype at = text.indexOf(QStringLiteral("CRLF="));
        ASSERT_GE(at, 0);
        text.replace(at, text.indexOf(QLatin1Char('\r'), at) - at, QStringLiteral("CRLF=%1").arg(c.headerBreaks));
        std::int32_t count = 0;
        ASSERT_TRUE(FrmtValidate(text, count));
        p.state().gFrmtText[size_t(c.kind)] = text;
        p.state().gFrmtCount[size_t(c.kind)] = count;
        // A refusal is recognised only by this exact message: the report's name followed by the
        // fixed text.
        const QString refusal = ReportName(c.kind) + QStringLiteral("のフォーマットデータが正しくありません。");

        p.messages().clear();
        const Pages printed = print(c.kind);
        // Refused or not, the print's messages are read before the preview clears them.
        const bool printRefused = p.messages().texts().contains(refusal);
        EXPECT_FALSE(c.fits && printRefused);
        if (printRefused) {
            EXPECT_TRUE(printed.empty());
        } else {
            ASSERT_FALSE(recorded.documents.empty());
            // The messages are printed on failure, to show why nothing was drawn.
            EXPECT_GT(expectWithinPage(*recorded.documents.back(), page), 0) << p.messages().texts().join('|').toStdString();
        }

        p.messages().clear();
        QPointer<preview::frmPreview> w = openPreview(c.kind);
        const bool previewRefused = p.messages().texts().contains(refusal);
        EXPECT_FALSE(c.fits && previewRefused);
        if (previewRefused) {
            // A refused preview either closed its window or built zero pages.
            EXPECT_TRUE(!w || w->pageCount() == 0);
        } else {
            ASSERT_TRUE(w && w->recording()) << p.messages().texts().join('|').toStdString();
            expectWithinPage(*w->recording());
            // Pages are compared only when both print and preview drew.
            if (!printRefused) {
                EXPECT_EQ(pagesOf(*w->recording()), printed);
            }
        }
        closePreview(w);
    }
}

// Opened from the menu, the preview is maximized. Its page is fitted to the page frame, and that
// same scale is stored in gPrintScale.
TEST_F(PrintAndPreview, PreviewFromTheMenuBuildsItsPagesAtTheMaximizedSize) {
    fill(3);
    QPointer<preview::frmPreview> w = openPreview(kComm);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isMaximized());
    const QSizeF page = print::PageSetup::current().printableTwips();
    // The page is given in pixels as twips divided by 15, the twips in one pixel at 96 dpi.
    const preview::PageFit fit = preview::FitPage(w->pageFrame()->width(), w->pageFrame()->height(),
                                                  w->toolbarHeight(), page.width() / 15, page.height() / 15);
    EXPECT_EQ(w->visiblePage()->size(), QSize(fit.width, fit.height));
    // The fitted page must take more than half the frame's height, so the preview was not sized
    // before it was maximized.
    EXPECT_GT(fit.height, w->pageFrame()->height() / 2);
    EXPECT_DOUBLE_EQ(reportState(p.state()).gPrintScale, fit.scale);
    EXPECT_EQ(w->visiblePage()->pixmap().size(), w->visiblePage()->size());
    closePreview(w);
}

// Where the picture holds drawing (not white), as fractions of its size.
QRectF inkBox(const QImage& image) {
    // Any pixel with gray value below 200 counts as ink. The box is returned as fractions of the
    // image size. For example, ink from x = 10 to 89 in a 100-pixel image gives left 0.1 and width
    // 0.79. An image with no ink gives a rectangle with negative width and height.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return QRectF(double(left) / image.width(), double(top) / image.height(), double(right - left) / image.width(),
                  double(bottom - top) / image.height());
}

// The page is drawn at the screen's pixels (sharp on a screen scaled by two: run so once more) and fitted
// again to every size the window takes, the page the user was on kept.
TEST_F(PrintAndPreview, ThePageIsDrawnAtTheScreensRatioAndFittedToEverySizeOfTheWindow) {
    // 45 rows give the preview at least two pages. After cmdFor, the window is expected to show
    // page 2 through every size change.
    fill(45);
    QPointer<preview::frmPreview> w = openPreview(kComm);
    ASSERT_TRUE(w);
    ASSERT_GE(w->pageCount(), 2);
    w->cmdFor()->click();
    const double ratio = w->devicePixelRatioF();
    // The exact ratio is checked only when the run sets QT_SCALE_FACTOR to 2. Otherwise any ratio
    // is taken and just reused below.
    if (qgetenv("QT_SCALE_FACTOR") == "2") {
        EXPECT_EQ(ratio, 2.0);
    }
    const QSizeF page = print::PageSetup::current().printableTwips();
    struct Step {
        const char* what;
        std::function<void(QWidget&)> act;
    };
    const std::vector<Step> steps{
        {"maximized, as it opens", [](QWidget&) {}},
        {"restored and made small", [](QWidget& f) { f.showNormal(), f.resize(420, 360); }},
        {"larger than it opened", [](QWidget& f) { f.resize(1400, 1100); }},
        {"wide and low", [](QWidget& f) { f.resize(900, 380); }},
        {"narrow and tall", [](QWidget& f) { f.resize(360, 700); }},
        {"maximized again", [](QWidget& f) { f.showMaximized(); }},
    };
    // The first step, the maximized window as it opens, sets the reference ink box that every
    // later step is compared with.
    QRectF firstInk;
    for (const Step& step : steps) {
        step.act(*w);
        QSize fitted;
        // The fit is recomputed on each poll, because the frame's size changes only once the
        // resize has been handled. The wait ends when the shown page matches the fit, or after
        // 2000 ms.
        mainroad::waitFor([&] {
            const preview::PageFit fit = preview::FitPage(w->pageFrame()->width(), w->pageFrame()->height(),
                                                          w->toolbarHeight(), page.width() / 15, page.height() / 15);
            fitted = QSize(fit.width, fit.height);
            return w->visiblePage()->size() == fitted;
        }, 2000);
        EXPECT_EQ(w->visiblePage()->size(), fitted) << step.what;
        // The page must lie wholly inside the frame, not merely have the right size.
        EXPECT_TRUE(w->pageFrame()->rect().contains(w->visiblePage()->geometry())) << step.what;
        EXPECT_EQ(w->page(), 2) << step.what;
        const QPixmap shown = w->visiblePage()->pixmap();
        EXPECT_EQ(shown.devicePixelRatio(), ratio) << step.what;
        // The pixmap holds device pixels, so its size is the fitted size times the ratio. For
        // example, 300×424 at ratio 2 gives 600×848.
        EXPECT_EQ(shown.size(), (QSizeF(fitted) * ratio).toSize()) << step.what;
        // The same page, only larger or smaller: its drawing takes the same part of the picture.
        const QRectF ink = inkBox(shown.toImage());
        if (firstInk.isNull())
            firstInk = ink;
        // Each edge of the ink may move by at most 3 % of the picture between sizes.
        for (auto [now, then] : {std::pair{ink.left(), firstInk.left()}, {ink.right(), firstInk.right()},
                                 {ink.top(), firstInk.top()}, {ink.bottom(), firstInk.bottom()}})
            EXPECT_NEAR(now, then, 0.03) << step.what;
    }
    closePreview(w);
}

TEST(PageFit, TheExampleOfAPageFittedByHeightAndOneFittedByWidth) {
    // The expected values trace as follows. The scale is the smaller of (310 − 10) / 200 = 1.5 and
    // (150 − 10) / 300 ≈ 0.467, so the page is fitted by height. Its height is 140, its width 200
    // × 0.467 ≈ 93, its top (150 − 140) / 2 = 5, and its left (310 − 93) / 2 rounded down to 108.
    const preview::PageFit byHeight = preview::FitPage(310, 150, 10, 200, 300);
    EXPECT_EQ(byHeight.width, 93);
    EXPECT_EQ(byHeight.height, 140);
    EXPECT_EQ(byHeight.top, 5);
    EXPECT_EQ(byHeight.left, 108);
    EXPECT_DOUBLE_EQ(byHeight.scale, 140.0 / 300);
    // Here (210 − 10) / 200 = 1 is smaller than (400 − 10) / 300 = 1.3. The page therefore keeps
    // 200×300 at scale 1, with left (210 − 200) / 2 = 5 and top (400 − 300) / 2 = 50.
    const preview::PageFit byWidth = preview::FitPage(210, 400, 10, 200, 300);
    EXPECT_EQ(byWidth.width, 200);
    EXPECT_EQ(byWidth.height, 300);
    EXPECT_EQ(byWidth.left, 5);
    EXPECT_EQ(byWidth.top, 50);
    EXPECT_DOUBLE_EQ(byWidth.scale, 1.0);
}

// Print queues stand in for the machine's, the first the default one, each taking A4 and A5 but レター室,
// whose own paper is the last of three of the same size; a test may take some away or stop the service.
class PrinterSetUp : public PrintAndPreview {
protected:
    // The program's queue functions are saved once per suite, then replaced by three functions:
    // the list of queues, each queue's own page, and the pages each queue takes. They read the
    // static listed_, so a test can change the queues between rows. An empty optional there means
    // the print service is down.
    static void SetUpTestSuite() {
        saved_ = print::printQueues();
        listed_ = QStringList{QStringLiteral("事務所"), QStringLiteral("倉庫"), letter_};
        print::printQueues() = {
            []() { return listed_; },
            [](const QString& q) { return q == letter_ ? letter(QStringLiteral("US Letter")) : QPageSize(QPageSize::A4); },
            [](const QString& q) {
                // レター室 offers two pages of the same letter size under different names. Its own
                // page, US Letter, is the last of them.
                return q == letter_ ? QList{letter(QStringLiteral("ANSI A")), letter(QStringLiteral("US Letter"))}
                                    : QList{QPageSize(QPageSize::A4), QPageSize(QPageSize::A5)};
            }};
    }
    // Restores the program's queue functions after the suite's last test.
    static void TearDownTestSuite() { print::printQueues() = saved_; }
    // An 8.5 × 11 inch page under the given name. Two such pages differ only by name.
    static QPageSize letter(const QString& name) { return QPageSize(QSizeF(8.5, 11), QPageSize::Inch, name); }
    static inline print::PrintQueues saved_;
    static inline std::optional<QStringList> listed_;
    static inline const QString letter_ = QStringLiteral("レター室");
};

TEST_F(PrinterSetUp, TheQueueAndPageChosenTakeThePrintAndThePreviewAndCancelChangesNothing) {
    fill(3);
    const struct {
        const char* queue;
        QPageSize::PageSizeId paper;
        bool landscape;
        QDialogButtonBox::StandardButton answer;
        const char* printsOn;
        QPageSize::PageSizeId printedPaper;
        bool printedLandscape;
        // This row's queue list, comma-separated. A null pointer means the service is down.
        const char* listed = "事務所,倉庫,レター室"; // none: the service is down
        const char* says = nullptr;                  // a word of the message the print gives
        const char* sent = nullptr;                  // the name of the paper the job names
    } rows[] = {
        {"倉庫", QPageSize::A5, true, QDialogButtonBox::Cancel, "事務所", QPageSize::A4, false},
        {"倉庫", QPageSize::A5, true, QDialogButtonBox::Ok, "倉庫", QPageSize::A5, true},
        {"倉庫", QPageSize::A5, true, QDialogButtonBox::Cancel, "事務所", QPageSize::A4, false, "事務所", "倉庫"},
        {"倉庫", QPageSize::A5, true, QDialogButtonBox::Cancel, "", QPageSize::A4, false, nullptr, "印刷サービス"},
        {"倉庫", QPageSize::A5, true, QDialogButtonBox::Cancel, "倉庫", QPageSize::A5, true},
        {"レター室", QPageSize::Letter, false, QDialogButtonBox::Ok, "レター室", QPageSize::Letter, false, "事務所,倉庫,レター室",
         nullptr, "US Letter"},
        {"倉庫", QPageSize::A5, true, QDialogButtonBox::Ok, "倉庫", QPageSize::A5, true},
        {"事務所", QPageSize::A4, false, QDialogButtonBox::Cancel, "倉庫", QPageSize::A5, true},
    };
    // The rows depend on their order, because the page set-up carries over from one row to the
    // next. A Cancel must leave the last choice made with OK. If the chosen queue leaves the list,
    // printing falls back to the first queue and names the chosen one. With the service down, the
    // print names no queue.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.answer);
        // The queue list is set before the box opens, so the box sees this row's list.
        listed_ = r.listed ? std::optional(QString::fromUtf8(r.listed).split(u',')) : std::nullopt;
        // The queue, paper and landscape state the box showed before any change, kept to compare
        // with the row's expected values.
        QStringList shown; // what the box showed as it opened
        mainroad::onNextModalOf<ui::PrinterSetupDialog>([&](ui::PrinterSetupDialog& box) {
            auto* paper = box.findChild<QComboBox*>(QStringLiteral("paper"));
            shown << box.findChild<QComboBox*>(QStringLiteral("queue"))->currentText() << paper->currentText()
                  << QString::number(box.findChild<QRadioButton*>(QStringLiteral("landscape"))->isChecked());
            // The serviceDown label exists exactly when the row lists no queues.
            EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("serviceDown")) != nullptr, !r.listed);
            box.findChild<QComboBox*>(QStringLiteral("queue"))->setCurrentText(QString::fromUtf8(r.queue));
            // Switching to another queue must select that queue's own page, listed first, before
            // the row's paper is chosen.
            if (shown.front() !=
                QString::fromUtf8(r.queue)) { // another queue comes with its own paper, listed first
                EXPECT_EQ(paper->currentIndex(), 0) << r.queue;
            }
            if (box.findChild<QComboBox*>(QStringLiteral("queue"))->currentText() == letter_) {
                EXPECT_EQ(paper->itemText(0), QStringLiteral("レター")); // the queue's own, in Japanese
            }
            box.findChild<QComboBox*>(QStringLiteral("paper"))->setCurrentText(QPageSize(r.paper).name());
            const QString turn = r.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait");
            box.findChild<QRadioButton*>(turn)->click();
            box.findChild<QDialogButtonBox*>()->button(r.answer)->click();
        });
        // The page set-up menu item may be unreachable while an earlier print still holds the
        // window, so the test waits for it.
        ASSERT_TRUE(mainroad::waitFor([&] { return p.reachable(QStringLiteral("mnuFilePageSetup")); }));
        ASSERT_TRUE(p.trigger(QStringLiteral("mnuFilePageSetup")));
        p.messages().clear();
        ASSERT_FALSE(print(kComm).empty());
        EXPECT_EQ(recorded.queues.back(), QString::fromUtf8(r.printsOn));
        // A row without a paper name compares the value with itself, so its paper name is not
        // checked.
        EXPECT_EQ(recorded.papers.back(), r.sent ? QString::fromUtf8(r.sent) : recorded.papers.back());
        // A row without a word requires that the message does not contain ?.
        EXPECT_EQ(p.messages().texts().join(QString()).contains(QString::fromUtf8(r.says ? r.says : "?")), r.says != nullptr);
        // After a Cancel, the box must have opened on the set-up that was then used to print:
        // queue, paper and orientation.
        if (r.answer == QDialogButtonBox::Cancel) {
            EXPECT_EQ(shown, (QStringList{QString::fromUtf8(r.printsOn), QPageSize(r.printedPaper).name(),
                                          QString::number(r.printedLandscape)}));
        }
        const print::RecordingTarget& job = *recorded.documents.back();
        // The paper's long side in twips (points × 20). For example, A4 at 842 points gives 16840.
        // The printable extent must lie between 80 % and 100 % of it.
        const double paperLong = QPageSize(r.printedPaper).size(QPageSize::Point).height() * 20;
        EXPECT_EQ(job.scaleWidth() > job.scaleHeight(), r.printedLandscape);
        EXPECT_LE(std::max(job.scaleWidth(), job.scaleHeight()), paperLong);
        EXPECT_GT(std::max(job.scaleWidth(), job.scaleHeight()), paperLong * 0.8);
        QPointer<preview::frmPreview> w = openPreview(kComm);
        ASSERT_TRUE(w);
        // The preview's page takes the same orientation as the printed job.
        EXPECT_EQ(w->visiblePage()->width() > w->visiblePage()->height(), r.printedLandscape);
        closePreview(w);
    }

    // The real device, here where Qt knows no queue: a PDF of the chosen page.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine prints to a queue";
    // The program's own device is used. The last row left 倉庫 with A5 landscape, so the PDF's
    // MediaBox must be wider than it is tall.
    printing::printHooks().device = saved.device;
    ASSERT_TRUE(mainroad::waitFor([&] { return p.reachable(QStringLiteral("mnuPrComm")); }));
    p.trigger(QStringLiteral("mnuPrComm"));
    QFile pdf(QDir(printing::PdfFallbackFolder()).filePath(QStringLiteral("商品マスタ.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << p.messages().texts().join('|').toStdString();
    const QByteArray bytes = pdf.readAll();
    const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(bytes));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble());
}

TEST_F(PrinterSetUp, APrintTheQueueRefusesGoesToAPdfAndOneToAStoppedQueueSaysItWaits) {
    fill(3);
    // Only send and state are replaced below; the program's own device and the rest of the queue
    // functions stay.
    printing::printHooks().device = saved.device; // the real device; CUPS's answer is the stand-in's
    // The destructor puts the queue functions back at every exit from the test, an ASSERT failure
    // included.
    const struct Restore {
        print::PrintQueues was = print::printQueues();
        ~Restore() { print::printQueues() = was; }
    } restore;
    // They are static so that the lambdas, which capture nothing, can reach them. Each row sets
    // answer before printing.
    static print::QueueReply answer;
    static QStringList sentTo;
    print::printQueues().send = [](const QString& queue, const QString& pdf, const QString&,
                                   const QPageLayout&) {
        // Records the queue, and whether the PDF already existed when it was sent.
        sentTo << queue + (QFile::exists(pdf) ? QStringLiteral(" pdf") : QStringLiteral(" none"));
        return answer;
    };
    print::printQueues().state = [](const QString&) { return answer.state; };
    const QString pdf = QDir(printing::PdfFallbackFolder()).filePath(QStringLiteral("商品マスタ.pdf"));
    const struct {
        print::QueueReply answer;
        const char* box;  // beside the queue's name
        const char* says; // in the message, "" for none
        bool toFile;
    } rows[] = {
        {{false,
          QStringLiteral(
              "プリンタ 事務所 が印刷を受け付けていません（CUPS: server-error-not-accepting-jobs）。"),
          {false, false, QStringLiteral("none")}},
         "（受け付け停止中）",
         "server-error-not-accepting-jobs）。\n商品マスタは代わりに PDF ファイル",
         true},
        {{true, {}, {true, true, QStringLiteral("paused")}},
         "（停止中）",
         "停止中です（CUPS: paused）",
         false},
        {{true, {}, {}}, "", "", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.box);
        answer = r.answer;
        // The PDF is removed first, so its presence afterwards reflects this row alone.
        QFile::remove(pdf);
        QString besideName;
        // Reads the text beside the queue's name, then closes the box without changes.
        mainroad::onNextModalOf<ui::PrinterSetupDialog>([&](ui::PrinterSetupDialog& box) {
            besideName = box.findChild<QLabel*>(QStringLiteral("queueState"))->text();
            box.reject();
        });
        ASSERT_TRUE(mainroad::waitFor([&] { return p.reachable(QStringLiteral("mnuFilePageSetup")); }));
        ASSERT_TRUE(p.trigger(QStringLiteral("mnuFilePageSetup")));
        EXPECT_EQ(besideName, QString::fromUtf8(r.box));
        p.messages().clear();
        sentTo.clear();
        ASSERT_TRUE(mainroad::waitFor([&] { return p.reachable(QStringLiteral("mnuPrComm")); }));
        p.trigger(QStringLiteral("mnuPrComm"));
        // Each print goes to 事務所 exactly once, with the PDF already written.
        EXPECT_EQ(sentTo, QStringList{QStringLiteral("事務所 pdf")});
        const QString told = p.messages().texts().join(u'|');
        // An empty says requires that no message was shown at all.
        EXPECT_TRUE(*r.says ? told.contains(QString::fromUtf8(r.says)) : told.isEmpty())
            << told.toStdString();
        // The PDF is kept exactly when the queue refused the job. Otherwise the status bar reports
        // the job as sent.
        EXPECT_EQ(QFile::exists(pdf), r.toFile);
        EXPECT_EQ(p.window().statusText(1).contains(QStringLiteral("送りました")), !r.toFile);
    }
}

TEST_F(PrinterSetUp, TheBoxFollowsTheServiceAsTheFileMenuOpensOrAPrintFindsIt) {
    fill(3);
    auto* file = p.window().findChild<QMenu*>(QStringLiteral("mnuFile"));
    ASSERT_NE(file, nullptr);
    // The suite's full list is saved here and put back at the end, since listed_ is shared with
    // the suite's other tests.
    const std::optional<QStringList> queues = listed_;
    const struct {
        std::optional<QStringList> listed; // nothing: the service is down
        bool byPrint;
        bool box;
    } rows[] = {{QStringList{}, false, false}, {std::nullopt, false, false}, {queues, false, true},
                {std::nullopt, true, true},    {QStringList{}, true, false}, {queues, true, true}};
    for (const auto& r : rows) {
        listed_ = r.listed;
        if (r.byPrint) {
            print(kComm);
        } else {
            // Popping the menu up and hiding it again makes the File menu update the item, without
            // choosing anything.
            file->popup(QPoint());
            file->hide();
        }
        EXPECT_EQ(p.window().item(QStringLiteral("mnuFilePageSetup"))->isVisible(), r.box)
            << r.byPrint << r.box;
    }
    listed_ = queues;
}

TEST_F(PrintAndPreview, APdfIsReplacedOnlyByACompleteOneAndTheStatusBarSaysWhereItWent) {
    // The PDF path applies only where there is no print queue.
    if (print::PageSetup::hasPrintQueue())
        GTEST_SKIP() << "this machine prints to a queue";
    fill(45);
    const QString path = QDir(printing::PdfFallbackFolder()).filePath(QStringLiteral("商品マスタ.pdf"));
    // The old file is removed, so the first print must write the PDF itself.
    QFile::remove(path);
    p.trigger(QStringLiteral("mnuPrComm"));
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << p.messages().texts().join('|').toStdString();
    const QByteArray good = pdf.readAll();
    pdf.close();
    EXPECT_TRUE(good.startsWith("%PDF"));
    EXPECT_TRUE(good.trimmed().endsWith("%%EOF"));
    EXPECT_TRUE(p.window().statusText(1).contains(QDir::toNativeSeparators(path)));

    // A print that fails half way (here: after twenty rows) leaves the earlier file byte for byte.
    int rows = 0;
    // The 20th call throws, ending the print part way through. rows lives until the end of the
    // test, and TearDown restores the hooks.
    printing::printHooks().yield = [&rows] {
        if (++rows == 20)
            throw std::runtime_error("the printer went away");
    };
    p.messages().clear();
    // The menu comes back once the print has let go of the window.
    ASSERT_TRUE(mainroad::waitFor([&] { return p.reachable(QStringLiteral("mnuPrComm")); }));
    ASSERT_TRUE(p.trigger(QStringLiteral("mnuPrComm")));
    // Exactly one message, with the title the print uses for this failure.
    ASSERT_EQ(p.messages().shown().size(), 1u);
    EXPECT_EQ(p.messages().shown().front().title, QStringLiteral("データベース読み込み中にエラーが発生しました"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The earlier PDF must be unchanged byte for byte, and no file ending .part may be left in the
    // folder.
    EXPECT_EQ(pdf.readAll(), good);
    const QStringList left = QDir(printing::PdfFallbackFolder()).entryList(QDir::Files);
    EXPECT_EQ(left.filter(QStringLiteral(".part")), QStringList());
}

TEST_F(PrintAndPreview, APreviewOfTwoThousandPagesHoldsLittleMemory) {
    // One line per page makes 2000 goods rows give 2000 pages.
    setLayout(kComm, 1);
    fill(2000);
    QPointer<preview::frmPreview> w = openPreview(kComm);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->pageCount(), 2000);
    // A page as a picture of the screen takes about 2 MB; as a recording it takes a few hundred bytes.
    ASSERT_NE(w->recording(), nullptr);
    // The whole recording must stay under 8 MiB (8 << 20 = 8388608 bytes), about 4 KiB a page.
    EXPECT_LT(w->recording()->bytes(), std::size_t(8) << 20);
    // Pages 1, 501, 1001 and 1501 are drawn from the recording on demand, and each must give an
    // image.
    for (int i = 1; i < 2000; i += 500) {
        const QImage page = w->pageImage(i);
        EXPECT_FALSE(page.isNull());
    }
    closePreview(w);
}

} // namespace

TEST_F(PrintAndPreview, PrintFromThePreviewSendsItsPagesThroughThePrintCommandAndCloses) {
    fill(45);
    // The pages of a print from the menu, to compare with what the preview later prints.
    const Pages printed = print(kComm);
    QPointer<preview::frmPreview> w = openPreview(kComm);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->recording());
    const Pages shown = pagesOf(*w->recording());
    // The device is installed again, and finished is noted just before the click, so that only the
    // preview's job is counted.
    useRecordingPrinter();
    const int before = recorded.finished;
    w->cmdPrint()->click();
    // The preview closes itself after printing, which turns the QPointer null.
    mainroad::waitFor([&] { return !w; });
    EXPECT_FALSE(w);
    ASSERT_EQ(recorded.finished, before + 1);
    EXPECT_EQ(pagesOf(*recorded.documents.back()), shown);
    EXPECT_EQ(shown, printed);
    // Printing from the preview must leave gPrintMode false, and the main window must be enabled
    // again within 2000 ms.
    EXPECT_EQ(p.state().gPrintMode, core::kFalse);
    mainroad::waitFor([&] { return p.window().isEnabled(); }, 2000);
    EXPECT_TRUE(p.window().isEnabled());
}
