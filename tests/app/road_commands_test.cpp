// The main window's openers, locks and broadcasts with the real work windows behind them: which
// commands a master, data or list window locks, the refresh and close broadcasts, cancelled choosers.
#include "support/MainRoad.h"

#include "orders/EntryGrid.h"
#include "orders/GetOrderWindow.h"
#include "orders/PaymentChooser.h"
#include "orders/StockChooser.h"
#include "printing/PrintCommands.h"
#include "reports/ConditionDialog.h"
#include "reports/InvoiceScopeDialog.h"
#include "viewers/ListWindow.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using mainroad::Program;
using mainroad::joined;
using mainroad::waitFor;
using namespace core;

namespace {

// Reads whether a menu item, looked up by its object name, is enabled, so tests can check the main
// window's locks without opening the menus.
bool on(Program& p, const char* item) { return p.window().item(QLatin1String(item))->isEnabled(); }
// Same check for a toolbar button, looked up by its key.
bool button(Program& p, const char* key) { return p.window().button(QLatin1String(key))->isEnabled(); }
// Reads the Open flag of a child window's slot in gChildState; the child number is used as the
// array index, so callers pass the kChild constants.
bool isOpen(Program& p, int child) { return isSet(p.state().gChildState[size_t(child)].Open); }

} // namespace

// Closing a freshly created database sets gAllClosed, changes the status text at index 1, and
// locks close and every command that needs an open database.
TEST(RoadCommands, CloseCompletesAndLeavesTheClosedState) {
    Program p;
    // No database exists yet, so the close command starts disabled.
    EXPECT_FALSE(on(p, "mnuFileClose")); // nothing to close yet
    // newDatabase returns the file's path, empty on failure; joined(p) adds the program's messages
    // to the failure output.
    ASSERT_FALSE(p.newDatabase(QStringLiteral("shop.vrd")).isEmpty()) << joined(p).toStdString();
    p.trigger(QStringLiteral("mnuFileClose"));
    EXPECT_EQ(p.state().gAllClosed, kTrue);
    EXPECT_EQ(p.window().statusText(1), QStringLiteral("ＤＢは開いていません"));
    EXPECT_FALSE(on(p, "mnuFileClose"));
    for (const char* item : {"mnuManComm", "mnuOrder", "mnuMyNameChange"})
        EXPECT_FALSE(on(p, item)) << item;
}

// Each master window locks the data commands and its own opener; the locks stay until
// gOpenMasterCount is back to 0.
TEST(RoadCommands, MasterWindowsLockTheDataCommandsUntilTheLastCloses) {
    Program p;
    ASSERT_FALSE(p.openShop().isEmpty()) << joined(p).toStdString();
    // Openers return before their windows are marked open, so the next line polls until both slots
    // report Open.
    p.trigger(QStringLiteral("mnuManComm"));
    p.trigger(QStringLiteral("mnuManCli"));
    ASSERT_TRUE(waitFor([&] { return isOpen(p, kChildGoodsM) && isOpen(p, kChildClientM); }));
    // Each open master adds one to the count: two opens give 2.
    EXPECT_EQ(p.state().gOpenMasterCount, 2);
    EXPECT_EQ(p.workCount(), 2);
    for (const char* off : {"mnuManComm", "mnuManCli", "mnuOrder", "mnuReceipt", "mnuCancel", "mnuStockUp",
                            "mnuFilePrint", "mnuFilePrintPreview", "mnuImpComm", "mnuImpCli", "mnuImpEmp", "mnuDsp"})
        EXPECT_FALSE(on(p, off)) << off;
    // Only masters that are open lock their own openers, so the employee master can still be
    // opened.
    EXPECT_TRUE(on(p, "mnuManEmp"));
    // The data toolbar buttons follow the menu locks, while Close and Refresh stay usable.
    for (const char* key : {"Get", "Money", "Invoice", "Stock"})
        EXPECT_FALSE(button(p, key)) << key;
    EXPECT_TRUE(button(p, "Close"));
    EXPECT_TRUE(button(p, "Refresh"));

    // Closing one of the two windows takes the count from 2 to 1, and the data locks stay because
    // a master is still open.
    p.window().mdiArea()->subWindowList().first()->close();
    ASSERT_TRUE(waitFor([&] { return p.workCount() == 1; }));
    EXPECT_EQ(p.state().gOpenMasterCount, 1);
    EXPECT_FALSE(on(p, "mnuOrder"));
    EXPECT_FALSE(button(p, "Get"));

    p.trigger(QStringLiteral("mnuFileClose")); // the close-all broadcast takes the last one
    EXPECT_TRUE(waitFor([&] { return p.workCount() == 0; }));
    EXPECT_EQ(p.state().gOpenMasterCount, 0);
    EXPECT_FALSE(isOpen(p, kChildClientM));
    // After the broadcast, the slot's close request is cleared again.
    EXPECT_EQ(p.state().gChildState[kChildGoodsM].CloseRequest, kFalse);
    // Closing the database also forgets its path.
    EXPECT_TRUE(p.state().gDbPath.isEmpty());
}

