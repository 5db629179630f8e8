/*
 * Lists the scanned pages as tiles that can be opened, moved and deleted, remakes their pictures
 * when an option changes, and exports them as a PDF. The page list belongs to CaptureFlow: tile
 * actions change it there, its scanPagesChanged signal leads to render(), and that refreshes the
 * widgets from the flow and m_busy. Remaking and exporting run as coroutines that set m_busy,
 * which locks the controls, and clear it at the end. The page can be destroyed during a co_await,
 * so these coroutines check a QPointer to it before they touch its members again.
 */
#include "features/camera/pages/scan/scan_review_page.h"
#include "features/camera/services/camera_services.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "features/camera/pages/scan/scan_page_preview_page.h"
#include "features/camera/services/haptics.h"
#include "features/camera/services/scan_pdf_service.h"
#include "features/camera/shell/camera_shell_host.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/busy_action_button.h"
#include "features/camera/widgets/media_grid.h"
#include "native_camera/native_tools.h"
#include "state/store.h"
#include "utils/durable_file.h"
#include "utils/file_read.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionMenuItem>
#include <QCoro/QCoroTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace scanreview;

namespace {

const QString kShareAnswer = QStringLiteral("share");
const QString kDoneAnswer = QStringLiteral("done");

QLabel* textLabel(const QString& text, QWidget* parent, double pixels, int weight = QFont::Normal)
{
    auto* label = new QLabel(text, parent);
    label->setFont(cameraFont(parent, pixels, weight));
    return label;
}

// The menu draws "删除这一页" in the error colour. The style sheet gives every entry its text
// colour, so that entry is drawn without its text and the text is painted over it.
class PageMenu : public QMenu {
public:
    // Used both in the style sheet's padding and for the rectangle of the painted text; the two
    // must agree or the red text shifts against the other entries.
    static constexpr int kSidePadding = 20;

    // Takes the address of the tile's action pointer, not the action, because the menu has to
    // exist before the action can be added to it. The pointer is read later, when the menu paints.
    PageMenu(QAction** danger, QWidget* parent) : QMenu(parent), m_danger(danger)
    {
        setStyleSheet(QStringLiteral("QMenu::item { min-height: 32px; padding: 8px %1px; }").arg(kSidePadding));
    }

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override
    {
        QMenu::initStyleOption(option, action);
        // The text is dropped just while the base class paints. When the menu is measured the
        // option keeps its text, so the width still allows for this entry.
        if (m_painting && isDanger(action))
            option->text.clear();
    }
    void paintEvent(QPaintEvent* event) override
    {
        m_painting = true;
        QMenu::paintEvent(event);
        m_painting = false;
        QAction* action = *m_danger;
        // A disabled entry was drawn in the ordinary way by the base class, so nothing is painted
        // over it.
        if (!isDanger(action))
            return;
        QPainter p(this);
        p.setFont(font());
        p.setPen(colorSchemeOf(this).error);
        // Where the style sheet's style puts an entry's text (4 short of the padding).
        const QRect area = actionGeometry(action).adjusted(kSidePadding - 4, 0, -kSidePadding, 0);
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, action->text());
    }

private:
    bool isDanger(const QAction* action) const { return action && action == *m_danger && action->isEnabled(); }

    QAction** m_danger;
    bool m_painting = false;
};

// The text of the result dialog: pages, skipped pages, where the PDF is.
QString doneText(const ScanExportResult& result)
{
    QString text = QStringLiteral("共 %1 页").arg(result.pages);
    if (result.skipped >= 1)
        text += QStringLiteral("\n%1 页无法读取，已跳过").arg(result.skipped);
    // The order decides which place is named when several are set: the downloads folder wins, then
    // the app's own copy, and a bare path is reported just as generated. With 5 pages, 1 skipped
    // and an app copy, the text has the count, the skipped line and the app sentence.
    if (result.savedToDownloads && result.path)
        text += QStringLiteral("\n\n已保存：") + QDir::toNativeSeparators(*result.path);
    else if (result.appPath)
        text += QStringLiteral("\n\n已保存到 App，可直接分享导出");
    else if (result.path)
        text += QStringLiteral("\n\n已生成，可直接分享");
    return text;
}

} // namespace

// ---- DragHandle -----------------------------------------------------------------------------

DragHandle::DragHandle(PageTile* tile) : QWidget(tile), m_tile(tile)
{
    setObjectName(QStringLiteral("scanPageHandle"));
    setCursor(Qt::OpenHandCursor);
    // A 24 pixel icon with 12 on either side. The tile's row has no right margin because this
    // strip already brings its own.
    setFixedWidth(12 + 24 + 12);
}

void DragHandle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const ColorScheme scheme = colorSchemeOf(this);
    const QColor colour = isEnabled() ? scheme.onSurfaceVariant : withAlphaF(scheme.onSurfaceVariant, 0.38);
    AppIcons::paint(p, QRectF((width() - 24) / 2.0, (height() - 24) / 2.0, 24, 24), QStringLiteral("drag_handle"),
                    colour);
}

void DragHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Ignored so that Qt offers the press to the parent widget.
        event->ignore();
        return;
    }
    // The press is the handle's own: it never reaches the tile as a tap.
    m_pressed = true;
    setCursor(Qt::ClosedHandCursor);
    Q_EMIT dragStarted(m_tile);
}

