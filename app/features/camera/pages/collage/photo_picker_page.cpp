/*
 * Lets the user choose up to a set number of items and hands the list back to the coroutine that
 * opened the page. show() pushes the page and waits for its answer. The feed's changed signal
 * leads to rebuild(), which picks the spinner, the grid or the empty text, while taps go through
 * toggle() into m_selected, the ordered list behind the counter, the buttons and the grid's
 * numbers. confirm() fetches full files where an item has a system id, then pops the router with
 * the list. Coroutines that use the page after a wait first test a QPointer to it.
 */
#include "features/camera/pages/collage/photo_picker_page.h"
#include "features/camera/services/camera_services.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/spawn.h"
#include "features/camera/pages/photo_viewer_page.h"
#include "features/camera/pages/video_player_page.h"
#include "features/camera/services/album_feed.h"
#include "features/camera/services/haptics.h"
#include "features/camera/services/system_album.h"
#include "features/camera/shell/camera_shell_host.h"
#include "features/camera/widgets/media_grid.h"
#include "features/camera/widgets/source_segments.h"
#include "platform/platform.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/snack_bar.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <vector>


namespace {
// The non-dismissable dialog shown while full-size files are fetched; closed with finish().
QPointer<ModalDialog> showPickerLoading(QWidget* context, const QString& text)
{
    auto* dialog = new ModalDialog();
    // Back and a tap on the barrier are both shut off, so the dialog stays until
    // closePickerLoading() ends it; each path that goes on using the page has to make that call.
    dialog->setBlocksBack(true);
    dialog->setBarrierDismissible(false);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(new BusyIndicator(22, dialog));
    row->addWidget(new QLabel(text, dialog), 1);
    dialog->body()->addLayout(row);
    dialog->setTitle(text);
    // The guard turns null when the dialog is destroyed, so the caller can hold it across a wait
    // without owning the dialog.
    QPointer<ModalDialog> guard(dialog);
    spawn(context, showOverlay(context, dialog));
    return guard;
}

// Used for the failed-fetch notices, which stay for 4000 ms; the "too many" notice in toggle()
// keeps the default options.
SnackBarOptions pickerLongNotice()
{
    SnackBarOptions options;
    options.durationMs = PhotoPickerPage::kLongNoticeMs;
    return options;
}

void closePickerLoading(const QPointer<ModalDialog>& dialog)
{
    // Does nothing for a dialog that is already destroyed or closed, so it can be called without
    // knowing which happened first.
    if (dialog && !dialog->isClosed())
        dialog->finish({});
}
} // namespace

QString PhotoPickerPage::emptyText(AlbumSource source)
{
    switch (source) {
    case AlbumSource::App:
        return QStringLiteral("还没有照片\n先回取景页拍几张");
    case AlbumSource::Collages:
        return QStringLiteral("还没有拼好的图\n去「拼图汇报」做一张");
    case AlbumSource::System:
        // System leaves the switch and takes the return at the end, which also gives the function
        // a value for anything outside the three cases.
        break;
    }
    return QStringLiteral("系统相册里没有照片和视频\n也可能是没给\"读取相册\"的权限");
}

QCoro::Task<std::optional<QList<MediaItem>>> PhotoPickerPage::show(PageContext ctx, int max,
                                                                   QList<AlbumSource> sources)
{
    // Without a router, a store or a source nothing is pushed, and the caller gets the same empty
    // answer as when the user goes back.
    if (!ctx.router || !ctx.store || sources.isEmpty())
        co_return std::nullopt;
    // A limit below 1 is raised to 1: with max 0 the page would otherwise refuse the first tap and
    // could never be confirmed.
    auto* page = new PhotoPickerPage(ctx, std::max(1, max), sources);
    const std::optional<QVariant> answer = co_await ctx.router->pushPageForResult(new CameraPageFrame(*ctx.store, page));
    // Going back gives no answer. The type asked for here must stay the one confirm() packs with
    // QVariant::fromValue, or a confirmed choice would read as nothing.
    if (!answer || !answer->canConvert<QList<MediaItem>>())
        co_return std::nullopt;
    co_return answer->value<QList<MediaItem>>();
}

