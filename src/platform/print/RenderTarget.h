// What a report is drawn on: a device (printer, PDF, preview picture) that prints text lines at a
// position in twips, or a text that grows by appended strings (the list windows).
#pragma once

#include <QString>
#include <memory>

namespace print {

class RenderTarget;

// Lays out a drawing a target put off (RenderTarget::defer), on a target in the state the first one had.
class Drawer {
public:
    virtual ~Drawer() = default;
    virtual void draw(RenderTarget& target, int what, QStringView args) const = 0;
};

class RenderTarget {
public:
    virtual ~RenderTarget() = default;

    // Device side. print() draws text at the current position and moves to the start of the next line;
    // a CR LF inside the text starts a new line as well.
    virtual void print(const QString& text) = 0;
    virtual double currentX() const = 0;
    virtual double currentY() const = 0;
    virtual void setCurrentX(double x) = 0;
    virtual void setCurrentY(double y) = 0;
    virtual double fontSize() const = 0;
    virtual void setFontSize(double points) = 0;
    virtual double scaleWidth() const = 0;
    virtual double scaleHeight() const = 0;
    virtual double textWidth(const QString& text) const = 0;
    virtual double textHeight(const QString& text) const = 0;
    // Starts a new page; false when the device has no further pages (a single picture).
    virtual bool newPage() { return false; }

    // Drawings put off: a target that keeps its pages to show later may take a piece of a report as the
    // values it depends on (args) and have drawer lay it out only when its page is shown, which a long
    // report's preview mostly never asks for. defer() leaves the font at sizeAfter, the position as the
    // drawing will leave it.
    // A FitTarget between passes its scale and unscaled font size (fit), for the drawing to be laid out
    // through one like it.
    struct Fit {
        double scale;
        double size;
        bool operator==(const Fit&) const = default;
    };
    virtual bool defers() const { return false; }
    virtual void defer(const std::shared_ptr<const Drawer>& drawer, int what, QStringView args, double sizeAfter,
                       const Fit* = nullptr) {
        drawer->draw(*this, what, args);
        setFontSize(sizeAfter);
    }

    // Text side: the text a list window shows, appended to.
    virtual void appendText(const QString& text) = 0;
};

// Lines a text occupies when printed: one more per CR LF pair inside it.
int printedLineCount(QStringView text);

} // namespace print