void DragHandle::mouseMoveEvent(QMouseEvent* event)
{
    // Qt keeps sending moves to the widget that took the press, so these arrive while the pointer
    // is over other tiles too. Global coordinates let the page map them into its list, whichever
    // handle they come from.
    if (m_pressed)
        Q_EMIT dragMoved(m_tile, event->globalPosition().toPoint());
}

void DragHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    setCursor(Qt::OpenHandCursor);
    Q_EMIT dragFinished(m_tile, event->globalPosition().toPoint());
}

// ---- PageTile -------------------------------------------------------------------------------

PageTile::PageTile(MediaTileImages* images, QWidget* parent) : QAbstractButton(parent), m_images(images)
{
    setObjectName(QStringLiteral("scanPageTile"));
    // The cover plus the 10 pixel margins above and below that the row sets.
    setMinimumHeight(kCoverHeight + 20);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 0, 10);
    row->setSpacing(12);
    // Leaves room for the cover, which is no widget: paintEvent draws it in this gap, starting at
    // the same 10 pixels as the left margin. Change the margin, this width and the box in
    // paintEvent together.
    row->addSpacing(kCoverWidth);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addStretch(1);
    m_title = textLabel(QString(), this, 14, 600);
    m_title->setObjectName(QStringLiteral("scanPageTitle"));
    column->addWidget(m_title);
    m_status = textLabel(QString(), this, 11);
    m_status->setObjectName(QStringLiteral("scanPageStatus"));
    column->addWidget(m_status);
    column->addStretch(1);
    row->addLayout(column, 1);

    m_menu = new PageMenu(&m_delete, this);
    m_menu->setObjectName(QStringLiteral("scanPageMenu"));
    // The entries look into m_actions when they are triggered, so setPage can give the tile a new
    // page without building the menu again. An empty function means the action is not on offer.
    m_up = m_menu->addAction(QStringLiteral("上移"), this, [this] {
        if (m_actions.moveUp)
            m_actions.moveUp();
    });
    m_down = m_menu->addAction(QStringLiteral("下移"), this, [this] {
        if (m_actions.moveDown)
            m_actions.moveDown();
    });
    m_menu->addSeparator();
    m_delete = m_menu->addAction(QStringLiteral("删除这一页"), this, [this] {
        if (m_actions.remove)
            m_actions.remove();
    });
    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("scanPageMenuButton"));
    m_menuButton->setToolTip(QStringLiteral("这一页的操作"));
    m_menuButton->setAccessibleName(QStringLiteral("这一页的操作"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setIconSize(QSize(22, 22));
    m_menuButton->setFixedSize(40, 40);
    m_menuButton->setFocusPolicy(Qt::StrongFocus);
    // Opened without a nested event loop: the page goes on while it is open.
    connect(m_menuButton, &QToolButton::clicked, this,
            [this] { m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height()))); });
    row->addWidget(m_menuButton, 0, Qt::AlignVCenter);

    m_handle = new DragHandle(this);
    row->addWidget(m_handle);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_actions.open)
            m_actions.open();
    });
}

void PageTile::setPage(int index, const ScanPage& page, TileActions actions)
{
    // Tiles are reused: after a move or a deletion the same tile may stand for another page.
    // Whatever depends on the page or the theme therefore has to be set here again and not in the
    // constructor.
    m_index = index;
    m_page = page;
    m_actions = std::move(actions);
    const ColorScheme scheme = colorSchemeOf(this);
    m_title->setText(QStringLiteral("第 %1 页").arg(index + 1));
    setLabelColour(m_title, scheme.onSurface);
    m_status->setText(page.processing ? QStringLiteral("正在后台处理…") : QStringLiteral("点击预览"));
    setLabelColour(m_status, page.processing ? scheme.tertiary : scheme.outline);
    // The presence of a function decides what is enabled. While the page is busy it passes just
    // the open action, which greys out the menu entries and the handle.
    m_up->setEnabled(bool(m_actions.moveUp));
    m_down->setEnabled(bool(m_actions.moveDown));
    m_delete->setEnabled(bool(m_actions.remove));
    m_menuButton->setIcon(AppIcons::icon(QStringLiteral("more_vert"), 22, scheme.onSurfaceVariant));
    // With a single page there is neither a way up nor a way down, so the handle is disabled.
    m_handle->setEnabled(bool(m_actions.moveUp) || bool(m_actions.moveDown));
    m_handle->setAccessibleName(QStringLiteral("拖动调整第 %1 页的位置").arg(index + 1));
    // Built from the status label's text, so it has to come after that text is set.
    setAccessibleName(QStringLiteral("第 %1 页，%2").arg(index + 1).arg(m_status->text()));
    // Asks for the cover by path; when it is ready the review page repaints the tiles that show
    // this path.
    m_images->request(page.path);
    update();
}

