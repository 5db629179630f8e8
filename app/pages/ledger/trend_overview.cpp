/*
 * Shows the vehicles' trends as a scrolling list of painted cards, with a warning banner as the
 * first row when the model has one. The model holds the trends and maps rows to them; a row
 * without a trend is the banner. The delegate measures rows in sizeHint() and draws them in
 * paint(), and both take their rectangles from the same geometry functions, so size and drawing
 * agree. Row heights are cached by row number and width, so they must be forgotten before new
 * trends are set. A click, or a key through RowButtons, emits the chosen vehicle's id.
 */
#include "pages/ledger/trend_overview.h"

#include "theme/app_styles.h"
#include "theme/color_constants.h"
#include "pages/ledger/trend_rules.h"
#include "widgets/charts/simple_bar_chart.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/app_icons.h"

#include <QPainter>
#include <QPixmapCache>
#include <QResizeEvent>
#include <algorithm>

namespace {

constexpr int kOverviewRowGap = 6;   // above and below each card: 12 between two
constexpr int kOverviewSide = 12;    // the list's margin left and right
constexpr int kOverviewPad = 14;     // inside a card
constexpr int kOverviewCellGap = 8;  // between spark cells
// Used for pills and summary chips alike, both between neighbours and between wrapped lines.
constexpr int kOverviewPillGap = 6;
constexpr int kOverviewPillHeight = 22;
constexpr int kOverviewChipHeight = 24;
// Fixed height of the banner's title and of its vehicle lines, independent of the font.
constexpr int kOverviewBannerLine = 22;

QFont overviewFont(const QFont& base, int px, QFont::Weight weight = QFont::Normal)
{
    // Sizes are in pixels, so only the family and other traits of the base font carry over.
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// Boxes of `widths` left to right from `origin`, wrapping at `right`; returns the bottom.
int overviewFlow(const QList<int>& widths, int height, int gap, QPoint origin, int right, QList<QRect>& out)
{
    int x = origin.x();
    int y = origin.y();
    for (int w : widths) {
        // A box moves down only if it is not the first on its line; one wider than the whole space
        // then stays where it is instead of leaving an empty line. With three widths of 100, a gap
        // of 8, an origin at 26 and right at 300, the boxes start at 26 and 134, and the third
        // would end at 342, so it wraps back to 26.
        if (x > origin.x() && x + w > right) {
            x = origin.x();
            y += height + gap;
        }
        out << QRect(x, y, w, height);
        x += w + gap;
    }
    // With no boxes nothing is used up, so the caller's position comes back unchanged.
    return widths.isEmpty() ? origin.y() : y + height;
}

QColor overviewTint(ColorRole role, double opacity)
{
    // The opacity replaces the palette colour's own alpha; it does not scale it.
    QColor c = AppColors::color(role);
    c.setAlphaF(opacity);
    return c;
}

// The card's frame with its layered shadows, drawn once per size, kind and palette: painting
// the shadows afresh for every visible card made each scrolled frame slow.
QPixmap overviewCardFrame(QSize row, const QRect& box, bool alert, qreal dpr)
{
    const QColor edge = alert ? AppColors::danger() : AppColors::border();
    // The box is left out of the key because it follows from the row size: it is 24 narrower and
    // 12 lower than the row. The colours are in it, so a palette change finds no stale frame.
    const QString key = QStringLiteral("trendCardFrame/%1x%2/%3/%4/%5/%6")
                            .arg(row.width())
                            .arg(row.height())
                            .arg(AppColors::surface().rgba())
                            .arg(edge.rgba())
                            .arg(alert)
                            .arg(dpr);
    QPixmap frame;
    if (QPixmapCache::find(key, &frame))
        return frame;
    // The pixmap is sized in device pixels but painted in logical ones: a 400 x 200 row at ratio 2
    // gets 800 x 400 pixels. It starts with undefined content, hence the transparent fill.
    frame = QPixmap(row * dpr);
    frame.setDevicePixelRatio(dpr);
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    CardStyle style;
    style.color = AppColors::surface();
    style.borderColor = alert ? overviewTint(ColorRole::Danger, 0.4) : AppColors::border();
    AppStyles::paint(p, QRectF(box), AppStyles::card(style));
    // Painting has to end before the pixmap is copied into the cache.
    p.end();
    QPixmapCache::insert(key, frame);
    return frame;
}

} // namespace

// Lays out one card from top to bottom, with y as the running edge and all rectangles relative to
// the row's top left corner. The texts are measured with the same fonts that paint() uses, so a
// changed size or weight must be changed in both places.
TrendCardGeometry trendCardGeometry(const VehicleTrend& trend, int width, const QFont& base)
{
    TrendCardGeometry g;
    const QFontMetrics titleFm(overviewFont(base, 15, QFont::DemiBold));
    const QFontMetrics smallFm(overviewFont(base, 12));
    const QFontMetrics badgeFm(overviewFont(base, 11, QFont::DemiBold));
    const int left = kOverviewSide + kOverviewPad;
    // On a very narrow view the right edge is held one spark cell from the left, so at least one
    // cell fits on a line.
    const int right = std::max(left + SparkCell::kWidth, width - kOverviewSide - kOverviewPad);
    int y = kOverviewRowGap + kOverviewPad;

    g.chevron = QRect(right - 20, y + 8, 20, 20);
    // The header is filled from the right: chevron, then the badge if there is one, and the title
    // gets what remains. At a width of 400 the chevron starts at 354, so without a badge the title
    // runs from 26 to 348.
    int headerRight = g.chevron.left() - 6;
    if (trend.alerts.hasRisingAlert) {
        const int w = badgeFm.horizontalAdvance(trendrules::cardBadgeText(trend.alerts.maxRepairRisingConsecutive)) + 12;
        g.badge = QRect(headerRight - w, y + 8, w, 20);
        headerRight = g.badge.left() - 8;
    }
    g.title = QRect(left, y, std::max(0, headerRight - left), titleFm.height());
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the edge before
    // the gap of 2.
    y = g.title.bottom() + 1 + 2;
    g.subtitle = QRect(left, y, std::max(0, headerRight - left), smallFm.height());
    y = g.subtitle.bottom() + 1 + 10;

    QList<int> cells(trendrules::sparkSeries(trend).size(), SparkCell::kWidth);
    y = overviewFlow(cells, SparkCell::cellHeight(), kOverviewCellGap, {left, y}, right, g.sparks) + 10;

    QList<int> pillWidths;
    // The 16 added to each text leaves 8 on either side, as paint() centres it.
    for (const trendrules::ChangeText& pill : trendrules::cardPills(trend))
        pillWidths << smallFm.horizontalAdvance(pill.text) + 16;
    // A card without pills also skips the gap after them, so the chips move up.
    if (!pillWidths.isEmpty())
        y = overviewFlow(pillWidths, kOverviewPillHeight, kOverviewPillGap, {left, y}, right, g.pills) + 10;

    QList<int> chipWidths;
    for (const QString& chip : trendrules::summaryChips(trend))
        chipWidths << smallFm.horizontalAdvance(chip) + 20;
    y = overviewFlow(chipWidths, kOverviewChipHeight, kOverviewPillGap, {left, y}, right, g.chips);

    y += kOverviewPad;
    // The box leaves the row gap above and below; the gaps of two neighbouring rows make up the
    // space between their cards.
    g.box = QRect(kOverviewSide, kOverviewRowGap, width - 2 * kOverviewSide, y - kOverviewRowGap);
    g.height = y + kOverviewRowGap;
    return g;
}

// Lays out the banner with a title and one line per flagged vehicle. For two vehicles the title
// starts at 18 and the lines at 44 and 66; the box ends at 98 and the row is 104 high.
TrendBannerGeometry trendBannerGeometry(int flagged, int width, const QFont& base)
{
    TrendBannerGeometry g;
    const int left = kOverviewSide + 12;
    const int inner = std::max(0, width - 2 * kOverviewSide - 24);
    int y = kOverviewRowGap + 12;
    g.title = QRect(left, y, inner, kOverviewBannerLine);
    y += kOverviewBannerLine + 4;
    for (int i = 0; i < flagged; ++i) {
        g.lines << QRect(left, y, inner, kOverviewBannerLine);
        y += kOverviewBannerLine;
    }
    y += 10;
    g.box = QRect(kOverviewSide, kOverviewRowGap, width - 2 * kOverviewSide, y - kOverviewRowGap);
    g.height = y + kOverviewRowGap;
    // The line heights are fixed, so the font does not affect the result.
    Q_UNUSED(base);
    return g;
}

// ---- model ----

void TrendOverviewModel::setTrends(const QList<VehicleTrend>& trends)
{
    // The reset brackets both lists, so views do not see new trends with old flags.
    beginResetModel();
    m_trends = trends;
    // The flagged entries point into m_trends, so they are valid only until that list is replaced
    // or changed, and are rebuilt with it. The const loop keeps the list from detaching, which
    // would move its elements.
    m_flagged.clear();
    for (const VehicleTrend& t : std::as_const(m_trends))
        if (t.alerts.hasRisingAlert)
            m_flagged << &t;
    endResetModel();
}

const VehicleTrend* TrendOverviewModel::trendAt(int row) const
{
    // With a banner, row 0 gives -1 and so null, and row 1 gives the first trend. Null thus means
    // the banner or a row out of range.
    const int i = row - (hasBanner() ? 1 : 0);
    return i >= 0 && i < m_trends.size() ? &m_trends[i] : nullptr;
}

int TrendOverviewModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: items have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_trends.size()) + (hasBanner() ? 1 : 0);
}

