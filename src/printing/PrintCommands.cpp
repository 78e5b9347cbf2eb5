/*
 * Defines the fourteen print reports (menu command, dialog variant, message name, tables read,
 * line test and page spec) and runs one report's print command from start to finish.
 * RunPrintCommand calls the condition or invoice dialogs, then PrintPrepare. PrintPrepare checks
 * the layout, opens a kept connection, counts rows and opens the readers through OpenReaders.
 * RunPages then draws onto the device that printHooks supplies, and the outcome is turned into a
 * finish or abort plus a message or status line. The steps talk through the shared core::AppState,
 * mainly gProgressCount, the gCond* and gInv* fields, and through the PrintJob that carries the
 * readers and status from preparation to the page loop.
 */
#include "printing/PrintCommands.h"

#include "core/FileProblems.h"
#include "core/MasterNames.h"

#include "core/MainFrame.h"
#include "core/Numbers.h"
#include "db/Database.h"
#include "frame/WindowRegistry.h"
#include "print/PageSetup.h"
#include "printing/PrinterDevice.h"
#include "reports/ProgressWait.h"
#include "reports/Renderers.h"
#include "reports/ReportKind.h"
#include "ui/MessageService.h"
#include "ui/WindowHelpers.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <stdexcept>

namespace printing {

using namespace reports;

namespace {

// Shown when the tested table holds no more than its seed row, or for the goods-by-order report
// when the order lines hold no more than theirs.
const QString kEmptyText = QStringLiteral("データが空です。");
const QString kNotSentTitle = QStringLiteral("印刷に失敗しました");
const QString kDbErrorTitle = QStringLiteral("データベース読み込み中にエラーが発生しました");
// Shown both for a damaged database (a table with no rows at all) and for exceptions caught while
// reading, behind the text core::dbFailureText builds.
const QString kDbErrorText = QStringLiteral(
    "このエラーは該当データベースをデータベース複製ユーティリティ、データベース最適化ユーティリティ、"
    "またはVarnox以外のプログラムで他の人が使用している場合やプリンタが正しく設定されていない場合に起こることがあります。");

// Changes the cursor on top of the override stack instead of pushing another, so repeated calls
// add at most one entry and defaultPointer's loop stays short.
void busyPointer() {
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

// Pops every override cursor, including any pushed elsewhere, so one call ends the busy state
// however many busyPointer calls came before.
void defaultPointer() {
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// Does nothing when there is no main form or it has no window, as when printing runs without the
// main frame.
void setMainEnabled(core::AppState& app, bool enabled) {
    if (app.gMainForm && app.gMainForm->window())
        app.gMainForm->window()->setEnabled(enabled);
}

// What every failure after the database work began does: the progress window may close, the user is told.
void failurePath(core::AppState& app, const QString& text, const QString& title) {
    // Setting -1 before the one-second wait gives the progress window that time to go before the
    // modal error box appears.
    app.gProgressCount = -1;
    printHooks().wait(1);
    defaultPointer();
    ui::messages().error(text, title);
}

// A document that did not get out whole: the user is told where it did not go, in a box and on the
// status bar, and that an earlier file is as it was.
void notSent(core::AppState& app, const PrintDevice& device, const QString& name) {
    // The status names a file or a printer by what the device wrote to. The cause prefers the
    // queue's own refusal text over the generic disk or printer hint.
    const QString where = QDir::toNativeSeparators(device.destination());
    const QString status = device.toFile()
                               ? name + QStringLiteral("を ") + where + QStringLiteral(" に保存できませんでした。")
                               : name + QStringLiteral("をプリンタ ") + where + QStringLiteral(" に送れませんでした。");
    const QString refusal = device.reply().refusal;
    const QString cause = !refusal.isEmpty() ? refusal
                          : device.toFile()
                              ? QStringLiteral("このエラーはディスクの空きが足りない場合や、フォルダに書き込"
                                               "めない場合に起こることがあります。\n"
                                               "前に保存したファイルは書き換えていません。")
                              : QStringLiteral("このエラーはプリンタが正しく設定されていない場合や、プリンタ"
                                               "につながらない場合に起こることがあります。");
    if (app.gMainForm)
        app.gMainForm->showStatusMessage(status);
    // The status line is reused as the first line of the error box, with the cause below it.
    failurePath(app, status + QStringLiteral("\n") + cause, kNotSentTitle);
}

// A document that went elsewhere than the queue it was meant for: whoever waits at that printer is told
// why and where it went.
QString elsewhere(const print::PageSetup::Route& route, const PrintDevice& device, const QString& name) {
    // An empty meant queue means the document went where it was meant to go. The empty string is
    // then dropped by the trimmed join in RunPrintCommand.
    if (route.meant.isEmpty()) return {};
    // Tells a service that could not be reached apart from a named queue that no longer exists.
    const QString why = route.serviceDown
                            ? QStringLiteral("印刷サービスにつながらないため、プリンタ ") + route.meant +
                                  QStringLiteral(" で印刷できませんでした。")
                            : QStringLiteral("プリンタ ") + route.meant + QStringLiteral(" が見つかりません。");
    // A printer fallback always reports the current page setup's paper and portrait orientation,
    // as the document was sent with those.
    const QString instead =
        device.toFile()
            ? name + QStringLiteral("は代わりに PDF ファイル ") + QDir::toNativeSeparators(device.destination()) +
                  QStringLiteral(" に保存しました。")
            : name + QStringLiteral("は代わりに既定のプリンタ ") + route.queue + QStringLiteral(" に、そのプリンタの用紙 ") +
                  print::paperName(print::PageSetup::current().layout().pageSize()) +
                  QStringLiteral("・縦で送りました。");
    // Where the queue it went to refused it too, that answer says where it went.
    return device.reply().refusal.isEmpty() ? why + QStringLiteral("\n") + instead : why;
}

// What the queue answered, where it is not the usual: it refused the document, which went to a PDF file
// instead, or it is stopped and the document waits there.
QString queueAnswer(const PrintDevice& device, const QString& name) {
    // A refusal outranks the queue state. Otherwise a message comes only when the queue took the
    // document and its state has a text, as for a stopped queue.
    const print::QueueReply reply = device.reply();
    if (!reply.refusal.isEmpty())
        return reply.refusal + QStringLiteral("\n") + name + QStringLiteral("は代わりに PDF ファイル ") +
               QDir::toNativeSeparators(device.destination()) + QStringLiteral(" に保存しました。");
    const QString state = print::queueStateText(reply.state);
    if (!reply.taken || state.isEmpty()) return {};
    return QStringLiteral("プリンタ ") + device.destination() + QStringLiteral(" は") + state +
           QStringLiteral("です（CUPS: ") + reply.state.reasons + QStringLiteral("）。\n") + name +
           QStringLiteral("はそのプリンタで、印刷が再開されるまで待っています。");
}

// Turns the UTF-8 literals of table and field names into QStrings; used for every name in the
// report table.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// What the order filters pass, as conditions on the stored values: a paid order's date reads as a
// number other than 0, a cancelled order's mark is "X". Anything else may read as unpaid.
const char* const kPaidWhere = "o.入金日 <> 0";
// Written as the negation of a typed test so that NULL, text and 0 all count as unpaid. For a NULL
// date, typeof gives 'null', the AND is false and NOT makes it true, whereas a bare "o.入金日 = 0"
// would drop the row. This matches OrderIsPaid, where Null reads as 0.
const char* const kUnpaidWhere = "NOT (typeof(o.入金日) IN ('integer', 'real') AND o.入金日 <> 0)";
// Narrows the read to the rows orderDetailPages keeps with cancelledOnly, whose mark must be
// exactly "X".
const char* const kCancelledWhere = "o.キャンセル = 'X'";
// Goods whose stock is over the reorder point, both stored as whole numbers the records hold, are never
// short; any other row is left to the report's own test.
const char* const kShortWhere = "NOT (typeof(o.在庫量) = 'integer' AND typeof(o.在庫発注点) = 'integer' AND "
                                "o.在庫量 BETWEEN -2147483648 AND 2147483647 AND "
                                "o.在庫発注点 BETWEEN -2147483648 AND 2147483647 AND o.在庫量 > o.在庫発注点)";

// Fills only the table-family fields; the order, line and row filters keep their defaults.
PageSpec tableSpec(int kind, const char* keyField, int reservedIndex, Fill fill, Renderer header, Renderer data,
                   bool (*printTest)(const ReportState&) = nullptr) {
    PageSpec p;
    p.kind = kind;
    p.family = PageFamily::Table;
    p.keyField = s(keyField);
    p.reservedIndex = reservedIndex;
    p.fill = fill;
    p.printTest = printTest;
    p.header = header;
    p.data = data;
    return p;
}

// An empty codeField becomes an empty QString. OrderPages then passes every code and adds no code
// to the condition title.
PageSpec orderSpec(int kind, PageFamily family, Fill fill, Renderer header, Renderer data,
                   bool (*filter)(const Rows&) = nullptr, const char* codeField = "",
                   const char* codeLabel = "") {
    PageSpec p;
    p.kind = kind;
    p.family = family;
    p.fill = fill;
    p.header = header;
    p.data = data;
    p.orderFilter = filter;
    p.codeField = s(codeField);
    p.codeLabel = s(codeLabel);
    return p;
}

// A cancelled-only report also narrows the read with kCancelledWhere, so the loop's "X" test and
// the SQL condition pass the same rows.
PageSpec detailSpec(int kind, bool cancelledOnly, Fill fill, Fill fillLine, Renderer header, Renderer header2,
                    Renderer data, Renderer data2) {
    PageSpec p = orderSpec(kind, PageFamily::OrderDetail, fill, header, data);
    p.cancelledOnly = cancelledOnly;
    if (cancelledOnly) p.rowWhere = kCancelledWhere;
    p.fillLine = fillLine;
    p.header2 = header2;
    p.data2 = data2;
    return p;
}

// Named so it fits the orderFilter pointer type alongside OrderIsPaid.
bool isUnpaid(const Rows& t) { return !OrderIsPaid(t); }

// Invoice scopes the dialogs leave.
constexpr std::int32_t kScopeChoose = 2;
// Set before the invoice dialog opens, so a dialog closed without choosing leaves this value and
// the command stops.
constexpr std::int32_t kScopeCancel = 3;

// Indices into app.gReservedCode, passed as reservedIndex so tablePages skips the row whose key
// equals that reserved code.
constexpr int kGoodsCode = 0;
constexpr int kClientCode = 2;
constexpr int kEmployeeCode = 9;

// Entries are searched in this order by FindPrintReport and PrintReportOfKind, so the first entry
// with a command or kind wins.
std::vector<PrintReport> buildReports() {
    const QStringList goods{s("商品マスタ")};
    const QStringList orders{s("受注データ")};
    const QStringList ordersLines{s("受注データ"), s("受注個別データ")};
    using V = CommandVariant;
    using F = PageFamily;
    std::vector<PrintReport> r;
    r.push_back({s("mnuPrComm"), V::Table, s("商品マスタ"), goods, false,
                 tableSpec(kComm, "商品コード", kGoodsCode,
                           [](ReportState& rs, const FieldGetter& g) { rs.gRecComm = goodsRecFrom(g); },
                           RenderHeaderComm, RenderDataComm)});
    r.push_back({s("mnuPrCli"), V::Table, s("顧客マスタ"), {s("顧客マスタ")}, false,
                 tableSpec(kCli, "顧客コード", kClientCode,
                           [](ReportState& rs, const FieldGetter& g) { rs.gRecCli = clientRecFrom(g); },
                           RenderHeaderCli, RenderDataCli)});
    r.push_back({s("mnuPrEmp"), V::Table, s("社員マスタ"), {s("社員マスタ")}, false,
                 tableSpec(kEmp, "社員コード", kEmployeeCode,
                           [](ReportState& rs, const FieldGetter& g) { rs.gRecEmp = employeeRecFrom(g); },
                           RenderHeaderEmp, RenderDataEmp)});
    // A reserved index of -1 makes tablePages skip the row whose number key is 0, the seed row of
    // the order tables.
    r.push_back({s("mnuPrRecG"), V::OrderTable, s("受注データ"), orders, false,
                 tableSpec(kRecG, "受注No", -1,
                           [](ReportState& rs, const FieldGetter& g) { rs.gRecRecG = orderRecFrom(g); },
                           RenderHeaderRecG, RenderDataRecG)});
    r.push_back({s("mnuPrRecD"), V::OrderTable, s("受注個別データ"), {s("受注個別データ")}, false,
                 tableSpec(kRecD, "個別No", -1,
                           [](ReportState& rs, const FieldGetter& g) { rs.gRecRecD = orderLineRecFrom(g); },
                           RenderHeaderRecD, RenderDataRecD)});
    {
        // The invoice spec has no renderers or fill. invoicePages calls the invoice renderers
        // directly and builds its own records, and the column lists keep the read to the fields
        // those records use.
        PageSpec inv;
        inv.kind = kInv;
        inv.family = F::Invoice;
        inv.orderColumns = "o.受注No, o.顧客コード, o.受注日付, o.入金日, o.販売金額, o.消費税額, o.送料";
        inv.lineColumns = "l.商品コード, l.個数, l.個別販売価格, l.個別消費税";
        // The client and goods tables are listed for the names OpenReaders loads. Only the first
        // table is counted as the tested one.
        r.push_back({s("mnuPrInv"), V::Invoice, s("請求書"),
                     {s("受注データ"), s("顧客マスタ"), s("商品マスタ"), s("受注個別データ")}, false, inv});
    }
    r.push_back({s("mnuPrInfA"), V::Condition, s("受注情報"), ordersLines, false,
                 detailSpec(kInfA, false, [](ReportState& rs, const FieldGetter& g) { rs.gRecInfA = orderRecFrom(g); },
                            [](ReportState& rs, const FieldGetter& g) { rs.gRecInfALine = orderLineRecFrom(g); },
                            RenderHeaderInfA, RenderHeader2InfA, RenderDataInfA, RenderData2InfA)});
    // The only report whose line-table test is on: an order table with rows but only the seed line
    // counts as empty here.
    r.push_back({s("mnuPrInfM"), V::Condition, s("商品別受注情報"), ordersLines, true,
                 orderSpec(kInfM, F::OrderLines,
                           [](ReportState& rs, const FieldGetter& g) { rs.gRecInfM = orderLineRecFrom(g); },
                           RenderHeaderInfM, RenderDataInfM, nullptr, "商品コード", "商品コード=")});
    r.push_back({s("mnuPrInfC"), V::Condition, s("顧客別受注情報"), orders, false,
                 orderSpec(kInfC, F::OrderList,
                           [](ReportState& rs, const FieldGetter& g) { rs.gRecInfC = orderRecFrom(g); },
                           RenderHeaderInfC, RenderDataInfC, nullptr, "顧客コード", "顧客コード=")});
    r.push_back({s("mnuPrInfS"), V::Condition, s("社員別受注情報"), orders, false,
                 orderSpec(kInfS, F::OrderList,
                           [](ReportState& rs, const FieldGetter& g) { rs.gRecInfS = orderRecFrom(g); },
                           RenderHeaderInfS, RenderDataInfS, nullptr, "社員コード", "社員コード=")});
    r.push_back({s("mnuPrCncl"), V::Condition, s("受注キャンセル情報"), ordersLines, false,
                 detailSpec(kCncl, true, [](ReportState& rs, const FieldGetter& g) { rs.gRecCncl = orderRecFrom(g); },
                            [](ReportState& rs, const FieldGetter& g) { rs.gRecCnclLine = orderLineRecFrom(g); },
                            RenderHeaderCncl, RenderHeader2Cncl, RenderDataCncl, RenderData2Cncl)});
    r.push_back({s("mnuPrLack"), V::Table, s("在庫不足商品一覧"), goods, false,
                 tableSpec(
                     kLack, "商品コード", kGoodsCode,
                     [](ReportState& rs, const FieldGetter& g) { rs.gRecLack = goodsRecFrom(g); }, RenderHeaderLack,
                     RenderDataLack, [](const ReportState& rs) { return rs.gRecLack.在庫量 <= rs.gRecLack.在庫発注点; })});
    // Set after the push because tableSpec has no parameter for a row condition.
    r.back().pages.rowWhere = kShortWhere;
    r.push_back({s("mnuPrGetD"), V::Condition, s("入金済み受注一覧"), orders, false,
                 orderSpec(kGetD, F::OrderList,
                           [](ReportState& rs, const FieldGetter& g) { rs.gRecGetD = orderRecFrom(g); },
                           RenderHeaderGetD, RenderDataGetD, OrderIsPaid)});
    // Must keep the same rows as the OrderIsPaid filter passed above it, or the page loop would
    // see fewer orders than it tests.
    r.back().pages.rowWhere = kPaidWhere;
    r.push_back({s("mnuPrGetY"), V::Condition, s("未入金受注一覧"), orders, false,
                 orderSpec(kGetY, F::OrderList,
                           [](ReportState& rs, const FieldGetter& g) { rs.gRecGetY = orderRecFrom(g); },
                           RenderHeaderGetY, RenderDataGetY, isUnpaid)});
    r.back().pages.rowWhere = kUnpaidWhere;
    return r;
}

// Shows a dialog that the report dialogs registered by name, modally; false when there is none.
bool runDialog(core::AppState& app, QWidget* parent, const char* name) {
    // A name with no registered factory, or a factory whose widget is not a QDialog, ends the
    // command with an error box.
    const frame::WindowFactory make = frame::windowFactory(QString::fromLatin1(name));
    // Held in a QPointer so that a dialog deleting itself during exec is seen as null afterwards
    // and not deleted again.
    QPointer<QWidget> w = make ? make(app, parent) : nullptr;
    auto* dialog = qobject_cast<QDialog*>(w.data());
    if (!dialog) {
        delete w;
        ui::messages().error(QStringLiteral("条件の入力画面を開けません。"));
        return false;
    }
    dialog->exec();
    if (w)
        w->deleteLater();
    return true;
}

// The dialogs of the command; false when the user cancelled them (nothing else happens then).
bool runDialogs(const PrintReport& report, core::AppState& app, QWidget* parent) {
    // Condition reports in print mode skip the dialog and count as accepted. Otherwise
    // gCondAccepted starts false, so only the dialog can turn it true.
    if (report.variant == CommandVariant::Condition) {
        if (app.gPrintMode == core::kFalse) {
            app.gCondReport = LoadOrderFromKind(report.pages.kind);
            app.gCondForPrint = core::kTrue;
            app.gCondAccepted = core::kFalse;
            if (!runDialog(app, parent, "frmCondition"))
                return false;
        } else {
            app.gCondAccepted = core::kTrue;
        }
        return app.gCondAccepted != core::kFalse;
    }
    // Invoices in print mode use the scope and order number already set.
    if (report.variant == CommandVariant::Invoice && app.gPrintMode == core::kFalse) {
        app.gInvPrintFlavour = core::kTrue;
        app.gInvPrintScope = kScopeCancel; // a dialog closed any other way cancels
        if (!runDialog(app, parent, "frmInvPrepP") || app.gInvPrintScope == kScopeCancel)
            return false;
        if (app.gInvPrintScope == kScopeChoose) {
            // A pick dialog that leaves this below 1 counts as cancelled, so scope 2 never runs
            // with no order number.
            app.gInvPrintOrderNo = -1;
            if (!runDialog(app, parent, "frmInvPrep2") || app.gInvPrintOrderNo < 1)
                return false;
        }
    }
    return true;
}

} // namespace

// Built once on first use; the references and pointers handed out below stay valid for the
// program's life.
const std::vector<PrintReport>& PrintReports() {
    static const std::vector<PrintReport> reports = buildReports();
    return reports;
}

const PrintReport* FindPrintReport(const QString& command) {
    for (const PrintReport& r : PrintReports())
        if (r.command == command)
            return &r;
    return nullptr;
}

// An unknown kind throws std::out_of_range, where FindPrintReport would answer null.
const PrintReport& PrintReportOfKind(int kind) {
    for (const PrintReport& r : PrintReports())
        if (r.pages.kind == kind)
            return r;
    throw std::out_of_range("no report kind");
}

void YieldNowAndThen() {
    // The message loop turns every few milliseconds, not after every row: the progress window and the
    // repainting stay current, and a report of a million rows is not held up by a million turns.
    static QElapsedTimer since;
    // With a 10 ms threshold, a report whose rows print every 0.01 ms runs the event loop about
    // once per thousand rows.
    if (!since.isValid() || since.elapsed() >= 10) {
        ui::DoEvents();
        since.start();
    }
}

PrintHooks& printHooks() {
    // The defaults open the real printer device, wait with ui::Wait and yield at most every 10 ms.
    // The reference is mutable, so a caller can replace any part.
    static PrintHooks hooks{OpenPrinterDevice, [](double seconds) { ui::Wait(seconds); }, [] { YieldNowAndThen(); },
                            true};
    return hooks;
}

// Requires job.database to be open. Table and order-list reports read the first listed table
// alone, and the others read orders with their lines.
void OpenReaders(const PrintReport& report, PrintJob& job) {
    db::Database& database = **job.database;
    switch (report.pages.family) {
    case PageFamily::Table:
    case PageFamily::OrderList:
        job.rows = readRows(database, report.tables.front(), report.pages.rowWhere);
        break;
    case PageFamily::Invoice:
        // Loads the code-to-name maps in rowid order, so invoicePages finds them filled and skips
        // its own loading.
        job.clientNames = core::loadCodeNames(
            database,
            QStringLiteral(
                "SELECT 顧客コード, 顧客名, rowid FROM 顧客マスタ WHERE rowid > ? ORDER BY rowid LIMIT ?"));
        job.goodsNames = core::loadCodeNames(
            database,
            QStringLiteral(
                "SELECT 商品コード, 商品名, rowid FROM 商品マスタ WHERE rowid > ? ORDER BY rowid LIMIT ?"));
        // Invoices also need the orders with their lines, read with the invoice column lists.
        [[fallthrough]];
    default:
        job.ordersAndLines = readOrdersWithLines(database, report.pages.rowWhere, report.pages.orderColumns,
                                                 report.pages.lineColumns);
        break;
    }
}

// Ends with kLayoutError from CheckLayout, kNothingPrinted on any failure after it (the user
// already told by failurePath), or kReady with the readers open.
int PrintPrepare(const PrintReport& report, core::AppState& app, PrintJob& job) {
    const int kind = report.pages.kind;
    if (CheckLayout(app.gFrmtText[size_t(kind)], job) == kLayoutError)
        return job.status;
    job.status = kNothingPrinted;
    const bool tableReport = report.pages.family == PageFamily::Table;
    const QString lines = QStringLiteral("受注個別データ");
    try {
        job.database = std::make_unique<db::KeptConnection>(app.gDbPath);
        db::Database& database = **job.database;
        const qint64 tested = countRows(database, report.tables.front());
        // The order lines are searched by every report that reads them; a table without even its seed
        // row is a damaged database, not an empty one.
        const bool linesRead = report.tables.contains(lines) && !tableReport;
        // A report that does not read the lines counts 1 here, which passes both the damaged and
        // the empty test.
        const qint64 lineRows = linesRead ? countRows(database, lines) : 1;
        // A table with no rows at all, not even the seed row, is treated as damaged. One with only
        // its seed row (tested 1) is empty.
        if (tested == 0 || lineRows == 0) {
            failurePath(app, kDbErrorText, kDbErrorTitle);
            return job.status;
        }
        if (tested <= 1 || (report.testLines && lineRows <= 1)) {
            job.database.reset();
            failurePath(app, kEmptyText, QStringLiteral("Varnox"));
            return job.status;
        }
        OpenReaders(report, job);
    } catch (const std::exception& e) {
        job.rows.reset();
        job.ordersAndLines.reset();
        job.database.reset();
        failurePath(app, core::dbFailureText(e, kDbErrorText), kDbErrorTitle);
        return job.status;
    }
    job.recordCount = 0;
    job.status = kReady;
    return job.status;
}

// Every path after the dialogs ends with the pointer restored, gPrintDone set and the main window
// enabled again.
void RunPrintCommand(const PrintReport& report, core::AppState& app, QWidget* parent) {
    if (!runDialogs(report, app, parent))
        return;
    const bool invoice = report.variant == CommandVariant::Invoice;
    const bool conditional = report.variant == CommandVariant::Condition || invoice;
    const auto refuseLayout = [&] {
        app.gProgressCount = -1;
        defaultPointer();
        ui::messages().error(report.messageName + QStringLiteral("のフォーマットデータが正しくありません。"));
    };
    const QString noDataText = report.messageName + QStringLiteral("のデータはありません。");

    app.gProgressCount = 0;
    busyPointer();
    if (!invoice)
        setMainEnabled(app, false);
    if (printHooks().showProgress)
        ShowProgressWait(app);
    // One yield lets the progress window and busy pointer show before the database work blocks.
    printHooks().yield();

    PrintJob job;
    const int prepared = PrintPrepare(report, app, job);
    if (prepared == kLayoutError) {
        refuseLayout();
    } else if (prepared == kReady) {
        ReportState& rs = reportState(app);
        rs.gPrintScale = 1.0;
        // Taken before the device opens, so the route still names the queue the user meant when
        // the device fell back to another.
        const print::PageSetup::Route route = print::PageSetup::current().route();
        const std::unique_ptr<PrintDevice> device = printHooks().device(ReportName(report.pages.kind));
        PageContext ctx{rs, device->target(), printHooks().yield};
        bool drawn = false;
        bool sent = true;
        bool fits = true;
        bool huge = false; // a sum of stored amounts beyond the money type
        try {
            // RunPages answers kLayoutError when no scale fits a full page on the device; nothing
            // is drawn then.
            fits = RunPages(report.pages, job, ctx) != kLayoutError;
            drawn = true;
            // The device is finished only when rows were printed. An empty run falls through to
            // the abort below.
            if (fits && job.recordCount > 0)
                sent = device->finish();
        } catch (const PrinterFailure&) {
            // A failed new page still counts as drawn, so the user is told the document did not go
            // out rather than the database error text.
            drawn = true; // the rows were read; the printer took no more pages
            sent = false;
        } catch (const std::overflow_error&) {
            huge = true;
        } catch (...) {
            sent = false;
        }
        const QString name = ReportName(report.pages.kind);
        // The checks run in this order, so a layout refusal or an amount overflow is reported
        // ahead of a printer failure.
        if (!fits) {
            device->abort();
            refuseLayout();
        } else if (huge) {
            device->abort();
            failurePath(app, core::kHugeNumberText, QStringLiteral("Varnox"));
        } else if (!drawn) {
            // The pages drawn so far are dropped with the document.
            device->abort();
            failurePath(app, kDbErrorText, kDbErrorTitle);
        } else if (!sent) {
            // The queue refused the document, or the file did not reach the disk whole.
            device->abort();
            notSent(app, *device, name);
        } else if (job.recordCount <= 0) {
            device->abort();
            if (conditional) {
                app.gProgressCount = -1;
                printHooks().wait(1);
            }
            defaultPointer();
            ui::messages().error(noDataText);
        } else {
            const QString done = device->toFile() ? name + QStringLiteral("を ") +
                                                        QDir::toNativeSeparators(device->destination()) +
                                                        QStringLiteral(" に保存しました。")
                                                  : name + QStringLiteral("をプリンタ ") + device->destination() +
                                                        QStringLiteral(" に送りました。");
            // Empty parts vanish after the join and trim. The status bar shows only the first
            // line, and the box shows all of it.
            const QString told = QStringList{elsewhere(route, *device, name), queueAnswer(*device, name)}
                                     .join(u'\n')
                                     .trimmed();
            if (app.gMainForm && !device->destination().isEmpty())
                app.gMainForm->showStatusMessage(
                    told.isEmpty() ? done : done + QStringLiteral(" ") + told.section(u'\n', 0, 0));
            if (!told.isEmpty()) {
                // As after a failure: the progress window goes before the message comes.
                app.gProgressCount = -1;
                printHooks().wait(1);
                defaultPointer();
                ui::messages().show(told, QStringLiteral("Varnox"), ui::Buttons::Ok, ui::Icon::Exclamation);
            }
        }
        // Runs after every prepared job, whatever its outcome.
        job.resetLayout();
    }
    // Also reached after a layout error or a failed preparation, which restore nothing else
    // themselves.
    defaultPointer();
    app.gPrintDone = core::kTrue;
    setMainEnabled(app, true);
}

} // namespace printing