QAction* PageTile::menuAction(const QString& text) const
{
    for (QAction* action : m_menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

QImage PageTile::cover() const
{
    return m_images->image(m_page.path);
}

void PageTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    // Half a pixel in, so that a one pixel line lies on whole pixels and is not cut at the
    // widget's edge.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    p.fillPath(shape, isDown() ? scheme.surfaceContainerHigh : scheme.surfaceContainerLowest);
    p.setPen(QPen(hasFocus() ? scheme.primary : withAlphaF(scheme.outlineVariant, 0.5), hasFocus() ? 2 : 1));
    p.drawPath(shape);
    p.setClipPath(shape);
    const QRectF box(10, (height() - kCoverHeight) / 2.0, kCoverWidth, kCoverHeight);
    const QImage image = cover();
    QPainterPath boxShape;
    boxShape.addRoundedRect(box, 8, 8);
    p.save();
    // IntersectClip keeps the card's rounded shape in force as well; the default would replace it.
    // The save and restore around this limit the second clip to the cover.
    p.setClipPath(boxShape, Qt::IntersectClip);
    p.fillRect(box, scheme.surfaceContainerHighest);
    if (!image.isNull()) {
        // Cropped to cover the box.
        const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, image);
    } else if (m_images->failed(m_page.path)) {
        AppIcons::paint(p, QRectF(box.center() - QPointF(14, 14), QSizeF(28, 28)), QStringLiteral("broken_image"),
                        scheme.outline);
    }
    p.restore();
}

// ---- OptionsBar -----------------------------------------------------------------------------

OptionsBar::OptionsBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("scanOptionsBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(0);
    m_crop = addSwitch(column, QStringLiteral("自动裁剪校正"), QStringLiteral("预览和 PDF 同步：四角拉正，识别不到用 A4 框"),
                       QStringLiteral("scanCropSwitch"));
    m_enhance = addSwitch(column, QStringLiteral("黑白增强"), QStringLiteral("预览和 PDF 同步：去色、加深文字、锐化"),
                          QStringLiteral("scanEnhanceSwitch"));
    // clicked comes from the user's action, while the setChecked calls in setState do not emit it.
    // With toggled instead, each refresh that changes a box would come back as a new option
    // change.
    connect(m_crop, &QCheckBox::clicked, this, &OptionsBar::cropChanged);
    connect(m_enhance, &QCheckBox::clicked, this, &OptionsBar::enhanceChanged);
    column->addSpacing(6);
    m_export = new BusyActionButton(QStringLiteral("scanExport"), QStringLiteral("scanExportRing"), this);
    connect(m_export, &QPushButton::clicked, this, &OptionsBar::exportRequested);
    column->addWidget(m_export);
}

QCheckBox* OptionsBar::addSwitch(QVBoxLayout* column, const QString& title, const QString& detail, const QString& name)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 6, 0, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* heading = textLabel(title, this, 15, 500);
    heading->setProperty("fg", QStringLiteral("text"));
    auto* second = textLabel(detail, this, 12);
    second->setObjectName(name + QStringLiteral("Detail"));
    second->setWordWrap(true);
    second->setProperty("fg", QStringLiteral("text2"));
    texts->addWidget(heading);
    texts->addWidget(second);
    row->addLayout(texts, 1);
    auto* box = new QCheckBox(this);
    box->setObjectName(name);
    box->setProperty("switch", true);
    box->setAccessibleName(title);
    box->setAccessibleDescription(detail);
    heading->setBuddy(box);
    row->addWidget(box, 0, Qt::AlignVCenter);
    column->addLayout(row);
    return box;
}

void OptionsBar::setState(ScanOptions options, bool busy)
{
    // Shows what the page passes in, so the boxes follow the stored options and not merely the
    // last click.
    m_crop->setChecked(options.crop);
    m_enhance->setChecked(options.enhance);
    m_crop->setEnabled(!busy);
    m_enhance->setEnabled(!busy);
    m_export->setContent(QStringLiteral("picture_as_pdf"),
                         busy ? QStringLiteral("正在生成 PDF…") : QStringLiteral("生成 PDF"), busy, !busy);
}

void OptionsBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    // Rounded at the top only: the bottom corners run off below.
    const double r = 20;
    QPainterPath shape;
    // The shape is 20 pixels taller than the widget, which puts its lower rounded corners outside
    // the visible area.
    shape.addRoundedRect(QRectF(0, 0, width(), height() + r), r, r);
    p.fillPath(shape, scheme.surfaceContainer);
    QPainterPath top;
    top.moveTo(0, r);
    // Arc angles run counter-clockwise from the right, so starting at 180 with a sweep of -90 goes
    // from the leftmost point up to the top. The second arc goes from the top to the right in the
    // same way, and the path stays open so the sides and bottom get no line.
    top.arcTo(QRectF(0.5, 0.5, 2 * r, 2 * r), 180, -90);
    top.lineTo(width() - r, 0.5);
    top.arcTo(QRectF(width() - 2 * r - 0.5, 0.5, 2 * r, 2 * r), 90, -90);
    p.setPen(QPen(scheme.outlineVariant, 1));
    p.drawPath(top);
}

// ---- ScanReviewPage -------------------------------------------------------------------------

