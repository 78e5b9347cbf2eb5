// The work-window openers of the main window, the commands other subsystems own, and the help menu.
#include "shell/MainWindow.h"

#include "shell/AboutWindow.h"

#include "frame/ChildWindow.h"
#include "frame/WindowRegistry.h"
#include "masters/CompanySettingsDialog.h"
#include "orders/PaymentChooser.h"
#include "orders/StockChooser.h"
#include "reports/ProgressWait.h"
#include "ui/MessageService.h"
#include "ui/WindowHelpers.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QUrl>
#include <limits>

namespace shell {

using namespace core;

namespace {

// Links a menu item name to the work window it opens and to the child index under which openMaster
// tracks that window in opening_.
struct MasterDef {
    const char* item;
    const char* window;
    int child;
};
// openMaster searches this table in order, and an item that is not listed opens nothing.
const std::array<MasterDef, 5> kMasterWindows{{{"mnuManComm", "frmGoodsM", kChildGoodsM},
                                               {"mnuManCli", "frmClientM", kChildClientM},
                                               {"mnuManEmp", "frmEmployeeM", kChildEmployeeM},
                                               {"mnuManRecG", "frmOrderM", kChildOrderM},
                                               {"mnuManRecD", "frmDetailM", kChildDetailM}}};

// The list windows in menu order, with the load-order number their condition dialog takes (0 = none;
// -1 = the invoice dialogs).
struct ListDef {
    const char* window;
    int condReport;
};
// A row's position is the reportIndex that openList takes. kListChild is indexed by the same
// number, so the two tables have to line up row for row.
const std::array<ListDef, 14> kListWindows{{{"frmVComm", 0},
                                            {"frmVCli", 0},
                                            {"frmVEmp", 0},
                                            {"frmVRecG", 0},
                                            {"frmVRecD", 0},
                                            {"frmVInv", -1},
                                            {"frmVInfA", 6},
                                            {"frmVInfM", 7},
                                            {"frmVInfC", 8},
                                            {"frmVInfS", 9},
                                            {"frmVCncl", 14},
                                            {"frmVLack", 0},
                                            {"frmVGetD", 11},
                                            {"frmVGetY", 12}}};

const QString kWebPage = QStringLiteral("https://varnox.example.com/");

// Used for the help and web failures: the text appears with an OK button and an exclamation icon.
void exclaim(const QString& text) {
    ui::messages().show(text, QStringLiteral("Varnox"), ui::Buttons::Ok, ui::Icon::Exclamation);
}

} // namespace

QString MainWindow::notAvailableText() { return QStringLiteral("この機能はまだ使用できません。"); }

// Refuses to step past 32767, the int16 maximum, so the counter cannot wrap and the caller opens
// nothing. Callers step the counter back down when showWork fails, so it only counts windows that
// actually opened.
bool MainWindow::countUp(std::int16_t& counter) {
    if (counter == std::numeric_limits<std::int16_t>::max())
        return false;
    ++counter;
    return true;
}

// Returns null and registers nothing when the name has no factory or the factory builds no widget.
// Otherwise the window goes into an MDI sub-window and is recorded in opening_ under childIndex
// until forget runs.
QWidget* MainWindow::showWork(const QString& windowName, int childIndex) {
    const frame::WindowFactory factory = frame::windowFactory(windowName);
    QWidget* w = factory ? factory(s_, mdi_) : nullptr;
    if (!w)
        return nullptr;
    // The size the window gave itself is its design size; the sub-window would otherwise take a bare
    // minimum from a window without a layout.
    auto* child = qobject_cast<frame::ChildWindow*>(w);
    // A design size is recorded only for a window that resized itself to something other than its
    // size hint.
    if (child && w->testAttribute(Qt::WA_Resized) && w->sizeHint() != w->size())
        child->setDesignSize(w->size());
    // Inside a holder that scrolls it when the sub-window is made smaller than the window's design.
    QMdiSubWindow* sub = mdi_->addSubWindow(new frame::ChildHost(w));
    // The area would squeeze a window to its own size: it opens at its design size, and the area scrolls
    // to it.
    sub->resize(sub->sizeHint());
    // Closing the sub-window deletes it together with the hosted window, which emits destroyed and
    // so runs forget.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(windowIcon());
    opening_.insert(childIndex, w);
    // forget can run twice, once on unloaded and once on destroyed. It removes the entry only
    // while opening_ still holds this window or holds nothing live, so a newer window opened under
    // the same index is kept. The QPointer guard becomes null once w is destroyed. Command states
    // are refreshed either way.
    auto forget = [this, childIndex, guard = QPointer<QWidget>(w)] {
        if (opening_.value(childIndex) == guard || !opening_.value(childIndex))
            opening_.remove(childIndex);
        updateCommandStates();
    };
    if (child)
        connect(child, &frame::ChildWindow::unloaded, this, forget);
    connect(w, &QObject::destroyed, this, forget);
    updateCommandStates();
    sub->show();
    return w;
}

// The window is built with the main window as parent and run modally. A window that is not a
// QDialog is deleted and reported as not available. Callers read the outcome from state the dialog
// writes, not from exec's return value.
bool MainWindow::runDialog(const QString& name) {
    const frame::WindowFactory factory = frame::windowFactory(name);
    QWidget* w = factory ? factory(s_, this) : nullptr;
    auto* dlg = qobject_cast<QDialog*>(w);
    if (!dlg) {
        delete w;
        ui::messages().show(notAvailableText());
        return false;
    }
    dlg->exec();
    delete dlg;
    return true;
}

// Does nothing when no database is open or the item is unknown.
void MainWindow::openMaster(const QString& item) {
    // The master windows edit the tables of the open database directly.
    if (s_.gOpenDbName.isEmpty())
        return;
    for (const MasterDef& m : kMasterWindows) {
        if (item != QLatin1String(m.item))
            continue;
        const QString window = QLatin1String(m.window);
        if (!frame::windowFactory(window)) {
            ui::messages().show(notAvailableText());
            return;
        }
        // A refused count stops the command. If the window then fails to build, the count taken
        // here is given back.
        if (!countUp(s_.gOpenMasterCount))
            return;
        if (!showWork(window, m.child))
            --s_.gOpenMasterCount;
        return;
    }
}

// The chooser runs before the count is taken, and an answer of 2 ends the command with nothing
// counted.
void MainWindow::openDataWindow(const char* window, int child, DataChooser chooser) {
    const QString name = QLatin1String(window);
    if (!frame::windowFactory(name)) {
        ui::messages().show(notAvailableText());
        return;
    }
    int answer = 0;
    switch (chooser) {
    case DataChooser::None: break;
    case DataChooser::Payment: answer = orders::choosePaymentList(s_, this, true); break;
    case DataChooser::Cancel: answer = orders::choosePaymentList(s_, this, false); break;
    case DataChooser::Stock: answer = orders::chooseStockList(s_, this); break;
    }
    if (answer == 2 || !countUp(s_.gOpenDataCount))
        return;
    // The wait cursor is restored here only when showWork fails; when the window opens, this code
    // leaves it set.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!showWork(name, child)) {
        --s_.gOpenDataCount;
        QApplication::restoreOverrideCursor();
    }
}

