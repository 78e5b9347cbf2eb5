// The main window's menu tree, report submenus and toolbar, built from tables.
#include "shell/MainWindow.h"

#include "ui/Icons.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace shell {

using namespace core;

namespace {

// One row of the menu tree; "-" is a separator. Parent "" is the menu bar.
struct MenuDef {
    // The row's name is its key in items_ and topMenu_ and its object name; a later row's parent
    // must equal an earlier row's name, since buildMenus looks the parent up only among the menus
    // it has already built.
    const char* name;
    const char* caption;
    const char* parent;
    const char* shortcut;
    // Called with no arguments when the item fires; nullptr leaves the item unconnected by the
    // table, and some of those items (masters, imports, window arrangement) get a shared handler
    // after the table has been walked.
    void (MainWindow::*handler)();
    // Read only for plain items; submenus and separators ignore it.
    bool checkable;
};

// Order is the on-screen order, and each parent row must come before its children, or their owner
// menu is not found yet.
const MenuDef kMenus[] = {
    {"mnuFile", "ファイル(&F)", "", nullptr, nullptr, false},
    {"mnuFileNew", "ＤＢ作成(&N)", "mnuFile", "Ctrl+N", &MainWindow::mnuFileNew_Click, false},
    {"mnuFileOpen", "ＤＢオープン(&O)", "mnuFile", "Ctrl+O", &MainWindow::mnuFileOpen_Click, false},
    {"mnuFileClose", "ＤＢを閉じる(&C)", "mnuFile", nullptr, &MainWindow::mnuFileClose_Click, false},
    {"mnuFileBar1", "-", "mnuFile", nullptr, nullptr, false},
    {"mnuFilePageSetup", "プリンタの設定(&U)", "mnuFile", nullptr, &MainWindow::mnuFilePageSetup_Click, false},
    {"mnuFilePrintPreview", "印刷プレビュー(&V)", "mnuFile", nullptr, nullptr, false},
    {"mnuFilePrint", "印刷(&P)", "mnuFile", nullptr, nullptr, false},
    {"mnuDum2", "-", "mnuFile", nullptr, nullptr, false},
    {"mnuFileExit", "Varnoxの終了(&X)", "mnuFile", nullptr, &MainWindow::mnuFileExit_Click, false},
    {"mnuVIew", "表示(&V)", "", nullptr, nullptr, false},
    {"mnuViewToolbar", "ツールバー(&T)", "mnuVIew", nullptr, &MainWindow::mnuViewToolbar_Click, true},
    {"mnuViewStatusBar", "ステータスバー(&B)", "mnuVIew", nullptr, &MainWindow::mnuViewStatusBar_Click, true},
    {"mnuTip", "Ｔｉｐ表示(&H)", "mnuVIew", nullptr, &MainWindow::mnuTip_Click, true},
    {"mnuViewAutoFOcus", "オートフォーカス(&A)", "mnuVIew", nullptr, &MainWindow::mnuViewAutoFOcus_Click, true},
    {"mnuViewBar2", "-", "mnuVIew", nullptr, nullptr, false},
    {"mnuViewRefresh", "リフレッシュ(&R)", "mnuVIew", nullptr, &MainWindow::mnuViewRefresh_Click, false},
    {"mnuOperate", "操作(&O)", "", nullptr, nullptr, false},
    {"mnuOrder", "受注データ入力(&G)", "mnuOperate", "Ctrl+G", &MainWindow::mnuOrder_Click, false},
    {"mnuReceipt", "入金処理(&M)", "mnuOperate", "Ctrl+M", &MainWindow::mnuReceipt_Click, false},
    {"mnuCancel", "キャンセル処理(&T)", "mnuOperate", "Ctrl+T", &MainWindow::mnuCancel_Click, false},
    {"mnuDum1", "-", "mnuOperate", nullptr, nullptr, false},
    {"mnuStockUp", "在庫更新(&Z)", "mnuOperate", nullptr, &MainWindow::mnuStockUp_Click, false},
    {"mnuDsp", "データ表示(&V)", "mnuOperate", nullptr, nullptr, false},
    {"mnuMaint", "ＤＢメンテナンス(&E)", "", nullptr, nullptr, false},
    {"mnuManComm", "商品マスタメンテナンス(&P)", "mnuMaint", nullptr, nullptr, false},
    {"mnuManCli", "顧客マスタメンテナンス(&C)", "mnuMaint", nullptr, nullptr, false},
    {"mnuManEmp", "社員マスタメンテナンス(&E)", "mnuMaint", nullptr, nullptr, false},
    {"dum50", "-", "mnuMaint", nullptr, nullptr, false},
    {"mnuImpComm", "商品マスタインポート(&G)", "mnuMaint", nullptr, nullptr, false},
    {"mnuImpCli", "顧客マスタインポート(&K)", "mnuMaint", nullptr, nullptr, false},
    {"mnuImpEmp", "社員マスタインポート(&S)", "mnuMaint", nullptr, nullptr, false},
    {"dum51", "-", "mnuMaint", nullptr, nullptr, false},
    {"mnuManRecG", "受注データメンテナンス(&R)", "mnuMaint", nullptr, nullptr, false},
    {"mnuManRecD", "受注個別データメンテナンス(&D)", "mnuMaint", nullptr, nullptr, false},
    {"dum52", "-", "mnuMaint", nullptr, nullptr, false},
    {"mnuMyNameChange", "自社情報変更(&M)", "mnuMaint", nullptr, &MainWindow::mnuMyNameChange_Click, false},
    {"mnuWindow", "ウィンドウ(&W)", "", nullptr, nullptr, false},
    {"mnuWindowCascade", "重ねて表示(&C)", "mnuWindow", nullptr, nullptr, false},
    {"mnuWindowTileHorizontal", "上下に並べて表示(&H)", "mnuWindow", nullptr, nullptr, false},
    {"mnuWindowTileVertical", "左右に並べて表示(&V)", "mnuWindow", nullptr, nullptr, false},
    {"mnuWindowArrangeIcons", "アイコンの整列(&A)", "mnuWindow", nullptr, nullptr, false},
    {"mnuHelp", "ヘルプ(&H)", "", nullptr, nullptr, false},
    {"mnuHelpContents", "ヘルプ(&H)", "mnuHelp", "F1", &MainWindow::mnuHelpContents_Click, false},
    {"mnuHelpBar1", "-", "mnuHelp", nullptr, nullptr, false},
    {"mnuHelpAbout", "Varnoxについて(&A)", "mnuHelp", nullptr, &MainWindow::mnuHelpAbout_Click, false},
    {"mnuWhatsnew", "Varnox最新情報(&N)", "mnuHelp", nullptr, &MainWindow::mnuWhatsnew_Click, false},
};

// The fourteen report items: caption and whether a separator follows.
struct ReportItem {
    // The text shown in each of the three report submenus.
    const char* caption;
    // Five rows set it (indexes 2, 4, 5, 10 and 11), so each report submenu holds fourteen items
    // and five separators.
    bool separatorAfter;
};
// The index is the number openList receives, and it pairs with kReportTags at the same index to
// form the item names.
const std::array<ReportItem, 14> kReportItems{{{"商品マスタ一覧(&P)", false},
                                               {"顧客マスタ一覧(&C)", false},
                                               {"社員マスタ一覧(&E)", true},
                                               {"受注データ一覧(&R)", false},
                                               {"受注個別データ一覧(&D)", true},
                                               {"請求書(&I)", true},
                                               {"受注情報(&A)", false},
                                               {"商品別受注情報(&M)", false},
                                               {"顧客別受注情報(&B)", false},
                                               {"社員別受注情報(&S)", false},
                                               {"受注キャンセル情報(&N)", true},
                                               {"在庫不足一覧(&L)", true},
                                               {"入金済み受注一覧(&T)", false},
                                               {"未入金受注一覧(&Y)", false}}};

// One toolbar button; a row with a null key is a separator, and the other fields of such a row are
// never read.
struct ButtonDef {
    const char* key; // nullptr = separator
    const char* tip;
    // Picked from the current style, so the picture follows the desktop theme.
    QStyle::StandardPixmap icon;
};
// Order is toolbar order; the keys are what button() looks up and what tbToolBar_ButtonClick
// receives.
const ButtonDef kButtons[] = {
    {"New", "ＤＢ作成", QStyle::SP_FileIcon},
    {"Open", "ＤＢオープン", QStyle::SP_DialogOpenButton},
    {"Close", "ＤＢを閉じる", QStyle::SP_DialogCloseButton},
    {nullptr, nullptr, QStyle::SP_CustomBase},
    {"Get", "受注データ入力", QStyle::SP_FileDialogNewFolder},
    {"Money", "入金処理", QStyle::SP_DialogYesButton},
    {"Invoice", "請求書印刷", QStyle::SP_FileDialogContentsView},
    {nullptr, nullptr, QStyle::SP_CustomBase},
    {"Stock", "在庫更新", QStyle::SP_DriveHDIcon},
    {nullptr, nullptr, QStyle::SP_CustomBase},
    {"Refresh", "リフレッシュ", QStyle::SP_BrowserReload},
};

} // namespace

