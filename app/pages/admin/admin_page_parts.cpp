/*
 * Thin wrappers over the shared page head and deletion dialog, plus failureOf(), which turns a
 * change that throws into a value its caller can test without a try block.
 */
#include "pages/admin/admin_page_parts.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/snack_bar.h"

#include <QLabel>
#include <QVBoxLayout>

QVBoxLayout* addAdminPageHead(QWidget* page, const QString& title, Router* router, QWidget* action)
{
    return addActionPageHead(page, title, router, action);
}

QCoro::Task<bool> confirmAdminDelete(QWidget* page, QString text)
{
    return confirmDeletion(page, std::move(text));
}

QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<QString> change)
{
    std::exception_ptr failure;
    try {
        // The success text is dropped; a caller that wants to show it must await the change
        // itself.
        co_await std::move(change);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return errorText(failure);
    co_return std::nullopt;
}
