// The rows of the list queries read into the report record buffers by column position, the positions
// found once per query from its column names. A column the query lacks reads as Null.
#pragma once

#include "core/MasterNames.h"
#include "db/Database.h"
#include "reports/Records.h"

#include <QHash>
#include <QString>
#include <vector>

namespace viewers {

class GoodsColumns {
public:
    explicit GoodsColumns(const db::Query& q);
    void fill(const db::Query& q, reports::GoodsRec& r) const;
    // 在庫量 at or below 在庫発注点, as the buffer would hold them.
    bool isShort(const db::Query& q) const;

private:
    int no_, code_, name_, list_, part_, cost_, rate_, stock_, reorder_, category_;
};

class ClientColumns {
public:
    explicit ClientColumns(const db::Query& q);
    void fill(const db::Query& q, reports::ClientRec& r) const;

private:
    int no_, code_, name_, zip_, address_, tel_, fax_, mail_;
};

class EmployeeColumns {
public:
    explicit EmployeeColumns(const db::Query& q);
    void fill(const db::Query& q, reports::EmployeeRec& r) const;

private:
    int no_, code_, name_;
};

class OrderColumns {
public:
    // The first columns of the name; a query of orders with their lines names the order's first.
    explicit OrderColumns(const db::Query& q);
    void fill(const db::Query& q, reports::OrderRec& r) const;
    // 顧客名 is the caller's.
    void fill(const db::Query& q, reports::InvoiceHeadRec& r) const;
    std::int32_t orderNo(const db::Query& q) const;
    double orderDate(const db::Query& q) const;
    QString clientCode(const db::Query& q) const;

private:
    template <class Rec> void fillOrder(const db::Query& q, Rec& r) const;

    int no_, client_, employee_, list_, part_, sale_, tax_, ship_, cost_, date_, paid_, cancel_;
};

class LineColumns {
public:
    // The columns of the names from column from on.
    explicit LineColumns(const db::Query& q, int from = 0);
    void fill(const db::Query& q, reports::OrderLineRec& r) const;
    // 商品名 is the caller's.
    void fill(const db::Query& q, reports::InvoiceLineRec& r) const;
    std::int32_t orderNo(const db::Query& q) const;
    QString goodsCode(const db::Query& q) const;

private:
    template <class Rec> void fillLine(const db::Query& q, Rec& r) const;

    int no_, order_, goods_, qty_, list_, part_, cost_, price_, tax_, cancel_;
};

// The rows of ListStore::ordersWithLines taken an order at a time: the order on its first row, then its
// lines one after another.
class OrderLineCursor {
public:
    explicit OrderLineCursor(db::Query q);
    const db::Query& query() const { return q_; }
    const OrderColumns& order() const { return order_; }
    const LineColumns& line() const { return line_; }
    // Moves to the next order, past the lines of this one not yet read; false after the last.
    bool nextOrder();
    // Moves to the order's first line, then to each next; false after its last.
    bool nextLine();

private:
    bool advance();

    db::Query q_;
    int marker_;
    OrderColumns order_;
    LineColumns line_;
    bool pending_ = false; // the query stands on a row not yet taken
    bool onLine_ = false;  // the current row's line was handed on
    std::int32_t current_ = 0;
};

// The names of codes (ListStore::clientName, goodsName), each looked up once in a run: a look-up by a
// statement of its own for every row cost more than the rows. A code without a master row reads as the
// prefix and the code. The name given holds until the next look-up.
class NameMemo {
public:
    NameMemo(db::Query q, QString prefix) : q_(std::move(q)), prefix_(std::move(prefix)) {}
    const QString& of(const QString& code);
    // The codes and names of rows (code, name, ...) at once: a large list meets most codes, and one pass
    // over the master costs less than a look-up for each. A code not among them is still looked up.
    void take(db::Query rows);

private:
    const QString& add(std::size_t hash, const QString& code, QString name);
    void enter(std::size_t hash, int name);

    db::Query q_;
    QString prefix_;
    // Open addressing on the code's hash, at most half full: a look-up touches one slot and its code.
    struct Slot {
        std::size_t hash;
        int name; // into names_, -1 for a free slot
    };
    std::vector<Slot> slots_ = std::vector<Slot>(1024, Slot{0, -1});
    std::vector<std::pair<QString, QString>> names_; // code, name
};

} // namespace viewers
