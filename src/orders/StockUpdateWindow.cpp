/*
 * Lists each goods' stock count by category in a grid of ten data rows under a heading row, and
 * lets the user retype only the count column before saving the changed counts through
 * StockStore::saveCounts. loadStockList fills cats_ from state().categories and
 * StockStore::listGoods, copying each goods into the category of the same name and keeping the
 * count it read in loaded. Scrolling repaints lazily through tmScroll: armScroll marks a scroll
 * and restarts the timer, and scrollTick repaints once a tick passes with no new scroll. Typed
 * text reaches goods.stock through onEditorChanged, so saveChanged sends only counts that differ
 * from loaded. busy_, unloaded_ and QPointer checks guard the handlers that run waiting events,
 * since 終了 or a close may come in there.
 */
#include "orders/StockUpdateWindow.h"

#include "core/FileProblems.h"
#include "core/Numbers.h"
#include "db/CountsAhead.h"
#include "orders/EntryGrid.h"
#include "orders/OrderMessages.h"
#include "orders/StockInput.h"
#include "text/Cp932.h"
#include "ui/MessageService.h"
#include "ui/Pointer.h"
#include "ui/WindowHelpers.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>

namespace orders {

namespace {

// The grid has one more row than this, row 0 holding the headings, so data rows are 1 to 10.
constexpr int kVisibleRows = 10;
// The only column the user may type in; every other cell sends the cursor back here.
constexpr int kCountCol = 6;
// Sizes are checked in twips: a width of 166 px is 2490 twips, under the 2500 limit in
// layoutContents, while 167 px gives 2505 and passes.
constexpr int kTwipsPerPixel = 15;
constexpr int kTopStrip = 34; // category box above the grid
// One width share per heading, in heading order; together they add up to about 0.98.
const std::vector<double> kColFractions{0.1111, 0.292, 0.12, 0.12, 0.12, 0.11, 0.11};
const QStringList kHeadings{QStringLiteral("商品コード"), QStringLiteral("商品名"), QStringLiteral("定価"),
                            QStringLiteral("仕切値"), QStringLiteral("原価"), QStringLiteral("消費税率"),
                            QStringLiteral("在庫数")};
const QString kHugeNumber = QStringLiteral("本システムでは対象外の巨大な数値になってしまいました。");
const QString kNoShortage = QStringLiteral("在庫不足はありません。");

// Zero and negative amounts show blank; others are grouped with no decimals.
QString priceText(db::Currency v) { return v > db::Currency() ? core::FormatGrouped(v, 0) : QString(); }

// One line per refused goods, giving its code and the count the store found, which differs from
// the one loaded.
QString conflictMessage(const std::vector<StockConflict>& conflicts) {
    QString text = QStringLiteral("次の商品の在庫量は、この画面を開いた後に他の処理で変更されたため更新しませんでした。"
                                  "最新の在庫量を表示しますので、入力し直してください。");
    for (const StockConflict& c : conflicts)
        text += QStringLiteral("\n%1 (現在の在庫量 %2)").arg(c.code, core::FormatGrouped(db::Currency::fromUnits(c.stored), 0));
    return text;
}

QString vanishedMessage(const QStringList& codes) {
    return QStringLiteral("次の商品は商品マスタにないため更新しませんでした。\n") + codes.join(QLatin1Char('\n'));
}

} // namespace

StockUpdateWindow::StockUpdateWindow(core::AppState& state, QWidget* parent)
    : frame::ChildWindow(state, core::kChildStockUp, core::kFormStockUp, WatchForm::Other, parent) {
    setWindowTitle(QStringLiteral("在庫更新"));
    setFont(EntryGrid::gothicFont(10));
    grid_ = new EntryGrid(kVisibleRows + 1, int(kHeadings.size()), this);
    grid_->setVisible(false);
    // Columns 2 to 6 (the prices, tax rate and count) are right-aligned; code and name stay at the
    // default.
    for (int c = 2; c <= kCountCol; ++c)
        grid_->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    Label1 = new QLabel(QStringLiteral("カテゴリ"), this);
    cmbCat = new QComboBox(this);
    // Typed text may pick a category through onCategoryText, but NoInsert keeps it from ever
    // adding one.
    cmbCat->setEditable(true);
    cmbCat->setInsertPolicy(QComboBox::NoInsert);
    Frame1 = new QFrame(this);
    Frame1->setFrameShape(QFrame::StyledPanel);
    cmdOK = new QPushButton(QStringLiteral("更新"), Frame1);
    cmdCancel = new QPushButton(QStringLiteral("キャンセル"), Frame1);
    cmdEnd = new QPushButton(QStringLiteral("終了"), Frame1);
    auto* buttons = new QHBoxLayout(Frame1);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdEnd);
    // layoutContents reads this height to pin the frame to the bottom and to take it off the
    // grid's height.
    Frame1->resize(Frame1->width(), 44);
    tmScroll.setInterval(100);

