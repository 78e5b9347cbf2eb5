// The printer set-up every print and preview uses: the print queue, paper and orientation chosen in the
// printer set-up box; the default queue with its own default paper, portrait (A4 portrait without a
// print queue) until a choice is made and while the chosen queue is gone.
#pragma once

#include "print/PrintService.h"

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

class QPrinter;

namespace print {

// The machine's print queues (the default one first; nothing when the print service cannot be reached),
// the default paper of a queue and the papers it takes, its state and the hand-over of a document, from
// the print system; a test puts stand-in queues here.
struct PrintQueues {
    std::optional<QStringList> (*names)();
    QPageSize (*defaultPaper)(const QString& queue);
    QList<QPageSize> (*papers)(const QString& queue);
    QueueState (*state)(const QString& queue) = cupsQueueState;
    QueueReply (*send)(const QString& queue, const QString& pdf, const QString& title,
                       const QPageLayout& page) = cupsSendPdf;
};
PrintQueues& printQueues();

// A paper as a Japanese office names it where the queue gives only an English name; else the queue's own.
QString paperName(const QPageSize& paper);

class PageSetup {
public:
    // Where the next print goes, and the queue it was meant for when that one cannot take it (the chosen
    // queue, or the default one last seen): empty when it goes where it was meant to.
    struct Route {
        QString queue; // "" for a PDF file
        QString meant;
        bool serviceDown = false;
    };

    static PageSetup& current();

    // Puts the set-up on a printer: the queue() and the layout(), or PDF output when the machine has no
    // queue (the caller names the file).
    void applyTo(QPrinter& printer) const;
    // Keeps the queue and the page chosen in the printer set-up box.
    void choose(const QString& queue, const QPageLayout& layout);
    // The queue a print goes to: the chosen one while the machine has it, else the default one; "" when
    // the machine has none or the print service cannot be reached.
    QString queue() const { return route().queue; }
    Route route() const;
    // The area a report is drawn on, in twips: the printable part of the page.
    QSizeF printableTwips() const;
    // The page layout (paper, orientation, margins) in use.
    QPageLayout layout() const;
    bool chosen() const { return chosen_; }
    // Back to the defaults.
    void reset();

    // True when the machine has a print queue.
    static bool hasPrintQueue();

private:
    QString queue_;
    QPageLayout layout_;
    bool chosen_ = false;
    mutable QString seen_; // the default queue of the last list that had one
};

} // namespace print