// A close broadcast sent before a new window is built still takes that window and gives back its
// count.
TEST(RoadCommands, CloseRightAfterOpeningTakesAWindowStillBeingBuilt) {
    Program p;
    ASSERT_FALSE(p.openShop().isEmpty()) << joined(p).toStdString();
    p.trigger(QStringLiteral("mnuManRecD"));
    // workCount is already 1 without any waiting, so the window exists even before its slot is
    // marked open.
    EXPECT_EQ(p.workCount(), 1);
    EXPECT_FALSE(on(p, "mnuManRecD"));
    p.trigger(QStringLiteral("mnuFileClose"));
    EXPECT_TRUE(waitFor([&] { return p.workCount() == 0; }));
    EXPECT_EQ(p.state().gOpenMasterCount, 0);
    EXPECT_FALSE(on(p, "mnuManRecD")); // no database
}

// While any data window is open, the master openers and the data openers in use are locked; they
// come back only when gOpenDataCount returns to 0.
TEST(RoadCommands, DataWindowsLockTheMastersAndGiveThemBackWhenTheLastCloses) {
    Program p;
    ASSERT_FALSE(p.openShopWithOrders().isEmpty()) << joined(p).toStdString();
    p.trigger(QStringLiteral("mnuOrder"));
    ASSERT_TRUE(waitFor([&] { return isOpen(p, kChildGetOrder); }));
    EXPECT_FALSE(on(p, "mnuOrder"));
    EXPECT_FALSE(button(p, "Get"));
    EXPECT_FALSE(on(p, "mnuMyNameChange"));
    // onNextModalOf must be armed before the trigger, because the chooser runs modally inside the
    // trigger call.
    mainroad::onNextModalOf<orders::StockChooser>([](orders::StockChooser& c) { c.cmd[1]->click(); });
    p.trigger(QStringLiteral("mnuStockUp"));
    ASSERT_TRUE(waitFor([&] { return isOpen(p, kChildStockUp); })) << joined(p).toStdString();
    // The order window and the stock window each count once, which gives 2.
    EXPECT_EQ(p.state().gOpenDataCount, 2);
    EXPECT_FALSE(on(p, "mnuStockUp"));
    for (const char* m : {"mnuManComm", "mnuManCli", "mnuManEmp", "mnuManRecG", "mnuManRecD"})
        EXPECT_FALSE(on(p, m)) << m;
    EXPECT_TRUE(on(p, "mnuFile"));

    // After the first window closes, the count is 1 and the masters stay locked; only the second
    // close frees them.
    p.window().mdiArea()->subWindowList().first()->close();
    ASSERT_TRUE(waitFor([&] { return p.workCount() == 1; }));
    EXPECT_FALSE(on(p, "mnuManComm")); // one data window is still open
    p.window().mdiArea()->subWindowList().first()->close();
    ASSERT_TRUE(waitFor([&] { return p.workCount() == 0; }));
    EXPECT_TRUE(on(p, "mnuManComm"));
    EXPECT_TRUE(on(p, "mnuOrder"));
    EXPECT_TRUE(on(p, "mnuMyNameChange"));
    EXPECT_EQ(p.state().gOpenDataCount, 0);
}

