#include "ui/MessageService.h"

#include "ui/DesktopBehaviour.h"
#include "ui/MessageLines.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextDocumentFragment>

namespace ui {

namespace {

// The box's text laid out here in place of its own label, which wraps a line anywhere and breaks Japanese
// before a closing mark or a last character: sentences break where Japanese may break, within the width the
// box wraps at; a command stays whole on its line, and where it is wider than the box may grow it scrolls.
// Ctrl+C copies the whole text (a part the mouse selected, that part); Ctrl+A selects it all.
void layOutText(QMessageBox& box, QGridLayout& grid, const QString& text) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return;
    const int screen = box.screen()->availableGeometry().width();
    const int widest = (screen <= 1024 ? screen : std::min(screen - 480, 1000)) - 100; // the box's own limits
    const QFontMetrics fm(label->font());
    const auto measure = [&fm](const QString& s) { return fm.horizontalAdvance(s); };
    // Where a command widens the box, the sentences take its width too.
    const QStringList paragraphs = text.split(u'\n');
    int wrapAt = std::min(screen / 2, 500);
    for (const QString& line : paragraphs)
        if (isCommandLine(line)) wrapAt = std::max(wrapAt, std::min(measure(line), widest));
    QString html;
    for (const QString& line : paragraphs) {
        const QStringList shown = isCommandLine(line) ? QStringList{line} : breakLines(line, measure, wrapAt);
        for (const QString& l : shown.isEmpty() ? QStringList{QString()} : shown)
            html += QStringLiteral("<div style=\"white-space:pre\">") +
                    (l.isEmpty() ? QStringLiteral("&nbsp;") : l.toHtmlEscaped()) + QStringLiteral("</div>");
    }
    auto* lines = new QLabel(html);
    lines->setObjectName(QStringLiteral("messageText"));
    lines->setTextFormat(Qt::RichText);
    lines->setTextInteractionFlags(label->textInteractionFlags());
    lines->setFont(label->font());
    auto* area = new QScrollArea(&box);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(lines);
    const QSize need = lines->sizeHint();
    area->setMinimumSize(std::min(need.width(), widest),
                         need.height() +
                             (need.width() > widest ? area->horizontalScrollBar()->sizeHint().height() : 0));
    delete grid.replaceWidget(label, area);
    label->hide();

    const int length = int(QTextDocumentFragment::fromHtml(html).toPlainText().size());
    QObject::connect(
        new QShortcut(QKeySequence::Copy, &box), &QShortcut::activated, &box, [lines, text, length] {
            QString part = lines->selectedText();
            part.replace(QChar::ParagraphSeparator, u'\n');
            QGuiApplication::clipboard()->setText(part.isEmpty() || part.size() >= length ? text : part);
        });
    QObject::connect(new QShortcut(QKeySequence::SelectAll, &box), &QShortcut::activated, &box,
                     [lines, length] { lines->setSelection(0, length); });
}

} // namespace

void MessageService::error(const QString& text, const QString& title) {
    beep();
    show(text, title, Buttons::Ok, Icon::None);
}

bool MessageService::ask(const QString& text, const QString& title) {
    return show(text, title, Buttons::YesNo, Icon::Question) == Answer::Yes;
}

Answer QtMessageService::show(const QString& text, const QString& title, Buttons buttons, Icon icon) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // The box sizes itself anew whenever it lays out, so its width for the caption goes in as a spacer
    // (last: setting the icon or the buttons builds the layout anew).
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(captionWidth(title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
        layOutText(box, *grid, text);
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
}

void QtMessageService::beep() { QApplication::beep(); }

Answer RecordingMessageService::show(const QString& text, const QString& title, Buttons buttons, Icon icon) {
    shown_.push_back({text, title, buttons, icon, pendingBeep_});
    pendingBeep_ = false;
    if (!answers_.empty()) {
        Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    return (buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel) ? Answer::Yes : Answer::Ok;
}

void RecordingMessageService::beep() {
    ++beeps_;
    pendingBeep_ = true;
}

QStringList RecordingMessageService::texts() const {
    QStringList out;
    for (const auto& s : shown_)
        out << s.text;
    return out;
}

void RecordingMessageService::clear() {
    shown_.clear();
    answers_.clear();
    beeps_ = 0;
    pendingBeep_ = false;
}

namespace {
QtMessageService gQtService;
MessageService* gService = &gQtService;
} // namespace

MessageService& messages() { return *gService; }

void setMessageService(MessageService* service) { gService = service ? service : &gQtService; }

} // namespace ui