QVariant TrendOverviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const VehicleTrend* t = trendAt(index.row());
    if (role == IsBannerRole)
        return t == nullptr;
    if (!t) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("维修费连续上涨预警");
        if (role == Qt::AccessibleDescriptionRole) {
            // The banner is one row, so its description must name every flagged vehicle that the
            // painting shows on separate lines.
            QStringList lines;
            for (const VehicleTrend* f : m_flagged)
                lines << f->vehicleDisplay() + QLatin1Char(' ')
                             + trendrules::bannerRunText(f->alerts.maxRepairRisingConsecutive);
            return lines.join(QStringLiteral("；"));
        }
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return t->vehicleDisplay();
    case Qt::AccessibleDescriptionRole: {
        // The card is only painted and has no child widgets, so its texts are gathered here for
        // screen readers.
        QStringList parts{trendrules::cardSubtitle(*t)};
        if (t->alerts.hasRisingAlert)
            parts << trendrules::cardBadgeText(t->alerts.maxRepairRisingConsecutive);
        for (const trendrules::ChangeText& pill : trendrules::cardPills(*t))
            parts << pill.text;
        parts << trendrules::summaryChips(*t);
        return parts.join(QStringLiteral("，"));
    }
    case VehicleIdRole:
        return t->vehicleId;
    default:
        return {};
    }
}