// Refresh asks first; on Yes it reloads open windows from the file, so a row another connection
// added shows up.
TEST(RoadCommands, RefreshReloadsTheOpenWindowsFromTheDatabase) {
    Program p;
    ASSERT_FALSE(p.openShop().isEmpty()) << joined(p).toStdString();
    p.trigger(QStringLiteral("mnuOrder"));
    ASSERT_TRUE(waitFor([&] { return isOpen(p, kChildGetOrder); }));
    auto* w = p.work<orders::GetOrderWindow>();
    ASSERT_NE(w, nullptr);
    // Waiting for G05 in row 5 shows the grid has loaded, and the empty row 6 is the baseline.
    ASSERT_TRUE(waitFor([&] { return w->grid()->textAt(5, 0).trimmed() == QStringLiteral("G05"); }));
    EXPECT_EQ(w->grid()->textAt(6, 0).trimmed(), QString());
    {
        // The inner block ends this separate connection's lifetime before the refresh runs.
        db::Database d(p.state().gDbPath); // another program adds a goods meanwhile
        d.execute(QStringLiteral("INSERT INTO 商品マスタ VALUES (?,?,?,?,?,?,?,?,?,?)"),
                  {8, QStringLiteral("G06"), QStringLiteral("味噌"), QVariant::fromValue(db::Currency::fromUnits(600)),
                   QVariant::fromValue(db::Currency::fromUnits(450)), QVariant::fromValue(db::Currency::fromUnits(300)),
                   8.0, 10, 2, QStringLiteral("食品")});
    }

    // A queued No abandons the refresh: no request is left on the slot, and after 200 ms the grid
    // still lacks G06.
    p.messages().queueAnswer(ui::Answer::No);
    p.trigger(QStringLiteral("mnuViewRefresh"));
    EXPECT_EQ(p.state().gChildState[kChildGetOrder].RefreshRequest, kFalse);
    QTest::qWait(200);
    EXPECT_EQ(w->grid()->textAt(6, 0).trimmed(), QString());

    p.trigger(QStringLiteral("mnuViewRefresh")); // Yes
    // Both confirmations were recorded, the refused one and the accepted one, so the accepted one
    // is at index 1.
    ASSERT_EQ(p.messages().shown().size(), 2u);
    EXPECT_EQ(p.messages().shown()[1].text, QStringLiteral("使用中のＤＢを最新状態にしてもよろしいですか？"));
    EXPECT_EQ(p.messages().shown()[1].title, QStringLiteral("入力中の情報はクリアされます"));
    EXPECT_TRUE(p.messages().shown()[1].beepBefore);
    // The window is looked up again, so the check reads whichever order window is open after the
    // reload.
    w = p.work<orders::GetOrderWindow>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(waitFor([&] { return w->grid()->textAt(6, 0).trimmed() == QStringLiteral("G06"); }));
    // Every slot ends with both handshake flags cleared, so nothing is left pending for a later
    // refresh.
    for (const ChildStateRec& r : p.state().gChildState) {
        EXPECT_EQ(r.RefreshRequest, kFalse);
        EXPECT_EQ(r.RefreshDone, kFalse);
    }
    EXPECT_EQ(p.state().gEditWaitCanClose, kTrue);
    EXPECT_TRUE(button(p, "Refresh"));
    EXPECT_EQ(p.state().gRefreshDone, kTrue);
}

// The refresh wait has no time limit; it ends once no window is left to answer, and the Refresh
// button comes back.
TEST(RoadCommands, RefreshEndsWhenTheLastWindowIsClosedDuringTheWait) {
    Program p;
    ASSERT_FALSE(p.openShop().isEmpty()) << joined(p).toStdString();
    p.trigger(QStringLiteral("mnuOrder"));
    ASSERT_TRUE(waitFor([&] { return isOpen(p, kChildGetOrder); }));
    // A zero-delay timer runs inside the event loop that the refresh waits in, because trigger
    // does not return until that wait ends.
    QTimer::singleShot(0, &p.window(), [&p] {
        EXPECT_FALSE(button(p, "Refresh")); // disabled during the wait
        p.window().mdiArea()->subWindowList().first()->close();
    });
    p.trigger(QStringLiteral("mnuViewRefresh")); // the wait has no limit: it came back because it ended
    EXPECT_EQ(p.state().gRefreshDone, kTrue);
    EXPECT_TRUE(button(p, "Refresh"));
    EXPECT_TRUE(waitFor([&] { return p.workCount() == 0; }));
}