void MainWindow::mnuOrder_Click() { openDataWindow("frmGetOrder", kChildGetOrder, DataChooser::None); }
void MainWindow::mnuReceipt_Click() { openDataWindow("frmPayment", kChildPayment, DataChooser::Payment); }
void MainWindow::mnuCancel_Click() { openDataWindow("frmCancel", kChildCancel, DataChooser::Cancel); }
void MainWindow::mnuStockUp_Click() { openDataWindow("frmStockUp", kChildStockUp, DataChooser::Stock); }

// An index outside kListWindows does nothing.
void MainWindow::openList(int reportIndex) {
    if (reportIndex < 0 || reportIndex >= int(kListWindows.size()))
        return;
    const ListDef& def = kListWindows[size_t(reportIndex)];
    const QString window = QLatin1String(def.window);
    if (!frame::windowFactory(window)) {
        ui::messages().show(notAvailableText());
        return;
    }
    // The condition dialog gets its report number, and its accepted flag is cleared first. The
    // list opens only when the dialog ran and set gCondAccepted.
    if (def.condReport > 0) {
        s_.gCondReport = def.condReport;
        s_.gCondForPrint = kFalse;
        s_.gCondAccepted = kFalse;
        if (!runDialog(QStringLiteral("frmCondition")) || !isSet(s_.gCondAccepted))
            return;
    } else if (def.condReport < 0) {
        s_.gInvPrintFlavour = kFalse;
        s_.gInvViewScope = 3;
        if (!runDialog(QStringLiteral("frmInvPrep")) || s_.gInvViewScope == 3)
            return;
        if (s_.gInvViewScope == 2) {
            s_.gInvViewOrderNo = -1;
            if (!runDialog(QStringLiteral("frmInvPrep2")) || s_.gInvViewOrderNo <= 0)
                return;
        } else if (s_.gInvViewScope != 0 && s_.gInvViewScope != 1) {
            return;
        }
    }
    if (!countUp(s_.gOpenDataCount))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The progress wait is shown and pending events are processed before the window is built, so
    // it can paint. If the build fails, gProgressCount is set to -1 along with the rollback.
    reports::ShowProgressWait(s_);
    ui::DoEvents();
    if (!showWork(window, kListChild[size_t(reportIndex)])) {
        --s_.gOpenDataCount;
        s_.gProgressCount = -1;
        QApplication::restoreOverrideCursor();
    }
}

