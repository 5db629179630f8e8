#pragma once
// "/repair/pending-dept-approval": the division-level approver's queue. A rejection sends
// the order back to the section level for another review.
#include "app_export.h"
#include "pages/repair/pending_approval_page.h"

class APP_EXPORT DeptApprovalPage : public ApprovalQueuePage {
    Q_OBJECT
public:
    explicit DeptApprovalPage(const PageContext& ctx, QWidget* parent = nullptr);
};
