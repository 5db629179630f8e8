/*
 * Runs a request with its overlay entry marked busy and turns an exception from it into message
 * text. The public call first tallies the calling source file on the entry's window, then hands
 * the request to runBusy, which awaits it. The entry may be destroyed during that wait, so
 * afterwards runBusy reaches it and its window only through QPointers.
 */
#include "widgets/ui/dialog_request.h"

#include "core/app_error.h"
#include "widgets/ui/snack_bar.h"

namespace {

// The counts of one window are a property of it, so they go with it.
constexpr char kSitesProperty[] = "dialogRequestSites";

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
    // A closed entry can still exist as an object, so a live pointer alone does not mean the
    // caller can show the failure there.
    if (failure && !dialogStillOpen(open) && window)
        showDangerSnackBar(window, *failure);
    co_return failure;
}

} // namespace

bool dialogStillOpen(const OverlayEntry* entry) { return entry && !entry->isClosed(); }

QHash<QString, int> dialogRequestSites(const QWidget* window)
{
    QHash<QString, int> out;
    if (!window)
        return out;
    const QVariantHash counted = window->property(kSitesProperty).toHash();
    for (auto it = counted.constBegin(); it != counted.constEnd(); ++it)
        out.insert(it.key(), it.value().toInt());
    return out;
}

QCoro::Task<std::optional<QString>> runDialogRequest(OverlayEntry* entry, QCoro::Task<void> request,
                                                     std::source_location where)
{
    if (QWidget* window = entry ? entry->window() : nullptr) {
        QVariantHash counted = window->property(kSitesProperty).toHash();
        const QString file = QString::fromUtf8(where.file_name());
        // A file not counted yet reads as 0, so its first request stores 1. The hash is a copy of
        // the property's value and has to be written back.
        counted[file] = counted.value(file).toInt() + 1;
        window->setProperty(kSitesProperty, counted);
    }
    return runBusy(entry, std::move(request));
}
