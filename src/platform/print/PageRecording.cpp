/*
 * Records drawing as ops held in fixed-size blocks. A text op keeps its position, font size and a
 * span into 1 MiB byte chunks; a deferred op indexes a Deferred entry naming a drawer, a state
 * (font and fit) and stored values. store() shares a text already kept on this page or the one
 * before, found through two TextIndex tables swapped at each newPage(). After a deferred op the
 * position is NaN until set again, and settle() recovers it by laying the current page out through
 * Collect, which items() and play() also use to turn a page's ops back into texts.
 */
#include "print/PageRecording.h"

#include "print/FitTarget.h"

#include <algorithm>
#include <QAnyStringView>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace print {

namespace {

// A text longer than this gets a chunk of its own size.
constexpr std::size_t kChunk = 1 << 20; // bytes

// Spaces, CR, LF and U+3000 draw nothing, so such texts are never stored, though they still move
// the line down.
bool drawsNothing(const QString& text) {
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QChar(0x3000))
            return false;
    return true;
}

QImage metricsImage(int dpi) {
    QImage image(1, 1, QImage::Format_RGB32);
    // Only the resolution matters, since the image serves as a paint device for measuring: 96 dpi
    // gives 3780 dots per metre.
    const int perMetre = int(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(perMetre);
    image.setDotsPerMeterY(perMetre);
    return image;
}

// A quick hash of a text for finding it again on the page or the page before: its length and up to 24
// characters from its start, middle and end. Texts of the same hash are compared before one is shared, so
// a text that shares its samples with another is only kept twice.
std::size_t sampledHash(QStringView text) {
    const qsizetype n = text.size();
    if (n <= 24)
        return qHash(text);
    // Reads three windows of 8 UTF-16 units (16 bytes, two 64-bit words). Past 24 units all of
    // them lie inside the text: n = 25 reads from 0, 8 and 17, the last ending at unit 24.
    const auto* p = reinterpret_cast<const unsigned char*>(text.utf16());
    std::uint64_t h = std::uint64_t(n) * 0x9E3779B97F4A7C15ull;
    for (const qsizetype from : {qsizetype(0), n / 2 - 4, n - 8}) {
        std::uint64_t w[2];
        std::memcpy(w, p + from * 2, sizeof w);
        h = (h ^ w[0]) * 0xFF51AFD7ED558CCDull;
        h = (h ^ w[1]) * 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
    }
    return std::size_t(h);
}

} // namespace

// Linear probing stops at the first slot not of this generation, which counts as empty. insert()
// keeps the table at most half full, so such a slot is always met. The span is found by hash
// alone; the caller compares the text.
const PageRecording::Span* PageRecording::TextIndex::find(std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.generation != generation_)
            return nullptr;
        if (s.hash == hash)
            return &s.span;
    }
}

void PageRecording::TextIndex::insert(std::size_t hash, Span span) {
    // Doubles the table before more than half is used, keeping a power of two for the mask. The
    // fresh slots have generation 0, so with generation_ back at 1 they are all empty, and only
    // slots of the old generation are entered again; those inner inserts cannot grow it once more.
    if ((used_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old(slots_.size() * 2, Slot{});
        old.swap(slots_);
        const std::uint32_t was = generation_;
        generation_ = 1;
        used_ = 0;
        for (const Slot& s : old)
            if (s.generation == was)
                insert(s.hash, s.span);
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.generation != generation_) {
            s = {hash, span, generation_};
            ++used_;
            return;
        }
        // A later text of the same hash takes over the slot, so the latest one kept is the one
        // found.
        if (s.hash == hash) {
            s.span = span;
            return;
        }
    }
}

void PageRecording::TextIndex::clear() {
    used_ = 0;
    if (++generation_ == 0) { // after four thousand million pages the old marks could come back
        std::fill(slots_.begin(), slots_.end(), Slot{});
        generation_ = 1;
    }
}

PageRecording::PageRecording(double widthTwips, double heightTwips, int dpi)
    : metricsDevice_(metricsImage(dpi)), metrics_(&metricsDevice_), width_(widthTwips), height_(heightTwips) {
}

PageRecording::~PageRecording() = default;

int PageRecording::pageCount() const {
    // pageStarts_ begins with page 1 already listed, so one page is reported as soon as an op is
    // recorded or newPage() is called.
    return ops_.empty() && pageStarts_.size() == 1 ? 0 : int(pageStarts_.size());
}