ScanReviewPage::ScanReviewPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_app(&context.store->appContext()),
      m_status(QStringLiteral("处理中…")), m_options(CameraServices::of(*m_app).scanOptions()),
      m_images(new MediaTileImages(this))
{
    // The initialisers above read the options through m_app. Members are initialised in the order
    // the class declares them, so m_app has to stay ahead of m_options there.
    setObjectName(QStringLiteral("scanReviewPage"));
    m_images->setDecodeWidth(kThumbWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new AppBar(QString(), context.router, this);
    m_table = new QPushButton(QStringLiteral("表格提取"), m_bar);
    m_table->setObjectName(QStringLiteral("scanReviewTable"));
    m_table->setProperty("variant", QStringLiteral("text"));
    connect(m_table, &QPushButton::clicked, this, [this] {
        // The router may be null, as in the other handlers of this page that check it; the button
        // then does nothing.
        if (m_context.router)
            m_context.router->push(QStringLiteral("/camera/scan/table"));
    });
    m_bar->addAction(m_table);
    m_clear = new QPushButton(QStringLiteral("清空"), m_bar);
    m_clear->setObjectName(QStringLiteral("scanReviewClear"));
    m_clear->setProperty("variant", QStringLiteral("text"));
    connect(m_clear, &QPushButton::clicked, this, [this] { spawn(this, clearAll()); });
    m_bar->addAction(m_clear);
    column->addWidget(m_bar);

    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);

    m_empty = new EmptyState(QStringLiteral("还没有扫描页"), QStringLiteral("document_scanner"), m_body);
    m_empty->setObjectName(QStringLiteral("scanReviewEmpty"));
    m_backToCamera = new QPushButton(QStringLiteral("回去拍一页"));
    m_backToCamera->setObjectName(QStringLiteral("scanReviewBack"));
    m_backToCamera->setProperty("variant", QStringLiteral("tonal"));
    m_backToCamera->setMinimumHeight(40);
    connect(m_backToCamera, &QPushButton::clicked, this, [this] {
        if (m_context.router)
            m_context.router->pop(false);
    });
    m_empty->addAction(m_backToCamera);
    // Becomes index 0 of the stack, and the pages widget added further down becomes 1. render()
    // picks by these numbers, so the order of the two addWidget calls matters.
    m_body->addWidget(m_empty);

    auto* pages = new QWidget(m_body);
    auto* pagesColumn = new QVBoxLayout(pages);
    pagesColumn->setContentsMargins(0, 0, 0, 0);
    pagesColumn->setSpacing(0);
    ScrollColumn scrolling = pageScrollColumn(QStringLiteral("scanReviewList"), 8, QMargins(12, 12, 12, 4));
    m_scroll = scrolling.scroll;
    m_scroll->setParent(pages);
    m_list = m_scroll->widget();
    m_list->setObjectName(QStringLiteral("scanReviewListBody"));
    m_listColumn = scrolling.column;
    // The stretch stays behind the tiles: renderTiles inserts new ones in front of it, so a short
    // list keeps to the top.
    m_listColumn->addStretch(1);
    // A child of the list body but outside its layout: dragTo places it by hand, in the same
    // coordinates as the tiles. It lets the mouse through.
    m_dropMark = new QWidget(m_list);
    m_dropMark->setObjectName(QStringLiteral("scanReviewDropMark"));
    m_dropMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dropMark->setAttribute(Qt::WA_StyledBackground);
    m_dropMark->hide();
    pagesColumn->addWidget(m_scroll, 1);
    m_optionsBar = new OptionsBar(pages);
    pagesColumn->addWidget(m_optionsBar);
    m_body->addWidget(pages);
    connect(m_optionsBar, &OptionsBar::cropChanged, this, [this](bool on) { setOption(&ScanOptions::crop, on); });
    connect(m_optionsBar, &OptionsBar::enhanceChanged, this, [this](bool on) { setOption(&ScanOptions::enhance, on); });
    connect(m_optionsBar, &OptionsBar::exportRequested, this, [this] { spawn(this, exportPdf()); });

    // The busy overlay over the body: black at 26 % with the card in the middle. Taps go
    // through the shade: a tile still opens its preview while busy.
    m_overlay = new QWidget(this);
    m_overlay->setObjectName(QStringLiteral("scanReviewBusy"));
    m_overlay->setAttribute(Qt::WA_StyledBackground);
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_overlay->setStyleSheet(QStringLiteral("#scanReviewBusy { background: rgba(0, 0, 0, 66); }"));
    // A sibling of the shade and not its child: a widget that is transparent for mouse events
    // makes its children transparent too, and the cancel button in this card must take clicks.
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("scanReviewBusyCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setFixedWidth(240);
    auto* cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(18, 18, 18, 10);
    cardColumn->setSpacing(0);
    m_ring = new BusyIndicator(28, m_card);
    m_ring->setObjectName(QStringLiteral("scanReviewBusyRing"));
    m_ring->setFixedSize(28, 28);
    cardColumn->addWidget(m_ring, 0, Qt::AlignHCenter);
    cardColumn->addSpacing(10);
    m_statusLabel = textLabel(QString(), m_card, 13);
    m_statusLabel->setObjectName(QStringLiteral("scanReviewBusyText"));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setWordWrap(true);
    cardColumn->addWidget(m_statusLabel);
    cardColumn->addSpacing(12);
    m_progress = new QProgressBar(m_card);
    m_progress->setObjectName(QStringLiteral("scanReviewProgress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_progress->setAccessibleName(QStringLiteral("导出进度"));
    cardColumn->addWidget(m_progress);
    cardColumn->addSpacing(4);
    m_cancel = new QPushButton(QStringLiteral("取消导出"), m_card);
    m_cancel->setObjectName(QStringLiteral("scanReviewCancel"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Cancelling just leaves a flag. exportPdf reads it after preparing the photos and then
        // through the callback it hands to the export; until that reacts, the overlay stays and
        // the button is disabled.
        m_cancelRequested = true;
        m_cancel->setEnabled(false);
    });
    cardColumn->addWidget(m_cancel, 0, Qt::AlignHCenter);
    m_overlay->hide();
    m_card->hide();

    connect(m_images, &MediaTileImages::ready, this, [this](const QString& path) {
        // Compared by path, because by the time a picture is ready its tile may have been given
        // another page.
        for (PageTile* tile : std::as_const(m_tiles))
            if (tile->page().path == path)
                tile->update();
    });
    // The tile actions change the flow and do not touch the widgets themselves; this signal is
    // what brings the change back to the screen.
    connect(&flow(), &CaptureFlow::scanPagesChanged, this, [this] { render(); });
    render();
}

CaptureFlow& ScanReviewPage::flow() const { return CameraServices::of(*m_app).captureFlow(); }

QString ScanReviewPage::title() const
{
    const qsizetype count = flow().scanPages().size();
    return count ? QStringLiteral("扫描件 · %1 页").arg(count) : QStringLiteral("扫描件");
}

QString ScanReviewPage::busyText() const
{
    // The counters keep their values from the last export, so m_exporting is checked too;
    // otherwise applying an option could show old numbers. During an export with 3 of 12 done, the
    // text is the status followed by 3/12.
    if (m_exporting && m_total > 0)
        return QStringLiteral("%1 %2/%3").arg(m_status).arg(m_done).arg(m_total);
    return m_status;
}

bool ScanReviewPage::handleBack()
{
    // Handled, so nothing pops, while a pass or an export runs.
    return m_busy;
}

void ScanReviewPage::showEvent(QShowEvent* event)
{
    // The constructor has rendered once already, but with the colours known then; tiles and labels
    // take theirs again in the render below.
    QWidget::showEvent(event);
    // The camera theme is known once the page sits in its frame.
    render();
}

void ScanReviewPage::setBusy(bool busy)
{
    // The control the user last worked with is disabled while busy; the keys come back to it.
    if (busy && !m_busy)
        m_focusBeforeBusy = isAncestorOf(focusWidget()) ? focusWidget() : nullptr;
    // The focus widget is noted before this point because render() disables controls, and a
    // disabled widget loses the focus. For the same reason the focus goes back after the second
    // render, when the control is enabled again.
    m_busy = busy;
    if (!busy)
        m_exporting = false;
    render();
    if (!busy && m_focusBeforeBusy && m_focusBeforeBusy->isEnabled() && m_focusBeforeBusy->isVisible())
        m_focusBeforeBusy->setFocus(Qt::OtherFocusReason);
}

void ScanReviewPage::render()
{
    // Derives the whole view from the flow, the options and the busy state, so it can be called at
    // any moment and twice in a row gives the same result.
    const bool hasPages = !flow().scanPages().isEmpty();
    m_bar->setTitle(title());
    m_table->setVisible(hasPages);
    m_clear->setVisible(hasPages);
    m_table->setEnabled(!m_busy);
    m_clear->setEnabled(!m_busy);
    m_body->setCurrentIndex(hasPages ? 1 : 0);
    m_optionsBar->setState(options(), m_busy);
    renderTiles();
    renderBusy();
}

void ScanReviewPage::renderTiles()
{
    const QList<ScanPage>& pages = flow().scanPages();
    const int n = int(pages.size());
    // A tile may be what asked for the change (its menu's "删除这一页"): it goes later.
    while (m_tiles.size() > n)
        discardWidget(m_tiles.takeLast(), this);
    while (m_tiles.size() < n) {
        auto* tile = new PageTile(m_images, m_list);
        // The number of tiles so far is the position of the new one, which keeps the order in the
        // layout equal to the order in m_tiles.
        m_listColumn->insertWidget(int(m_tiles.size()), tile);
        // Connected once, when the tile is made. The signals carry the tile and not a page number,
        // because the number changes as the tile is reused.
        connect(tile->handle(), &DragHandle::dragMoved, this, [this](PageTile* t, QPoint at) { dragTo(t, at); });
        connect(tile->handle(), &DragHandle::dragFinished, this, [this](PageTile* t, QPoint at) { drop(t, at); });
        m_tiles << tile;
    }
    for (int i = 0; i < n; ++i) {
        // The actions hold the page's number as of this pass. They are right until the list
        // changes, and the render that follows a change replaces them.
        TileActions actions;
        // Preview stays possible while busy.
        actions.open = [this, i] { spawn(this, openPreview(i)); };
        if (!m_busy) {
            actions.remove = [this, i] {
                Haptics::select();
                flow().removeScanPageAt(i);
            };
            // The first page gets no move up and the last no move down, so the numbers passed to
            // moveScanPage stay between 0 and n - 1.
            if (i >= 1)
                actions.moveUp = [this, i] { flow().moveScanPage(i, i - 1); };
            if (i < n - 1)
                actions.moveDown = [this, i] { flow().moveScanPage(i, i + 1); };
        }
        m_tiles[i]->setPage(i, pages[i], std::move(actions));
    }
    orderTabByLayout(this);
}

void ScanReviewPage::renderBusy()
{
    m_overlay->setVisible(m_busy);
    m_card->setVisible(m_busy);
    if (!m_busy)
        return;
    // The colours are read again on each pass, progress steps included, so a change of theme
    // reaches the card.
    const ColorScheme scheme = colorSchemeOf(this);
    m_card->setStyleSheet(QStringLiteral("#scanReviewBusyCard { background: %1; border-radius: 12px; }")
                              .arg(scheme.surface.name(QColor::HexArgb)));
    setLabelColour(m_statusLabel, scheme.onSurface);
    m_ring->setVisible(!m_exporting);
    m_progress->setVisible(m_exporting);
    m_cancel->setVisible(m_exporting);
    // Follows the flag and not the last state of the button, so a progress step after a click on
    // cancel does not enable it again.
    m_cancel->setEnabled(!m_cancelRequested);
    m_statusLabel->setText(busyText());
    // Moving without a value until the export knows its total.
    m_progress->setRange(0, m_total > 0 ? m_total : 0);
    // Limited to the total, because a value beyond the range is ignored by QProgressBar and the
    // bar would stand still.
    m_progress->setValue(m_total > 0 ? std::min(m_done, m_total) : 0);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                             "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                                  .arg(scheme.surfaceContainerHighest.name(QColor::HexArgb),
                                       scheme.primary.name(QColor::HexArgb)));
    placeBusyOverlay();
    // The keys go to "取消导出", the one control that works during an export.
    if (m_exporting && m_cancel->isEnabled() && !m_cancel->hasFocus())
        m_cancel->setFocus(Qt::OtherFocusReason);
}

void ScanReviewPage::placeBusyOverlay()
{
    const QRect body = m_body->geometry();
    m_overlay->setGeometry(body);
    m_card->adjustSize();
    const QSize card = m_card->sizeHint();
    m_card->setGeometry(QRect(body.center() - QPoint(card.width() / 2, card.height() / 2), card));
    // The shade is raised first and the card second, which leaves the card on top of both the
    // shade and the tiles.
    m_overlay->raise();
    m_card->raise();
}

void ScanReviewPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_busy)
        placeBusyOverlay();
}

