/*
 * Draws the scan layer and turns taps into callbacks. The screen pushes a whole Inputs value
 * through setInputs, which hands each part its share and then runs layoutParts; preview pictures
 * come separately through setPreview and only cause a repaint. Taps change nothing here: they call
 * an Actions function, and the look follows with the next setInputs. Two things run on their own
 * in between, the fade of the pill segments and the decoding of the last page's thumbnail on a
 * worker. The preview window is computed by previewWindow for both layout and painting, so guide
 * and picture line up.
 */
#include "features/camera/widgets/scan_viewfinder.h"

#include "core/spawn.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/glass_surface.h"
#include "features/camera/widgets/media_grid.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"

#include <QCoro/QCoroFuture>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent>

namespace {

QColor white(double alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(float(alpha));
    return c;
}

QColor black(double alpha)
{
    QColor c(Qt::black);
    c.setAlphaF(float(alpha));
    return c;
}

// Everything in `window` except `hole`.
QPainterPath outside(const QRectF& window, const QPainterPath& hole)
{
    // The hole is cut out of the shade, so what lies inside it keeps its full brightness.
    QPainterPath all;
    all.addRect(window);
    return all.subtracted(hole);
}

QColor onPrimaryContainerOf(const QWidget* widget)
{
    const ColorScheme scheme = colorSchemeOf(widget);
    // A scheme without a valid container text colour falls back to the one for primary.
    return scheme.onPrimaryContainer.isValid() ? scheme.onPrimaryContainer : scheme.onPrimary;
}

// Side of the square page tile; the slot around it is larger by the badge overhang.
constexpr int kSlot = 52;
// The page-count badge reaches this far beyond the tile's top-right corner.
constexpr int kBadgeOverhang = 6;
// Length of a pill segment's fade, in milliseconds.
constexpr int kSegmentMs = 180;

// The path is taken by value so that the coroutine frame owns it while the worker runs; a
// reference could outlive the caller's string.
QCoro::Task<QImage> decodePage(QString path)
{
    // A function, not a lambda: a temporary closure inside co_await is not safe with every compiler.
    co_return co_await QtConcurrent::run(&MediaTileImages::decode, path, 200);
}

// Builds a label that lets taps through to whatever lies beneath. Its colour sits in the palette,
// which is how setInputs later recolours the hint.
QLabel* textLabel(QWidget* parent, const QColor& colour, double pixels, int weight)
{
    auto* label = new QLabel(parent);
    label->setFont(cameraFont(parent, pixels, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

QString scanHintText(bool forTable, bool hasCorners)
{
    if (forTable)
        return hasCorners ? QStringLiteral("已识别 · 轻触快门拍下并提取表格") : QStringLiteral("把表格对齐取景框，拍一张自动识别");
    return hasCorners ? QStringLiteral("已识别 · 轻触快门拍下这一页") : QStringLiteral("将纸张对齐取景框，轻触快门逐页拍摄");
}

QColor scanHintColour(bool hasCorners) { return hasCorners ? QColor::fromRgba(scanlook::kDetectedGreen) : white(0.78); }

// Saves the painter at the start and restores it on both ways out, so the caller's pen, brush and
// hints survive. Corners are fractions of `size`, which keeps them independent of the window's
// pixels.
void paintScanGuide(QPainter& painter, QSizeF size, const std::optional<QList<double>>& corners)
{
    const double w = size.width();
    const double h = size.height();
    const QRectF window(QPointF(0, 0), size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A list of any other length is not an outline and falls through to the default frame.
    if (corners && corners->size() == 8) {
        const QList<double>& c = *corners;
        QPolygonF quad;
        // On a 300 × 400 window the pair (0.1, 0.2) becomes the point (30, 80).
        for (int i = 0; i < 4; ++i)
            quad << QPointF(c[2 * i] * w, c[2 * i + 1] * h);
        QPainterPath path;
        path.addPolygon(quad);
        // addPolygon leaves the path open; without closing it the stroke would miss the edge from
        // the fourth corner back to the first.
        path.closeSubpath();
        const QColor green = QColor::fromRgba(scanlook::kDetectedGreen);
        painter.fillPath(outside(window, path), black(0.18));
        QPen pen(green, 2.6);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(path, pen);
        // The dots are filled only, 8 pixels across, and drawn after the outline so that they
        // cover its joints.
        painter.setPen(Qt::NoPen);
        painter.setBrush(green);
        for (const QPointF& point : quad)
            painter.drawEllipse(point, 4, 4);
        painter.restore();
        return;
    }
    // The default frame with its corner marks.
    const QRectF frame(QPointF(0.08 * w, 0.055 * h), QPointF(0.92 * w, 0.945 * h));
    // On a 300 × 400 window the frame runs from (24, 22) to (276, 378). The shade around it is
    // darker than around a found document, 0.32 against 0.18.
    QPainterPath hole;
    hole.addRect(frame);
    painter.fillPath(outside(window, hole), black(0.32));
    painter.setPen(QPen(white(0.45), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    QPen marks(white(0.95), 3.2);
    marks.setCapStyle(Qt::RoundCap);
    painter.setPen(marks);
    constexpr double kMark = 24;
    // dx and dy point from each corner into the frame, so both arms of a mark run along its edges.
    // The top-right corner has (-1, 1): one arm goes 24 to the left, the other 24 down.
    const struct {
        QPointF corner;
        double dx;
        double dy;
    } ends[] = {{frame.topLeft(), 1, 1}, {frame.topRight(), -1, 1}, {frame.bottomRight(), -1, -1}, {frame.bottomLeft(), 1, -1}};
    for (const auto& e : ends) {
        painter.drawLine(e.corner, e.corner + QPointF(e.dx * kMark, 0));
        painter.drawLine(e.corner, e.corner + QPointF(0, e.dy * kMark));
    }
    painter.restore();
}

ScanGuide::ScanGuide(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("scanGuide"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ScanGuide::setCorners(const std::optional<QList<double>>& corners)
{
    // The comparison is exact, so the slightest move of one corner counts as new, while setInputs
    // may pass the same list again at no cost.
    if (corners == m_corners)
        return;
    m_corners = corners;
    // Counts requests, not paint events: Qt may merge several update() calls into one paint.
    ++m_repaints;
    update();
}

void ScanGuide::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintScanGuide(painter, size(), m_corners);
}


// ---- top bar ---------------------------------------------------------------------------------

ScanRoundIcon::ScanRoundIcon(const QString& icon, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setFixedSize(42, 42);
    setCursor(Qt::PointingHandCursor);
    // Repeats the icon but also sets tooltip and accessible name; the button has no text that
    // could stand in for them.
    setLook(icon, tooltip, false);
}

void ScanRoundIcon::setLook(const QString& icon, const QString& tooltip, bool active)
{
    m_icon = icon;
    m_active = active;
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    update();
}

void ScanRoundIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(white(0.18), 1));
    p.setBrush(black(0.42));
    // Inset by half the 1-pixel pen, so that the outline is not cut off at the widget's edge.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // A 22-pixel icon at 10 is centred in 42: (42 - 22) / 2 = 10.
    AppIcons::paint(p, QRectF(10, 10, 22, 22), m_icon, m_active ? QColor::fromRgba(scanlook::kActiveGold) : QColor(Qt::white));
}

// ---- purpose pill ----------------------------------------------------------------------------

ScanPillSegment::ScanPillSegment(const QString& icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_animation(new QVariantAnimation(this))
{
    // The base class keeps the label; sizeHint measures it and paintEvent draws it.
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    m_animation->setDuration(kSegmentMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // The animation is what moves m_selection; setSelected sets only the target.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_selection = v.toDouble();
        update();
    });
}

void ScanPillSegment::setSelected(bool selected)
{
    // setInputs calls this on every update, new corners included. Without the early return each of
    // those calls would restart a fade under way.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_animation->stop();
    // Starts from where the fill stands now. A segment switched off at 0.4 on its way to 1 runs
    // from 0.4 to 0 and does not jump.
    m_animation->setStartValue(m_selection);
    m_animation->setEndValue(selected ? 1.0 : 0.0);
    m_animation->start();
    // Icon and text follow m_selected and change at once; only fill and border fade.
    update();
}

QSize ScanPillSegment::sizeHint() const
{
    // Measured in bold even when the segment is unselected, so that a change of weight does not
    // resize the pill. Across: padding 14, icon 15, gap 6, text, padding 14. A text 50 wide and 14
    // high gives 99 × 29, the icon setting the height.
    const QFontMetrics metrics(cameraFont(this, 12, QFont::Bold));
    return QSize(14 + 15 + 6 + metrics.horizontalAdvance(text()) + 14, 7 + std::max(15, metrics.height()) + 7);
}

void ScanPillSegment::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = m_selection;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height as radius makes the ends semicircles.
    const qreal radius = box.height() / 2;
    // At 0 there is no pen at all, so an unselected segment has neither border nor visible fill.
    p.setPen(t > 0 ? QPen(white(0.24 * t), 1) : Qt::NoPen);
    p.setBrush(white(0.16 * t));
    p.drawRoundedRect(box, radius, radius);
    const QColor iconColour = m_selected ? QColor::fromRgba(scanlook::kActiveGold) : white(0.6);
    AppIcons::paint(p, QRectF(14, (height() - 15) / 2.0, 15, 15), m_icon, iconColour);
    p.setFont(cameraFont(this, 12, m_selected ? QFont::Bold : QFont::Medium));
    p.setPen(m_selected ? QColor(Qt::white) : white(0.6));
    // The text starts at 35, the sum of padding, icon and gap in sizeHint; the two must change
    // together.
    p.drawText(QRectF(14 + 15 + 6, 0, width() - 35, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- shutter and side slot -------------------------------------------------------------------

ScanShutter::ScanShutter(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("scanShutter"));
    setFixedSize(68, 68);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("拍下这一页"));
}

void ScanShutter::setBusy(bool busy)
{
    m_busy = busy;
    // Busy: the taps go nowhere.
    setEnabled(!busy);
    update();
}

void ScanShutter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(white(ringAlpha()), 3.5));
    p.setBrush(Qt::NoBrush);
    // The pen is 3.5 wide and centred on its path, so an inset of 1.75 puts the ring's outer edge
    // on the widget's. The ring ends 3.5 in and the disc starts at 8, which leaves a gap of 4.5.
    p.drawEllipse(QRectF(1.75, 1.75, 68 - 3.5, 68 - 3.5));
    p.setPen(Qt::NoPen);
    p.setBrush(cameraAccentOf(this));
    p.drawEllipse(QRectF(8, 8, 52, 52));
}

ScanSideSlot::ScanSideSlot(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("scanSideSlot"));
    // 58 × 58: the 52 tile at the bottom left, plus 6 above and to the right for the badge.
    setFixedSize(kSlot + kBadgeOverhang, kSlot + kBadgeOverhang);
}

// Takes over the page list and decodes the last page when its path differs from the one loaded
// before. An unchanged path keeps the picture, so repeated calls from setInputs do not decode
// again.
void ScanSideSlot::setPages(const QList<ScanPage>& pages, bool forTable)
{
    m_pages = pages;
    m_forTable = forTable;
    // Table extraction never takes taps; a document slot only with pages.
    setEnabled(!forTable && !pages.isEmpty());
    // Reads the enabled state, so it has to follow setEnabled.
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(forTable ? QStringLiteral("%1 张").arg(pages.size())
                               : pages.isEmpty() ? QStringLiteral("还没有拍页") : QStringLiteral("查看已拍 %1 页").arg(pages.size()));
    // Table mode counts as having no path: switching to it drops the thumbnail, and switching back
    // decodes it anew.
    const QString last = forTable || pages.isEmpty() ? QString() : pages.last().path;
    if (last != m_loaded) {
        m_loaded = last;
        m_thumb = QImage();
        m_failed = false;
        // Each change of path takes a new number, an empty path too. If page 1 starts load 1 and
        // page 2 starts load 2 before it is done, the result of load 1 finds m_loads at 2 and is
        // thrown away; likewise a late picture cannot land in an emptied slot.
        const int load = ++m_loads;
        if (!last.isEmpty()) {
            spawn(this, decodePage(last), [this, load](QImage image) {
                if (load != m_loads)
                    return;
                m_thumb = image;
                // A null image means the page could not be decoded. thumbnailLoaded is emitted in
                // that case as well, so a listener must check thumbnailFailed().
                m_failed = image.isNull();
                update();
                Q_EMIT thumbnailLoaded();
            });
        }
    }
    // Needed even when the path stayed the same, as the count or the mode may have changed.
    update();
}

// Tests in the same order as paintEvent, so the two must be kept in step. "page" is also the
// answer while the thumbnail is still being decoded.
QString ScanSideSlot::content() const
{
    if (m_forTable)
        return QStringLiteral("table");
    if (m_pages.isEmpty())
        return QStringLiteral("scanner");
    return m_failed ? QStringLiteral("broken") : QStringLiteral("page");
}

void ScanSideSlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor container = cameraAccentOf(this);
    // Table mode draws no tile and no badge; its count stands under the icon.
    if (m_forTable) {
        AppIcons::paint(p, QRectF((kSlot - 20) / 2.0, kBadgeOverhang + 8, 20, 20), QStringLiteral("table_chart"), container);
        p.setFont(cameraFont(this, 10, QFont::DemiBold));
        p.setPen(white(0.7));
        p.drawText(QRectF(0, kBadgeOverhang + 30, kSlot, 16), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("%1 张").arg(m_pages.size()));
        return;
    }
    // The tile sits at the bottom left, the badge over its top-right corner.
    const QRectF tile(0, kBadgeOverhang, kSlot, kSlot);
    QPainterPath shape;
    // Inset by half the 1.5 border, which is later stroked along this same path.
    shape.addRoundedRect(tile.adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
    p.fillPath(shape, white(0.12));
    p.save();
    // Cuts the picture to the rounded tile. The restore below lifts the clip before border and
    // badge are drawn, since the badge reaches outside the tile.
    p.setClipPath(shape);
    if (m_pages.isEmpty())
        AppIcons::paint(p, QRectF(15, kBadgeOverhang + 15, 22, 22), QStringLiteral("document_scanner"), container);
    else if (m_failed)
        AppIcons::paint(p, QRectF(15, kBadgeOverhang + 15, 22, 22), QStringLiteral("broken_image"), container);
    else if (!m_thumb.isNull()) {
        // Cover: the picture's centre, cropped to the tile.
        const QSizeF scaled = QSizeF(m_thumb.size()).scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
        // A 200 × 300 thumbnail scales to 52 × 78 and is centred on the tile, so 13 pixels are cut
        // at the top and 13 at the bottom. While decoding, only the tile's faint fill shows.
        p.drawImage(QRectF(tile.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), m_thumb);
    }
    p.restore();
    p.setPen(QPen(withAlphaF(container, 0.55), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    if (m_pages.isEmpty())
        return;
    const QString count = QString::number(m_pages.size());
    const QFont font = cameraFont(this, 10, QFont::Bold);
    const QFontMetricsF metrics(font);
    // Never narrower than it is high, so a short count still gets a round badge. A digit 6 wide in
    // a font 13 high gives 18 × 17.
    const QSizeF badge(std::max(metrics.horizontalAdvance(count) + 12, metrics.height() + 4), metrics.height() + 4);
    // The right edge is fixed at the slot's own; a longer count grows to the left.
    const QRectF badgeRect(kSlot + kBadgeOverhang - badge.width(), 0, badge.width(), badge.height());
    p.setPen(Qt::NoPen);
    p.setBrush(container);
    p.drawRoundedRect(badgeRect, badge.height() / 2, badge.height() / 2);
    p.setFont(font);
    p.setPen(onPrimaryContainerOf(this));
    p.drawText(badgeRect, Qt::AlignCenter, count);
}

// ---- the layer -------------------------------------------------------------------------------

QRectF ScanViewfinder::previewWindow(QSizeF size, qreal dockReserve)
{
    // Height left above the bottom controls, the dock and a gap of 8; clamped at 0, so a very low
    // area yields an empty window instead of a negative one.
    const qreal regionHeight = std::max<qreal>(0, size.height() - (172 + dockReserve + 8));
    qreal width = size.width();
    qreal height = width / 0.75;
    // Full width is tried first and the height limits it. With no dock, 390 × 900 leaves 720,
    // enough for 390 × 520. 390 × 600 leaves only 420, so the window shrinks to 315 × 420.
    if (height > regionHeight) {
        height = regionHeight;
        width = 0.75 * height;
    }
    // Centred across but aligned to the bottom of the region, so spare height ends up above: in
    // the 390 × 900 case the window starts at y = 200.
    return QRectF((size.width() - width) / 2, regionHeight - height, width, height);
}

ScanViewfinder::ScanViewfinder(Actions actions, QWidget* parent) : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("scanViewfinder"));
    // Tells Qt not to clear the background, so paintEvent has to cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // Siblings stack in the order they are created: the guide comes first and stays below the hint
    // and the buttons.
    m_guide = new ScanGuide(this);
    m_hint = textLabel(this, Qt::white, 11.5, QFont::DemiBold);
    m_hint->setObjectName(QStringLiteral("scanHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);

    m_exit = new ScanRoundIcon(QStringLiteral("close"), QStringLiteral("退出扫描"), this);
    m_exit->setObjectName(QStringLiteral("scanExitButton"));
    // Each callback is tested when the tap comes, so an Actions field may be left empty.
    connect(m_exit, &QAbstractButton::clicked, this, [this] { if (m_actions.exit) m_actions.exit(); });
    m_flash = new ScanRoundIcon(QStringLiteral("flash_off"), QStringLiteral("闪光灯：关"), this);
    m_flash->setObjectName(QStringLiteral("scanFlashButton"));
    connect(m_flash, &QAbstractButton::clicked, this, [this] { if (m_actions.flash) m_actions.flash(); });
    m_chip = textLabel(this, Qt::white, 12, QFont::DemiBold);
    m_chip->setObjectName(QStringLiteral("scanPageChip"));
    // Alpha goes up to 255 here: 107 and 46 match the 0.42 and 0.18 of the round icons beside it.
    // layoutParts sets the sheet again with a corner radius.
    m_chip->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0,0,0,107); border: 1px solid rgba(255,255,255,46); padding: 7px 12px; }"));

    // The bottom bar: the purpose pill over the side slot, the shutter and its caption.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_pill = new QWidget(content);
    m_pill->setObjectName(QStringLiteral("scanPurposePill"));
    m_pill->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps background and border on the pill; bare declarations would also apply
    // to the segments inside it.
    m_pill->setStyleSheet(QStringLiteral("#scanPurposePill { background: rgba(0,0,0,71); border: 1px solid rgba(255,255,255,41); border-radius: 18px; }"));
    auto* pillRow = new QHBoxLayout(m_pill);
    pillRow->setContentsMargins(3, 3, 3, 3);
    pillRow->setSpacing(0);
    m_document = new ScanPillSegment(QStringLiteral("description"), QStringLiteral("文档 PDF"), m_pill);
    m_table = new ScanPillSegment(QStringLiteral("table_chart"), QStringLiteral("表格提取"), m_pill);
    pillRow->addWidget(m_document);
    pillRow->addWidget(m_table);
    // A tap on the selected segment still tells the screen.
    connect(m_document, &QAbstractButton::clicked, this, [this] { if (m_actions.purpose) m_actions.purpose(false); });
    // The argument says whether tables are wanted, the same sense as Inputs::forTable.
    connect(m_table, &QAbstractButton::clicked, this, [this] { if (m_actions.purpose) m_actions.purpose(true); });
    column->addWidget(m_pill, 0, Qt::AlignHCenter);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    m_side = new ScanSideSlot(content);
    connect(m_side, &QAbstractButton::clicked, this, [this] { if (m_actions.review) m_actions.review(); });
    row->addWidget(m_side, 0, Qt::AlignTop);
    auto* centre = new QVBoxLayout;
    centre->setSpacing(4);
    m_shutter = new ScanShutter(content);
    connect(m_shutter, &QAbstractButton::clicked, this, [this] { if (m_actions.shutter) m_actions.shutter(); });
    centre->addWidget(m_shutter, 0, Qt::AlignHCenter);
    m_caption = textLabel(content, white(0.7), 11.5, QFont::Normal);
    m_caption->setObjectName(QStringLiteral("scanCaption"));
    centre->addWidget(m_caption, 0, Qt::AlignHCenter);
    row->addLayout(centre, 1);
    // An empty strip as wide as the side slot balances it, which keeps the shutter in the middle.
    row->addSpacing(kSlot + kBadgeOverhang);
    column->addLayout(row);

    GlassSurface::Options options;
    options.tone = GlassTone::onCamera;
    options.opacity = 0.62;
    options.minOpacity = 0.58;
    options.blurSigma = 20;
    options.radii = std::array<qreal, 4>{28, 28, 0, 0};
    options.padding = QMargins(20, 10, 20, 12);
    m_bar = new GlassSurface(content, options, this);
    m_bar->setObjectName(QStringLiteral("scanBottomBar"));

    // Covers the whole layer while visible and, lying on top, also receives the taps meant for the
    // buttons beneath, exit and flash included.
    m_busyLayer = new QWidget(this);
    m_busyLayer->setObjectName(QStringLiteral("scanBusyLayer"));
    m_busyLayer->setAttribute(Qt::WA_StyledBackground);
    m_busyLayer->setStyleSheet(QStringLiteral("#scanBusyLayer { background: rgba(0,0,0,138); }"));
    auto* busyLayout = new QVBoxLayout(m_busyLayer);
    QLabel* saving = textLabel(m_busyLayer, white(0.9), 14, QFont::Normal);
    saving->setText(QStringLiteral("正在保存…"));
    busyLayout->addWidget(saving, 0, Qt::AlignCenter);

    // Has to stay last: it writes to the child widgets created above and lays them out, and their
    // pointers have no default values.
    setInputs(Inputs());
}

void ScanViewfinder::setInputs(const Inputs& inputs)
{
    // Stored before anything else, because layoutParts and paintEvent read the dock reserve from
    // here.
    m_inputs = inputs;
    const bool hasCorners = inputs.corners.has_value();
    m_guide->setCorners(inputs.corners);
    m_hint->setText(scanHintText(inputs.forTable, hasCorners));
    QPalette palette = m_hint->palette();
    palette.setColor(QPalette::WindowText, scanHintColour(hasCorners));
    m_hint->setPalette(palette);
    switch (inputs.flashMode) {
    case NativeFlashMode::Off:
        m_flash->setLook(QStringLiteral("flash_off"), QStringLiteral("闪光灯：关"), false);
        break;
    case NativeFlashMode::Auto:
        m_flash->setLook(QStringLiteral("flash_auto"), QStringLiteral("闪光灯：自动"), true);
        break;
    case NativeFlashMode::Torch:
        m_flash->setLook(QStringLiteral("flash_on"), QStringLiteral("闪光灯：常亮"), true);
        break;
    }
    m_chip->setText(QStringLiteral("%1 页").arg(inputs.pages.size()));
    m_document->setSelected(!inputs.forTable);
    m_table->setSelected(inputs.forTable);
    // Busy: the pill is dimmed and takes no taps, the shutter neither.
    m_document->setEnabled(!inputs.busy);
    m_table->setEnabled(!inputs.busy);
    // Null on the first call only; after that the pill's own effect is found and reused. The pill
    // owns it once it is set.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_pill->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_pill);
        m_pill->setGraphicsEffect(effect);
    }
    effect->setOpacity(inputs.busy ? 0.55 : 1.0);
    m_side->setPages(inputs.pages, inputs.forTable);
    m_shutter->setBusy(inputs.busy);
    m_caption->setText(inputs.forTable ? QStringLiteral("轻触拍下并识别") : QStringLiteral("轻触拍下一页"));
    m_busyLayer->setVisible(inputs.busy);
    // The new texts can change the hint's height and the chip's width, and the dock reserve moves
    // window and bar, so the layout is redone each time.
    layoutParts();
    update();
}

void ScanViewfinder::setPreview(const QImage& frame, const QImage& blurred)
{
    m_frame = frame;
    m_blurred = blurred;
    update();
}

void ScanViewfinder::resizeEvent(QResizeEvent*) { layoutParts(); }

void ScanViewfinder::layoutParts()
{
    const QRect window = previewWindow(size(), m_inputs.dockReserve).toRect();
    m_guide->setGeometry(window);
    // The text wraps, so its height depends on the width, 16 less than the window on either side.
    // The lower bound of 1 keeps the width positive in a tiny window.
    const int hintHeight = m_hint->heightForWidth(std::max(1, window.width() - 32));
    // QRect::bottom() is the last row inside, hence the + 1. A window from 200 to 720 with a hint
    // 20 high puts it at 684, ending 16 above the edge.
    m_hint->setGeometry(window.left() + 16, window.bottom() + 1 - 16 - hintHeight, std::max(0, window.width() - 32), hintHeight);
    m_exit->move(12, 8);
    m_flash->move(12 + 42 + 8, 8);
    // Sized first, since the radius and the position below both use the resulting height.
    m_chip->adjustSize();
    // Fully rounded at whatever height the text gives it.
    m_chip->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0,0,0,107); border: 1px solid rgba(255,255,255,46); padding: 7px 12px; border-radius: %1px; }")
                              .arg(m_chip->height() / 2));
    // Right-aligned with the same margin of 12 as the exit button and centred on the 42-pixel
    // buttons: a chip 30 high lands at y = 14.
    m_chip->move(width() - 12 - m_chip->width(), 8 + (42 - m_chip->height()) / 2);
    const int barHeight = m_bar->sizeHint().height();
    // Ends 8 above the dock reserve, the same gap previewWindow leaves out.
    m_bar->setGeometry(0, height() - (m_inputs.dockReserve + 8) - barHeight, width(), barHeight);
    m_busyLayer->setGeometry(rect());
    m_busyLayer->raise();
}

void ScanViewfinder::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // coverRectFor divides by the height, so an empty area must not reach it.
    if (width() <= 0 || height() <= 0)
        return;
    // The blurred backdrop over the whole area, then the sharp preview in its window.
    if (!m_blurred.isNull())
        p.drawImage(coverRectFor(size()), m_blurred);
    if (!m_frame.isNull()) {
        const QRectF window = previewWindow(size(), m_inputs.dockReserve);
        p.save();
        p.setClipRect(window);
        // The whole frame is scaled into the window; one that is not 3:4 would be stretched, not
        // cropped.
        p.drawImage(window, m_frame);
        p.restore();
    }
}

QRectF coverRectFor(QSizeF page)
{
    // A page wider than 3:4 sets the width, any other the height. 390 × 900 gives 675 × 900
    // starting at x = -142.5; 900 × 600 gives 900 × 1200 starting at y = -300. The page's height
    // must not be 0.
    const qreal width = page.width() / page.height() > 0.75 ? page.width() : page.height() * 0.75;
    const qreal height = width / 0.75;
    return QRectF((page.width() - width) / 2, (page.height() - height) / 2, width, height);
}

#include "moc_scan_viewfinder.cpp"
