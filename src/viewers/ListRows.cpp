/*
 * Reads the rows of list queries into report record buffers by column position. Each *Columns
 * class resolves its column names once per query through Names, and its fill then copies one row,
 * reading an absent column as zero, empty text or a blank. OrderLineCursor walks a joined
 * orders-and-lines query, giving an order and then each of its lines, with the line columns looked
 * up after the 明細 marker. NameMemo caches code-to-name look-ups in an open-addressing table over
 * names_. It is filled one code at a time by a prepared query in of, or in bulk by take.
 */
#include "viewers/ListRows.h"

#include <algorithm>
#include <stdexcept>

namespace viewers {

using namespace reports;

namespace {

class Names {
public:
    // The first column of each name from column from on.
    explicit Names(const db::Query& q, int from = 0) {
        // Walking from the last column down, a later insert replaces an earlier one, so a repeated
        // name keeps its lowest position at or after from. For example, 受注No at 0 and 15 with from
        // 14 maps to 15.
        for (int i = q.columnCount() - 1; i >= from; --i)
            columns_.insert(q.columnName(i), i);
    }
    // Gives -1 for a name the query lacks, which every *At helper reads as an absent column.
    int operator()(const char* name) const { return columns_.value(QString::fromUtf8(name), -1); }

private:
    QHash<QString, int> columns_;
};

// The same conversions as the buffers' fill by field name: Null reads as 0 or "".
std::int32_t longAt(const db::Query& q, int i) { return i < 0 ? 0 : std::int32_t(q.toInt64(i)); }
Currency moneyAt(const db::Query& q, int i) { return i < 0 ? Currency() : Currency::fromRaw(q.toInt64(i)); }
double doubleAt(const db::Query& q, int i) { return i < 0 ? 0.0 : q.toDouble(i); }
QString textAt(const db::Query& q, int i) { return i < 0 ? QString() : q.toText(i); }
// A text field into the record buffer, reusing the memory the field held for the row before.
void textInto(const db::Query& q, int i, QString& field) {
    // An absent column empties the field instead of leaving the previous row's text in it.
    if (i < 0)
        field.resize(0);
    else
        q.readText(i, field);
}
// A Null mark is no cancellation.
void cancelInto(const db::Query& q, int i, QString& mark) {
    // An absent column and a Null both give one blank, so only a stored mark is copied.
    if (i < 0 || q.isNull(i))
        mark = QStringLiteral(" ");
    else
        q.readText(i, mark);
}
// FAX and E-Mail: one blank for Null or empty.
QString blankAt(const db::Query& q, int i) {
    QString s = textAt(q, i);
    return s.isEmpty() ? QStringLiteral(" ") : s;
}

} // namespace

// Positions are resolved once here; fill and the other readers only index by them on each row.
GoodsColumns::GoodsColumns(const db::Query& q) {
    const Names n(q);
    no_ = n("商品No");
    code_ = n("商品コード");
    name_ = n("商品名");
    list_ = n("個別定価");
    part_ = n("個別仕切値");
    cost_ = n("個別原価");
    rate_ = n("消費税率");
    stock_ = n("在庫量");
    reorder_ = n("在庫発注点");
    category_ = n("商品カテゴリ");
}

void GoodsColumns::fill(const db::Query& q, GoodsRec& r) const {
    r.商品No = longAt(q, no_);
    textInto(q, code_, r.商品コード);
    textInto(q, name_, r.商品名);
    r.個別定価 = moneyAt(q, list_);
    r.個別仕切値 = moneyAt(q, part_);
    r.個別原価 = moneyAt(q, cost_);
    r.消費税率 = float(doubleAt(q, rate_));
    r.在庫量 = longAt(q, stock_);
    r.在庫発注点 = longAt(q, reorder_);
    textInto(q, category_, r.商品カテゴリ);
}

// Absent columns read 0, so a query lacking both counts as short. Stock 5 against a reorder point
// of 5 is short; 6 is not.
bool GoodsColumns::isShort(const db::Query& q) const { return longAt(q, stock_) <= longAt(q, reorder_); }

ClientColumns::ClientColumns(const db::Query& q) {
    const Names n(q);
    no_ = n("顧客No");
    code_ = n("顧客コード");
    name_ = n("顧客名");
    zip_ = n("〒");
    address_ = n("住所");
    tel_ = n("TEL");
    fax_ = n("FAX");
    mail_ = n("E-Mail");
}

void ClientColumns::fill(const db::Query& q, ClientRec& r) const {
    r.顧客No = longAt(q, no_);
    textInto(q, code_, r.顧客コード);
    textInto(q, name_, r.顧客名);
    textInto(q, zip_, r.郵便番号);
    textInto(q, address_, r.住所);
    textInto(q, tel_, r.TEL);
    r.FAX = blankAt(q, fax_);
    r.EMail = blankAt(q, mail_);
}

EmployeeColumns::EmployeeColumns(const db::Query& q) {
    const Names n(q);
    no_ = n("社員No");
    code_ = n("社員コード");
    name_ = n("氏名");
}

void EmployeeColumns::fill(const db::Query& q, EmployeeRec& r) const {
    r.社員No = longAt(q, no_);
    textInto(q, code_, r.社員コード);
    textInto(q, name_, r.氏名);
}

OrderColumns::OrderColumns(const db::Query& q) {
    const Names n(q);
    no_ = n("受注No");
    client_ = n("顧客コード");
    employee_ = n("社員コード");
    list_ = n("定価金額");
    part_ = n("仕切値");
    sale_ = n("販売金額");
    tax_ = n("消費税額");
    ship_ = n("送料");
    cost_ = n("原価");
    date_ = n("受注日付");
    paid_ = n("入金日");
    cancel_ = n("キャンセル");
}

// An order row and an invoice head take the same fields.
template <class Rec> void OrderColumns::fillOrder(const db::Query& q, Rec& r) const {
    r.受注No = longAt(q, no_);
    textInto(q, client_, r.顧客コード);
    textInto(q, employee_, r.社員コード);
    r.定価金額 = moneyAt(q, list_);
    r.仕切値 = moneyAt(q, part_);
    r.販売金額 = moneyAt(q, sale_);
    r.消費税額 = moneyAt(q, tax_);
    r.送料 = moneyAt(q, ship_);
    r.原価 = moneyAt(q, cost_);
    r.受注日付 = doubleAt(q, date_);
    r.入金日 = doubleAt(q, paid_);
    cancelInto(q, cancel_, r.キャンセル);
}

void OrderColumns::fill(const db::Query& q, OrderRec& r) const { fillOrder(q, r); }
void OrderColumns::fill(const db::Query& q, InvoiceHeadRec& r) const { fillOrder(q, r); }

std::int32_t OrderColumns::orderNo(const db::Query& q) const { return longAt(q, no_); }
double OrderColumns::orderDate(const db::Query& q) const { return doubleAt(q, date_); }
QString OrderColumns::clientCode(const db::Query& q) const { return textAt(q, client_); }

LineColumns::LineColumns(const db::Query& q, int from) {
    // Starting at from lets the line's own 受注No, 商品コード and キャンセル win over the order's same-named
    // columns before them.
    const Names n(q, from);
    no_ = n("個別No");
    order_ = n("受注No");
    goods_ = n("商品コード");
    qty_ = n("個数");
    list_ = n("個別定価");
    part_ = n("個別仕切値");
    cost_ = n("個別原価");
    price_ = n("個別販売価格");
    tax_ = n("個別消費税");
    cancel_ = n("キャンセル");
}

// An order line and an invoice line take the same fields.
template <class Rec> void LineColumns::fillLine(const db::Query& q, Rec& r) const {
    r.個別No = longAt(q, no_);
    r.受注No = longAt(q, order_);
    textInto(q, goods_, r.商品コード);
    r.個数 = longAt(q, qty_);
    r.個別定価 = moneyAt(q, list_);
    r.個別仕切値 = moneyAt(q, part_);
    r.個別原価 = moneyAt(q, cost_);
    r.個別販売価格 = moneyAt(q, price_);
    r.個別消費税 = moneyAt(q, tax_);
    cancelInto(q, cancel_, r.キャンセル);
}

void LineColumns::fill(const db::Query& q, OrderLineRec& r) const { fillLine(q, r); }
void LineColumns::fill(const db::Query& q, InvoiceLineRec& r) const { fillLine(q, r); }

std::int32_t LineColumns::orderNo(const db::Query& q) const { return longAt(q, order_); }
QString LineColumns::goodsCode(const db::Query& q) const { return textAt(q, goods_); }

namespace {
int markerOf(const db::Query& q) {
    const int marker = Names(q)("明細");
    // Without 明細 the rows cannot be split into orders and lines, so construction fails here.
    if (marker < 0) throw std::logic_error("no line marker in the orders with their lines");
    return marker;
}
} // namespace

OrderLineCursor::OrderLineCursor(db::Query q)
    : q_(std::move(q)), marker_(markerOf(q_)), order_(q_), line_(q_, marker_ + 1) {}

bool OrderLineCursor::advance() {
    pending_ = q_.next();
    // A freshly fetched row has not been handed out as a line yet.
    onLine_ = false;
    return pending_;
}

bool OrderLineCursor::nextOrder() {
    if (!pending_ && !advance()) return false;
    // Skips the row whose line was handed out and every further row of the order already taken.
    // The first order, with current_ still 0, is taken as it stands.
    while (onLine_ || (current_ != 0 && order_.orderNo(q_) == current_)) {
        if (!advance()) return false;
    }
    current_ = order_.orderNo(q_);
    return true;
}

bool OrderLineCursor::nextLine() {
    if (onLine_ && !advance()) return false;
    // For rows A1, A2, B1, once nextOrder stands on A1, two calls give A1 and A2. The third
    // advances to B1, sees order B and returns false, leaving B1 pending for nextOrder. An order
    // without lines has a Null marker, so its single row gives no line.
    if (!pending_ || order_.orderNo(q_) != current_ || q_.isNull(marker_)) return false;
    onLine_ = true;
    return true;
}

namespace {
// Codes equal unit for unit, as the code index finds them: inline, cheaper than QString's general
// comparison for a look-up made on every row.
bool sameCode(const QString& a, const QString& b) {
    // Compares the size first, then each UTF-16 unit, with no case folding or locale.
    return a.size() == b.size() && std::equal(a.utf16(), a.utf16() + a.size(), b.utf16());
}
} // namespace

const QString& NameMemo::of(const QString& code) {
    const std::size_t hash = core::TextHash()(code);
    // The mask needs a power-of-two slot count, which the 1024 start and doubling in add keep.
    const std::size_t mask = slots_.size() - 1;
    // Linear probing ends at the first free slot; the half-full limit in add keeps one free.
    for (std::size_t i = hash & mask; slots_[i].name >= 0; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.hash == hash && sameCode(names_[std::size_t(s.name)].first, code))
            return names_[std::size_t(s.name)].second;
    }
    // A code not cached yet: the prepared statement is run again with it.
    q_.again({code});
    QString name = q_.next() ? q_.toText(0) : prefix_ + code;
    // Only the first row counts; any others are read to the end.
    while (q_.next()) {
    }
    return add(hash, code, std::move(name));
}