// Runs a command registered elsewhere under this name, passing it the shared state. Afterward the
// command states are refreshed, since the command may have changed what is enabled.
void MainWindow::runCommand(const QString& name) {
    const frame::Command cmd = frame::command(name);
    if (!cmd) {
        ui::messages().show(notAvailableText());
        return;
    }
    cmd(s_, this);
    // A print has just asked the print service; what it found shows in the menu.
    if (name.startsWith(QLatin1String("mnuPr"))) lookForPrintQueue();
    updateCommandStates();
}

// Company settings are stored in the open database, so the command does nothing without one.
void MainWindow::mnuMyNameChange_Click() {
    if (s_.gOpenDbName.isEmpty())
        return;
    masters::changeCompanySettings(s_, this);
}

void MainWindow::mnuHelpContents_Click() {
    // The help file is expected beside the executable.
    const QString path =
        QDir::toNativeSeparators(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("VARNOX.HLP")));
    // No help file comes with the program: without one the desktop would open nothing, without a word.
    if (!QFileInfo(path).isFile()) {
        exclaim(QStringLiteral("ヘルプファイル「%1」が見つかりません。").arg(path));
        return;
    }
    // Without an openUrl hook the command does nothing. The callback shows the message only when
    // the launch fails.
    if (hooks_.openUrl)
        hooks_.openUrl(QUrl::fromLocalFile(path), this, [path] {
            exclaim(QStringLiteral("ヘルプファイル「%1」を開くプログラムを起動できませんでした。").arg(path));
        });
}

void MainWindow::mnuWhatsnew_Click() {
    // A desktop without a browser would otherwise answer the command with nothing at all.
    if (hooks_.openUrl)
        hooks_.openUrl(QUrl(kWebPage), this, [] {
            exclaim(QStringLiteral("Webブラウザを起動できませんでした。\nブラウザで次のアドレスを開いてください：\n%1")
                        .arg(kWebPage));
        });
}

// The about box lives on the stack and is modal, so it is destroyed when exec returns.
void MainWindow::mnuHelpAbout_Click() {
    AboutWindow about(s_, this);
    about.exec();
}

} // namespace shell
