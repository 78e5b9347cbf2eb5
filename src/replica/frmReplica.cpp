/*
 * Builds a fixed-size window where the user picks a source database file, chooses between copying
 * it to a target file or clearing it in place, and runs that operation. The constructor places
 * every widget from twip coordinates and connects the buttons to the slots. The file buttons store
 * the chosen paths in mSourcePath and mTargetPath, and the radio buttons decide whether the target
 * controls can be used. cmdDone_Click reads both paths and sets mRunning while copyAndClear or
 * clearOrderData runs, so closeEvent refuses to close in the meantime. Afterwards it reports the
 * outcome and clears the paths only on success.
 */
#include "replica/frmReplica.h"

#include "core/ErrorTexts.h"
#include "db/SideFiles.h"
#include "replica/FileDialogs.h"
#include "replica/ReplicaPaths.h"
#include "ui/CheckProgress.h"
#include "ui/Icons.h"
#include "ui/MessageService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>

namespace replica {

namespace {

const QString kTitle = QStringLiteral("VarnoxReplica");
const QString kFilter = QStringLiteral("Varnox DB Files (*.vrd)");

// Integer division truncates, so 4680 twips give 312 pixels and 3690 give 246, and any value under
// 15 becomes 0.
constexpr int px(int twips) { return twips / 15; } // 15 twips per pixel at 96 DPI
QRect twipRect(int left, int top, int width, int height) { return {px(left), px(top), px(width), px(height)}; }

// The label is a read-only path display. Plain text keeps a path from being read as markup, and
// the input-field colours make it look like an entry box rather than a caption.
QLabel* pathLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette p = l->palette();
    // The disabled group is left as it is, so lbTo keeps the default disabled colours when
    // Op_Click turns it off.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) { // window background and text colours
        p.setColor(g, QPalette::Window, p.color(g, QPalette::Base));
        p.setColor(g, QPalette::WindowText, p.color(g, QPalette::Text));
    }
    l->setPalette(p);
    l->setAutoFillBackground(true);
    return l;
}

} // namespace