    connect(&tmScroll, &QTimer::timeout, this, &StockUpdateWindow::scrollTick);
    connect(grid_, &EntryGrid::scrollChanged, this, &StockUpdateWindow::armScroll);
    connect(grid_, &EntryGrid::cellChanged, this, &StockUpdateWindow::onCellChanged);
    connect(grid_, &EntryGrid::editorChanged, this, &StockUpdateWindow::onEditorChanged);
    connect(grid_, &EntryGrid::editorKeyDown, this, &StockUpdateWindow::onEditorKey);
    connect(grid_, &EntryGrid::gridMouseMove, this, &StockUpdateWindow::onGridMouseMove);
    // Clicks put the cursor back on row_/col_, but only once a list is loaded.
    for (auto signal : {&EntryGrid::gridClicked, &EntryGrid::gridMouseDown})
        connect(grid_, signal, this, [this] {
            if (!cats_.empty())
                grid_->gridSetCell(row_, col_);
        });
    connect(cmbCat, &QComboBox::currentTextChanged, this, &StockUpdateWindow::onCategoryText);
    connect(cmbCat, &QComboBox::activated, this, [this] { onCategoryText(cmbCat->currentText()); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { saveOrReload(true); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { saveOrReload(false); });
    connect(cmdEnd, &QPushButton::clicked, this, &StockUpdateWindow::unloadWindow);
    resize(sizeHint());
}

StockUpdateWindow::~StockUpdateWindow() = default;

// 更新 (save, then reload) and キャンセル (reload). Both let waiting events run first: a second press,
// 終了 or a close request may come in there, so the window is looked at again afterwards.
void StockUpdateWindow::saveOrReload(bool save) {
    // busy_ keeps a second press, arriving during DoEvents, from starting a nested save.
    if (busy_ || unloaded_)
        return;
    busy_ = true;
    ui::showWaitPointer();
    const QPointer<StockUpdateWindow> self(this);
    // Waiting events may destroy the window; the QPointer then reads null and nothing else is
    // touched.
    ui::DoEvents();
    if (!self) {
        ui::showDefaultPointer();
        return;
    }
    // unloaded_ may have been set during DoEvents; a failed save returns false and leaves the
    // typed counts unreloaded.
    if (!unloaded_ && (!save || saveChanged())) {
        reload();
        grid_->scrollBar()->setValue(0);
    }
    busy_ = false;
    ui::showDefaultPointer();
}

// The window's timers wait while a box is open (see GetOrderWindow::errorBox).
void StockUpdateWindow::errorBox(const QString& text, const QString& title) {
    // The hold lasts until the box is answered, so scrollTick skips its repaints meanwhile.
    const TimerHold hold(this);
    ui::messages().error(text, title);
}

bool StockUpdateWindow::buildContents() { return loadStockList(); }

// usable_ false stops the scroll timer and editor handling; the window is re-enabled so the box
// can be answered, and false tells reload to close.
bool StockUpdateWindow::failBuild(const QString& text, const QString& title) {
    usable_ = false;
    ui::showDefaultPointer();
    setEnabled(true);
    errorBox(text, title);
    return false;
}

bool StockUpdateWindow::loadStockList() {
    // Disabled while loading; ready_ false keeps onCellChanged from acting on the cell moves the
    // fill causes.
    setEnabled(false);
    ready_ = false;
    cats_.clear();
    {
        // Blocked so clearing and refilling the box does not call onCategoryText with half-built
        // cats_.
        const QSignalBlocker block(cmbCat);
        cmbCat->clear();
        const core::Categories& list = state().categories;
        // Categories are numbered from 1 to CategoryCount.
        for (std::int32_t c = 1; c <= list.CategoryCount; ++c) {
            StockCategory cat;
            list.CategoryGet(c, cat.name);
            cmbCat->addItem(cat.name);
            cats_.push_back(std::move(cat));
        }
        if (!cats_.empty())
            cmbCat->setEditText(cats_.front().name);
    }
    // Mode 0 asks for the short list, goods whose count is at or below their reorder point; any
    // other mode lists all goods.
    const bool shortOnly = state().gStockListMode == 0;
    std::vector<StockGoods> goods;
    try {
        goods = StockStore(state().gDbPath).listGoods(shortOnly, state().gReservedCode[core::kLenGoodsCode]);
    } catch (const std::exception& e) {
        return failBuild(core::dbFailureText(e, kOtherProgramMessage), kReadErrorTitle);
    }
    if (goods.empty())
        return failBuild(kEmptyMessage, QStringLiteral("Varnox"));
    // Each goods goes to every category of its name with loaded set to the count read; goods of no
    // known category are not shown.
    for (const StockGoods& g : goods)
        for (StockCategory& cat : cats_)
            if (cat.name == g.category)
                cat.lines.push_back({g, g.stock});
    for (int c = 0; c < int(kHeadings.size()); ++c)
        grid_->setTextAt(0, c, kHeadings[c]);
    int first = -1;
    for (int i = 0; i < int(cats_.size()); ++i) {
        // With 23 lines maxScroll is 13, so top runs 0 to 13 and the rows show lines top+1 to
        // top+10; with 7 lines it is 0.
        cats_[size_t(i)].maxScroll = qMax(0, int(cats_[size_t(i)].lines.size()) - kVisibleRows);
        cats_[size_t(i)].top = 0;
        if (first < 0 && !cats_[size_t(i)].lines.empty())
            first = i;
    }
    // Goods exist but none falls in a known category: cats_ is cleared so every handler returns
    // early.
    if (first < 0) {
        cats_.clear();
        grid_->setPainting(false);
        for (int r = 1; r <= kVisibleRows; ++r)
            for (int c = 0; c < int(kHeadings.size()); ++c)
                grid_->setTextAt(r, c, QString());
        grid_->setPainting(true);
        // Only the short-goods list may say there is no shortage; a list of all goods is simply empty.
        return failBuild(shortOnly ? kNoShortage : kEmptyMessage, QStringLiteral("Varnox"));
    }
    // The window opens on the first category that has goods, not on the first in the box.
    cur_ = first;
    {
        const QSignalBlocker block(cmbCat);
        cmbCat->setEditText(cats_[size_t(cur_)].name);
    }
    grid_->scrollBar()->setMaximum(cats_[size_t(cur_)].maxScroll);
    paintRows();
    ready_ = true;
    // The cursor starts on the first data row, in the count column.
    row_ = 1;
    col_ = kCountCol;
    grid_->setVisible(true);
    ui::showDefaultPointer();
    setEnabled(true);
    layoutContents();
    // Once more after the window is on screen: a hidden grid has not placed its cells yet.
    QTimer::singleShot(0, this, [this] {
        if (usable_ && !cats_.empty())
            layoutContents();
    });
    return true;
}

// Grid row r shows line top + r, 1-based; callers make sure that line exists.
void StockUpdateWindow::paintRow(int r) {
    const StockCategory& cat = cats_[size_t(cur_)];
    const StockGoods& g = cat.lines[size_t(cat.top + r - 1)].goods;
    // At most the field's size of a stored text: a longer one would freeze the grid.
    const auto& len = state().gFieldLen;
    grid_->setTextAt(r, 0,
                     QStringLiteral(" ") + text::shownPart(g.code, len[core::kLenGoodsCode]).toString());
    grid_->setTextAt(r, 1,
                     QStringLiteral(" ") + text::shownPart(g.name, len[core::kLenGoodsName]).toString());
    grid_->setTextAt(r, 2, priceText(g.listPrice));
    grid_->setTextAt(r, 3, priceText(g.tradePrice));
    grid_->setTextAt(r, 4, priceText(g.costPrice));
    // The float rate becomes a Currency to be shown with two decimals, blank when zero.
    const db::Currency rate = db::Currency::fromDouble(double(g.taxRate));
    grid_->setTextAt(r, 5, rate > db::Currency() ? core::FormatGrouped(rate, 2) : QString());
    grid_->setTextAt(r, kCountCol, core::FormatGrouped(db::Currency::fromUnits(g.stock), 0));
}

void StockUpdateWindow::paintRows() {
    const StockCategory& cat = cats_[size_t(cur_)];
    for (int r = 1; r <= kVisibleRows; ++r) {
        if (cat.top + r <= int(cat.lines.size())) {
            paintRow(r);
        } else {
            for (int c = 0; c < int(kHeadings.size()); ++c)
                grid_->setTextAt(r, c, QString());
        }
    }
}

StockUpdateWindow::StockLine* StockUpdateWindow::lineAt(int r) {
    if (cats_.empty())
        return nullptr;
    StockCategory& cat = cats_[size_t(cur_)];
    const int j = cat.top + r;
    return j >= 1 && j <= int(cat.lines.size()) ? &cat.lines[size_t(j - 1)] : nullptr;
}

// Each scroll event restarts the 100 ms timer, so a run of events leads to a single repaint.
void StockUpdateWindow::armScroll() {
    scrollPending_ = true;
    tmScroll.start();
}

void StockUpdateWindow::scrollTick() {
    if (!usable_) {
        tmScroll.stop();
        return;
    }
    if (timersHeld()) // a handler is waiting: the repaint comes at a later tick
        return;
    // The first tick after a scroll only clears the flag; the repaint comes one quiet tick later,
    // 100 to 200 ms after the last event.
    if (scrollPending_) { // one more tick after the last scroll event
        scrollPending_ = false;
        return;
    }
    tmScroll.stop();
    ready_ = false;
    grid_->setPainting(false);
    // The new top comes from the scroll bar; the cursor keeps its grid row, so it now stands over
    // other goods.
    cats_[size_t(cur_)].top = grid_->scrollBar()->value();
    paintRows();
    grid_->setCol(col_);
    grid_->setRow(row_);
    editStart_.reset(); // another goods stands under the editor now
    grid_->showInEditor(grid_->text());
    grid_->setPainting(true);
    ready_ = true;
}

void StockUpdateWindow::onCellChanged() {
    if (cats_.empty())
        return;
    // The heading row or a blank row below the last line sends the cursor back to row_/col_.
    if (!lineAt(grid_->row())) { // a row without goods: back to the current cell
        grid_->setCol(col_);
        grid_->setRow(row_);
        return;
    }
    if (!ready_)
        return;
    // In the count column the editor is stored for the cell; any other column moves the cursor
    // back to the count column.
    if (grid_->col() == kCountCol) {
        editStart_.reset(); // the editor comes to a cell: a new edit begins
        grid_->gridStoreEditor(row_, col_);
    }
    else
        grid_->setCol(kCountCol);
}

void StockUpdateWindow::onEditorChanged(const QString& text) {
    if (!usable_ || cats_.empty())
        return;
    if (StockLine* line = lineAt(row_)) {
        const int j = cats_[size_t(cur_)].top + row_;
        // editStart_ keeps the count the line had when its edit began, renewed when the category
        // or line differs from the one recorded.
        if (!editStart_ || editStart_->cat != cur_ || editStart_->j != j)
            editStart_ = EditStart{cur_, j, line->goods.stock};
        const StockInput in = interpretStockInput(text, line->goods.stock, editStart_->count);
        if (in.overflow)
            errorBox(kHugeNumber, QStringLiteral("Varnox"));
        grid_->setText(in.cellText);
        // goods.stock changes only while the current column is the count column, so saveChanged
        // sees only typed counts.
        if (col_ == kCountCol)
            line->goods.stock = in.count;
        if (in.editorText)
            grid_->editor()->setText(*in.editorText); // runs this again with the replaced text
    } else {
        grid_->editor()->setText(QString());
        grid_->setText(QString());
    }
    // Painting is switched off and on with ready_ false so the cell shows the new text without
    // onCellChanged acting.
    ready_ = false;
    grid_->setPainting(false);
    grid_->setPainting(true);
    ready_ = true;
}

void StockUpdateWindow::onEditorKey(int key, int shift) {
    if (cats_.empty())
        return;
    state().gGridOwnerIsOrder = core::kFalse;
    grid_->gridKeyNav(key, shift, row_, col_);
    // Navigation may land in another column; the cursor is forced back to the counts.
    if (grid_->col() != kCountCol)
        grid_->setCol(kCountCol);
}

void StockUpdateWindow::onCategoryText(const QString& text) {
    if (cats_.empty())
        return;
    // A matching name switches cur_, restores that category's own maxScroll and top, and leaves
    // the repaint to scrollTick.
    for (int c = 0; c < int(cats_.size()); ++c) {
        if (cats_[size_t(c)].name != text)
            continue;
        if (c == cur_)
            break;
        cur_ = c;
        QScrollBar* vsG = grid_->scrollBar();
        vsG->setMaximum(cats_[size_t(c)].maxScroll);
        vsG->setValue(cats_[size_t(c)].top);
        armScroll();
        return;
    }
    // Text matching no category puts the current category's name back in the box.
    if (cmbCat->currentText() != cats_[size_t(cur_)].name)
        cmbCat->setEditText(cats_[size_t(cur_)].name);
}

void StockUpdateWindow::onGridMouseMove(QPoint pos) {
    if (cats_.empty() || !usable_)
        return;
    // The heading row and the ten data rows together give the bottom of the visible rows.
    int limit = 0; // the bottom of the visible rows
    for (int r = 0; r <= kVisibleRows; ++r)
        limit += grid_->rowHeight(r);
    // Over the rows the cell is set again on every move; below them only once, on the way out.
    if (pos.y() < limit) {
        grid_->gridSetCell(row_, col_);
        pointerInside_ = true;
    } else if (pointerInside_) {
        grid_->gridSetCell(row_, col_);
        pointerInside_ = false;
    }
}

void StockUpdateWindow::layoutContents() {
    const int W = width();
    const int H = height();
    if (W * kTwipsPerPixel <= 2500 || H * kTwipsPerPixel <= 2500)
        return;
    // Heights under 4500 twips (300 px) use 5-point text, larger ones 10-point.
    const int points = H * kTwipsPerPixel < 4500 ? 5 : 10;
    grid_->table()->setFont(EntryGrid::gothicFont(points));
    grid_->editor()->setFont(EntryGrid::gothicFont(points));
    Label1->setGeometry(6, 6, 70, kTopStrip - 10);
    cmbCat->setGeometry(80, 4, 220, kTopStrip - 8);
    Frame1->setGeometry(0, H - Frame1->height(), W, Frame1->height());
    // The grid fills the space between the category strip and the button frame, never a negative
    // height.
    grid_->setGeometry(0, kTopStrip, W, qMax(0, H - kTopStrip - Frame1->height()));
    grid_->layoutCells(kColFractions);
    grid_->gridPlaceEditor(row_, col_);
}

// Cursor, edit and scroll state start over; a failed load closes the window 100 ms later, outside
// the handler that called reload.
void StockUpdateWindow::reload() {
    usable_ = true;
    editStart_.reset();
    scrollPending_ = false;
    pointerInside_ = false;
    row_ = 1;
    col_ = kCountCol;
    tmScroll.stop();
    if (!loadStockList())
        QTimer::singleShot(100, this, [this] { unloadWindow(); });
}

void StockUpdateWindow::reloadData() {
    ui::showWaitPointer();
    const QPointer<StockUpdateWindow> self(this);
    ui::DoEvents();
    // Reloads only if the window survived the waiting events and has not been unloaded.
    if (!self || unloaded_)
        return;
    reload();
    grid_->scrollBar()->setValue(0);
    ui::showWaitPointer(); // the refresh broadcast restores it once every window has answered
}

void StockUpdateWindow::onUnload() {
    unloaded_ = true;
    // The open count never goes below zero; clearing cats_ makes the handlers return early.
    if (state().gOpenDataCount > 0)
        --state().gOpenDataCount;
    tmScroll.stop();
    cats_.clear();
}

void StockUpdateWindow::Set_tblDetail_and_Update_Stock_count() { saveChanged(); }

bool StockUpdateWindow::saveChanged() {
    // Only what the user changed: a count lowered meanwhile by an order must not be overwritten.
    std::vector<StockChange> changes;
    QSet<QString> seen;
    // A code found in several categories is sent once, with the first line's loaded and typed
    // counts.
    for (const StockCategory& cat : cats_)
        for (const StockLine& line : cat.lines)
            if (line.goods.stock != line.loaded && !seen.contains(line.goods.code)) {
                seen.insert(line.goods.code);
                changes.push_back({line.goods.code, line.loaded, line.goods.stock});
            }
    StockSaveResult result;
    // The counts made ahead of the first save may still run: the window paints meanwhile, its timers held.
    const db::WaitYield alive([this] { frame::YieldHeld(this, QEventLoop::ExcludeUserInputEvents); });
    try {
        result = StockStore(state().gDbPath).saveCounts(changes);
    } catch (const std::exception& e) {
        ui::showDefaultPointer();
        if (const QString cause = core::fileProblemText(e, state().gDbPath); !cause.isEmpty())
            errorBox(cause, QStringLiteral("Varnox"));
        else
            errorBox(core::dbFailureText(e, kOtherProgramMessage), kWriteErrorTitle);
        return false; // the typed counts stay on screen for another try
    }
    if (!result.vanished.isEmpty() || !result.conflicts.empty())
        ui::showDefaultPointer();
    if (!result.vanished.isEmpty())
        errorBox(vanishedMessage(result.vanished), QStringLiteral("Varnox"));
    if (!result.conflicts.empty())
        errorBox(conflictMessage(result.conflicts), QStringLiteral("Varnox"));
    // True also when counts were refused or goods vanished, so the caller reloads and shows the
    // counts now stored.
    return true;
}

} // namespace orders