// ---- options --------------------------------------------------------------------------------

void ScanReviewPage::setOption(bool ScanOptions::*option, bool value)
{
    // The pointer to member lets one method serve both switches. An unchanged value starts no
    // work; the render puts the boxes back in line with the stored options.
    if (value == m_options.*option) {
        render();
        return;
    }
    Haptics::select();
    // The current flag too: pages taken from now on are made this way.
    CameraServices::of(*m_app).scanOptions().*option = value;
    // This page's own value is the one applyOptionsToPages reads, so it has to be set before that
    // starts.
    m_options.*option = value;
    render();
    spawn(this, applyOptionsToPages());
}

QCoro::Task<void> ScanReviewPage::applyOptionsToPages()
{
    QPointer<ScanReviewPage> guard(this);
    // Copied to a local so that the loop below does not need the page to reach the services once
    // it may be gone.
    AppContext* app = m_app;
    // Without pages the choice is simply kept for later photos, and no busy card flashes up.
    if (flow().scanPages().isEmpty())
        co_return;
    m_status = QStringLiteral("正在应用设置…");
    m_sweeps = 0;
    setBusy(true);
    // Taken once, so every sweep works towards the same pair of values.
    const bool crop = m_options.crop;
    const bool enhance = m_options.enhance;
    const ScanReviewTuning limits = CameraServices::of(*m_app).scanReviewTuning();
    try {
        // A page still being processed cannot be remade yet, so the pass is repeated after a
        // pause. If page 3 of 4 is processing, the first sweep handles the other three and reports
        // pending, and the next one looks at page 3 again. It ends when nothing is pending, after
        // maxSweeps, or when the page has gone.
        for (int sweep = 0; sweep < limits.maxSweeps; ++sweep) {
            if (guard)
                ++m_sweeps;
            const bool pending = co_await applyOptionsOnce(app, crop, enhance);
            if (!pending || !guard)
                break;
            co_await QCoro::sleepFor(std::chrono::milliseconds(limits.sweepPauseMs));
            if (!guard)
                break;
        }
    } catch (...) {
        // Without this a failure would leave the page locked, with its back action blocked by
        // handleBack.
        if (guard)
            setBusy(false);
        throw;
    }
    if (guard)
        setBusy(false);
}