// ---- delegate ----

QSize TrendCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The viewport's width is what a row really gets; without a view the option's width is used,
    // but at least 320.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : std::max(option.rect.width(), 320);
    // The wrapping depends on the width, so a new width makes all cached heights wrong.
    if (width != m_width) {
        m_heights.clear();
        m_width = width;
    }
    const auto it = m_heights.constFind(index.row());
    if (it != m_heights.constEnd())
        return {width, *it};
    // The cast requires the list to use TrendOverviewModel directly; a proxy model in between
    // would break it, here and in paint().
    const auto* model = static_cast<const TrendOverviewModel*>(index.model());
    const VehicleTrend* t = model->trendAt(index.row());
    const int h = t ? trendCardGeometry(*t, width, option.font).height
                    : trendBannerGeometry(int(model->flagged().size()), width, option.font).height;
    m_heights.insert(index.row(), h);
    return {width, h};
}

void TrendCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = static_cast<const TrendOverviewModel*>(index.model());
    const VehicleTrend* t = model->trendAt(index.row());
    p->save();
    // The geometry starts at 0,0, so the painter is moved to the row; the save and restore around
    // it keep the shift from reaching the next row.
    p->translate(option.rect.topLeft());
    p->setRenderHint(QPainter::Antialiasing);
    const int width = option.rect.width();

    if (!t) {
        const TrendBannerGeometry g = trendBannerGeometry(int(model->flagged().size()), width, option.font);
        p->setPen(QPen(overviewTint(ColorRole::Danger, 0.3), 1));
        p->setBrush(overviewTint(ColorRole::Danger, 0.08));
        // The half-pixel inset centres the 1 pixel pen on whole pixels, which keeps the straight
        // edges sharp.
        p->drawRoundedRect(QRectF(g.box).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        AppIcons::paint(*p, QRectF(g.title.left(), g.title.top() + 2, 18, 18), QStringLiteral("warning"),
                        AppColors::danger());
        p->setFont(overviewFont(option.font, 14, QFont::DemiBold));
        p->setPen(AppColors::danger());
        p->drawText(g.title.adjusted(24, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("维修费连续上涨预警"));
        p->setFont(overviewFont(option.font, 13));
        for (int i = 0; i < g.lines.size(); ++i) {
            // The geometry was made with the size of this same list, so the line index also fits
            // it.
            const VehicleTrend* f = model->flagged()[i];
            const QRect line = g.lines[i];
            p->setPen(Qt::NoPen);
            p->setBrush(AppColors::danger());
            p->drawEllipse(QPointF(line.left() + 9, line.center().y() + 0.5), 3, 3);
            const QString name = f->vehicleDisplay();
            // Measured with the 13 pixel font set above, so that the run text starts 8 pixels
            // after the name.
            const int nameWidth = p->fontMetrics().horizontalAdvance(name);
            p->setPen(AppColors::text());
            p->drawText(line.adjusted(24, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, name);
            p->setPen(AppColors::danger());
            p->drawText(line.adjusted(24 + nameWidth + 8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                        trendrules::bannerRunText(f->alerts.maxRepairRisingConsecutive));
        }
        p->restore();
        return;
    }

    const TrendCardGeometry g = trendCardGeometry(*t, width, option.font);
    // The frame comes first because it holds the card's background. The device's ratio picks a
    // pixmap of matching sharpness, with 1.0 when there is no device.
    p->drawPixmap(0, 0, overviewCardFrame(QSize(width, g.height), g.box, t->alerts.hasRisingAlert,
                                          p->device() ? p->device()->devicePixelRatioF() : 1.0));
    // Hover is a faint layer between the frame and the text, so the cached frame serves both
    // states.
    if (option.state & QStyle::State_MouseOver) {
        p->setPen(Qt::NoPen);
        p->setBrush(overviewTint(ColorRole::Gold, 0.05));
        p->drawRoundedRect(QRectF(g.box), 10, 10);
    }
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(overviewTint(ColorRole::Gold, 0.7), 1.5));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(g.box).adjusted(1, 1, -1, -1), 10, 10);
    }

    p->setFont(overviewFont(option.font, 15, QFont::DemiBold));
    p->setPen(AppColors::text());
    p->drawText(g.title, Qt::AlignVCenter | Qt::AlignLeft,
                p->fontMetrics().elidedText(t->vehicleDisplay(), Qt::ElideRight, g.title.width()));
    const QFont small = overviewFont(option.font, 12);
    p->setFont(small);
    p->setPen(AppColors::text2());
    p->drawText(g.subtitle, Qt::AlignVCenter | Qt::AlignLeft,
                p->fontMetrics().elidedText(trendrules::cardSubtitle(*t), Qt::ElideRight, g.subtitle.width()));
    // The geometry sets the badge only for a rising alert; otherwise the rectangle is empty.
    if (!g.badge.isEmpty()) {
        p->setPen(Qt::NoPen);
        p->setBrush(overviewTint(ColorRole::Danger, 0.15));
        p->drawRoundedRect(QRectF(g.badge), 6, 6);
        p->setFont(overviewFont(option.font, 11, QFont::DemiBold));
        p->setPen(AppColors::danger());
        p->drawText(g.badge, Qt::AlignCenter, trendrules::cardBadgeText(t->alerts.maxRepairRisingConsecutive));
    }
    AppIcons::paint(*p, QRectF(g.chevron), QStringLiteral("chevron_right"), AppColors::text2());

    const QList<trendrules::SparkSeries> sparks = trendrules::sparkSeries(*t);
    // The series come from the same function that the geometry counted, so index i names the same
    // cell in both; the second bound guards the rectangle list.
    for (int i = 0; i < sparks.size() && i < g.sparks.size(); ++i)
        SparkCell::paintCell(*p, QRectF(g.sparks[i]), sparks[i].caption, sparks[i].values,
                             AppColors::color(sparks[i].color), option.font);

    // The badge may have left another font on the painter, and the pill widths were measured with
    // the small one.
    p->setFont(small);
    const QList<trendrules::ChangeText> pills = trendrules::cardPills(*t);
    for (int i = 0; i < pills.size() && i < g.pills.size(); ++i) {
        p->setPen(Qt::NoPen);
        p->setBrush(overviewTint(pills[i].color, 0.1));
        p->drawRoundedRect(QRectF(g.pills[i]), 6, 6);
        p->setPen(AppColors::color(pills[i].color));
        p->drawText(g.pills[i], Qt::AlignCenter, pills[i].text);
    }
    const QStringList chips = trendrules::summaryChips(*t);
    for (int i = 0; i < chips.size() && i < g.chips.size(); ++i) {
        p->setPen(Qt::NoPen);
        p->setBrush(AppColors::surface2());
        p->drawRoundedRect(QRectF(g.chips[i]), 6, 6);
        p->setPen(AppColors::text2());
        p->drawText(g.chips[i], Qt::AlignCenter, chips[i]);
    }
    p->restore();
}

