/*
 * Shows a list of page pictures one screen at a time, moved by wheel, keys or drag. Two values
 * drive the pager: m_index, the page it is on, and m_position, the offset in pages that painting
 * reads. turnTo changes the index at once and lets the glide bring the position after it, while a
 * drag moves just the position until the release calls turnTo. Pictures are decoded on a worker
 * around the current index and stored by page number, and their arrival causes a repaint. The
 * surrounding page follows currentIndexChanged to keep its title in step.
 */
#include "features/camera/pages/scan/scan_page_preview_page.h"

#include "core/spawn.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/media_grid.h"
#include "widgets/ui/app_bar.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace {

// A drag over a sixth of the height turns the page; a shorter one springs back.
constexpr double kTurnShare = 1.0 / 6;
constexpr int kGlideMs = 220;

// The processed picture, else the photo as shot.
QImage decodePage(QString path, QString rawPath)
{
    const QImage image = MediaTileImages::decode(path, ScanPagePager::kDecodeWidth);
    // With equal paths a second attempt would read the same file again, so the null image is
    // returned as it is.
    if (!image.isNull() || rawPath == path)
        return image;
    return MediaTileImages::decode(rawPath, ScanPagePager::kDecodeWidth);
}

// The paths are taken by value: the coroutine keeps its own copies while the worker runs, after
// the caller's loop has moved on.
QCoro::Task<QImage> decodeInBackground(QString path, QString rawPath)
{
    co_return co_await QtConcurrent::run(&decodePage, path, rawPath);
}

} // namespace

// ---- ScanPagePager -------------------------------------------------------------------------

ScanPagePager::ScanPagePager(QList<ScanPage> pages, int index, QWidget* parent)
    : QWidget(parent), m_pages(std::move(pages)), m_glide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("scanPreviewPager"));
    setFocusPolicy(Qt::StrongFocus);
    // For an empty list this is clamp(index, 0, 0), so m_index is 0 although there is no page 0.
    // Code that indexes m_pages has to check count() first, as decodeAround does.
    m_index = std::clamp(index, 0, std::max(0, count() - 1));
    m_position = m_index;
    m_glide->setDuration(kGlideMs);
    m_glide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPosition(v.toDouble()); });
}

void ScanPagePager::turnTo(int index)
{
    if (count() == 0)
        return;
    const int target = std::clamp(index, 0, count() - 1);
    // The new glide starts from wherever the position stands, so a turn during a glide or after a
    // drag goes on without a jump.
    m_glide->stop();
    m_glide->setStartValue(m_position);
    m_glide->setEndValue(double(target));
    m_glide->start();
    // The target equals m_index when a short drag springs back: the glide above still runs, but
    // there is no signal and nothing new to decode. Since m_index moves before the glide ends, two
    // quick Down presses on page 2 aim at 3 and then at 4.
    if (target != m_index) {
        m_index = target;
        decodeAround(m_index);
        Q_EMIT currentIndexChanged(m_index);
    }
}

bool ScanPagePager::isGliding() const
{
    return m_glide->state() == QAbstractAnimation::Running;
}

void ScanPagePager::setPosition(double position)
{
    m_position = position;
    update();
}

void ScanPagePager::decodeAround(int index)
{
    // The page shown and its neighbours, so a turn finds its picture ready.
    for (int i : {index, index + 1, index - 1}) {
        // m_decoding stops a page from being queued twice. m_decoded also holds pages whose files
        // could not be read, so those are not tried again on later turns.
        if (i < 0 || i >= count() || m_decoding.contains(i) || m_decoded.contains(i))
            continue;
        m_decoding.insert(i);
        spawn(this, decodeInBackground(m_pages[i].path, m_pages[i].rawPath), [this, i](QImage image) {
            m_decoding.remove(i);
            m_decoded.insert(i);
            if (!image.isNull())
                m_images.insert(i, image);
            update();
        });
    }
}

QRectF ScanPagePager::pictureRect(int index) const
{
    const QImage image = m_images.value(index);
    // At m_position 1.25 and a height of 800, page 1 starts at y = -200 and page 2 at y = 600.
    const QRectF screen(0, (index - m_position) * height(), width(), height());
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return QRectF(screen.center(), QSizeF());
    // Contained: as large as fits, the aspect kept, centred.
    const double scale = std::min(screen.width() / image.width(), screen.height() / image.height());
    // A 1400 x 2000 picture on an 800 x 1000 screen gets the smaller of 0.571 and 0.5, so it is
    // drawn at 700 x 1000.
    const QSizeF size(image.width() * scale, image.height() * scale);
    return QRectF(screen.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void ScanPagePager::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colorSchemeOf(this).surface);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // At rest floor and ceil agree and one page is drawn; at 1.25 it is pages 1 and 2. An empty
    // list makes last -1, so the loop does not run.
    const int first = std::max(0, int(std::floor(m_position)));
    const int last = std::min(count() - 1, int(std::ceil(m_position)));
    for (int i = first; i <= last; ++i) {
        const QImage image = m_images.value(i);
        if (!image.isNull())
            p.drawImage(pictureRect(i), image);
    }
}

