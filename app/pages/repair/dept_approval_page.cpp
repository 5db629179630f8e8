/*
 * Sets the shared approval queue to the division level and names the page.
 */
#include "pages/repair/dept_approval_page.h"

DeptApprovalPage::DeptApprovalPage(const PageContext& ctx, QWidget* parent)
    : ApprovalQueuePage(ctx, ApprovalLevel::Division, parent)
{
    setObjectName(QStringLiteral("deptApprovalPage"));
}

#include "moc_dept_approval_page.cpp"
