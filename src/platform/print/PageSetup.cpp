#include "print/PageSetup.h"

#include <QHash>
#include <QLibrary>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace print {

namespace {

// Qt lists no queue both where there is none and where the print service is down; the service's own
// library tells the two apart. Without that library there is no service to reach.
bool printServiceDown() {
    static QLibrary cups(QStringLiteral("cups"), 2);
    using Server = const char* (*)();
    using Port = int (*)();
    using Connect = void* (*)(const char*, int, void*, int, int, int, int, int*);
    using Close = void (*)(void*);
    const auto server = reinterpret_cast<Server>(cups.resolve("cupsServer"));
    const auto port = reinterpret_cast<Port>(cups.resolve("ippPort"));
    const auto connect = reinterpret_cast<Connect>(cups.resolve("httpConnect2"));
    const auto close = reinterpret_cast<Close>(cups.resolve("httpClose"));
    if (!server || !port || !connect || !close)
        return false;
    // Any address family, no encryption asked for, blocking, up to a second.
    void* http = connect(server(), port(), nullptr, 0, 0, 1, 1000, nullptr);
    if (http)
        close(http);
    return !http;
}

} // namespace

PrintQueues& printQueues() {
    static PrintQueues queues{
        []() -> std::optional<QStringList> {
            QStringList names = QPrinterInfo::availablePrinterNames();
            if (names.isEmpty() && printServiceDown())
                return std::nullopt;
            const QString first = QPrinterInfo::defaultPrinterName();
            if (names.removeOne(first))
                names.prepend(first);
            return names;
        },
        [](const QString& q) { return QPrinterInfo::printerInfo(q).defaultPageSize(); },
        [](const QString& q) { return QPrinterInfo::printerInfo(q).supportedPageSizes(); }};
    return queues;
}

PageSetup& PageSetup::current() {
    static PageSetup setup;
    return setup;
}

QString paperName(const QPageSize& paper) {
    static const QHash<int, QString> words{
        {QPageSize::A3, QStringLiteral("A3")},
        {QPageSize::A4, QStringLiteral("A4")},
        {QPageSize::A5, QStringLiteral("A5")},
        {QPageSize::A6, QStringLiteral("A6")},
        {QPageSize::JisB4, QStringLiteral("B4 (JIS)")},
        {QPageSize::JisB5, QStringLiteral("B5 (JIS)")},
        {QPageSize::JisB6, QStringLiteral("B6 (JIS)")},
        {QPageSize::Postcard, QStringLiteral("はがき")},
        {QPageSize::DoublePostcard, QStringLiteral("往復はがき")},
        {QPageSize::Letter, QStringLiteral("レター")},
        {QPageSize::Legal, QStringLiteral("リーガル")},
        {QPageSize::Executive, QStringLiteral("エグゼクティブ")},
        {QPageSize::Tabloid, QStringLiteral("タブロイド")},
        {QPageSize::EnvelopeChou3, QStringLiteral("長形3号")},
        {QPageSize::EnvelopeChou4, QStringLiteral("長形4号")},
        {QPageSize::EnvelopeKaku2, QStringLiteral("角形2号")},
        {QPageSize::EnvelopeKaku3, QStringLiteral("角形3号")},
        {QPageSize::EnvelopeYou4, QStringLiteral("洋形4号")},
    };
    const QString own = paper.name();
    bool english = true;
    for (QChar c : own)
        english = english && c.unicode() < 0x80;
    // A paper of a standard size under another key ("AnsiA" beside "Letter") keeps its own name.
    return english && paper.key() == QPageSize(paper.id()).key() ? words.value(paper.id(), own) : own;
}

bool PageSetup::hasPrintQueue() {
    // Through the set-up in use, so it learns the default queue as the program starts.
    return !current().queue().isEmpty();
}

PageSetup::Route PageSetup::route() const {
    const std::optional<QStringList> queues = printQueues().names();
    Route r;
    r.serviceDown = !queues;
    if (queues && !queues->isEmpty()) {
        r.queue = chosen_ && queues->contains(queue_) ? queue_ : queues->first();
        seen_ = queues->first();
    }
    const QString meant = chosen_ ? queue_ : seen_;
    if (meant != r.queue)
        r.meant = meant;
    return r;
}

void PageSetup::applyTo(QPrinter& printer) const {
    const QString to = queue();
    if (to.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(to);
    }
    if (chosen_ && to == queue_) {
        // A queue refuses, without a word, a layout whose margins are narrower than it can print (those
        // of the queue it was chosen on): the paper and orientation chosen hold on it with its own margins.
        if (!printer.setPageLayout(layout_)) {
            printer.setPageSize(layout_.pageSize());
            printer.setPageOrientation(layout_.orientation());
        }
    } else {
        // The queue's own paper, also where the chosen queue is gone: Qt would keep its built-in A4 wherever the queue takes A4 too.
        const QPageSize paper = to.isEmpty() ? QPageSize() : printQueues().defaultPaper(to);
        printer.setPageSize(paper.isValid() ? paper : QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
    }
}

void PageSetup::choose(const QString& queue, const QPageLayout& layout) {
    queue_ = queue;
    layout_ = layout;
    chosen_ = true;
}

QPageLayout PageSetup::layout() const {
    if (chosen_ && queue() == queue_)
        return layout_;
    QPrinter printer(QPrinter::HighResolution);
    applyTo(printer);
    return printer.pageLayout();
}

QSizeF PageSetup::printableTwips() const {
    QPrinter printer(QPrinter::HighResolution);
    applyTo(printer);
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Point);
    return area.size() * 20.0;
}

void PageSetup::reset() { *this = PageSetup(); }

} // namespace print