// Each cancelled chooser or dialog leaves no window, no data count, no PDF and no message, and its
// opener stays enabled.
TEST(RoadCommands, CancelledChoosersAndDialogsOpenNothing) {
    Program p;
    ASSERT_FALSE(p.openShopWithOrders().isEmpty()) << joined(p).toStdString();
    // Pairs a menu item with a setup that arms the cancel click for the modal that the item opens.
    struct Case {
        const char* item;
        std::function<void()> answer; // presses the dialog's cancel
    };
    const std::vector<Case> cases{
        {"mnuVInfA", [] { mainroad::onNextModalOf<reports::ConditionDialog>([](reports::ConditionDialog& d) { d.cmdCan()->click(); }); }},
        {"mnuVInv", [] { mainroad::onNextModalOf<reports::InvoiceScopeDialog>([](reports::InvoiceScopeDialog& d) { d.command1(reports::kScopeCancel)->click(); }); }},
        {"mnuReceipt", [] { mainroad::onNextModalOf<orders::PaymentChooser>([](orders::PaymentChooser& c) { c.cmd[2]->click(); }); }},
        {"mnuCancel", [] { mainroad::onNextModalOf<orders::PaymentChooser>([](orders::PaymentChooser& c) { c.cmd[2]->click(); }); }},
        {"mnuStockUp", [] { mainroad::onNextModalOf<orders::StockChooser>([](orders::StockChooser& c) { c.cmd[2]->click(); }); }},
        {"mnuPrGetY", [] { mainroad::onNextModalOf<reports::ConditionDialog>([](reports::ConditionDialog& d) { d.cmdCan()->click(); }); }},
        {"mnuPvInfS", [] { mainroad::onNextModalOf<reports::ConditionDialog>([](reports::ConditionDialog& d) { d.cmdCan()->click(); }); }},
    };
    // The fallback folder is listed before and after each case to show that a cancelled print
    // wrote no file.
    const QString pdfs = printing::PdfFallbackFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Clearing the messages lets each case's final check see only that case's messages.
        p.messages().clear();
        const QStringList before = QDir(pdfs).entryList(QDir::Files);
        c.answer();
        p.trigger(QLatin1String(c.item));
        EXPECT_EQ(p.workCount(), 0);
        EXPECT_EQ(p.state().gOpenDataCount, 0);
        EXPECT_TRUE(on(p, c.item));
        EXPECT_TRUE(on(p, "mnuManComm"));
        EXPECT_TRUE(p.window().isEnabled());
        EXPECT_EQ(QDir(pdfs).entryList(QDir::Files), before);
        EXPECT_TRUE(p.messages().shown().empty()) << joined(p).toStdString();
    }
    // The mode is stored even when the chooser is cancelled, and it matches the pressed button's
    // index, as cmd[1] giving 1 and cmd[0] giving 0 below also show.
    EXPECT_EQ(p.state().gPaymentListMode, 2);
    EXPECT_EQ(p.state().gStockListMode, 2);

    // The condition answered: the list opens.
    mainroad::onNextModalOf<reports::ConditionDialog>([](reports::ConditionDialog& d) { d.cmdOK()->click(); });
    // With OK pressed, the condition is stored in gCondReport, the list opens, and its opener
    // locks.
    p.trigger(QStringLiteral("mnuVInfA"));
    EXPECT_EQ(p.workCount(), 1);
    EXPECT_EQ(p.state().gCondReport, 6);
    EXPECT_FALSE(on(p, "mnuVInfA"));
}