void PageRecording::setFontSize(double points) {
    size_ = points;
    metrics_.setPointSize(points);
}

// A text of Latin-1 characters only (figures, codes, blanks) is kept one byte a character, other texts
// as UTF-8, one with a surrogate as UTF-16 so it comes back exactly; the top bits of the length tell which.
constexpr std::uint32_t kUtf8 = 0x80000000u;
constexpr std::uint32_t kUtf16 = 0x40000000u;
constexpr std::uint32_t kLengthBits = 0x3FFFFFFFu;
// store() sets at most one of the two flags, so both together never mark a text.
constexpr std::uint32_t kDeferred = kUtf8 | kUtf16; // an op that is a drawing put off, never a text

constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

PageRecording::Span PageRecording::store(QStringView text, bool asIs) {
    const std::size_t hash = sampledHash(text);
    // The page before is searched too, so a heading kept there is shared. A shared span is entered
    // on this page so the next page can share it again.
    for (const TextIndex* page : {&thisPage_, &pageBefore_}) {
        if (const Span* at = page->find(hash)) {
            if (holds(*at, text)) {
                const Span span = *at;
                thisPage_.insert(hash, span);
                return span;
            }
        }
    }
    std::uint32_t form = 0;
    QByteArray utf8;
    std::size_t bytes = std::size_t(text.size());
    // Form 0 is Latin-1, one byte a character; the values of a drawing put off are always kept as
    // UTF-16.
    if (asIs) {
        form = kUtf16;
        bytes *= 2;
    } else if (!QtPrivate::isLatin1(text)) {
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); })) {
            form = kUtf16;
            bytes *= 2;
        } else {
            form = kUtf8;
            utf8 = text.toUtf8();
            bytes = std::size_t(utf8.size());
        }
    }
    // Rounds up to an even byte so that a UTF-16 copy starts aligned, e.g. 1001 becomes 1002.
    chunkUsed_ += chunkUsed_ % 2; // UTF-16 stays aligned
    if (chunks_.empty() || chunkUsed_ + bytes > kChunk) {
        // A text that does not fit in what is left starts a new chunk, and that rest stays unused.
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(std::max(kChunk, bytes)));
        chunkUsed_ = 0;
    }
    char* at = chunks_.back().get() + chunkUsed_;
    if (form == kUtf8) {
        std::memcpy(at, utf8.constData(), bytes);
    } else if (form == kUtf16) {
        std::memcpy(at, text.utf16(), bytes);
    } else {
        for (std::size_t i = 0; i < bytes; ++i)
            at[i] = char(text[qsizetype(i)].unicode());
    }
    // The offset spaces chunks 4 MiB apart: chunk 2 at byte 100 is 2 × 4194304 + 100 = 8388708,
    // which bytesOf() splits again. The byte count sits in the low 30 bits under the form flags.
    const Span span{std::uint64_t(chunks_.size() - 1) * kChunk * 4 + chunkUsed_, std::uint32_t(bytes) | form};
    chunkUsed_ += bytes;
    thisPage_.insert(hash, span);
    return span;
}

const char* PageRecording::bytesOf(Span span) const {
    return chunks_[std::size_t(span.offset / (kChunk * 4))].get() + std::size_t(span.offset % (kChunk * 4));
}

bool PageRecording::holds(Span span, QStringView text) const {
    const qsizetype bytes = qsizetype(span.length & kLengthBits);
    if (span.length & kUtf8)
        return QAnyStringView::equal(QUtf8StringView(bytesOf(span), bytes), text);
    if (span.length & kUtf16)
        return QStringView(reinterpret_cast<const char16_t*>(bytesOf(span)), bytes / 2) == text;
    // A Latin-1 text has one byte a character, so the lengths must match.
    return bytes == text.size() && QLatin1StringView(bytesOf(span), bytes) == text;
}

QString PageRecording::textOf(Span span) const {
    const qsizetype bytes = qsizetype(span.length & kLengthBits);
    if (span.length & kUtf8)
        return QString::fromUtf8(bytesOf(span), bytes);
    if (span.length & kUtf16)
        return QString(reinterpret_cast<const QChar*>(bytesOf(span)), bytes / 2);
    return QString::fromLatin1(bytesOf(span), bytes);
}