void ScanPagePager::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Decoding waits until the pager is shown. Later shows repeat the call at little cost, because
    // pages already decoded or under way are skipped.
    decodeAround(m_index);
}

void ScanPagePager::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_Down:
        turnTo(m_index + 1);
        event->accept();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_Up:
        turnTo(m_index - 1);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ScanPagePager::wheelEvent(QWheelEvent* event)
{
    // One page per whole notch; finer wheels add up to one.
    m_wheelRest += event->angleDelta().y();
    // The division truncates towards zero and the rest keeps its sign: 80 + 80 gives one notch and
    // leaves 40, and -160 gives -1 and leaves -40. A positive delta leads to earlier pages, hence
    // the minus in the call below.
    const int notches = m_wheelRest / 120;
    m_wheelRest -= notches * 120;
    if (notches != 0)
        turnTo(m_index - notches);
    event->accept();
}

void ScanPagePager::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_pressed = true;
    m_dragging = false;
    m_pressPos = event->position();
    m_glide->stop(); // catching a moving page
    m_pressPosition = m_position;
}

void ScanPagePager::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || height() <= 0)
        return;
    // Moving up makes dy negative and the position larger: 200 pixels up on a pager 800 high adds
    // 0.25 of a page.
    const double dy = event->position().y() - m_pressPos.y();
    if (!m_dragging && std::abs(dy) < QApplication::startDragDistance())
        return;
    // Once set, this stays until the release, so coming back near the press point still moves the
    // page.
    m_dragging = true;
    // Not beyond the first or the last page.
    setPosition(std::clamp(m_pressPosition - dy / height(), 0.0, double(std::max(0, count() - 1))));
}

void ScanPagePager::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (!m_dragging)
        return;
    m_dragging = false;
    // Pressed at 2.0 and let go at 2.2, the move of 0.2 exceeds a sixth and turns to page 3; let
    // go at 2.1, it returns to 2.
    const int from = int(std::lround(m_pressPosition));
    const double moved = m_position - m_pressPosition;
    int target = from;
    if (moved > kTurnShare)
        target = from + 1;
    else if (moved < -kTurnShare)
        target = from - 1;
    turnTo(target);
}

// ---- ScanPagePreviewPage -------------------------------------------------------------------

QString ScanPagePreviewPage::optionsText(const ScanOptions& options)
{
    return (options.crop ? QStringLiteral("已校正") : QStringLiteral("未校正")) + QStringLiteral(" · ")
           + (options.enhance ? QStringLiteral("已增强") : QStringLiteral("原色"));
}

ScanPagePreviewPage::ScanPagePreviewPage(const PageContext& ctx, QList<ScanPage> pages, int initialIndex,
                                         ScanOptions options, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("scanPagePreviewPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AppBar(QString(), ctx.router, this);
    // At the right end, 16 pixels from the edge.
    auto* end = new QWidget(m_bar);
    auto* endRow = new QHBoxLayout(end);
    endRow->setContentsMargins(0, 0, 16, 0);
    m_options = new QLabel(optionsText(options), end);
    m_options->setObjectName(QStringLiteral("scanPreviewOptions"));
    endRow->addWidget(m_options);
    m_bar->addAction(end);
    column->addWidget(m_bar);
    m_pager = new ScanPagePager(std::move(pages), initialIndex, this);
    column->addWidget(m_pager, 1);
    connect(m_pager, &ScanPagePager::currentIndexChanged, this, [this] { showIndex(); });
    // The pager emits nothing for its initial index, so the first title is set by hand. It reads
    // the pager and writes to the bar, so both must exist by now.
    showIndex();
    setFocusProxy(m_pager);
}

QString ScanPagePreviewPage::title() const
{
    return QStringLiteral("预览 · 第 %1 / %2 页").arg(m_pager->currentIndex() + 1).arg(m_pager->count());
}

void ScanPagePreviewPage::showIndex()
{
    m_bar->setTitle(title());
    m_pager->setAccessibleName(title());
}

void ScanPagePreviewPage::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), colorSchemeOf(this).surface);
}

void ScanPagePreviewPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The theme is known once the page sits in the camera frame.
    m_options->setFont(cameraFont(this, 12));
    m_options->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                 .arg(colorSchemeOf(this).outline.name(QColor::HexArgb)));
    m_pager->setFocus(Qt::OtherFocusReason);
}

#include "moc_scan_page_preview_page.cpp"
