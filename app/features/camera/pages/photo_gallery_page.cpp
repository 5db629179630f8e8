/*
 * Shows the photos of three sources and lets the user open them or delete several at once. Feed
 * changes lead to render(), which picks the pane, and renderSelection() then sets the heads and
 * what a tap or long press does. Two flags steer this: m_selecting swaps the grid from opening to
 * choosing, and m_deleting freezes the selection while deleteSelected() waits for its plan, the
 * user's answer and the removal. Changes in the library reload at once, while those in the device
 * album pass through a timer first.
 */
#include "features/camera/pages/photo_gallery_page.h"
#include "features/camera/services/camera_services.h"

#include "services/app_context.h"
#include "core/spawn.h"
#include "features/camera/pages/photo_viewer_page.h"
#include "features/camera/pages/video_player_page.h"
#include "features/camera/services/album_feed.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/haptics.h"
#include "features/camera/services/storage_service.h"
#include "features/camera/services/system_album.h"
#include "features/camera/shell/floating_dock.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/deletion_question.h"
#include "features/camera/widgets/media_grid.h"
#include "features/camera/widgets/original_fetch.h"
#include "features/camera/widgets/source_segments.h"
#include "platform/permissions.h"
#include "platform/platform.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace gallerypage {
QVBoxLayout* bareColumn(QWidget* widget)
{
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// What the empty pane shows; settings decides whether the button to the system settings is
// visible.
struct EmptyTexts {
    QString title;
    QString hint;
    bool settings = false; // "去系统设置开权限"
};

// The two sources inside the program have fixed texts; the device album's text depends on what the
// platform offers.
EmptyTexts emptyTextsOf(AlbumSource source, AppContext& app)
{
    switch (source) {
    case AlbumSource::App:
        return {QStringLiteral("还没有照片"), QStringLiteral("回取景页拍一张吧")};
    case AlbumSource::Collages:
        return {QStringLiteral("还没有拼图"), QStringLiteral("去「拼图汇报」生成一张")};
    case AlbumSource::System:
        break;
    }
    // A permission the user could grant only where there is an album and a page to grant it on.
    const Platform* platform = app.platform();
    // No album at all comes first, because an advice about permissions would mislead there.
    if (!platform || !platform->deviceAlbum)
        return {systemAlbumMissingText(), QString()};
    // There is an album but no settings page to send the user to, so the text leaves out the
    // permission and the button stays hidden.
    if (!platform || !platform->permissions || !platform->permissions->hasAppSettings())
        return {QStringLiteral("系统相册里没有照片和视频"), QString()};
    return {QStringLiteral("系统相册里没有照片和视频"), QStringLiteral("也可能是没给\"读取相册\"的权限"), true};
}
// The album's full-size file of `id`, while the album is there.
QCoro::Task<std::optional<QString>> originalOf(QPointer<SystemAlbum> album, QString id)
{
    // The album is held by a QPointer, so a request made after its destruction gives nothing
    // instead of reaching a dead object.
    if (!album)
        co_return std::nullopt;
    const std::optional<QString> file = co_await album->originalFile(id);
    co_return file;
}

// The system may have no settings page for the program (this desktop has none): nothing opens.
QCoro::Task<void> askForSettings(Permissions* permissions)
{
    co_await permissions->openAppSettings();
}
// The selection bar's close button, drawn in the camera theme's text colour.
class CloseButton : public QToolButton {
public:
    explicit CloseButton(QWidget* parent) : QToolButton(parent)
    {
        setToolTip(QStringLiteral("取消"));
        setAccessibleName(QStringLiteral("取消"));
        setFixedSize(40, 40);
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // The base class paints first, so the icon lies on top of the hover background.
        QToolButton::paintEvent(e); // hover background from the style sheet
        QPainter p(this);
        // The inset of 9 on each side leaves a 22 by 22 icon in the 40 by 40 button.
        AppIcons::paint(p, QRectF(rect()).adjusted(9, 9, -9, -9), QStringLiteral("close"), colorSchemeOf(this).onSurface);
    }
};
} // namespace gallerypage

using namespace gallerypage;

