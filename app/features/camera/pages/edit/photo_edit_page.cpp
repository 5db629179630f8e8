/*
 * Lists the photos of a source and runs one edit from the tap to the saved copy. Changes of the
 * feed lead to render(), which filters out videos and chooses the pane. A tap starts edit(), which
 * fetches an album original if needed, opens the editor and waits until it closes. Meanwhile the
 * editor's edited signal reaches saveEdit(), and m_saved carries the outcome back to the waiting
 * edit().
 */
#include "features/camera/pages/edit/photo_edit_page.h"
#include "features/camera/services/camera_services.h"

#include "navigation/router.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "features/camera/editor/image_editor.h"
#include "features/camera/services/album_feed.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/haptics.h"
#include "features/camera/services/system_album.h"
#include "features/camera/shell/camera_shell_host.h"
#include "features/camera/shell/floating_dock.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/camera_card.h"
#include "features/camera/widgets/media_grid.h"
#include "features/camera/widgets/original_fetch.h"
#include "features/camera/widgets/source_segments.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/snack_bar.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
QVBoxLayout* bareColumn(QWidget* widget)
{
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}
} // namespace

const QString& EditHint::text()
{
    static const QString hint = QStringLiteral(
        "点一张进去编辑 · 原图不会被动，改完另存一张\n只列照片（视频不能编辑）\n⚠️ 裁剪会连水印一起裁掉，留证的照片建议留着");
    return hint;
}

EditHint::EditHint(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("editHint"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 0);
    row->setSpacing(7);
    auto* icon = new IconView(QStringLiteral("info_outline"), 15, PaletteColor(ColorRole::Text2), this);
    icon->setFixedSize(15, 15);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("editHintText"));
    label->setFont(cameraFont(this, 12));
    label->setProperty("fg", QStringLiteral("text2"));
    label->setWordWrap(true);
    // lineHeightHtml() returns markup, so the label must read rich text; the accessible name below
    // gets the plain words instead.
    label->setTextFormat(Qt::RichText);
    label->setText(lineHeightHtml(text(), 150));
    label->setAccessibleName(text());
    row->addWidget(label, 1, Qt::AlignTop);
}

PhotoEditPage::PhotoEditPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), m_store(context.store), m_router(context.router)
{
    setObjectName(QStringLiteral("photoEditPage"));
    m_feed = new AlbumFeed(&m_store->appContext(), AlbumSource::App, this);

    auto* column = bareColumn(this);
    auto* bar = new AppBar(QStringLiteral("照片编辑"), context.router, this);
    // The bar lies on the page's canvas colour.
    bar->setStyleSheet(QStringLiteral("QWidget#appBar { background: transparent; }"));
    column->addWidget(bar);
    auto* strip = new QWidget(this);
    // Of these 52 pixels the margins take 4 above and 8 below, which leaves 40 for the segments.
    strip->setFixedHeight(44 + 8);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 4, 16, 8);
    m_sources = new SourceSegments({AlbumSource::App, AlbumSource::System}, strip);
    stripRow->addWidget(m_sources);
    column->addWidget(strip);
    connect(m_sources, &SourceSegments::chosen, this, [this](AlbumSource source) {
        Haptics::select();
        m_feed->switchSource(source);
    });

    // The order of the three addWidget() calls is a contract: render() selects the panes by index
    // and bodyIndex() reports the same numbers.
    m_body = new QStackedWidget(this);
    m_body->addWidget(centredBusyPane(QStringLiteral("photoEditLoading"), m_body));

    auto* photos = new QWidget(m_body);
    auto* photosColumn = bareColumn(photos);
    photosColumn->addWidget(new EditHint(photos));
    m_grid = new MediaGrid(photos);
    m_grid->setObjectName(QStringLiteral("photoEditGrid"));
    m_grid->setOutlined(false);
    m_grid->setOnTap([this](const MediaItem& item) { spawn(this, edit(item)); });
    photosColumn->addWidget(m_grid, 1);
    m_body->addWidget(photos);

    m_empty = new QLabel(m_body);
    m_empty->setObjectName(QStringLiteral("photoEditEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(cameraFont(this, 13.5));
    m_empty->setProperty("fg", QStringLiteral("text2"));
    m_empty->setTextFormat(Qt::RichText);
    m_body->addWidget(m_empty);
    column->addWidget(m_body, 1);

    connect(m_feed, &AlbumFeed::changed, this, &PhotoEditPage::render);
    render();
}

// The feed is a child of the page and is deleted after this body, so it can still be disposed of
// here.
PhotoEditPage::~PhotoEditPage() { m_feed->dispose(); }

// Read from the accessible name because the label's own text is HTML made by lineHeightHtml().
QString PhotoEditPage::emptyText() const { return m_body->currentWidget() == m_empty ? m_empty->accessibleName() : QString(); }

int PhotoEditPage::bodyIndex() const { return m_body->currentIndex(); }

void PhotoEditPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The page paints its own background, which also shows through the transparent app bar.
    p.fillRect(rect(), canvasSurfaceOf(this));
}