PhotoPickerPage::PhotoPickerPage(const PageContext& ctx, int max, QList<AlbumSource> sources, AlbumFeed* feed,
                                 QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_max(std::max(1, max)), m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("photoPickerPage"));
    // An empty list is replaced before anything reads it, since first() below needs at least one
    // source and the title depends on collagesOnly().
    if (m_sources.isEmpty())
        m_sources = defaultSources();
    // Remembered because only a feed made here is loaded at the end of the constructor; a feed
    // passed in is left for its giver to load.
    const bool ownFeed = !feed;
    m_feed = feed ? feed : new AlbumFeed(&ctx.store->appContext(), m_sources.first(), this);
    // A feed without a parent is adopted and so deleted with the page; one that has a parent keeps
    // it.
    if (!m_feed->parent())
        m_feed->setParent(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AppBar(collagesOnly() ? QStringLiteral("选一张拼图") : QStringLiteral("选照片"), ctx.router, this);
    m_counter = new QLabel(m_bar);
    m_counter->setObjectName(QStringLiteral("pickerCounter"));
    m_counter->setFont(appFont(15, QFont::DemiBold));
    m_counter->setProperty("fg", QStringLiteral("text2"));
    m_bar->addAction(m_counter);
    m_clear = new QPushButton(QStringLiteral("清空"), m_bar);
    m_clear->setObjectName(QStringLiteral("pickerClear"));
    m_clear->setProperty("variant", QStringLiteral("text"));
    m_bar->addAction(m_clear);
    connect(m_clear, &QPushButton::clicked, this, [this] {
        Haptics::select();
        clearSelection();
    });
    column->addWidget(m_bar);

    // With one source there is nothing to switch, so m_segments stays null and the methods that
    // use it test it first.
    if (m_sources.size() > 1) {
        m_segments = new SourceSegments(m_sources, this);
        m_segments->setCurrent(m_feed->source());
        connect(m_segments, &SourceSegments::chosen, this, &PhotoPickerPage::switchSource);
        auto* segmentsRow = new QHBoxLayout();
        segmentsRow->setContentsMargins(12, 4, 12, 8);
        segmentsRow->addWidget(m_segments);
        column->addLayout(segmentsRow);
    }

    // Holds three panes, for loading, content and emptiness; rebuild() selects them by widget, so
    // their order here does not matter.
    m_body = new QStackedWidget(this);
    auto* ringPane = new QWidget(m_body);
    auto* ringColumn = new QVBoxLayout(ringPane);
    m_ring = new BusyIndicator(32, ringPane);
    ringColumn->addWidget(m_ring, 0, Qt::AlignCenter);
    m_body->addWidget(ringPane);

    m_gridPane = new QWidget(m_body);
    auto* gridColumn = new QVBoxLayout(m_gridPane);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    gridColumn->setSpacing(4);
    m_hint = new QLabel(QStringLiteral("☝ ") + hintText(), m_gridPane);
    m_hint->setObjectName(QStringLiteral("pickerHint"));
    m_hint->setFont(appFont(12));
    m_hint->setProperty("fg", QStringLiteral("text2"));
    m_hint->setContentsMargins(14, 2, 14, 2);
    gridColumn->addWidget(m_hint);
    m_grid = new MediaGrid(m_gridPane);
    m_grid->setObjectName(QStringLiteral("pickerGrid"));
    m_grid->setAccessibleName(QStringLiteral("照片"));
    m_grid->setBottomInset(12);
    m_grid->setOnTap([this](const MediaItem& item) { toggle(item); });
    // preview() is a coroutine taking its item by value, so the copy lives in its frame after this
    // callback's reference has gone.
    m_grid->setOnLongPress([this](const MediaItem& item) { spawn(this, preview(item)); });
    m_grid->setOrderOf([this](const MediaItem& item) { return orderOf(item); });
    gridColumn->addWidget(m_grid, 1);
    m_body->addWidget(m_gridPane);

    m_empty = new EmptyState(QString(), QStringLiteral("photo_library_outlined"), m_body);
    m_empty->setObjectName(QStringLiteral("pickerEmpty"));
    m_body->addWidget(m_empty);
    column->addWidget(m_body, 1);

    auto* bottom = new QHBoxLayout();
    bottom->setContentsMargins(16, 8, 16, 12);
    m_confirm = new QPushButton(this);
    m_confirm->setObjectName(QStringLiteral("pickerConfirm"));
    m_confirm->setProperty("variant", QStringLiteral("primary"));
    m_confirm->setMinimumHeight(44);
    connect(m_confirm, &QPushButton::clicked, this, [this] { spawn(this, confirm()); });
    bottom->addWidget(m_confirm);
    column->addLayout(bottom);

    // Connected before the first reload, so that no change is missed. rebuild() and
    // refreshSelection() touch the bar, the panes and the confirm button, so they can run only
    // once all of these are built.
    connect(m_feed, &AlbumFeed::changed, this, &PhotoPickerPage::rebuild);
    rebuild();
    refreshSelection();
    if (ownFeed)
        spawn(this, m_feed->reload());
}