void PageRecording::print(const QString& text) {
    // Settling first makes the op carry the real position after a drawing put off.
    settle();
    if (!drawsNothing(text)) {
        const Span span = store(text);
        ops_.push_back({float(x_), float(y_), float(size_), span.length, span.offset});
    }
    // A blank text is not kept but still moves the position down one line.
    x_ = 0;
    y_ += metrics_.textHeight(text);
}

double PageRecording::currentX() const {
    settle();
    return x_;
}

double PageRecording::currentY() const {
    settle();
    return y_;
}

namespace {

// Draws as the drawing would have been drawn at once: through a FitTarget like the one it came through.
void drawThrough(RenderTarget& target, const Drawer& drawer, int what, QStringView args, const RenderTarget::Fit* fit) {
    if (!fit) {
        drawer.draw(target, what, args);
        return;
    }
    FitTarget fitted(target, fit->scale, fit->size);
    drawer.draw(fitted, what, args);
}

} // namespace

void PageRecording::defer(const std::shared_ptr<const Drawer>& drawer, int what, QStringView args,
                          double sizeAfter, const Fit* fit) {
    // An unfitted drawing is keyed with Fit{1, 0} so that equal states compare equal; the search
    // runs from the newest state.
    const State state{size_, fit != nullptr, fit ? *fit : Fit{1, 0}};
    auto known = std::find(states_.rbegin(), states_.rend(), state);
    // A drawer is kept again whenever it differs from the last one added, so alternating drawers
    // add an entry each time.
    const bool newDrawer = drawers_.empty() || drawers_.back() != drawer;
    // The drawer and what indices are 16-bit, and the states are limited to as many. Past that the
    // drawing is made at once on this recording, and the font is then set to sizeAfter as a
    // put-off drawing would leave it.
    if ((newDrawer && drawers_.size() > 0xFFFF) || (known == states_.rend() && states_.size() > 0xFFFF) ||
        what < 0 || what > 0xFFFF) {
        drawThrough(*this, *drawer, what, args, fit); // more than can be told apart: at once
        setFontSize(sizeAfter);
        return;
    }
    if (newDrawer)
        drawers_.push_back(drawer);
    if (known == states_.rend()) {
        states_.push_back(state);
        known = states_.rbegin();
    }
    const auto stateIndex = std::uint32_t(states_.rend() - known - 1);
    const auto drawerIndex = std::uint16_t(drawers_.size() - 1);
    // Empty values take no storage; the zero span reads back as an empty QString in layOut().
    const Span span = args.isEmpty() ? Span{0, 0} : store(args, true);
    // The same drawing again from where the last ended (the blank lines that fill an invoice) is one op.
    if (std::isnan(x_) && std::isnan(y_) && ops_.size() > pageStarts_.back() &&
        ops_[ops_.size() - 1].length == kDeferred) {
        // Reached only when both coordinates are still unknown and this page's last op is a
        // drawing put off. An identical drawing then only increments times, and layOut() draws it
        // that many times over.
        Deferred& last = deferred_.back();
        if (last.drawer == drawerIndex && last.what == what && last.argsOffset == span.offset &&
            last.argsLength == span.length && last.state == stateIndex && last.times < 0xFFFFFFFFu) {
            ++last.times;
            setFontSize(sizeAfter);
            return;
        }
    }
    // The op's offset is the Deferred index. The Deferred keeps x and y too, where NaN means
    // continue from where the previous op ended.
    ops_.push_back({float(x_), float(y_), float(size_), kDeferred, deferred_.size()});
    deferred_.push_back({x_, y_, span.offset, span.length, 1, drawerIndex, std::uint16_t(what), stateIndex});
    // The position after the drawing is known only by laying it out, which settle() does when the
    // position is next needed.
    x_ = kUnknown;
    y_ = kUnknown;
    setFontSize(sizeAfter);
}

