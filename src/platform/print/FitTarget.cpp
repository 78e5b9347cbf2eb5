/*
 * MeasureTarget lays text out with another target's metrics and tracks how far right and how low
 * it reaches. FitScale turns that reach and a device's size into a scale. FitTarget then draws
 * through the inner target at that scale, shrinks a line's font further when the line still
 * overruns the right edge, and passes its fit on with drawings put off.
 */
#include "print/FitTarget.h"

#include <algorithm>

namespace print {

MeasureTarget::MeasureTarget(RenderTarget& metrics)
    : m_(metrics), savedSize_(metrics.fontSize()), size_(metrics.fontSize()) {}

MeasureTarget::~MeasureTarget() { m_.setFontSize(savedSize_); }

void MeasureTarget::setFontSize(double points) {
    size_ = points;
    m_.setFontSize(points);
}

void MeasureTarget::print(const QString& text) {
    right_ = std::max(right_, x_ + m_.textWidth(text));
    y_ += m_.textHeight(text);
    bottom_ = std::max(bottom_, y_);
    x_ = 0;
}

bool MeasureTarget::newPage() {
    x_ = 0;
    y_ = 0;
    return true;
}

// The scale is clamped, so 1.5 becomes 1 and 0 becomes 0.01; size_ keeps the unscaled size that
// fontSize() reports.
FitTarget::FitTarget(RenderTarget& inner, double scale)
    : in_(inner), scale_(std::clamp(scale, kMinFitScale, 1.0)), size_(inner.fontSize()) {
    if (scale_ < 1.0)
        in_.setFontSize(size_ * scale_);
}

void FitTarget::setFontSize(double points) {
    size_ = points;
    in_.setFontSize(points * scale_);
}

void FitTarget::print(const QString& text) {
    const double edge = in_.scaleWidth();
    double width = in_.textWidth(text);
    if (in_.currentX() + width <= edge + 1 || width <= 0) {
        in_.print(text);
        return;
    }
    // A text that starts too far right to fit moves left first; one wider than the page gets smaller.
    if (in_.currentX() + width > edge)
        in_.setCurrentX(std::max(0.0, edge - width));
    const double top = in_.currentY();
    const double lineStep = in_.textHeight(text);
    double size = size_ * scale_;
    for (int i = 0; i < 8 && in_.currentX() + width > edge + 1; ++i) {
        // Each pass shrinks the font by the room left over the width, a little under it so that
        // measuring still lands inside: edge 10000, x 0 and width 12500 give a size times 0.796.
        size *= (edge - in_.currentX()) / width * 0.995;
        in_.setFontSize(size);
        width = in_.textWidth(text);
    }
    in_.print(text);
    in_.setFontSize(size_ * scale_);
    // The next line goes one normal line step below, however much this one shrank.
    in_.setCurrentY(top + lineStep);
}

FitTarget::FitTarget(RenderTarget& inner, double scale, double size)
    : in_(inner), scale_(std::clamp(scale, kMinFitScale, 1.0)), size_(size) {}

void FitTarget::defer(const std::shared_ptr<const Drawer>& drawer, int what, QStringView args, double sizeAfter,
                      const Fit* fit) {
    if (!in_.defers() || (fit && scale_ != 1.0)) { // a fit within a fit is drawn at once
        RenderTarget::defer(drawer, what, args, sizeAfter);
        return;
    }
    const Fit mine{scale_, size_};
    // Passes on the outer fit when one came in, else this one with its unscaled size, so the later
    // lay-out rebuilds the same FitTarget.
    in_.defer(drawer, what, args, sizeAfter * scale_, fit ? fit : &mine);
    size_ = sizeAfter;
}

// Right 15000 on width 12000 with bottom 10000 on height 16000 gives 0.8; an extent of 0 or less
// leaves 1.
double FitScale(double right, double bottom, double width, double height) {
    double s = 1.0;
    if (right > width && right > 0)
        s = std::min(s, width / right);
    if (bottom > height && bottom > 0)
        s = std::min(s, height / bottom);
    return s;
}

} // namespace print
