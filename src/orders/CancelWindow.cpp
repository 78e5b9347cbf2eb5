/*
 * Toggles the cancel mark of the order selected in the cancel list. The store flips the mark,
 * checked against the mark the row shows. When nothing is written, the order is read again and
 * replaces the shown row, and the user is told it changed elsewhere; otherwise only the row's mark
 * changes. A missing order or a failing database gets its own message and leaves the list
 * unchanged.
 */
#include "orders/CancelWindow.h"

#include "core/FileProblems.h"
#include "db/CountsAhead.h"
#include "orders/OrderMessages.h"
#include "ui/MessageService.h"
#include "ui/Pointer.h"

namespace orders {

CancelWindow::CancelWindow(core::AppState& state, QWidget* parent)
    : OrderListWindow(state, Kind::Cancel, parent) {}

void CancelWindow::actOnSelectedRow() {
    const int row = selectedRow();
    // A selected row of 0 or below is no order; model rows sit one below the selected row.
    if (row <= 0) return;
    const OrderListRow shown = model()->order(row - 1);
    ui::showWaitPointer();
    // The counts made ahead of the first save may still run: the window paints meanwhile, its timers held.
    const db::WaitYield alive([this] { frame::YieldHeld(this, QEventLoop::ExcludeUserInputEvents); });
    CancelToggle result;
    std::optional<OrderListRow> fresh;
    try {
        result = store().toggleCancel(shown.orderNo, shown.cancelMark);
        if (!result.written) fresh = store().readOrder(shown.orderNo);
    } catch (const OrderNotFound&) {
        ui::showDefaultPointer();
        ui::messages().error(orderMissingMessage(shown.orderNo));
        return;
    } catch (const std::exception& e) {
        ui::showDefaultPointer();
        // When tellFileProblem returns false, the general database failure text is shown instead.
        if (!core::tellFileProblem(e, state().gDbPath))
            ui::messages().error(core::dbFailureText(e, kOtherProgramMessage),
                                 kWriteErrorTitle);
        return;
    }
    // After the commit, with what the table now holds.
    if (fresh)
        model()->replaceOrder(row - 1, std::move(*fresh));
    else
        model()->setCancelMark(row - 1, result.mark);
    ui::showDefaultPointer();
    // The box comes only after the row shows the table's current state and the pointer is back.
    if (!result.written) ui::messages().error(kChangedElsewhere);
}

} // namespace orders
