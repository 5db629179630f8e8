/*
 * Looks up an album item's full-size file behind a modal dialog. The coroutine waits at one point,
 * the album's resolve; page and dialog may be gone when it resumes, so both are held by QPointer
 * and tested again. A thrown error and an empty answer both end in nullopt, but only the empty one
 * shows a message.
 */
#include "features/camera/widgets/original_fetch.h"
#include "widgets/ui/overlay_host.h"

#include "core/app_error.h"
#include "core/spawn.h"
#include "features/camera/services/system_album.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/snack_bar.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>

namespace {
// The centred card that holds the page while an album item is fetched in full.
class FetchingDialog : public ModalDialog {
public:
    FetchingDialog()
    {
        setObjectName(QStringLiteral("fetchingOriginalDialog"));
        setBarrierDismissible(false);
        setBlocksBack(true);
        setMaximumPanelWidth(220);
        body()->setContentsMargins(20, 20, 20, 20);
        auto* spinner = new BusyIndicator(28, this);
        body()->addWidget(spinner, 0, Qt::AlignHCenter);
        body()->addSpacing(12);
        auto* text = new QLabel(QStringLiteral("正在加载原图…"), this);
        text->setAlignment(Qt::AlignCenter);
        body()->addWidget(text);
    }
};
} // namespace

QCoro::Task<std::optional<MediaItem>> fetchOriginal(QWidget* page, SystemAlbum* album, MediaItem item)
{
    // No system id, no lookup: the item comes back unchanged before any dialog exists.
    if (!item.systemId())
        co_return item;
    QPointer<QWidget> self(page);
    QPointer<OverlayEntry> dialog = new FetchingDialog;
    spawn(page, showOverlay(page, dialog));
    std::optional<MediaItem> full;
    try {
        full = co_await album->resolve(item);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[Camera] 原图查找失败: ") + errorText(e);
        if (dialog)
            dialog->dismiss();
        co_return std::nullopt;
    }
    if (dialog)
        dialog->dismiss();
    // With the page gone, even a file that was found is dropped and the caller gets nullopt.
    if (!self)
        co_return std::nullopt;
    if (!full)
        showSnackBar(self, QStringLiteral("原图加载失败：可能在 iCloud 或网络不可用"));
    co_return full;
}
