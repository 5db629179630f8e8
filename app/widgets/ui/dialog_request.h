#pragma once
// The one way a dialog, sheet or drawer sends its request. While the request runs its entry is
// busy (OverlayEntry::setBusy): Esc, the back action, a click beside it and its cancel control
// leave it open, so a refusal lands in the dialog with what the user typed still there.
//
// Its outcome is always shown: the caller shows a failure in the dialog while it is open (its
// error box or a snack bar over it); when a navigation (sign-out, a redirect) took the dialog
// away meanwhile, the runner shows it on the dialog's window as a danger snack bar.
//
//     QPointer<Self> self(this);
//     const std::optional<QString> failure = co_await runDialogRequest(this, actions.save(form));
//     if (!self || isClosed())
//         co_return;
//     if (failure) { showDangerSnackBar(this, *failure); co_return; } // the typed form stays
//     finish(true);
//
// Each call counts where it came from, on the dialog's window (dialogRequestSites), so a test
// can walk every dialog that sends a request by the code's own calls rather than by a list of
// its own.
#include "app_export.h"
#include "widgets/ui/overlay_host.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <optional>
#include <source_location>

// Awaits `request` with `entry` busy. Nothing on success; the failure's message otherwise.
// Not a coroutine itself: `where` is counted when called, and no coroutine frame holds a
// defaulted parameter (see the coroutine rules).
APP_EXPORT QCoro::Task<std::optional<QString>> runDialogRequest(
    OverlayEntry* entry, QCoro::Task<void> request, std::source_location where = std::source_location::current());
// Whether `entry` still shows (a failure is then the caller's to show).
APP_EXPORT bool dialogStillOpen(const OverlayEntry* entry);
// How many requests each source file (as its compiler named it) sent through the runner from
// dialogs of `window`, for as long as the window lives. Read by tests.
APP_EXPORT QHash<QString, int> dialogRequestSites(const QWidget* window);

namespace dialog_request_detail {
template <typename T>
QCoro::Task<void> keepAnswer(QCoro::Task<T> request, T* answer)
{
    T value = co_await std::move(request);
    if (answer)
        *answer = std::move(value);
}
} // namespace dialog_request_detail

// A request with an answer: `answer` (when given) receives it on success. It lives in the
// caller's frame, which awaits this.
template <typename T>
QCoro::Task<std::optional<QString>> runDialogRequest(OverlayEntry* entry, QCoro::Task<T> request, T* answer = nullptr,
                                                     std::source_location where = std::source_location::current())
{
    return runDialogRequest(entry, dialog_request_detail::keepAnswer(std::move(request), answer), where);
}
