#include "printing/PrinterDevice.h"

#include "db/SideFiles.h"
#include "os/FileModes.h"
#include "print/PageSetup.h"
#include "print/PainterTarget.h"
#include "printing/PdfCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace printing {

namespace {

class QPrinterDevice : public PrintDevice {
public:
    explicit QPrinterDevice(const QString& documentName)
        : printer_(QPrinter::HighResolution), name_(documentName) {
        printer_.setDocName(documentName);
        // Every print is a PDF, drawn on the page the set-up's printer has (for a queue: its paper, turn
        // and margins); a queue gets it from CUPS, whose answer is seen there.
        QPrinter probe(QPrinter::HighResolution);
        queue_ = print::PageSetup::current().queue();
        print::PageSetup::current().applyTo(probe);
        page_ = probe.pageLayout();
        printer_.setOutputFormat(QPrinter::PdfFormat);
        printer_.setPageLayout(page_);
        if (queue_.isEmpty()) {
            final_ = fallbackPath();
            openPart(final_);
        } else {
            openPart(QDir(QDir::tempPath()).filePath(QStringLiteral("varnox-print")));
        }
        printer_.setOutputFileName(part_);
        target_ = std::make_unique<print::PainterTarget>(&printer_, true);
    }
    ~QPrinterDevice() override {
        target_.reset();
        dropPart();
    }

    print::RenderTarget& target() override { return *target_; }

    bool finish() override {
        if (!target_->begun())
            return true;
        bool ok = target_->end() && printer_.printerState() != QPrinter::Error;
        if (ok && !queue_.isEmpty()) {
            reply_ = print::printQueues().send(queue_, part_, name_, page_);
            if (reply_.taken) {
                dropPart();
                return true;
            }
            // Refused: what was drawn is kept as the PDF a machine without a queue writes.
            ok = copyBesideFallback();
        }
        ok = ok && !final_.isEmpty() && place();
        dropPart();
        return ok;
    }

    void abort() override {
        if (target_->isActive())
            printer_.abort();
        target_->end();
        dropPart();
    }

    QString destination() const override { return final_.isEmpty() ? queue_ : final_; }
    bool toFile() const override { return !final_.isEmpty(); }
    print::QueueReply reply() const override { return reply_; }

private:
    QString fallbackPath() const {
        QDir().mkpath(PdfFallbackFolder());
        return QDir(PdfFallbackFolder()).filePath(name_ + QStringLiteral(".pdf"));
    }

    // Written beside its final name first: a temporary file is private, the PDF takes the mode any new
    // file of the user gets.
    void openPart(const QString& besides) {
        QTemporaryFile part(besides + QStringLiteral(".XXXXXX.part"));
        part.setAutoRemove(false);
        if (part.open()) {
            part_ = part.fileName();
            os::setFileMode(part.handle(), os::newFileMode());
        } else {
            part_ = besides + QStringLiteral(".part");
        }
    }

    bool copyBesideFallback() {
        const QString drawn = part_;
        part_.clear();
        final_ = fallbackPath();
        openPart(final_);
        QFile from(drawn);
        QFile to(part_);
        bool ok = from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly | QIODevice::Truncate);
        while (ok && !from.atEnd()) {
            const QByteArray chunk = from.read(1 << 20);
            ok = !chunk.isEmpty() && to.write(chunk) == chunk.size();
        }
        ok = to.flush() && ok;
        QFile::remove(drawn);
        return ok;
    }

    // Only a file that is whole on the disk takes the final name, in one step; until then the earlier
    // one stands.
    bool place() {
        if (!pdfFileIsWhole(part_) || !db::renameOver(part_, final_))
            return false;
        part_.clear();
        db::syncPath(QFileInfo(final_).absolutePath());
        return true;
    }

    void dropPart() {
        if (!part_.isEmpty())
            QFile::remove(part_);
        part_.clear();
    }

    QPrinter printer_;
    std::unique_ptr<print::PainterTarget> target_;
    QString name_;
    QString queue_; // "" for a PDF file
    QPageLayout page_;
    QString final_;
    QString part_;
    print::QueueReply reply_;
};

} // namespace

QString PdfFallbackFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

std::unique_ptr<PrintDevice> OpenPrinterDevice(const QString& documentName) {
    return std::make_unique<QPrinterDevice>(documentName);
}

} // namespace printing
