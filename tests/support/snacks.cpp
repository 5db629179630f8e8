/*
 * Hides the current snack bar only if another is pending; a null window or a lone bar changes
 * nothing.
 */
#include "support/snacks.h"

#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

namespace testsupport {

void showQueuedSnackNow(QWidget* window)
{
    OverlayHost* host = window ? OverlayHost::of(window) : nullptr;
    SnackBarQueue* queue = host ? host->snackBars() : nullptr;
    if (queue && queue->current() && queue->pendingCount() > 0)
        queue->hideCurrent();
}

} // namespace testsupport