QCoro::Task<bool> ScanReviewPage::applyOptionsOnce(AppContext* app, bool crop, bool enhance)
{
    // Works through the app and its parameters and not through the page's members, so a pass under
    // way can finish and store its results after the page has closed.
    CaptureFlow& flow = CameraServices::of(*app).captureFlow();
    // A copy, since the user's photos can go on being processed and the list can change during the
    // awaits below. The merge at the end brings the results into the list as it is by then.
    const QList<ScanPage> pages = flow.scanPages();
    bool pending = false;
    QList<ScanPage> remade;
    try {
        for (const ScanPage& page : pages) {
            if (page.processing) {
                pending = true;
                continue;
            }
            // A page that already has these settings costs nothing, which makes repeated sweeps
            // cheap.
            if (page.crop == crop && page.enhance == enhance)
                continue;
            std::optional<QByteArray> made;
            try {
                co_await NativeImageTools::shrinkInPlace(app, page.rawPath);
                // Made from the photo as shot and not from the processed picture, so switching an
                // option off brings back what it had removed.
                const std::optional<QByteArray> bytes = co_await readWholeFile(page.rawPath);
                if (bytes) {
                    ScanJob job(*bytes, page.corners, crop, enhance, ScanPdfService::kReviewSide);
                    made = co_await ScanPdfService::processInWorker(std::move(job));
                }
            } catch (...) {
                // A failure here concerns one page, and the loop goes on with the next. It does
                // not set pending either, so on its own it brings no further sweep. A failed write
                // below is different: it ends the pass.
                made.reset();
            }
            // The page keeps its image when it cannot be made again.
            if (!made || made->isEmpty())
                continue;
            // The new picture gets a path of its own. Covers are looked up by path, so the changed
            // path is also what makes a tile ask for the new picture.
            const QString target = flow.claimPath(flow.scanDir(), QStringLiteral("jpg"), QStringLiteral("SCAN_P_"));
            if (!writeFileDurably(target, *made))
                throw AppError(QStringLiteral("无法写入文件：%1").arg(QDir::toNativeSeparators(target)));
            // Removed after the new file is written, so a failed write leaves the page with its
            // old picture. Where a page shows the photo itself both paths are equal, and the file
            // must stay: it is the source for later passes.
            if (page.path != page.rawPath)
                QFile::remove(page.path);
            remade << ScanPage{target, page.rawPath, page.corners, crop, enhance, false};
        }
    } catch (...) {
        // The pages made before the failure take their places: their old images are gone.
        flow.mergeRemadeScanPages(remade);
        throw;
    }
    flow.mergeRemadeScanPages(remade);
    co_return pending;
}