PhotoGalleryPage::PhotoGalleryPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), m_ctx(context), m_store(context.store)
{
    setObjectName(QStringLiteral("photoGalleryPage"));
    AppContext& app = m_store->appContext();
    m_feed = new AlbumFeed(&app, AlbumSource::App, this);
    auto* column = bareColumn(this);

    // Normal mode: the title with the refresh, and the source switch under it.
    m_normalHead = new QWidget(this);
    auto* normalColumn = bareColumn(m_normalHead);
    auto* bar = new AppBar(QStringLiteral("我的照片"), nullptr, m_normalHead);
    bar->setStyleSheet(QStringLiteral("QWidget#appBar { background: transparent; }"));
    m_refresh = new RefreshButton(this, [this] {
        // Reloads only while the grid shows; with the spinner or the empty pane up, the press
        // starts nothing.
        if (bodyIndex() == 1)
            spawn(this, m_feed->reload(true));
    });
    m_refresh->setObjectName(QStringLiteral("galleryRefresh"));
    bar->addAction(m_refresh);
    normalColumn->addWidget(bar);
    auto* strip = new QWidget(m_normalHead);
    // The row has 8 pixels of margin below and none above, so 44 of the 52 remain for the
    // segments.
    strip->setFixedHeight(44 + 8);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 0, 16, 8);
    m_sources = new SourceSegments({AlbumSource::App, AlbumSource::Collages, AlbumSource::System}, strip);
    stripRow->addWidget(m_sources);
    normalColumn->addWidget(strip);
    column->addWidget(m_normalHead);
    connect(m_sources, &SourceSegments::chosen, this, [this](AlbumSource source) {
        Haptics::select();
        m_feed->switchSource(source);
    });

    // Selection mode: close, the count and "删除".
    m_selectionHead = new QWidget(this);
    m_selectionHead->setObjectName(QStringLiteral("gallerySelectionBar"));
    m_selectionHead->setFixedHeight(56);
    auto* selectionRow = new QHBoxLayout(m_selectionHead);
    selectionRow->setContentsMargins(8, 0, 12, 0);
    selectionRow->setSpacing(8);
    auto* close = new CloseButton(m_selectionHead);
    close->setObjectName(QStringLiteral("gallerySelectionCancel"));
    connect(close, &QToolButton::clicked, this, [this] {
        // Ignored during a delete, because cancelSelect() would empty the selection the running
        // coroutine is working on.
        if (!m_deleting)
            cancelSelect();
    });
    selectionRow->addWidget(close);
    m_selectionTitle = new QLabel(m_selectionHead);
    m_selectionTitle->setObjectName(QStringLiteral("gallerySelectionTitle"));
    m_selectionTitle->setFont(cameraFont(this, 17, 600));
    selectionRow->addWidget(m_selectionTitle, 1);
    m_deleteButton = new QPushButton(QStringLiteral("删除"), m_selectionHead);
    m_deleteButton->setObjectName(QStringLiteral("gallerySelectionDelete"));
    m_deleteButton->setProperty("variant", QStringLiteral("text"));
    m_deleteButton->setCursor(Qt::PointingHandCursor);
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { spawn(this, deleteSelected()); });
    m_deleteRing = new BusyIndicator(20, m_selectionHead);
    m_deleteRing->setObjectName(QStringLiteral("galleryDeleting"));
    m_deleteRing->hide();
    selectionRow->addWidget(m_deleteRing);
    selectionRow->addWidget(m_deleteButton);
    // Hidden here because render() returns before renderSelection() while the feed has no days, so
    // the first pass may not set the heads.
    m_selectionHead->hide();
    column->addWidget(m_selectionHead);

    // The panes are selected by index: 0 is the spinner, 1 the grid, 2 the empty state. The
    // refresh button and render() rely on this order.
    m_body = new QStackedWidget(this);
    m_body->addWidget(centredBusyPane(QStringLiteral("galleryLoading"), m_body));

    m_grid = new MediaGrid(m_body);
    m_grid->setObjectName(QStringLiteral("galleryGrid"));
    m_body->addWidget(m_grid);

    m_empty = new EmptyState(QString(), QStringLiteral("photo_camera_outlined"), m_body);
    m_empty->setObjectName(QStringLiteral("galleryEmpty"));
    const QList<QLabel*> emptyTexts = m_empty->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    // Depends on the empty state having exactly two labels as direct children, title then hint;
    // with another number they keep their own look.
    if (emptyTexts.size() == 2) {
        emptyTexts[0]->setFont(cameraFont(this, 15));
        emptyTexts[0]->setProperty("fg", QStringLiteral("text"));
        emptyTexts[1]->setFont(cameraFont(this, 13));
    }
    m_settingsButton = new QPushButton(QStringLiteral("去系统设置开权限"));
    m_settingsButton->setObjectName(QStringLiteral("galleryOpenSettings"));
    m_settingsButton->setProperty("variant", QStringLiteral("outlined"));
    m_settingsButton->setCursor(Qt::PointingHandCursor);
    connect(m_settingsButton, &QPushButton::clicked, this, [this] { openSettings(); });
    m_empty->addAction(m_settingsButton);
    m_body->addWidget(m_empty);
    column->addWidget(m_body, 1);

    // A single-shot timer whose start() begins the wait anew, so a burst of album changes ends in
    // one reload, kAlbumDebounceMs after the last of them.
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kAlbumDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, [this] { spawn(this, m_feed->reload(true)); });

    connect(m_feed, &AlbumFeed::changed, this, &PhotoGalleryPage::render);
    // Both services belong to the app and not to the page; giving this as the context ends the
    // connections when the page is destroyed.
    connect(&CameraServices::of(app).captureFlow(), &CaptureFlow::libraryRevisionChanged, this, [this] { onLibraryChanged(); });
    connect(&CameraServices::of(app).systemAlbum(), &SystemAlbum::revisionChanged, this, [this] { onSystemAlbumChanged(); });
    render();
}

