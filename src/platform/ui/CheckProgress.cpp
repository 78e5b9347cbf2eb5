/*
 * Shows that a file check is running and lets the user stop it. The check watch and the lease
 * watch each call look() as they go and ended() when they finish. The first look() starts a timer;
 * after the moment it opens one modal window, and each look lets events run every kYieldMs. Once
 * 中止 is pressed, this and every later look() return false.
 */
#include "ui/CheckProgress.h"

#include "ui/WindowHelpers.h"

#include <QApplication>
#include <QProgressDialog>
#include <utility>

namespace ui {

namespace {

int& momentMs() {
    static int ms = 300;
    return ms;
}

} // namespace

// Returns the old value, so a test can put it back.
int CheckProgress::setMomentMs(int ms) { return std::exchange(momentMs(), ms); }

namespace {

const QString kChecking = QStringLiteral("ＤＢファイルを検査しています。しばらくお待ち下さい。");

} // namespace

CheckProgress::CheckProgress(QWidget* parent, QString heldText)
    : parent_(parent), heldText_(std::move(heldText)),
      watch_([this] { return look(kChecking); }, [this] { ended(); }),
      lease_([this] { return look(heldText_); }, [this] { ended(); }) {}

CheckProgress::~CheckProgress() = default;

bool CheckProgress::look(const QString& label) {
    if (stopped_) return false;
    if (!since_.isValid()) since_.start();
    // One window per run; ended() drops it for the next one.
    if (!window_ && since_.elapsed() >= momentMs()) {
        window_ = std::make_unique<QProgressDialog>(parent_);
        window_->setWindowTitle(QStringLiteral("Varnox"));
        window_->setLabelText(label);
        window_->setCancelButtonText(QStringLiteral("中止"));
        // A range of 0 to 0 shows a busy bar rather than a count.
        window_->setRange(0, 0);
        // Modal: the clicks that reach the other windows meanwhile could start what the check holds up.
        window_->setWindowModality(Qt::ApplicationModal);
        window_->setMinimumDuration(0);
        // Kept open and not reset, so that wasCanceled() still reports 中止 on the next look().
        window_->setAutoClose(false);
        window_->setAutoReset(false);
        window_->show();
        QApplication::setOverrideCursor(Qt::ArrowCursor); // over an hourglass: 中止 can be clicked
        // Events run on this very look(), so the new window paints at once.
        sinceYield_.invalidate();
    }
    if (!sinceYield_.isValid() || sinceYield_.elapsed() >= kYieldMs) {
        DoEvents();
        sinceYield_.start();
    }
    // 中止, Escape or the window's close box
    stopped_ = window_ && window_->wasCanceled();
    return !stopped_;
}

void CheckProgress::ended() {
    // stopped_ is kept, so a later wait of the same open also ends at once.
    since_.invalidate();
    sinceYield_.invalidate();
    // The override cursor was pushed only when a window opened, so it is popped only then.
    if (window_) QApplication::restoreOverrideCursor();
    window_.reset();
}

} // namespace ui