frmReplica::frmReplica(FileDialogService& dialogs, QWidget* parent) : QWidget(parent), mDialogs(dialogs) {
    setObjectName(QStringLiteral("frmReplica"));
    setWindowTitle(kTitle);
    // Varnox's picture in green, so the two programs are told apart in the window list.
    setWindowIcon(QIcon(ui::programPicture(32, QColor(0x2e, 0x7d, 0x32))));
    setFont(QFont(QStringLiteral("IPAGothic"), 9));
    // The fixed client area is 312 by 246 pixels, and every geometry below is placed inside it.
    setFixedSize(px(4680), px(3690));

    cmdFrom = new QPushButton(QStringLiteral("ソースDB"), this);
    cmdFrom->setGeometry(twipRect(240, 120, 1815, 375));
    lbFrom = pathLabel(this);
    lbFrom->setGeometry(twipRect(240, 600, 4215, 495));

    Frame1 = new QGroupBox(QStringLiteral("処理種別"), this);
    Frame1->setGeometry(twipRect(240, 1200, 3975, 735));
    Op[0] = new QRadioButton(QStringLiteral("別ファイルに複製"), Frame1);
    Op[0]->setGeometry(twipRect(120, 240, 1920, 300)); // wider than designed: the caption needs it here
    Op[1] = new QRadioButton(QStringLiteral("受注情報クリア"), Frame1);
    Op[1]->setGeometry(twipRect(2040, 240, 1815, 300));
    // Copy mode is the starting state, and it matches the enabled cmdTo and the 作成 caption set
    // below. Op_Click is not called here, so these must be kept in agreement by hand.
    Op[0]->setChecked(true);

    cmdTo = new QPushButton(QStringLiteral("ターゲットDB"), this);
    cmdTo->setGeometry(twipRect(240, 2040, 1815, 375));
    lbTo = pathLabel(this);
    lbTo->setGeometry(twipRect(240, 2520, 4215, 495));

    cmdDone = new QPushButton(QStringLiteral("作成"), this);
    cmdDone->setGeometry(twipRect(240, 3120, 1815, 375));
    cmdEnd = new QPushButton(QStringLiteral("終了"), this);
    cmdEnd->setGeometry(twipRect(2400, 3120, 1815, 375));

    setTabOrder(cmdFrom, Op[0]);
    setTabOrder(Op[0], Op[1]);
    setTabOrder(Op[1], cmdTo);
    setTabOrder(cmdTo, cmdDone);
    setTabOrder(cmdDone, cmdEnd);
    cmdFrom->setFocus();

    // setChecked does not emit clicked, so the initial check above does not run Op_Click; only a
    // user's switch does.
    for (QRadioButton* op : Op)
        connect(op, &QRadioButton::clicked, this, &frmReplica::Op_Click);
    connect(cmdFrom, &QPushButton::clicked, this, &frmReplica::cmdFrom_Click);
    connect(cmdTo, &QPushButton::clicked, this, &frmReplica::cmdTo_Click);
    connect(cmdDone, &QPushButton::clicked, this, &frmReplica::cmdDone_Click);
    // Closing goes through closeEvent, so the close button is refused while an operation runs.
    connect(cmdEnd, &QPushButton::clicked, this, &QWidget::close);

    // The window is centred on the primary screen's free area. With no screen, it stays where the
    // system places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool frmReplica::copyMode() const { return Op[0]->isChecked(); }

void frmReplica::setPathLabel(QLabel* label, const QString& path) {
    label->setText(path);
    label->setToolTip(path);
}

void frmReplica::Op_Click() {
    const bool copy = copyMode();
    cmdTo->setEnabled(copy);
    lbTo->setEnabled(copy);
    lbTo->setAutoFillBackground(copy); // opaque in copy mode, transparent when clearing in place
    cmdDone->setText(copy ? QStringLiteral("作成") : QStringLiteral("受注情報クリア"));
}

void frmReplica::cmdFrom_Click() {
    const QString file = mDialogs.openFile(this, QStringLiteral("ソースDB"), kFilter);
    // An empty name means the dialog was cancelled, and the previous path and label stay as they
    // were.
    if (file.isEmpty())
        return;
    mSourcePath = file;
    setPathLabel(lbFrom, mSourcePath);
}

void frmReplica::cmdTo_Click() {
    const QString file = mDialogs.saveFile(this, QStringLiteral("ターゲットDB"), kFilter, QStringLiteral("vrd"));
    if (file.isEmpty())
        return;
    mTargetPath = file;
    setPathLabel(lbTo, mTargetPath);
}

void frmReplica::closeEvent(QCloseEvent* e) {
    // Events keep running during an operation, so a close from the title bar or keyboard would
    // otherwise close the window partway through.
    if (mRunning)
        e->ignore();
    else
        QWidget::closeEvent(e);
}

void frmReplica::cmdDone_Click() {
    // With no source chosen, the button does nothing and shows no message.
    if (mSourcePath.isEmpty())
        return;
    const bool copy = copyMode();
    QString target;
    if (copy) {
        if (mTargetPath.isEmpty()) {
            ui::messages().show(QStringLiteral("ターゲットDBが指定されていません。"), kTitle);
            return;
        }
        // The dialog asked about the name as typed; the file written may be that name with ".vrd".
        target = withDbExtension(mTargetPath);
        // Answering no abandons the run before anything is disabled or written.
        if (target != mTargetPath && QFileInfo::exists(target) &&
            !ui::messages().ask(QStringLiteral("「%1」は既に存在します。上書きしますか？").arg(target), kTitle))
            return;
    }

    // The cursor is restored only after the scoped block has ended, so every message box below
    // appears with the normal cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The check of the source lets events run: nothing here may start meanwhile, nor the window close. The
    // buttons go off, not the window: the check's own window would go off with it.
    RunResult result;
    {
        const auto enable = [this](bool on) {
            for (QWidget* w : std::initializer_list<QWidget*>{Frame1, cmdFrom, cmdTo, cmdDone, cmdEnd})
                w->setEnabled(on);
        };
        enable(false);
        mRunning = true;
        // The guard runs when the block ends, even if the run throws, so mRunning is reset and the
        // controls come back on. enable(true) turns cmdTo on whatever the mode, so Op_Click must
        // follow it to turn cmdTo and lbTo back off in clear mode.
        const auto over = qScopeGuard([this, enable] {
            mRunning = false;
            enable(true);
            Op_Click(); // the target's button as the mode has it
        });
        // progress is declared after the guard, so it is destroyed first: the check's window is
        // gone before the controls are enabled again.
        const ui::CheckProgress progress(this, core::kLeaseWaitText);
        result = copy ? copyAndClear(mSourcePath, target, mOptions) : clearOrderData(mSourcePath, mOptions);
    }
    QApplication::restoreOverrideCursor();
    // Each mark collected during the run gets its own message, before the result, whether the run
    // succeeded or failed.
    for (const QString& mark : db::takeStuckMarks())
        ui::messages().show(core::stuckMarkText(mark), kTitle);
    if (!result.ok()) {
        ui::messages().error(result.message, kTitle); // the paths stay, so the user can put it right and retry
        return;
    }
    ui::messages().show(copy ? QStringLiteral("DBを初期化して複製しました。") : QStringLiteral("DBを初期化しました。"),
                        kTitle);
    // On success both paths are cleared, so a second run needs a new source; the selected mode
    // stays as it was.
    mSourcePath.clear();
    mTargetPath.clear();
    setPathLabel(lbFrom, {});
    setPathLabel(lbTo, {});
}

} // namespace replica