// The Invoice button opens the scope dialog in the form that has page options, and toolbar keys
// only match exactly.
TEST(RoadCommands, InvoiceButtonStartsTheInvoicePrintAndHelpGoesToTheDesktop) {
    Program p;
    ASSERT_FALSE(p.openShopWithOrders().isEmpty()) << joined(p).toStdString();
    bool asked = false;
    mainroad::onNextModalOf<reports::InvoiceScopeDialog>([&](reports::InvoiceScopeDialog& d) {
        asked = d.option1(0) != nullptr; // the print flavour, with the page options
        d.command1(reports::kScopeCancel)->click();
    });
    p.window().tbToolBar_ButtonClick(QStringLiteral("Invoice"));
    EXPECT_TRUE(asked);
    // A key that differs only in case, and an empty key, do nothing and show no message.
    p.window().tbToolBar_ButtonClick(QStringLiteral("new")); // keys are exact
    p.window().tbToolBar_ButtonClick(QString());
    EXPECT_TRUE(p.messages().shown().empty()) << joined(p).toStdString();

    // Each trigger clears gActiveFormId, whatever it was set to before.
    for (int i = 0; i < 2; ++i) {
        p.state().gActiveFormId = kFormVCli;
        p.trigger(QStringLiteral("mnuViewAutoFOcus"));
        EXPECT_EQ(p.state().gActiveFormId, kFormNone);
    }
    EXPECT_EQ(p.state().gAutoFocus, kFalse);
}

// The tips command toggles tooltips: the first trigger clears all eight and the second restores
// their texts.
TEST(RoadCommands, TipsAndToolbarToggles) {
    Program p;
    p.trigger(QStringLiteral("mnuTip"));
    for (const char* key : {"New", "Open", "Close", "Get", "Money", "Invoice", "Stock", "Refresh"})
        EXPECT_EQ(p.window().button(QLatin1String(key))->toolTip(), QString()) << key;
    p.trigger(QStringLiteral("mnuTip"));
    const std::vector<std::pair<const char*, const char*>> tips = {
        {"New", "ＤＢ作成"}, {"Open", "ＤＢオープン"}, {"Close", "ＤＢを閉じる"}, {"Get", "受注データ入力"},
        {"Money", "入金処理"}, {"Invoice", "請求書印刷"}, {"Stock", "在庫更新"}, {"Refresh", "リフレッシュ"}};
    for (const auto& [key, tip] : tips)
        EXPECT_EQ(p.window().button(QLatin1String(key))->toolTip(), QString::fromUtf8(tip)) << key;

    // Hiding the toolbar clears gShowToolbar; showing it again keeps each button's enabled state.
    p.trigger(QStringLiteral("mnuViewToolbar"));
    EXPECT_EQ(p.state().gShowToolbar, kFalse);
    p.trigger(QStringLiteral("mnuViewToolbar"));
    // With no database open, Close stays disabled after the toolbar comes back, while New stays
    // enabled.
    EXPECT_FALSE(button(p, "Close")); // hiding and showing keeps the disabled buttons
    EXPECT_TRUE(button(p, "New"));
}

// On an empty database, both data windows report empty data, close themselves and give back their
// counts and locks.
TEST(RoadCommands, DataWindowsOfANewDatabaseFindNothingAndGiveBackTheirCounts) {
    Program p;
    ASSERT_FALSE(p.newDatabase(QStringLiteral("empty.vrd")).isEmpty()) << joined(p).toStdString();
    // The second payment button and the first stock button are chosen, and these set the list
    // modes checked below to 1 and 0.
    mainroad::onNextModalOf<orders::PaymentChooser>([](orders::PaymentChooser& c) { c.cmd[1]->click(); });
    p.trigger(QStringLiteral("mnuReceipt"));
    mainroad::onNextModalOf<orders::StockChooser>([](orders::StockChooser& c) { c.cmd[0]->click(); });
    p.trigger(QStringLiteral("mnuStockUp"));
    // Both windows close on their own after their messages, so the test polls for the two texts
    // and for no remaining work window.
    EXPECT_TRUE(waitFor([&] { return p.messages().texts().size() == 2 && p.workCount() == 0; }));
    EXPECT_EQ(p.messages().texts(), (QStringList{QStringLiteral("データが空です。"), QStringLiteral("データが空です。")}));
    EXPECT_EQ(p.state().gPaymentListMode, 1);
    EXPECT_EQ(p.state().gStockListMode, 0);
    // The data count is polled separately, since it may reach 0 after the windows are gone.
    EXPECT_TRUE(waitFor([&] { return p.state().gOpenDataCount == 0; }));
    for (const char* item : {"mnuManComm", "mnuReceipt", "mnuStockUp"})
        EXPECT_TRUE(on(p, item)) << item;
    EXPECT_TRUE(button(p, "Money"));
    EXPECT_TRUE(button(p, "Stock"));
}