PhotoGalleryPage::~PhotoGalleryPage()
{
    // Timer and feed are child objects, still alive in this body; the timer is stopped first so
    // that it asks nothing more of a disposed feed.
    m_debounce->stop();
    m_feed->dispose();
}

int PhotoGalleryPage::bodyIndex() const { return m_body->currentIndex(); }

void PhotoGalleryPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), canvasSurfaceOf(this));
}

void PhotoGalleryPage::render()
{
    m_sources->setCurrent(m_feed->source());
    const std::optional<QList<MediaDay>>& days = m_feed->days();
    // No list yet means the first load is still open, which is not the same as a list that came
    // back empty.
    if (!days) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (days->isEmpty()) {
        const EmptyTexts texts = emptyTextsOf(m_feed->source(), m_store->appContext());
        m_empty->setText(texts.title);
        m_empty->setHint(texts.hint);
        // Set on each pass, since the button shown for the device album must go away again for the
        // other sources.
        m_settingsButton->setVisible(texts.settings);
        m_body->setCurrentIndex(2);
        return;
    }
    m_grid->setBottomInset(FloatingDock::reservedSpaceOf(this) + 12);
    m_grid->setOutlined(m_feed->source() == AlbumSource::Collages);
    m_grid->setLoadingMore(m_feed->loading());
    // The callback is replaced on each render, and cleared when the feed has nothing further to
    // load.
    if (m_feed->hasMore())
        m_grid->setOnLoadMore([this] { spawn(this, m_feed->loadMore()); });
    else
        m_grid->setOnLoadMore({});
    renderSelection();
    m_grid->setDays(*days);
    m_body->setCurrentIndex(1);
}

