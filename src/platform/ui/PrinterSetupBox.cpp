#include "ui/PrinterSetupBox.h"

#include "print/PageSetup.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>

namespace ui {

namespace {

PrinterSetupBox& standIn() {
    static PrinterSetupBox box;
    return box;
}

// The papers offered when a queue names none of its own.
QList<QPageSize> commonPapers() {
    QList<QPageSize> out;
    for (auto id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::JisB4, QPageSize::JisB5,
                    QPageSize::Letter, QPageSize::Legal})
        out << QPageSize(id);
    return out;
}

} // namespace

std::optional<PrinterChoice> askPrinterSetup(QWidget* parent, const PrinterChoice& now) {
    if (standIn()) return standIn()(parent, now);
    PrinterSetupDialog box(now, parent);
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.choice();
}

void setPrinterSetupBox(PrinterSetupBox box) {
    standIn() = std::move(box);
}

PrinterSetupDialog::PrinterSetupDialog(const PrinterChoice& now, QWidget* parent)
    : QDialog(parent), layout_(now.layout) {
    setWindowTitle(QStringLiteral("プリンタの設定"));

    auto* printerBox = new QGroupBox(QStringLiteral("プリンタ"), this);
    queue_ = new QComboBox(printerBox);
    queue_->setObjectName(QStringLiteral("queue"));
    queue_->setMinimumContentsLength(24);
    const std::optional<QStringList> queues = print::printQueues().names();
    queue_->addItems(queues.value_or(QStringList()));
    queue_->setCurrentIndex(std::max(0, queue_->findText(now.queue)));
    auto* properties = new QPushButton(QStringLiteral("プロパティ(&P)..."), printerBox);
    state_ = new QLabel(printerBox);
    state_->setObjectName(QStringLiteral("queueState"));
    where_ = new QLabel(printerBox);
    comment_ = new QLabel(printerBox);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(queue_, 1);
    nameRow->addWidget(state_);
    nameRow->addWidget(properties);
    auto* printerForm = new QFormLayout(printerBox);
    auto* name = new QLabel(QStringLiteral("プリンタ名(&N):"), printerBox);
    name->setBuddy(queue_);
    printerForm->addRow(name, nameRow);
    if (!queues) {
        auto* down = new QLabel(
            QStringLiteral("印刷サービスにつながりません。印刷は PDF ファイルに保存されます。"), printerBox);
        down->setObjectName(QStringLiteral("serviceDown"));
        printerForm->addRow(down);
    }
    printerForm->addRow(QStringLiteral("場所:"), where_);
    printerForm->addRow(QStringLiteral("コメント:"), comment_);

    auto* paperBox = new QGroupBox(QStringLiteral("用紙"), this);
    paper_ = new QComboBox(paperBox);
    paper_->setObjectName(QStringLiteral("paper"));
    auto* paperForm = new QFormLayout(paperBox);
    paperForm->addRow(QStringLiteral("サイズ(&Z):"), paper_);

    auto* turnBox = new QGroupBox(QStringLiteral("印刷の向き"), this);
    portrait_ = new QRadioButton(QStringLiteral("縦(&O)"), turnBox);
    portrait_->setObjectName(QStringLiteral("portrait"));
    landscape_ = new QRadioButton(QStringLiteral("横(&A)"), turnBox);
    landscape_->setObjectName(QStringLiteral("landscape"));
    auto* turnColumn = new QVBoxLayout(turnBox);
    turnColumn->addWidget(portrait_);
    turnColumn->addWidget(landscape_);
    (layout_.orientation() == QPageLayout::Landscape ? landscape_ : portrait_)->setChecked(true);

    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(paperBox, 1);
    pageRow->addWidget(turnBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* column = new QVBoxLayout(this);
    column->addWidget(printerBox);
    column->addLayout(pageRow);
    column->addWidget(buttons);

    listPapers(layout_.pageSize(), true);
    queueChanged();
    // Another queue comes with its own default paper, as the box opens on it.
    connect(queue_, &QComboBox::currentIndexChanged, this, [this] {
        queueChanged();
        listPapers(QPageSize(), false);
    });
    connect(properties, &QPushButton::clicked, this, &PrinterSetupDialog::showProperties);
    // Without a queue there is nothing to choose; the earlier choice stays for when the service is back.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(queue_->count() > 0);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void PrinterSetupDialog::queueChanged() {
    const QPrinterInfo info = QPrinterInfo::printerInfo(queue_->currentText());
    where_->setText(info.location());
    comment_->setText(info.description());
    const QString state = queue_->currentText().isEmpty()
                              ? QString()
                              : print::queueStateText(print::printQueues().state(queue_->currentText()));
    state_->setText(state.isEmpty() ? QString() : QStringLiteral("（") + state + QStringLiteral("）"));
}

// The papers the queue takes, its own default first, on the one kept where the queue takes it, else on
// its default. A paper is found as the queue names it before any of the same size (a queue may list
// "ANSI A" before its "US Letter"), so OK on an unchanged box sends what was sent before. A paper set
// before (or in Qt's page set-up) stays even where the list lacks it: nothing changes unasked.
void PrinterSetupDialog::listPapers(const QPageSize& keep, bool evenIfNotListed) {
    const QString queue = queue_->currentText();
    papers_ = print::printQueues().papers(queue);
    if (papers_.isEmpty()) papers_ = commonPapers();
    auto find = [this](const QPageSize& size) {
        const std::function<bool(const QPageSize&)> alike[] = {
            [&](const QPageSize& p) { return p.key() == size.key() && p.name() == size.name(); },
            [&](const QPageSize& p) { return p.key() == size.key(); },
            [&](const QPageSize& p) { return p.isEquivalentTo(size); }};
        for (const auto& same : alike)
            for (int i = 0; i < papers_.size(); ++i)
                if (same(papers_[i])) return i;
        return -1;
    };
    const QPageSize own = print::printQueues().defaultPaper(queue);
    if (const int at = own.isValid() ? find(own) : -1; at > 0) papers_.move(at, 0);
    int at = find(keep);
    if (at < 0 && evenIfNotListed && keep.isValid()) {
        papers_ << keep;
        at = int(papers_.size()) - 1;
    }
    if (at < 0) at = find(own.isValid() ? own : QPageSize(QPageSize::A4));
    const QSignalBlocker quiet(paper_);
    paper_->clear();
    for (const QPageSize& p : papers_)
        paper_->addItem(print::paperName(p));
    paper_->setCurrentIndex(std::max(at, 0));
}

// Qt's own page set-up for the margins and papers beyond the queue's list. On a print queue it would show
// the queue's default paper with no margins and drop what is changed there, so it works on the page alone.
void PrinterSetupDialog::showProperties() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(choice().layout);
    QPageSetupDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted) return;
    layout_ = printer.pageLayout();
    listPapers(layout_.pageSize(), true);
    (layout_.orientation() == QPageLayout::Landscape ? landscape_ : portrait_)->setChecked(true);
}

PrinterChoice PrinterSetupDialog::choice() const {
    QPageLayout page = layout_;
    if (paper_->currentIndex() >= 0) page.setPageSize(papers_[paper_->currentIndex()], page.minimumMargins());
    page.setOrientation(landscape_->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    return {queue_->currentText(), page};
}

} // namespace ui
