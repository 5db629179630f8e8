/*
 * Words the deletion question and awaits the answer of a confirm dialog.
 */
#include "features/camera/widgets/deletion_question.h"

#include "widgets/ui/dialogs.h"

QString deletionText(const CleanupPlan& plan, const QString& consequence)
{
    return QStringLiteral("将删除 %1 个文件，释放 %2。\n\n%3")
        .arg(plan.files.size())
        .arg(StorageService::formatBytes(plan.bytes), consequence);
}

QString noCopyLeftText() { return QStringLiteral("⚠️ 删除后无法恢复。"); }

// Title and text are taken by value because the coroutine may outlive the caller's strings.
QCoro::Task<bool> askDeletion(QWidget* context, QString title, QString text)
{
    ConfirmOptions options;
    options.confirmText = QStringLiteral("删除");
    options.cancelText = QStringLiteral("取消");
    options.filled = true;
    options.lineHeightPercent = 150;
    const std::optional<bool> ok = co_await confirmDialog(context, std::move(title), std::move(text), options);
    // An empty result, from a dialog closed without an answer, counts as a no.
    co_return ok && *ok;
}