// ---- export ---------------------------------------------------------------------------------

QCoro::Task<void> ScanReviewPage::exportPdf()
{
    QPointer<ScanReviewPage> guard(this);
    AppContext* app = m_app;
    // The busy check keeps an export from starting while a pass is remaking the pictures, and
    // keeps two exports apart.
    if (flow().scanPages().isEmpty() || m_busy)
        co_return;
    const QList<ScanPage> pages = flow().scanPages();
    m_cancelRequested = false;
    // The exporting flag, text and counters are set before setBusy, because setBusy renders at
    // once and the card chooses between ring and progress bar by them.
    m_exporting = true;
    m_status = QStringLiteral("正在生成 PDF…");
    m_done = 0;
    m_total = int(pages.size());
    setBusy(true);

    std::optional<ScanExportResult> result;
    bool cancelled = false;
    QString failure;
    try {
        // The awaits here do not look at the flag, so a click on cancel takes effect after the
        // loop. An error in it is reported in the same way as one from the export itself.
        for (const ScanPage& page : pages)
            co_await NativeImageTools::shrinkInPlace(app, page.rawPath);
        // A page that went away takes its export with it.
        if (!guard || m_cancelRequested)
            throw ScanPdfCancelled();
        // The callbacks hold the guard and not a bare this, because the export may call them after
        // the page has closed; a closed page counts as cancelled.
        std::function<bool()> isCancelled = [guard] { return !guard || guard->m_cancelRequested; };
        std::function<void(int, int)> onProgress = [guard](int done, int total) {
            if (!guard)
                return;
            guard->m_done = done;
            guard->m_total = total;
            // Refreshes just the card: the tiles do not change with progress.
            guard->renderBusy();
        };
        const ScanOptions options = this->options();
        result = co_await ScanPdfService::exportPdf(app, std::move(isCancelled), std::move(onProgress), options,
                                                    pages);
    } catch (const ScanPdfCancelled&) {
        // Cancelling is told apart from failing so that it gets its own message. This handler has
        // to stay ahead of the general one, which would catch it as well.
        cancelled = true;
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!guard)
        co_return;
    // Unlocks before any message or dialog, so the page is usable whichever way the export ended.
    setBusy(false);
    if (cancelled) {
        showSnackBar(this, QStringLiteral("已取消导出，扫描页还在"));
        co_return;
    }
    if (!result) {
        showSnackBar(this, QStringLiteral("生成 PDF 失败：") + failure);
        co_return;
    }
    co_await showDoneDialog(*result);
}