// What depends on the selection: the heads, the grid's taps and badges.
void PhotoGalleryPage::renderSelection()
{
    // Exactly one head shows. The source segments disappear with the normal one, so the user
    // cannot change source while choosing, and canDelete() is asked only on entering.
    m_normalHead->setVisible(!m_selecting);
    m_selectionHead->setVisible(m_selecting);
    const QString title = QStringLiteral("已选 %1 张").arg(m_selected.size());
    m_selectionTitle->setText(title);
    m_selectionTitle->setAccessibleName(title);
    // Disabled with nothing chosen and during a delete, while the ring beside it shows that the
    // delete is running.
    m_deleteButton->setEnabled(!m_selected.isEmpty() && !m_deleting);
    m_deleteRing->setVisible(m_deleting);
    // The same grid serves both modes by exchanging its callbacks: when choosing, a tap toggles
    // and a long press does nothing; otherwise a tap opens and a long press starts choosing.
    if (m_selecting) {
        m_grid->setOnTap([this](const MediaItem& item) { toggleSelect(item); });
        m_grid->setOnLongPress({});
        m_grid->setOrderOf([this](const MediaItem& item) { return orderOf(item); });
    } else {
        m_grid->setOnTap([this](const MediaItem& item) { spawn(this, open(item)); });
        m_grid->setOnLongPress([this](const MediaItem& item) { enterSelect(item); });
        // Without an order rule the grid has no selection numbers to show in normal mode.
        m_grid->setOrderOf({});
    }
}

bool PhotoGalleryPage::canDelete() const { return m_feed->source() != AlbumSource::System; }

void PhotoGalleryPage::enterSelect(const MediaItem& item)
{
    // Items of the device album are refused here, before any state changes, so the page stays in
    // normal mode.
    if (!canDelete()) {
        Haptics::heavyImpact();
        showSnackBar(this, QStringLiteral("系统相册里的照片得去手机相册删"));
        return;
    }
    Haptics::lightImpact();
    m_selecting = true;
    // Starts afresh with the pressed item alone; nothing of an earlier selection is carried over.
    m_selected = {item};
    renderSelection();
}

void PhotoGalleryPage::toggleSelect(const MediaItem& item)
{
    // The selection must stay as it was when the files were collected for the delete, so taps are
    // dropped meanwhile.
    if (m_deleting)
        return;
    Haptics::select();
    // Items are compared by file path, as in orderOf(), so a reloaded copy of an item still
    // matches.
    const auto same = [&item](const MediaItem& m) { return m.file() == item.file(); };
    if (std::any_of(m_selected.cbegin(), m_selected.cend(), same))
        m_selected.removeIf(same);
    else
        m_selected.append(item);
    // Taking off the last item also ends the mode. With a and b chosen, tapping a leaves b;
    // tapping b then brings the normal head back.
    if (m_selected.isEmpty())
        m_selecting = false;
    renderSelection();
}

void PhotoGalleryPage::cancelSelect()
{
    Haptics::select();
    m_selecting = false;
    m_selected.clear();
    renderSelection();
}

// Counts from 1 in the order of choosing, and 0 means not chosen; removing an earlier item moves
// the later ones up by one.
int PhotoGalleryPage::orderOf(const MediaItem& item) const
{
    for (int i = 0; i < m_selected.size(); ++i)
        if (m_selected[i].file() == item.file())
            return i + 1;
    return 0;
}

void PhotoGalleryPage::setDeleting(bool deleting)
{
    // The flag is the lock for the whole delete. It is read by toggleSelect(), the close button
    // and deleteSelected(), and drawn by renderSelection(), so it should change only through here.
    m_deleting = deleting;
    renderSelection();
}

