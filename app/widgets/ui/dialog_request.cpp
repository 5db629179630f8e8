#include "widgets/ui/dialog_request.h"

#include "core/failure_message.h"
#include "widgets/ui/snack_bar.h"

bool dialogStillOpen(const OverlayEntry* entry) { return entry && !entry->isClosed(); }

QCoro::Task<std::optional<QString>> runDialogRequest(OverlayEntry* entry, QCoro::Task<void> request)
{
    QPointer<OverlayEntry> open(entry);
    // A navigation may take the entry away meanwhile; its window still shows the outcome.
    QPointer<QWidget> window(entry ? entry->window() : nullptr);
    if (entry)
        entry->setBusy(true);
    std::optional<QString> failure;
    try {
        co_await std::move(request);
    } catch (...) {
        failure = failureMessage(std::current_exception());
    }
    if (open)
        open->setBusy(false);
    if (failure && !dialogStillOpen(open) && window)
        showDangerSnackBar(window, *failure);
    co_return failure;
}