QCoro::Task<void> ScanReviewPage::showDoneDialog(ScanExportResult result)
{
    QPointer<ScanReviewPage> guard(this);
    AppContext* app = m_app;
    auto* dialog = new ModalDialog(QStringLiteral("PDF 已生成"));
    dialog->setObjectName(QStringLiteral("scanDoneDialog"));
    QLabel* text = dialog->addMessage(doneText(result));
    text->setObjectName(QStringLiteral("scanDoneText"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Sharing needs a file, so without a path the dialog offers just the finish button.
    if (result.path)
        dialog->addButton(QStringLiteral("分享"), kShareAnswer)->setObjectName(QStringLiteral("scanDoneShare"));
    dialog->addButton(QStringLiteral("完成"), kDoneAnswer, DialogButton::Filled)
        ->setObjectName(QStringLiteral("scanDoneFinish"));
    const std::optional<QVariant> answer = co_await showOverlay(this, dialog);
    // Without an answer the pages stay, to be exported again.
    if (!guard || !answer)
        co_return;
    if (answer->toString() == kShareAnswer && result.path) {
        // A failed share ends in a message and not in an early return: what happens to the scan
        // depends on where the PDF was saved, as decided below.
        bool shown = false;
        try {
            shown = co_await ScanPdfService::share(app, *result.path);
        } catch (...) {
            shown = false;
        }
        if (!guard)
            co_return;
        if (!shown)
            showSnackBar(this, QStringLiteral("调不起分享面板"));
    }
    // A PDF only in the temporary folder is not kept anywhere the user finds it: the scan
    // stays, so it can be exported again.
    if (!result.savedToDownloads && !result.appPath)
        co_return;
    // Reached after sharing as well as after a plain finish, provided a lasting copy exists.
    co_await finish();
}

QCoro::Task<void> ScanReviewPage::finish()
{
    QPointer<ScanReviewPage> guard(this);
    CaptureFlow& flow = this->flow();
    // The session's files go; the PDF copies stay.
    flow.clearScanPages();
    // Leaving scan mode is what sets this apart from clearAll, which keeps it on.
    flow.exitScanMode();
    // Pops just while the router still holds this page; otherwise the pop could close a different
    // one. The value tells the opener that the scan was finished, where clearing or going back
    // passes false.
    if (guard && m_context.router && m_context.router->holds(this))
        m_context.router->pop(true);
    // With no co_await in the body, this statement is what makes the function a coroutine; without
    // it no task would be returned.
    co_return;
}

QCoro::Task<void> ScanReviewPage::clearAll()
{
    QPointer<ScanReviewPage> guard(this);
    ConfirmOptions options;
    options.confirmText = QStringLiteral("清空");
    options.cancelText = QStringLiteral("取消");
    options.filled = true;
    const std::optional<bool> ok =
        co_await confirmDialog(this, QStringLiteral("清空扫描件？"), QStringLiteral("已拍的页会全部删除，不能恢复。"), options);
    // Three cases leave the scan alone: the page has gone, the dialog closed without an answer, or
    // the answer was no.
    if (!guard || !ok || !*ok)
        co_return;
    // Scan mode stays on: the capture page is ready for a new scan.
    flow().clearScanPages();
    if (m_context.router && m_context.router->holds(this))
        m_context.router->pop(false);
}

QCoro::Task<void> ScanReviewPage::openPreview(int index)
{
    if (!m_context.router)
        co_return;
    Router* router = m_context.router;
    // The preview keeps the list as it is now. If an option pass later removes a processed picture
    // the copy still names, the preview's decoding falls back to the photo as shot.
    auto* preview = new ScanPagePreviewPage(m_context, flow().scanPages(), index, options());
    auto* frame = new CameraPageFrame(*m_context.store, preview);
    co_await router->pushPageForResult(frame);
}

// ---- dragging -------------------------------------------------------------------------------

int ScanReviewPage::dropIndex(PageTile* tile, QPoint globalPos) const
{
    // Counts the other tiles whose middle lies above the pointer, which gives the place in the
    // list without the dragged page. With A, B, C, D and A held between the middles of C and D,
    // that is 2, for the order B, C, A, D.
    const int y = m_list->mapFromGlobal(globalPos).y();
    int index = 0;
    for (PageTile* other : m_tiles)
        if (other != tile && other->geometry().center().y() < y)
            ++index;
    return index;
}

void ScanReviewPage::dragTo(PageTile* tile, QPoint globalPos)
{
    // The list can change during a drag, and the dragged tile may have been taken out by then. The
    // line is hidden so that it does not stay behind.
    if (m_busy || !m_tiles.contains(tile)) {
        m_dropMark->hide();
        return;
    }
    // A line in the gap where the page would land.
    const int to = dropIndex(tile, globalPos);
    // Without the dragged tile the list matches the counting in dropIndex, so others[to] is the
    // page that would follow the dropped one.
    QList<PageTile*> others = m_tiles;
    others.removeOne(tile);
    const int spacing = m_listColumn->spacing();
    int y = 0;
    if (others.isEmpty())
        y = tile->geometry().top() - spacing / 2;
    else if (to < others.size())
        y = others[to]->geometry().top() - spacing / 2;
    else
        y = others.last()->geometry().bottom() + spacing / 2 + 1;
    m_dropMark->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;")
                                  .arg(colorSchemeOf(this).primary.name(QColor::HexArgb)));
    // Three pixels high around y. With a spacing of 8 and tiles ending at 99 and starting at 108,
    // both ways of computing y give 104, so the line covers 103 to 105 in the middle of the gap.
    m_dropMark->setGeometry(tile->geometry().left(), y - 1, tile->width(), 3);
    m_dropMark->show();
    m_dropMark->raise();
    // The margin of 40 makes the list scroll as soon as the pointer comes near its upper or lower
    // edge, so a page can be dragged beyond the visible part.
    m_scroll->ensureVisible(0, m_list->mapFromGlobal(globalPos).y(), 0, 40);
}

void ScanReviewPage::drop(PageTile* tile, QPoint globalPos)
{
    m_dropMark->hide();
    // Checked again because work may have started, or the tile been taken out, since the last
    // move.
    if (m_busy || !m_tiles.contains(tile))
        return;
    const int from = tile->index();
    const int to = dropIndex(tile, globalPos);
    // Letting go in the tile's own place changes nothing. Otherwise the flow moves the page, and
    // the tiles are not moved here: the flow's signal has them filled anew in the new order.
    if (to != from)
        flow().moveScanPage(from, to);
}

#include "moc_scan_review_page.cpp"