// A feed that is the page's child is deleted only after this body, by the QObject base, so it is
// still alive for dispose().
PhotoPickerPage::~PhotoPickerPage() { m_feed->dispose(); }

bool PhotoPickerPage::collagesOnly() const
{
    return m_sources.size() == 1 && m_sources.first() == AlbumSource::Collages;
}

// Two items are the same when their file paths are equal. With a and b selected in that order, b
// gives 2 and an unselected c gives 0.
int PhotoPickerPage::orderOf(const MediaItem& item) const
{
    for (int i = 0; i < m_selected.size(); ++i)
        if (m_selected[i].file() == item.file())
            return i + 1;
    return 0;
}

void PhotoPickerPage::toggle(const MediaItem& item)
{
    const int order = orderOf(item);
    // Tested before the limit, so a full selection can still be reduced by tapping a chosen item.
    if (order > 0) {
        Haptics::select();
        // Order counts from 1 and the list from 0. With a, b, c selected, tapping a removes index
        // 0, and b and c then become 1 and 2.
        m_selected.removeAt(order - 1);
    } else if (m_selected.size() < m_max) {
        m_selected.append(item);
    } else {
        // At the limit the tap changes nothing: no earlier choice is pushed out to make room.
        showSnackBar(this, tooManyText(m_max));
        return;
    }
    refreshSelection();
}

void PhotoPickerPage::clearSelection()
{
    m_selected.clear();
    refreshSelection();
}

// The selection is left alone, so one choice can mix items of several sources; confirm() therefore
// looks at each item and not at the current source.
void PhotoPickerPage::switchSource(AlbumSource source)
{
    Haptics::select();
    if (m_segments)
        m_segments->setCurrent(source);
    m_feed->switchSource(source);
}

// Runs on every change of the feed and chooses between three states: no day list yet, a list
// without items, and a list to show.
void PhotoPickerPage::rebuild()
{
    const auto& days = m_feed->days();
    // The feed is the authority on the source, so the segments are set from it even when the
    // change did not come from a tap on them.
    if (m_segments)
        m_segments->setCurrent(m_feed->source());
    if (!days) {
        // The stack holds the pane around the ring and not the ring itself, so the pane has to be
        // named here.
        m_body->setCurrentWidget(m_ring->parentWidget());
        return;
    }
    if (m_feed->items().isEmpty()) {
        const Platform* platform = m_ctx.store ? m_ctx.store->appContext().platform() : nullptr;
        // Separates a device without an album from an album that is empty or closed to the
        // program, because only the second text mentions the permission.
        const bool noAlbum = m_feed->source() == AlbumSource::System && (!platform || !platform->deviceAlbum);
        m_empty->setText(noAlbum ? systemAlbumMissingText() : emptyText(m_feed->source()));
        m_body->setCurrentWidget(m_empty);
        return;
    }
    m_grid->setOutlined(m_feed->source() == AlbumSource::Collages);
    m_grid->setDays(*days);
    m_grid->setLoadingMore(m_feed->loading());
    // Set again on each rebuild; an empty callback takes the old one away once the feed has no
    // more to give.
    if (m_feed->hasMore())
        m_grid->setOnLoadMore([this] { spawn(this, m_feed->loadMore()); });
    else
        m_grid->setOnLoadMore({});
    m_body->setCurrentWidget(m_gridPane);
}

// Must follow each change of m_selected. With 2 of 4 chosen the counter reads "2/4" and the button
// "确定（2）"; with none, both clearing and confirming are disabled.
void PhotoPickerPage::refreshSelection()
{
    const int n = int(m_selected.size());
    m_counter->setText(QStringLiteral("%1/%2").arg(n).arg(m_max));
    m_counter->setAccessibleName(QStringLiteral("已选 %1 张，最多 %2 张").arg(n).arg(m_max));
    m_clear->setEnabled(n > 0);
    m_confirm->setEnabled(n > 0);
    m_confirm->setText(n > 0 ? QStringLiteral("确定（%1）").arg(n) : QStringLiteral("至少选一张"));
    m_grid->setOrderOf([this](const MediaItem& item) { return orderOf(item); });
}

