/*
 * Builds two fixed lists that pair a chip's label with the status keys it stands for, one list per
 * function. A key string can hold several statuses joined by commas, and the first entry of both
 * lists has no value at all rather than an empty string. Each list is a function-local static,
 * built on the first call and returned by reference afterwards, so callers share one object.
 */
#include "widgets/repair/order_status_chips.h"

const QList<StatusChip>& ownOrderStatusChips()
{
    static const QList<StatusChip> chips{
        {QStringLiteral("全部"), std::nullopt},
        {QStringLiteral("调度审批"), QStringLiteral("pending_dispatcher,pending_dispatcher_review")},
        {QStringLiteral("待接单"), QStringLiteral("pending_accept")},
        {QStringLiteral("待报价"), QStringLiteral("pending_quote")},
        {QStringLiteral("待审批"), QStringLiteral("pending_approval")},
        {QStringLiteral("处室审批"), QStringLiteral("pending_dept_approval")},
        {QStringLiteral("维修中"), QStringLiteral("approved,repairing,completed")},
        {QStringLiteral("已完成"), QStringLiteral("accepted")},
        {QStringLiteral("已驳回"), QStringLiteral("rejected")},
        {QStringLiteral("已取消"), QStringLiteral("cancelled")},
    };
    return chips;
}

const QList<StatusChip>& shopOrderStatusChips()
{
    // Here approved, repairing and completed are three separate chips, not one group, and no chip
    // names the dispatcher or department approval statuses.
    static const QList<StatusChip> chips{
        {QStringLiteral("全部"), std::nullopt},
        {QStringLiteral("待接单"), QStringLiteral("pending_accept")},
        {QStringLiteral("待报价"), QStringLiteral("pending_quote")},
        {QStringLiteral("待审批"), QStringLiteral("pending_approval")},
        {QStringLiteral("已通过"), QStringLiteral("approved")},
        {QStringLiteral("维修中"), QStringLiteral("repairing")},
        {QStringLiteral("待验收"), QStringLiteral("completed")},
        {QStringLiteral("已完成"), QStringLiteral("accepted")},
        {QStringLiteral("已驳回"), QStringLiteral("rejected")},
        {QStringLiteral("已取消"), QStringLiteral("cancelled")},
    };
    return chips;
}