void NameMemo::take(db::Query rows) {
    QString code;
    while (rows.next()) {
        rows.readText(0, code);
        const std::size_t hash = core::TextHash()(code);
        const std::size_t mask = slots_.size() - 1;
        bool known = false;
        // A code met twice keeps its first row's name, and a code already looked up keeps the name
        // it has.
        for (std::size_t i = hash & mask; !known && slots_[i].name >= 0; i = (i + 1) & mask)
            known = slots_[i].hash == hash && sameCode(names_[std::size_t(slots_[i].name)].first, code);
        if (!known)
            add(hash, code, rows.toText(1));
    }
}

const QString& NameMemo::add(std::size_t hash, const QString& code, QString name) {
    names_.emplace_back(code, std::move(name));
    // The table grows before the new entry so it stays at most half full. With 1024 slots, the
    // 513th name gives 1026 > 1024 and the slots double to 2048.
    if (names_.size() * 2 > slots_.size()) {
        // Old slots are re-entered by their stored hashes; positions in names_ do not change.
        std::vector<Slot> old(slots_.size() * 2, Slot{0, -1});
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.name >= 0)
                enter(s.hash, s.name);
    }
    enter(hash, int(names_.size() - 1));
    // This reference into names_ can be moved by a later emplace_back, which is why it lasts only
    // until the next look-up.
    return names_.back().second;
}

void NameMemo::enter(std::size_t hash, int name) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].name >= 0)
        i = (i + 1) & mask;
    slots_[i] = {hash, name};
}

} // namespace viewers