QCoro::Task<std::optional<MediaItem>> PhotoPickerPage::resolveSystemItem(MediaItem item)
{
    // An item without a system id is already a file of its own and comes back unchanged, with no
    // dialog.
    if (!item.systemId())
        co_return item;
    QPointer<PhotoPickerPage> self(this);
    QPointer<ModalDialog> dialog = showPickerLoading(this, QStringLiteral("正在加载原图…"));
    std::optional<MediaItem> resolved;
    try {
        resolved = co_await CameraServices::of(m_ctx.store->appContext()).systemAlbum().resolve(item);
    } catch (...) {
        // The user cannot dismiss the dialog, so a fetch that throws has to close it as well.
        closePickerLoading(dialog);
        co_return std::nullopt;
    }
    closePickerLoading(dialog);
    // The page may have gone during the fetch, and the notice needs it as its context.
    if (!resolved && self)
        showSnackBar(this, previewFailedText(), pickerLongNotice());
    co_return resolved;
}

QCoro::Task<void> PhotoPickerPage::preview(MediaItem item)
{
    Haptics::select();
    QPointer<PhotoPickerPage> self(this);
    const AlbumSource source = m_feed->source();
    if (item.isVideo()) {
        std::optional<MediaItem> playable = item;
        if (source == AlbumSource::System)
            playable = co_await resolveSystemItem(item);
        // Three things can have happened by now: the page was closed, the fetch failed, or the
        // item names no file to play.
        if (!self || !playable || playable->file().isEmpty())
            co_return;
        co_await VideoPlayerPage::open(m_ctx, playable->file());
        co_return;
    }
    // The three lists run in parallel: one index means the same photo in each. Videos are skipped
    // for all three, so photo a, video v, photo b give two entries everywhere.
    QStringList files;
    QStringList labels;
    QList<std::optional<QString>> ids;
    if (m_feed->days()) {
        for (const MediaDay& day : *m_feed->days())
            for (const MediaItem& each : day.items) {
                if (each.isVideo())
                    continue;
                files << each.file();
                labels << each.label();
                ids << each.systemId();
            }
    }
    // With no photo in the loaded days the tapped item is shown alone, so the viewer does not get
    // an empty list.
    if (files.isEmpty()) {
        files << item.file();
        labels << item.label();
        ids << item.systemId();
    }
    const bool system = source == AlbumSource::System;
    PhotoViewerPage::FullImageLoader loader;
    if (system) {
        AppContext* app = &m_ctx.store->appContext();
        // Captures the app context and not the page, so a call from the viewer does not depend on
        // the picker still existing.
        loader = [app](QString id) { return CameraServices::of(*app).systemAlbum().originalFile(id); };
    }
    co_await PhotoViewerPage::openAt(m_ctx, files, item.file(), system ? PhotoViewerPage::SystemIds(ids) : std::nullopt,
                                     loader, source == AlbumSource::Collages, labels);
}

QCoro::Task<void> PhotoPickerPage::confirm()
{
    if (m_selected.isEmpty())
        co_return;
    const bool anyAlbum =
        std::any_of(m_selected.begin(), m_selected.end(), [](const MediaItem& item) { return item.systemId().has_value(); });
    // When no item came from the device album there is nothing to fetch, and the page answers at
    // once without the dialog.
    if (!anyAlbum) {
        m_ctx.router->pop(QVariant::fromValue(QList<MediaItem>(m_selected)));
        co_return;
    }
    QPointer<PhotoPickerPage> self(this);
    QPointer<ModalDialog> dialog = showPickerLoading(this, loadingText());
    SystemAlbum& album = CameraServices::of(m_ctx.store->appContext()).systemAlbum();
    std::vector<QCoro::Task<std::optional<MediaItem>>> tasks;
    for (const MediaItem& item : m_selected)
        tasks.push_back(album.resolve(item));
    // Tasks are awaited in selection order, so results keep that order even when a later fetch
    // ends first; the caller relies on it for filling the cells.
    QList<std::optional<MediaItem>> results;
    try {
        // Every fetch is under way before the first is awaited.
        for (auto& task : tasks)
            results.append(co_await std::move(task));
    } catch (...) {
        // Replaces whatever was gathered. If the second of three fetches throws, the list would
        // otherwise hold one good result, pass the test below and answer one photo instead of
        // three.
        results = QList<std::optional<MediaItem>>(m_selected.size(), std::nullopt);
    }
    if (!self)
        co_return;
    closePickerLoading(dialog);
    // All or nothing: one failed item keeps the page open with its selection intact, so the user
    // can try again or drop that photo.
    if (std::any_of(results.begin(), results.end(), [](const auto& r) { return !r.has_value(); })) {
        showSnackBar(this, resolveFailedText(), pickerLongNotice());
        co_return;
    }
    QList<MediaItem> chosen;
    for (const auto& r : results)
        chosen.append(*r);
    // Answers the fetched items and not m_selected, whose album entries still stand for the
    // unfetched originals.
    m_ctx.router->pop(QVariant::fromValue(chosen));
}

#include "moc_photo_picker_page.cpp"