namespace {

// What a page's lay-out draws on: the recording's own measures, its texts collected as the recording
// would have kept them.
class Collect : public RenderTarget {
public:
    // Texts go to out when it is given; with none, only the position is followed. The font starts
    // at 9, as the recording's does, and setting it changes the shared metrics.
    Collect(TextMetrics& m, double width, double height, std::vector<PageRecording::Item>* out)
        : m_(m), width_(width), height_(height), out_(out) {}
    void print(const QString& text) override {
        if (out_ && !drawsNothing(text)) // as the recording keeps them
            out_->push_back({float(x_), float(y_), float(size_), text});
        x_ = 0;
        y_ += m_.textHeight(text);
    }
    double currentX() const override { return x_; }
    double currentY() const override { return y_; }
    void setCurrentX(double x) override { x_ = x; }
    void setCurrentY(double y) override { y_ = y; }
    double fontSize() const override { return size_; }
    void setFontSize(double points) override {
        size_ = points;
        m_.setPointSize(points);
    }
    double scaleWidth() const override { return width_; }
    double scaleHeight() const override { return height_; }
    double textWidth(const QString& text) const override { return m_.textWidth(text); }
    double textHeight(const QString& text) const override { return m_.textHeight(text); }
    void appendText(const QString& text) override { print(text); }

private:
    TextMetrics& m_;
    double width_;
    double height_;
    std::vector<PageRecording::Item>* out_;
    double x_ = 0;
    double y_ = 0;
    double size_ = 9;
};

} // namespace

PageRecording::Place PageRecording::layOut(int page, std::size_t end, std::vector<Item>* out) const {
    Collect c(metrics_, width_, height_, out);
    // Replays from the page's first op. A text op sets font and position and prints; a drawing put
    // off restores its state's font and whichever coordinate was known, then draws its times over,
    // through a FitTarget when it had a fit.
    for (std::size_t i = pageStarts_[std::size_t(page - 1)]; i < end; ++i) {
        const Op& op = ops_[i];
        if (op.length != kDeferred) {
            c.setFontSize(op.size);
            c.setCurrentX(op.x);
            c.setCurrentY(op.y);
            c.print(textOf(spanOf(op)));
            continue;
        }
        const Deferred& d = deferred_[op.offset];
        const State& state = states_[d.state];
        c.setFontSize(state.size);
        if (!std::isnan(d.x))
            c.setCurrentX(d.x);
        if (!std::isnan(d.y))
            c.setCurrentY(d.y);
        const QString args = d.argsLength ? textOf(Span{d.argsOffset, d.argsLength}) : QString();
        for (std::uint32_t n = 0; n < d.times; ++n)
            drawThrough(c, *drawers_[d.drawer], d.what, args, state.fitted ? &state.fit : nullptr);
    }
    // Collect changed the shared metrics' size, so the recording's size is set back.
    metrics_.setPointSize(size_);
    return {c.currentX(), c.currentY()};
}

void PageRecording::settle() const {
    // Only a coordinate still unknown is filled in: setCurrentX(500) after defer() keeps x at 500
    // while y comes from the lay-out.
    if (!std::isnan(x_) && !std::isnan(y_))
        return;
    const Place p = layOut(int(pageStarts_.size()), ops_.size(), nullptr);
    if (std::isnan(x_))
        x_ = p.x;
    if (std::isnan(y_))
        y_ = p.y;
}

bool PageRecording::newPage() {
    // This page's index becomes the page before, and the old one is emptied for reuse, so sharing
    // reaches back one page only.
    pageStarts_.push_back(ops_.size());
    std::swap(pageBefore_, thisPage_);
    thisPage_.clear();
    x_ = 0;
    y_ = 0;
    return true;
}

std::vector<PageRecording::Item> PageRecording::items(int page) const {
    std::vector<Item> out;
    if (page < 1 || page > int(pageStarts_.size())) return out;
    // The page ends at the next page's first op, or at the last op for the last page.
    const std::size_t to =
        std::size_t(page) < pageStarts_.size() ? pageStarts_[std::size_t(page)] : ops_.size();
    layOut(page, to, &out);
    return out;
}

void PageRecording::play(int page, RenderTarget& target) const {
    // Each play lays the page out again, so drawings put off reach the target as their texts.
    for (const Item& item : items(page)) {
        target.setFontSize(item.fontSize);
        target.setCurrentX(item.x);
        target.setCurrentY(item.y);
        target.print(item.text);
    }
}

std::size_t PageRecording::bytes() const {
    // Counts whole blocks and chunks allocated, each chunk at kChunk, rather than the bytes in
    // use.
    return ops_.bytes() + deferred_.bytes() + pageStarts_.capacity() * sizeof(std::size_t) +
           chunks_.size() * kChunk;
}

} // namespace print
