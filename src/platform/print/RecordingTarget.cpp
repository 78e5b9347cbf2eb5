/*
 * Test target that records each print and appendText call as an Entry with its page, position and
 * font size. print moves down by textHeight and back to x 0, while newPage moves to the next page
 * at the top. Text is measured in character cells of size×10 twips, and a line is size×20 twips
 * high (a point is 20 twips).
 */
#include "print/RecordingTarget.h"

#include "text/Cp932.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace print {

RecordingTarget::RecordingTarget(double width, double height) : width_(width), height_(height) {}

QStringList RecordingTarget::printedTexts() const {
    QStringList out;
    for (const Entry& e : entries_)
        if (!e.appended)
            out << e.text;
    return out;
}

std::vector<RecordingTarget::Entry> RecordingTarget::lines() const {
    std::vector<Entry> out;
    for (const Entry& e : entries_) {
        Entry* last = out.empty() ? nullptr : &out.back();
        // Only printed texts on the same page, line and font size, further right, are joined.
        if (last && !e.appended && !last->appended && e.page == last->page && e.y == last->y &&
            e.fontSize == last->fontSize && e.x > last->x) {
            // For example, at size 9 one cell is 90 twips: a gap of 900 twips gives 10 cells, so
            // after "ABC" come 7 blanks. Texts that overlap get no blanks.
            const int at = int(std::lround((e.x - last->x) / (e.fontSize * 10)));
            last->text += QString(std::max(0, at - text::displayWidth(last->text)), QLatin1Char(' ')) + e.text;
        } else {
            out.push_back(e);
        }
    }
    return out;
}

void RecordingTarget::print(const QString& text) {
    entries_.push_back({page_, x_, y_, size_, text, false});
    x_ = 0;
    y_ += textHeight(text);
}

double RecordingTarget::textWidth(const QString& text) const {
    // Widest line of the text; CR and LF take no room.
    double widest = 0;
    int w = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            widest = std::max(widest, double(w));
            w = 0;
            continue;
        }
        w += text::displayWidth(c);
    }
    widest = std::max(widest, double(w));
    // For example, "AB\r\nCDE" at size 9 is 3 cells wide, which is 270 twips.
    return widest * size_ * 10;
}

double RecordingTarget::textHeight(const QString& text) const { return printedLineCount(text) * lineHeight(); }

// The recorder never runs out of pages.
bool RecordingTarget::newPage() {
    ++page_;
    x_ = 0;
    y_ = 0;
    return true;
}

// Appended text leaves the position where it is.
void RecordingTarget::appendText(const QString& text) {
    entries_.push_back({page_, x_, y_, size_, text, true});
    appended_ += text;
}

} // namespace print