// Walks kMenus once, then wires the shared handlers, fills the three report submenus and hooks the
// menus that change as they open; items_ and topMenu_ end up holding every row, separators
// included.
void MainWindow::buildMenus() {
    QHash<QString, QMenu*> menus;
    for (const MenuDef& d : kMenus) {
        const QString name = QLatin1String(d.name);
        const QString caption = QString::fromUtf8(d.caption);
        const QString parent = QLatin1String(d.parent);
        // Top rows have no owner; they go on the menu bar.
        QMenu* owner = parent.isEmpty() ? nullptr : menus.value(parent);
        QAction* a = nullptr;
        // The menu-bar rows and the three rows whose items the report loop adds later are built as
        // menus, not plain actions.
        const bool isSubmenu = parent.isEmpty() || name == QLatin1String("mnuFilePrintPreview") ||
                               name == QLatin1String("mnuFilePrint") || name == QLatin1String("mnuDsp");
        if (isSubmenu) {
            QMenu* m = owner ? owner->addMenu(caption) : menuBar()->addMenu(caption);
            m->setObjectName(name);
            menus.insert(name, m);
            // The submenu's own entry is stored, so a whole menu can be enabled or hidden by its
            // name like any item.
            a = m->menuAction();
        } else if (caption == QLatin1String("-")) {
            // Separators also get a name and an entry in items_, so item("mnuFileBar1") returns
            // the separator action.
            a = owner->addSeparator();
        } else {
            a = owner->addAction(caption);
            if (d.shortcut)
                a->setShortcut(QKeySequence(QLatin1String(d.shortcut)));
            a->setCheckable(d.checkable);
            if (d.handler)
                connect(a, &QAction::triggered, this, [this, h = d.handler] { (this->*h)(); });
        }
        a->setObjectName(name);
        items_.insert(name, a);
        // A top row maps to itself and any other row to its parent's top menu;
        // mnuFilePrintPreview, for example, maps to mnuFile, because its parent was stored before
        // it.
        topMenu_.insert(name, parent.isEmpty() ? name : topMenu_.value(parent));
    }

    // Masters, imports and window arrangement share one handler each.
    for (const char* name : {"mnuManComm", "mnuManCli", "mnuManEmp", "mnuManRecG", "mnuManRecD"})
        connect(items_.value(QLatin1String(name)), &QAction::triggered, this,
                [this, n = QString::fromLatin1(name)] { openMaster(n); });
    // Each import runs as a command under its item name, just as the preview and print items do.
    for (const char* name : {"mnuImpComm", "mnuImpCli", "mnuImpEmp"})
        connect(items_.value(QLatin1String(name)), &QAction::triggered, this,
                [this, n = QString::fromLatin1(name)] { runCommand(n); });
    // The position in this list is the code arrange takes: 0 cascade, 1 tile horizontally, 2 tile
    // vertically, 3 icons.
    const char* arrangeItems[] = {"mnuWindowCascade", "mnuWindowTileHorizontal", "mnuWindowTileVertical",
                                  "mnuWindowArrangeIcons"};
    for (int i = 0; i < 4; ++i)
        connect(items_.value(QLatin1String(arrangeItems[i])), &QAction::triggered, this, [this, i] { arrange(i); });

    // The three report submenus: preview, print and list items in one order.
    const std::array<std::pair<const char*, const char*>, 3> reportMenus{
        {{"mnuFilePrintPreview", "mnuPv"}, {"mnuFilePrint", "mnuPr"}, {"mnuDsp", "mnuV"}}};
    // The menus here are the three rows that the table walk built as submenus.
    for (const auto& [menuName, prefix] : reportMenus) {
        QMenu* m = menus.value(QLatin1String(menuName));
        for (size_t i = 0; i < kReportItems.size(); ++i) {
            // The item name is the submenu's prefix followed by the tag at the same index, so the
            // preview, print and list entries for one report differ only in their prefix.
            const QString name = QLatin1String(prefix) + QLatin1String(kReportTags[i]);
            QAction* a = m->addAction(QString::fromUtf8(kReportItems[i].caption));
            a->setObjectName(name);
            items_.insert(name, a);
            topMenu_.insert(name, topMenu_.value(QLatin1String(menuName)));
            // Only the data-display submenu opens list windows by index; preview and print items
            // go to runCommand with their full name.
            if (QLatin1String(prefix) == QLatin1String("mnuV"))
                connect(a, &QAction::triggered, this, [this, i] { openList(int(i)); });
            else
                connect(a, &QAction::triggered, this, [this, name] { runCommand(name); });
            if (kReportItems[i].separatorAfter)
                m->addSeparator();
        }
    }

    // The print service may come (or go) at any time: プリンタの設定 follows it as the menu opens.
    connect(menus.value(QStringLiteral("mnuFile")), &QMenu::aboutToShow, this,
            &MainWindow::lookForPrintQueue);

    // The window menu lists the open child windows below its own items.
    QMenu* windowMenu = menus.value(QStringLiteral("mnuWindow"));
    // The child-window list is built again each time the menu opens, so it always shows the
    // windows open at that moment.
    connect(windowMenu, &QMenu::aboutToShow, this, [this, windowMenu] {
        const auto actions = windowMenu->actions();
        // Entries tagged childEntry on the last opening, the separator included, are removed and
        // deleted so they do not pile up.
        for (QAction* a : actions)
            if (a->property("childEntry").toBool())
                windowMenu->removeAction(a), a->deleteLater();
        const auto subs = mdi_->subWindowList();
        // The separator is added only when at least one child window exists.
        if (!subs.isEmpty())
            windowMenu->addSeparator()->setProperty("childEntry", true);
        int n = 1;
        for (QMdiSubWindow* sub : subs) {
            // Numbered from 1 with an accelerator, so the second window reads "&2 title" and can
            // be picked with the key 2.
            QAction* a = windowMenu->addAction(QStringLiteral("&%1 %2").arg(n++).arg(sub->windowTitle()));
            a->setProperty("childEntry", true);
            a->setCheckable(true);
            // The active child window gets the check mark.
            a->setChecked(sub == mdi_->activeSubWindow());
            // Held through a QPointer: a window closed after the menu was built is skipped instead
            // of being activated.
            connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
                if (sub)
                    mdi_->setActiveSubWindow(sub);
            });
        }
    });
}