// ---- list ----

TrendOverviewList::TrendOverviewList(QWidget* parent)
    : QListView(parent), m_model(new TrendOverviewModel(this)), m_delegate(new TrendCardDelegate(this))
{
    setObjectName(QStringLiteral("trendOverviewList"));
    setAccessibleName(QStringLiteral("全部车辆"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Hover tracking lets a card show its mouse-over layer without a pressed button.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    // The list paints no background of its own, so what lies behind shows between the cards.
    setStyleSheet(QStringLiteral("QListView { background: transparent; } QListView::item { background: transparent; }"));
    viewport()->setCursor(Qt::PointingHandCursor);
    auto choose = [this](const QModelIndex& index) {
        // The banner has no trend, so choosing it emits nothing.
        if (const VehicleTrend* t = m_model->trendAt(index.row()))
            Q_EMIT vehicleChosen(t->vehicleId);
    };
    // Choosing the vehicle shown already changes nothing. Enter, Space and a card's
    // accessibility action choose as a click does.
    connect(this, &QListView::clicked, this, choose);
    RowButtons::Hooks hooks;
    hooks.click = [this, choose](int row) { choose(m_model->index(row, 0)); };
    RowButtons::attach(this, std::move(hooks));
}

void TrendOverviewList::setTrends(const QList<VehicleTrend>& trends)
{
    // Heights are remembered by row number, so they must go before the model reset, after which
    // the view asks for sizes again.
    m_delegate->forget();
    m_model->setTrends(trends);
}

void TrendOverviewList::resizeEvent(QResizeEvent* event)
{
    // Only the width affects the wrapping; a change of height keeps the cache and needs no new
    // item layout.
    if (event->size().width() != event->oldSize().width()) {
        m_delegate->forget();
        scheduleDelayedItemsLayout();
    }
    QListView::resizeEvent(event);
}

#include "moc_trend_overview.cpp"