void PhotoEditPage::render()
{
    m_sources->setCurrent(m_feed->source());
    const std::optional<QList<MediaDay>>& days = m_feed->days();
    // No list means still loading; an empty list goes on to the texts below.
    if (!days) {
        m_body->setCurrentIndex(0);
        return;
    }
    // Filtering comes before the emptiness test, so a source that holds only videos counts as
    // having no photo.
    const QList<MediaDay> photoDays = photosOnly(*days);
    if (!photoDays.isEmpty()) {
        // The dock's space is asked for at each render, plus 12: a reserved 80 gives an inset of
        // 92.
        m_grid->setBottomInset(FloatingDock::reservedSpaceOf(this) + 12);
        m_grid->setLoadingMore(m_feed->loading());
        if (m_feed->hasMore())
            m_grid->setOnLoadMore([this] { spawn(this, m_feed->loadMore()); });
        else
            m_grid->setOnLoadMore({});
        m_grid->setDays(photoDays);
        m_body->setCurrentIndex(1);
        return;
    }
    // The unfiltered days decide first: if they hold anything, only videos can be left. Otherwise
    // the text depends on the source.
    const QString text = !days->isEmpty() ? QStringLiteral("这里只有视频\n（照片编辑只处理照片）")
        : m_feed->source() == AlbumSource::App ? QStringLiteral("还没有照片\n先回取景页拍几张")
                                               : QStringLiteral("这里没有可编辑的照片");
    m_empty->setText(lineHeightHtml(text, 160, true));
    m_empty->setAccessibleName(text);
    m_body->setCurrentIndex(2);
}

QCoro::Task<void> PhotoEditPage::edit(MediaItem item)
{
    Haptics::select();
    if (item.isVideo()) {
        showSnackBar(this, QStringLiteral("视频不支持编辑"));
        co_return;
    }
    QPointer<PhotoEditPage> self(this);
    std::optional<MediaItem> target = item;
    if (item.systemId()) {
        target = co_await fetchOriginal(this, &CameraServices::of(m_store->appContext()).systemAlbum(), item);
        // The wait may outlive the page, and the fetch may give nothing; either way no editor is
        // opened.
        if (!self || !target)
            co_return;
    }
    if (!m_router)
        co_return;
    // Cleared before the editor opens, so a success from an earlier edit cannot bring up the
    // notice for this one.
    m_saved = false;
    auto* editor = new ImageEditor(target->file(), m_router);
    // Connected before the page is pushed, because edited arrives while the coroutine below is
    // still waiting.
    connect(editor, &ImageEditor::edited, this, &PhotoEditPage::saveEdit);
    co_await m_router->pushPageForResult(new CameraPageFrame(*m_store, editor));
    // The page is tested first, since m_saved is its member. Leaving the editor without a
    // successful save shows no success notice.
    if (!self || !m_saved)
        co_return;
    showSnackBar(this, QStringLiteral("已另存一张到「我的照片」"));
}

void PhotoEditPage::saveEdit(const QByteArray& jpeg)
{
    // Called through a signal, and Qt does not support exceptions passing through signal delivery,
    // so a failed save is caught, logged and shown here.
    try {
        CameraServices::of(m_store->appContext()).captureFlow().saveEdited(jpeg);
        m_saved = true;
    } catch (const std::exception& e) {
        // The last attempt counts: a save that worked followed by one that failed leaves false,
        // and edit() then announces no success.
        m_saved = false;
        const QString message = errorText(e);
        qWarning().noquote() << QStringLiteral("[PhotoEdit] 保存失败: ") + message;
        showDangerSnackBar(this, prefixedFailure(QStringLiteral("保存失败："), message));
    }
}

#include "moc_photo_edit_page.cpp"