// Builds one action per keyed row of kButtons, in table order, and stores each by its key.
void MainWindow::buildToolbar() {
    tbToolBar = addToolBar(QStringLiteral("tbToolBar"));
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar->setMovable(false);
    // No right-click menu on the bar, so the toolbar's visibility is left to the ツールバー item.
    tbToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    for (const ButtonDef& b : kButtons) {
        if (!b.key) {
            tbToolBar->addSeparator();
            continue;
        }
        // The key is stored in buttons_ and is what a click passes on.
        const QString key = QLatin1String(b.key);
        // No text: an empty tool tip must not fall back to the action's text.
        // The style greys a dark picture only a little: a disabled button must look disabled.
        QAction* a = tbToolBar->addAction(ui::withPlainDisabled(style()->standardIcon(b.icon)), QString());
        // Gives object names such as "tbOpen" for the key "Open".
        a->setObjectName(QStringLiteral("tb") + key);
        // The tip text is kept in tips_ under the key and is not set on the action here.
        tips_.insert(key, QString::fromUtf8(b.tip));
        buttons_.insert(key, a);
        connect(a, &QAction::triggered, this, [this, key] { tbToolBar_ButtonClick(key); });
    }
}

// Needs both buildMenus and buildToolbar to have run, since it reads items_ and buttons_ and uses
// their results directly.
void MainWindow::buildMenuPictures() {
    // The first two items of the File and the 操作 menus carry the pictures of their toolbar buttons.
    const std::array<std::pair<const char*, const char*>, 4> pictures{
        {{"mnuFileNew", "New"}, {"mnuFileOpen", "Open"}, {"mnuOrder", "Get"}, {"mnuReceipt", "Money"}}};
    // Each pair is a menu item name and a toolbar key; the item gets the same icon as the button,
    // the plain-disabled version included.
    for (const auto& [item, key] : pictures)
        items_.value(QLatin1String(item))->setIcon(buttons_.value(QLatin1String(key))->icon());
}

} // namespace shell
