// The order the save benches enter: fifty lines over goods 1..goods, a client and an employee by round.
#pragma once

#include "gen/DataGen.h"
#include "orders/OrderCalc.h"
#include "orders/OrderStore.h"

#include <QDate>
#include <cstdint>

namespace benchgen {

inline orders::OrderToSave fiftyLines(std::int32_t no, int round, int goods) {
    orders::OrderToSave o;
    o.orderNo = no;
    o.clientCode = clientCode(1 + round % 500);
    o.employeeCode = employeeCode(1 + round % 20);
    o.date = QDate::currentDate();
    for (int i = 0; i < 50; ++i) {
        orders::OrderLineToSave l;
        l.goodsCode = goodsCode(1 + (round * 50 + i * 7) % goods);
        l.qty = 1 + i % 5;
        l.listPrice = l.salePrice = db::Currency::fromUnits(100 + i);
        l.wholesale = db::Currency::fromUnits(80 + i);
        l.cost = db::Currency::fromUnits(60 + i);
        l.lineTax = orders::lineTaxPerLine(l.salePrice, l.qty, 10.0f);
        o.totals.sale += l.salePrice * l.qty;
        o.totals.tax += l.lineTax;
        o.lines.push_back(l);
    }
    o.totals.list = o.totals.sale;
    return o;
}

} // namespace benchgen
