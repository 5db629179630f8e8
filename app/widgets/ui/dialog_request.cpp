#include "widgets/ui/dialog_request.h"

#include "core/app_error.h"
#include "widgets/ui/snack_bar.h"

namespace {

QHash<QString, int>& sites()
{
    static QHash<QString, int> counted;
    return counted;
}

QCoro::Task<std::optional<QString>> runBusy(OverlayEntry* entry, QCoro::Task<void> request)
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
        failure = errorText(std::current_exception());
    }
    if (open)
        open->setBusy(false);
    if (failure && !dialogStillOpen(open) && window)
        showDangerSnackBar(window, *failure);
    co_return failure;
}

} // namespace

bool dialogStillOpen(const OverlayEntry* entry) { return entry && !entry->isClosed(); }

QHash<QString, int> dialogRequestSites() { return sites(); }

QCoro::Task<std::optional<QString>> runDialogRequest(OverlayEntry* entry, QCoro::Task<void> request,
                                                     std::source_location where)
{
    ++sites()[QString::fromUtf8(where.file_name())];
    return runBusy(entry, std::move(request));
}
