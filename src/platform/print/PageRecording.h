// Pages kept as compact recordings of what was drawn on them: each printed text with its position and
// font size, the texts held once (a text repeated from the page before is shared). A page
// becomes a picture only when it is played on a device target, so a long report costs little memory.
// A drawing put off (defer) is kept as its drawer and texts and laid out when its page is played or its
// items are asked for, as it would have been at once: a long report's preview lays out only the pages
// shown. Until something sets it again, the position after one is found by laying its page out.
#pragma once

#include "print/PainterTarget.h"
#include "print/RenderTarget.h"

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

namespace print {

class PageRecording : public RenderTarget {
public:
    struct Item {
        double x;
        double y;
        double fontSize;
        QString text;
    };

    // Pages of the size in twips, text measured as on a picture of the given resolution.
    PageRecording(double widthTwips, double heightTwips, int dpi = 96);
    ~PageRecording() override;

    // Pages begun; 0 while nothing has been drawn.
    int pageCount() const;
    // The texts of page n (1-based) in drawing order; texts of blanks only are not kept.
    std::vector<Item> items(int page) const;
    // Draws page n on the target as it was recorded.
    void play(int page, RenderTarget& target) const;
    // Bytes held by the recording.
    std::size_t bytes() const;

    void print(const QString& text) override;
    double currentX() const override;
    double currentY() const override;
    void setCurrentX(double x) override { x_ = x; }
    void setCurrentY(double y) override { y_ = y; }
    double fontSize() const override { return size_; }
    void setFontSize(double points) override;
    double scaleWidth() const override { return width_; }
    double scaleHeight() const override { return height_; }
    double textWidth(const QString& text) const override { return metrics_.textWidth(text); }
    double textHeight(const QString& text) const override { return metrics_.textHeight(text); }
    bool newPage() override;
    void appendText(const QString& text) override { print(text); }
    bool defers() const override { return true; }
    void defer(const std::shared_ptr<const Drawer>& drawer, int what, QStringView args, double sizeAfter,
               const Fit* fit = nullptr) override;

private:
    struct Span {
        std::uint64_t offset;
        std::uint32_t length;
    };
    struct Op {
        float x;
        float y;
        float size;
        std::uint32_t length;
        std::uint64_t offset;
    };
    // A drawing put off: the op's offset is its index here, its length kDeferred.
    struct Deferred {
        double x; // not a number: where the drawing before ended
        double y;
        std::uint64_t argsOffset;
        std::uint32_t argsLength;
        std::uint32_t times; // the same drawing again, each where the last one ended
        std::uint16_t drawer;
        std::uint16_t what;
        std::uint32_t state;
    };
    // The font and fit a drawing put off began with: a report has few.
    struct State {
        double size;
        bool fitted;
        Fit fit;
        bool operator==(const State&) const = default;
    };
    struct Place {
        double x;
        double y;
    };
    // Keeps text (as UTF-16 when asIs, as for the values of a drawing put off).
    Span store(QStringView text, bool asIs = false);
    // Lays page n out from its start up to op end, adding its texts to out when given; where it ends.
    Place layOut(int page, std::size_t end, std::vector<Item>* out) const;
    void settle() const;
    static Span spanOf(const Op& op) { return {op.offset, op.length}; }
    const char* bytesOf(Span span) const;
    bool holds(Span span, QStringView text) const;
    QString textOf(Span span) const;

    QImage metricsDevice_;
    mutable TextMetrics metrics_; // its size is the recording's again after each lay-out
    double width_;
    double height_;
    // Not a number while a drawing put off has left the position unknown (settle() finds it).
    mutable double x_ = 0;
    mutable double y_ = 0;
    double size_ = 9;
    // Kept in blocks of a fixed size, so a long report never copies them to grow.
    template <typename T>
    class Blocks {
    public:
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        const T& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
        T& back() { return blocks_.back()[(size_ - 1) % kBlock]; }
        void push_back(const T& item) {
            if (size_ % kBlock == 0)
                blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlock));
            blocks_.back()[size_++ % kBlock] = item;
        }
        std::size_t bytes() const { return blocks_.size() * kBlock * sizeof(T); }

    private:
        static constexpr std::size_t kBlock = 1 << 14;
        std::vector<std::unique_ptr<T[]>> blocks_;
        std::size_t size_ = 0;
    };
    Blocks<Op> ops_;
    Blocks<Deferred> deferred_;
    std::vector<std::shared_ptr<const Drawer>> drawers_;
    std::vector<State> states_;
    std::vector<std::size_t> pageStarts_{0}; // first op of each page
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::size_t chunkUsed_ = 0;
    // The last op of each text hash: a flat table, emptied at once for the next page, since every drawn
    // text is entered (a hash table of nodes cost more than the recording of the text).
    class TextIndex {
    public:
        const Span* find(std::size_t hash) const;
        void insert(std::size_t hash, Span span);
        void clear();

    private:
        struct Slot {
            std::size_t hash;
            Span span;
            std::uint32_t generation; // in use when it is the table's
        };
        std::vector<Slot> slots_ = std::vector<Slot>(256, Slot{});
        std::uint32_t generation_ = 1;
        std::size_t used_ = 0;
    };
    // The ops of this page and the page before by the hash of their text, to share the headings and
    // footers they repeat.
    TextIndex thisPage_;
    TextIndex pageBefore_;
};

} // namespace print
