// What the print service (CUPS) says about a queue and a document sent to it. Qt's printer hides CUPS's
// answer to a job, so a print is written as a PDF and handed to the queue here, where a refusal is seen.
#pragma once

#include <QPageLayout>
#include <QString>

namespace print {

struct QueueState {
    bool stopped = false;  // paused: jobs wait in the queue
    bool accepting = true; // false: new jobs are refused
    QString reasons;       // CUPS's printer-state-reasons, "none" when nothing is wrong
};

struct QueueReply {
    bool taken = false;
    QString refusal;  // why not, in Japanese with CUPS's own words in brackets; "" when taken
    QueueState state; // the queue's state right after the job was taken
};

// The state as the service reports it; the default state when it cannot be asked.
QueueState cupsQueueState(const QString& queue);
// Hands the PDF to the queue on the page it was drawn for.
QueueReply cupsSendPdf(const QString& queue, const QString& pdf, const QString& title,
                       const QPageLayout& page);

// The state beside a queue's name in the printer set-up box: "" while it prints as usual.
QString queueStateText(const QueueState& state);

} // namespace print
