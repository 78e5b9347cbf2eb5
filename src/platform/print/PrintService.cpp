/*
 * Asks CUPS about a print queue and hands it a PDF as a job, turning a refusal into a message a
 * person can act on. cupsSendPdf passes the paper key and orientation as job options. If the job
 * is refused, refusalOf reads CUPS's last error for that request. If it is taken, the reply
 * carries the queue's state read through cupsQueueState.
 */
#include "print/PrintService.h"

#include <QFile>
#include <cups/cups.h>

namespace print {

namespace {

// An option the destination does not list comes back as an empty string.
QString option(const cups_dest_t* dest, const char* name) {
    return QString::fromUtf8(cupsGetOption(name, dest->num_options, dest->options));
}

// CUPS's answer to the last request, as a reason a person can act on; the service's own words follow.
QString refusalOf(const QString& queue, ipp_status_t status) {
    QString what;
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        what = QStringLiteral(" が印刷を受け付けていません");
        break;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_INTERNAL:
        what = QStringLiteral(" につながりません");
        break;
    case IPP_STATUS_ERROR_NOT_FOUND:
        what = QStringLiteral(" が見つかりません");
        break;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        what = QStringLiteral(" で印刷する権限がありません");
        break;
    default:
        what = QStringLiteral(" が印刷を受け付けませんでした");
        break;
    }
    // The status's own name, followed by the service's message unless that adds nothing. Trailing
    // full stops are cut so the sentence ends on one 。; for example, "Not found." becomes "Not
    // found".
    QString words = QString::fromUtf8(ippErrorString(status));
    QString detail = QString::fromUtf8(cupsLastErrorString()).trimmed();
    while (detail.endsWith(u'。') || detail.endsWith(u'.'))
        detail.chop(1);
    if (!detail.isEmpty() && detail != words) words += QStringLiteral(": ") + detail;
    return QStringLiteral("プリンタ ") + queue + what + QStringLiteral("（CUPS: ") + words +
           QStringLiteral("）。");
}

} // namespace

QueueState cupsQueueState(const QString& queue) {
    QueueState state;
    // The destination this returns must be released with cupsFreeDests(1, dest); when it is null,
    // the default state (running, accepting) stands.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), nullptr);
    if (!dest) return state;
    // IPP printer-state 5 means stopped; 3 is idle and 4 is processing.
    state.stopped = option(dest, "printer-state") == QLatin1String("5");
    // A missing option reads as "", not "false", so a queue that says nothing counts as accepting.
    state.accepting = option(dest, "printer-is-accepting-jobs") != QLatin1String("false");
    state.reasons = option(dest, "printer-state-reasons");
    cupsFreeDests(1, dest);
    return state;
}

QueueReply cupsSendPdf(const QString& queue, const QString& pdf, const QString& title,
                       const QPageLayout& page) {
    // The options Qt's own printer gives a job: the paper by its key, and the turn.
    cups_option_t* options = nullptr;
    // Starting from a null array and a count of 0, this builds a new array and returns its length.
    int count = cupsAddOption("media", page.pageSize().key().toUtf8().constData(), 0, &options);
    if (page.orientation() == QPageLayout::Landscape) count = cupsAddOption("landscape", "", count, &options);
    const int job =
        cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), QFile::encodeName(pdf).constData(),
                       title.toUtf8().constData(), count, options);
    cupsFreeOptions(count, options);
    QueueReply reply;
    // No job id means the service refused the file.
    if (job <= 0) {
        reply.refusal = refusalOf(queue, cupsLastError());
        return reply;
    }
    reply.taken = true;
    // Read after the job is taken, so the caller can warn that it waits in a stopped queue.
    reply.state = cupsQueueState(queue);
    return reply;
}

QString queueStateText(const QueueState& state) {
    // A queue that refuses jobs shows that first, even when it is also stopped.
    if (!state.accepting) return QStringLiteral("受け付け停止中");
    if (state.stopped) return QStringLiteral("停止中");
    return {};
}

} // namespace print
