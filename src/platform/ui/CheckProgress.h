// While it lives, a check of a company file on this thread shows that it works: events run every few
// milliseconds, so the windows keep painting, and a check longer than a moment shows a window saying the
// file is being checked, whose 中止 stops it (the check then ends in DbError(Stopped)). An open that meets
// another program's lease on a file waits under the same window, saying heldText; its 中止 gives the open up.
// The window is modal; whatever else its owner lets the user do meanwhile must be locked by the owner.
#pragma once

#include "db/CheckWatch.h"
#include "os/OpenChecked.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

namespace ui {

class CheckProgress {
public:
    CheckProgress(QWidget* parent, QString heldText);
    ~CheckProgress();
    CheckProgress(const CheckProgress&) = delete;
    CheckProgress& operator=(const CheckProgress&) = delete;

    static constexpr int kYieldMs = 15;
    // How long a check runs before its window shows (tests set 0 to meet it on a small file); returns the
    // one before.
    static int setMomentMs(int ms);

private:
    bool look(const QString& label);
    void ended();

    QPointer<QWidget> parent_;
    QString heldText_;
    bool stopped_ = false;     // 中止 once: every wait of this open ends at once
    QElapsedTimer since_;      // the check's start
    QElapsedTimer sinceYield_; // the last time events ran
    std::unique_ptr<QProgressDialog> window_;
    db::CheckWatch watch_;
    os::LeaseWatch lease_;
};

} // namespace ui