QCoro::Task<void> PhotoGalleryPage::deleteSelected()
{
    // Tested again although the button is disabled in both cases, because a call may come from
    // elsewhere than an enabled button.
    if (m_selected.isEmpty() || m_deleting)
        co_return;
    QPointer<PhotoGalleryPage> self(this);
    // One delete at a time, from the plan to the freed size (a second tap opened a second
    // question); the selection does not change meanwhile.
    setDeleting(true);
    CaptureFlow* flow = &CameraServices::of(m_store->appContext()).captureFlow();
    QStringList files;
    for (const MediaItem& item : m_selected)
        files << item.file();
    // Taken before the waits; the question names the number of items chosen, whatever number of
    // files the plan holds.
    const int count = int(m_selected.size());
    const CleanupPlan plan = co_await StorageService::planForFiles(flow, files);
    // After each wait the page may be gone. Its flag is gone with it, so there is nothing to
    // unlock.
    if (!self)
        co_return;
    // A plan with nothing in it needs no question: the lock is released and the page returns to
    // normal mode.
    if (plan.isEmpty()) {
        setDeleting(false);
        cancelSelect();
        co_return;
    }
    const bool ok = co_await askDeletion(this, QStringLiteral("删除 %1 张").arg(count), deletionText(plan, noCopyLeftText()));
    if (!self)
        co_return;
    // Refusing only releases the lock; the selection stays, so the user can change it and ask
    // again.
    if (!ok) {
        setDeleting(false);
        co_return;
    }
    Haptics::heavyImpact();
    // Applies the very plan the question described, without working it out anew, so what goes is
    // what the user agreed to.
    const qint64 freed = co_await StorageService::apply(flow, plan);
    if (!self)
        co_return;
    setDeleting(false);
    cancelSelect();
    // Reports the bytes that apply() returned, not an estimate from the plan.
    showSnackBar(this, QStringLiteral("已释放 %1").arg(StorageService::formatBytes(freed)));
}

QCoro::Task<void> PhotoGalleryPage::open(MediaItem item)
{
    Haptics::select();
    QPointer<PhotoGalleryPage> self(this);
    const AlbumSource source = m_feed->source();
    SystemAlbum* album = &CameraServices::of(m_store->appContext()).systemAlbum();
    if (item.isVideo()) {
        std::optional<MediaItem> target = item;
        // Only the device album needs a fetch before playing; videos of the other sources are
        // opened from the path they have.
        if (source == AlbumSource::System) {
            target = co_await fetchOriginal(this, album, item);
            if (!self || !target)
                co_return;
        }
        co_await VideoPlayerPage::open(m_ctx, target->file());
        co_return;
    }
    QStringList files;
    QList<std::optional<QString>> ids;
    QStringList labels;
    // value_or() makes a copy that lives for the whole loop, and a feed without days gives no
    // turns at all.
    for (const MediaDay& day : m_feed->days().value_or(QList<MediaDay>{}))
        for (const MediaItem& m : day.items) {
            if (m.isVideo())
                continue;
            // The three lists grow together, so one index names the same photo in each; a skipped
            // video leaves no gap.
            files << m.file();
            ids << m.systemId();
            // Without a title the last part of the path is the label: "/photos/a.jpg" becomes
            // "a.jpg".
            labels << m.title().value_or(QFileInfo(m.file()).fileName());
        }
    // Keeps the viewer from getting an empty list: with no photo in the loaded days, the tapped
    // one is shown alone.
    if (files.isEmpty()) {
        files << item.file();
        ids << item.systemId();
        labels << item.label();
    }
    const bool system = source == AlbumSource::System;
    PhotoViewerPage::SystemIds systemIds;
    PhotoViewerPage::FullImageLoader loader;
    // Ids and loader are passed for the device album only; for the other sources both stay empty
    // and the viewer works from the file paths.
    if (system) {
        systemIds = ids;
        // The viewer may call the loader later, so it holds a guarded pointer to the album and
        // nothing of the page.
        QPointer<SystemAlbum> guard(album);
        loader = [guard](QString id) { return originalOf(guard, std::move(id)); };
    }
    co_await PhotoViewerPage::openAt(m_ctx, files, item.file(), systemIds, loader,
                                     source == AlbumSource::Collages, labels);
}

// Reloads for any source and without the timer, and passes no argument where the refresh button
// and the timer pass true.
void PhotoGalleryPage::onLibraryChanged() { spawn(this, m_feed->reload()); }

void PhotoGalleryPage::onSystemAlbumChanged()
{
    // The other two sources do not show the device album, so its changes need no reload there.
    if (m_feed->source() != AlbumSource::System)
        return;
    m_debounce->start();
}

void PhotoGalleryPage::openSettings()
{
    Platform* platform = m_store->appContext().platform();
    // Does nothing when the platform or its permissions service is absent; render() shows the
    // button only where emptyTextsOf() found both.
    if (platform && platform->permissions)
        spawn(this, askForSettings(platform->permissions));
}

#include "moc_photo_gallery_page.cpp"
