/*
 * Presents each vehicle's maintenance state as a painted card and turns clicks and keys on the
 * cards into dialogs. The page reads the status list from the store, and render() hands it to the
 * model, which prepares one content record per row. Painting, size hints and hit tests place a
 * card's parts through planCard(), so the buttons react where they are drawn. The view reports a
 * row by signal, and the page opens the matching dialog for it. Overdue cards share one breath
 * value, passed from the animation through the page to the board, which repaints just those cells.
 */
#include "pages/ledger/maintenance_page.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/ledger/maintenance_dialogs.h"
#include "providers/auth_provider.h"
#include "providers/maintenance_provider.h"
#include "services/download_service.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include "services/export_body.h"

#include <algorithm>

namespace {

constexpr int kBoardSide = 10;  // list padding left and right
constexpr int kBoardGap = 4;    // half the space between cards
constexpr int kBoardPad = 12;   // inside a card
constexpr int kChipGap = 8;
constexpr int kChipHeight = 16;
constexpr int kButtonHeight = 28;
constexpr int kBreathHalfMs = 1100;

QColor boardAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return c;
}

// Card contents keep colour roles, not colours. Resolving a role here, at paint time, lets a
// repaint use whichever palette is active without rebuilding the model.
QColor roleColor(ColorRole role)
{
    return AppColors::active().color(role);
}

// Besides the three named states, other text falls through to the muted colour, "none" included.
// boardStatusLabel() falls back in the same way, so colour and badge agree.
ColorRole boardStatusColor(const QString& status)
{
    if (status == u"overdue")
        return ColorRole::Danger;
    if (status == u"soon")
        return ColorRole::Warning;
    if (status == u"normal")
        return ColorRole::Success;
    return ColorRole::Text2;
}

QString boardStatusLabel(const QString& status)
{
    if (status == u"overdue")
        return QStringLiteral("已过期");
    if (status == u"soon")
        return QStringLiteral("即将到期");
    if (status == u"normal")
        return QStringLiteral("正常");
    return QStringLiteral("未设置");
}

// The shortest text that reads back as the same number, a whole one with ".0" (8000 → 8000.0).
QString shortestReal(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QFont chipFont() { return appFont(11); }
QFont buttonFont() { return appFont(12); }
QFont badgeFont() { return appFont(13, QFont::DemiBold); }
QFont titleFont() { return appFont(14, QFont::DemiBold); }

// Icon 12, gap 3, then the text. paintChip() starts its text 15 px in, so both must change
// together or the text will run past its box.
int chipWidth(const MaintenanceChip& chip)
{
    return 12 + 3 + QFontMetrics(chipFont()).horizontalAdvance(chip.text);
}

// The chips from `left`, wrapping at `right`; their boxes, and the height used.
QList<QRect> flowChips(const QList<MaintenanceChip>& chips, int left, int right, int top, int* height)
{
    // The boxes are in the order of the chips, one for each, and paint() relies on that to pair
    // them by index.
    QList<QRect> boxes;
    int x = left;
    int y = top;
    for (const MaintenanceChip& chip : chips) {
        const int w = chipWidth(chip);
        // The first chip of a line stays there even when it is wider than the line; without the x
        // > left test it would wrap and leave an empty line above it. With left 22 and right 200,
        // a chip at x 150 that is 60 wide ends at 210 and moves to the next line, 20 px lower.
        if (x > left && x + w > right) {
            x = left;
            y += kChipHeight + 4;
        }
        boxes << QRect(x, y, w, kChipHeight);
        x += w + kChipGap;
    }
    *height = chips.isEmpty() ? 0 : y + kChipHeight - top;
    return boxes;
}

// Icon 14, gap 4, the text and 24 px of padding. paintCardButton() centres the content, which
// leaves 12 px on each side.
int buttonWidth(const QString& text)
{
    return 14 + 4 + QFontMetrics(buttonFont()).horizontalAdvance(text) + 24;
}

// Where everything of a card sits, for painting; positions relative to the cell.
struct CardPlan {
    MaintenanceBoardView::Geometry geometry;
    QRect badge;
    QRect title;
    QRect model;
    QRect progressLabel;
    QRect progressBar;
    // Parallel to the figures and remaining lists of the content: box i belongs to chip i.
    QList<QRect> figures;
    QList<QRect> remaining;
};

// Walks down the card with y as the running top edge. At a cell width of 400, with a model line,
// progress and one line of chips in both groups, y goes 16, 62, 88, 112, 138 and ends at 178; the
// card is then 174 px high and the cell 182. The result depends on content, width and fonts alone,
// so repeated calls agree.
CardPlan planCard(const MaintenanceCardContent& c, int cellWidth)
{
    CardPlan plan;
    const int cardLeft = kBoardSide;
    // The lower bound of 120 keeps the card from collapsing in a very narrow cell; the card may
    // then be wider than its cell.
    const int cardWidth = std::max(120, cellWidth - 2 * kBoardSide);
    const int left = cardLeft + kBoardPad;
    const int right = cardLeft + cardWidth - kBoardPad;
    int y = kBoardGap + kBoardPad;

    // The badge is measured first because it takes its full width; the title gets what is left of
    // it less an 8 px gap, down to 0, and is elided when painted.
    const int badgeWidth = QFontMetrics(badgeFont()).horizontalAdvance(c.badge) + 16;
    plan.badge = QRect(right - badgeWidth, y, badgeWidth, 22);
    plan.title = QRect(left, y, std::max(0, plan.badge.left() - 8 - left), 20);
    int heading = 20;
    if (!c.model.isEmpty()) {
        plan.model = QRect(left, y + 20, plan.title.width(), 16);
        heading += 16;
    }
    // The taller of heading and badge decides. Without a model line that is the badge, 22 against
    // 20; with one it is the heading, 36.
    y += std::max(heading, plan.badge.height()) + 10;

    if (c.progress) {
        const int labelWidth = QFontMetrics(chipFont()).horizontalAdvance(QStringLiteral("保养进度"));
        plan.progressLabel = QRect(left, y, labelWidth, 16);
        plan.progressBar = QRect(left + labelWidth + 8, y + 5, std::max(0, right - left - labelWidth - 8), 6);
        y += 16 + 10;
    }
    // An empty group uses no height, but the spacing after it stays.
    int used = 0;
    plan.figures = flowChips(c.figures, left, right, y, &used);
    y += used + 8;
    plan.remaining = flowChips(c.remaining, left, right, y, &used);
    y += used + 10;

    const int recordWidth = buttonWidth(QStringLiteral("记录保养"));
    const int historyWidth = buttonWidth(QStringLiteral("历史"));
    // The buttons are laid out from the right edge: record first, then history 8 px to its left.
    plan.geometry.record = QRect(right - recordWidth, y, recordWidth, kButtonHeight);
    plan.geometry.history = QRect(plan.geometry.record.left() - 8 - historyWidth, y, historyWidth, kButtonHeight);
    y += kButtonHeight + kBoardPad;
    plan.geometry.card = QRect(cardLeft, kBoardGap, cardWidth, y - kBoardGap);
    plan.geometry.cellHeight = y + kBoardGap;
    return plan;
}

void paintChip(QPainter& p, const QRect& box, const MaintenanceChip& chip)
{
    const QColor color = roleColor(chip.color.value_or(ColorRole::Text2));
    AppIcons::paint(p, QRectF(box.left(), box.top() + (box.height() - 12) / 2.0, 12, 12), chip.icon, color);
    p.setFont(chipFont());
    p.setPen(color);
    p.drawText(box.adjusted(15, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, chip.text);
}

void paintCardButton(QPainter& p, const QRect& box, const QString& icon, const QString& text, bool filled)
{
    QPainterPath path;
    // The half-pixel inset puts the 1 px outline on pixel centres, so it stays sharp and inside
    // the box.
    path.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    QColor ink = AppColors::text2();
    if (filled) {
        p.fillPath(path, AppColors::gold());
        ink = AppColors::bg();
    } else {
        p.setPen(QPen(AppColors::border(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    const QFont font = buttonFont();
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    // Centres icon, gap and text as one block. For a text 48 px wide the box is 90, the block 66,
    // and the icon starts 12 px in.
    const int contentLeft = box.left() + (box.width() - (14 + 4 + textWidth)) / 2;
    AppIcons::paint(p, QRectF(contentLeft, box.top() + (box.height() - 14) / 2.0, 14, 14), icon, ink);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRect(contentLeft + 18, box.top(), textWidth + 2, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

class MaintenanceCardDelegate : public QStyledItemDelegate {
public:
    explicit MaintenanceCardDelegate(MaintenanceBoardView* view) : QStyledItemDelegate(view), m_view(view) {}

    // Takes the width from the viewport, as the height depends on how the chips wrap there. The
    // view must use a MaintenanceBoardModel directly: behind a proxy model the cast would yield
    // null.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const auto* model = qobject_cast<const MaintenanceBoardModel*>(index.model());
        const int width = m_view->viewport()->width();
        return {width, planCard(model->content(index.row()), width).geometry.cellHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* model = qobject_cast<const MaintenanceBoardModel*>(index.model());
        const MaintenanceStatus& status = model->status(index.row());
        const MaintenanceCardContent& c = model->content(index.row());
        const CardPlan plan = planCard(c, option.rect.width());
        p->save();
        // The clip is set before the translation because option.rect is in viewport coordinates.
        // It also keeps the glow inside its own cell, which is why setBreath() need not repaint
        // the neighbours.
        p->setClipRect(option.rect);
        p->translate(option.rect.topLeft());
        p->setRenderHint(QPainter::Antialiasing);
        const QColor statusColor = roleColor(c.statusColor);
        const QRectF card(plan.geometry.card);

        // Outline and glow by status; only overdue cards follow the breath.
        BoxDecoration box;
        box.color = AppColors::surface();
        box.radius = 8;
        if (status.status == u"overdue") {
            // From v 0 to 1 the glow's alpha goes from 0.1 to 0.42, its spread from 0.5 to 2 px,
            // and the border's alpha from 0.45 to 0.95. The glow is painted before the card, whose
            // surface then covers its middle.
            const qreal v = m_view->breath();
            BoxDecoration glow;
            glow.radius = 8;
            glow.shadows = {BoxShadow{boardAlpha(AppColors::danger(), 0.1 + 0.32 * v), {}, (10 + 12 * v) / 2}};
            const qreal spread = 0.5 + 1.5 * v;
            AppStyles::paint(*p, card.adjusted(-spread, -spread, spread, spread), glow);
            box.border = BoxBorder{boardAlpha(AppColors::danger(), 0.45 + 0.5 * v), 1};
        } else if (status.isAlert()) {
            box.border = BoxBorder{boardAlpha(statusColor, 0.5), 1};
        } else {
            box.border = BoxBorder{AppColors::border(), 1};
        }
        // Focus overrides the border of every status. With selection switched off, this gold
        // outline is what shows keyboard users the current card; an overdue card keeps its glow
        // around it.
        if (option.state & QStyle::State_HasFocus)
            box.border = BoxBorder{AppColors::gold(), 1.5};
        AppStyles::paint(*p, card, box);

        // Heading.
        p->setFont(titleFont());
        p->setPen(AppColors::text());
        p->drawText(plan.title, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(titleFont()).elidedText(c.title, Qt::ElideRight, plan.title.width()));
        if (!c.model.isEmpty()) {
            p->setFont(chipFont());
            p->setPen(AppColors::text2());
            p->drawText(plan.model, Qt::AlignVCenter | Qt::AlignLeft,
                        QFontMetrics(chipFont()).elidedText(c.model, Qt::ElideRight, plan.model.width()));
        }
        QPainterPath badge;
        badge.addRoundedRect(QRectF(plan.badge).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p->fillPath(badge, boardAlpha(statusColor, 0.12));
        p->setPen(QPen(boardAlpha(statusColor, 0.3), 1));
        p->drawPath(badge);
        p->setFont(badgeFont());
        p->setPen(statusColor);
        p->drawText(plan.badge, Qt::AlignCenter, c.badge);

        // Progress.
        if (c.progress) {
            p->setFont(chipFont());
            p->setPen(AppColors::text2());
            p->drawText(plan.progressLabel, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("保养进度"));
            QPainterPath track;
            track.addRoundedRect(QRectF(plan.progressBar), 4, 4);
            p->fillPath(track, AppColors::surface2());
            // Progress can reach 1.2, but the bar is full at 1.0. At 0 no bar is drawn, just the
            // track.
            const qreal filled = plan.progressBar.width() * std::min(1.0, *c.progress);
            if (filled > 0) {
                QPainterPath bar;
                bar.addRoundedRect(QRectF(plan.progressBar.left(), plan.progressBar.top(), filled, 6), 4, 4);
                // The colour follows the server's status, not the length of the bar, so it matches
                // the badge even if the two seem to disagree.
                const ColorRole barColor = status.status == u"overdue" ? ColorRole::Danger
                                           : status.status == u"soon" ? ColorRole::Warning
                                                                      : ColorRole::Success;
                p->fillPath(bar, roleColor(barColor));
            }
        }

        for (int i = 0; i < c.figures.size(); ++i)
            paintChip(*p, plan.figures[i], c.figures[i]);
        for (int i = 0; i < c.remaining.size(); ++i)
            paintChip(*p, plan.remaining[i], c.remaining[i]);

        paintCardButton(*p, plan.geometry.history, QStringLiteral("history"), QStringLiteral("历史"), false);
        paintCardButton(*p, plan.geometry.record, QStringLiteral("check"), QStringLiteral("记录保养"), true);
        p->restore();
    }

private:
    MaintenanceBoardView* m_view;
};

} // namespace

// ---- card content -----------------------------------------------------------------------------

MaintenanceCardContent MaintenanceCardContent::of(const MaintenanceStatus& s)
{
    MaintenanceCardContent c;
    c.title = s.plateNumber + QStringLiteral(" (") + s.vehicleType + QStringLiteral(")");
    c.model = s.model.value_or(QString());
    c.badge = boardStatusLabel(s.status);
    c.statusColor = boardStatusColor(s.status);
    // Progress needs an hours schedule that has been set. The test for a positive interval also
    // guards the division below.
    if (!s.isDateMode() && s.status != u"none" && s.maintenanceIntervalHours > 0) {
        // The current interval began at next minus interval. With next 8000, interval 500 and
        // current 7750, it began at 7500, so 250 hours are done and progress is 0.5. At 8200 hours
        // the ratio is 1.4 and is capped at 1.2; a reading before the start gives 0.
        const double done = s.currentHours - (s.nextMaintenanceHours - s.maintenanceIntervalHours);
        c.progress = std::clamp(done / s.maintenanceIntervalHours, 0.0, 1.2);
    }
    if (s.isDateMode()) {
        // A missing date and an empty one are treated alike: the chip says 未设置 and the date
        // formatter is not called.
        const QString next = s.nextMaintenanceDate.value_or(QString());
        c.figures << MaintenanceChip{QStringLiteral("calendar_today"),
                                     QStringLiteral("周期 %1个月").arg(s.maintenanceIntervalMonths), {}}
                  << MaintenanceChip{QStringLiteral("flag"),
                                     QStringLiteral("下次 ")
                                         + (next.isEmpty() ? QStringLiteral("未设置") : TimeFmt::dateOnly(next)),
                                     {}};
        // A reading of 0 km or less counts as not known and gets no chip.
        if (s.currentKm > 0)
            c.figures << MaintenanceChip{QStringLiteral("route"), shortestReal(s.currentKm) + QStringLiteral("km"), {}};
    } else {
        // The current reading keeps one decimal; interval and next are rounded to whole hours.
        // 7750 shows as 7750.0h, a next value of 7999.6 as 8000h.
        c.figures << MaintenanceChip{QStringLiteral("speed"),
                                     QStringLiteral("当前 %1h").arg(QString::number(s.currentHours, 'f', 1)), {}}
                  << MaintenanceChip{QStringLiteral("settings"),
                                     QStringLiteral("周期 %1h").arg(QString::number(s.maintenanceIntervalHours, 'f', 0)),
                                     {}}
                  << MaintenanceChip{QStringLiteral("flag"),
                                     QStringLiteral("下次 %1h").arg(QString::number(s.nextMaintenanceHours, 'f', 0)), {}};
    }
    const QString icon = s.status == u"overdue" ? QStringLiteral("warning")
                         : s.status == u"soon"  ? QStringLiteral("schedule")
                                                : QStringLiteral("check_circle");
    // Added for every status, so remaining is never empty; data() takes its first entry without
    // checking.
    c.remaining << MaintenanceChip{icon, s.remainingDisplay(), c.statusColor};
    const QString last = s.lastMaintenanceDate.value_or(QString());
    if (!last.isEmpty())
        c.remaining << MaintenanceChip{QStringLiteral("history"), QStringLiteral("上次 ") + TimeFmt::dateOnly(last), {}};
    return c;
}

// ---- model ------------------------------------------------------------------------------------

void MaintenanceBoardModel::setStatuses(const QList<MaintenanceStatus>& statuses)
{
    // The three lists are rebuilt together inside the reset, so a row number means the same
    // vehicle in each of them. Preparing texts here spares the delegate from formatting them on
    // each size hint and paint. A reset also drops the view's current row, which is why the page
    // avoids needless calls.
    beginResetModel();
    m_statuses = statuses;
    m_contents.clear();
    m_overdueRows.clear();
    for (int i = 0; i < m_statuses.size(); ++i) {
        m_contents << MaintenanceCardContent::of(m_statuses[i]);
        if (m_statuses[i].status == u"overdue")
            m_overdueRows << i;
    }
    endResetModel();
}

int MaintenanceBoardModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: an item has no children, so a valid parent reports no rows.
    return parent.isValid() ? 0 : int(m_statuses.size());
}

QVariant MaintenanceBoardModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_statuses.size())
        return {};
    const MaintenanceCardContent& c = m_contents[index.row()];
    switch (role) {
    // The view's type-to-find also searches the display text, so typing the start of a plate moves
    // to its card.
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_statuses[index.row()].plateNumber;
    case Qt::AccessibleDescriptionRole:
        return c.badge + QStringLiteral("，") + c.remaining.first().text;
    default:
        return {};
    }
}

// ---- board view -------------------------------------------------------------------------------

MaintenanceBoardView::MaintenanceBoardView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("maintenanceBoard"));
    setAccessibleName(QStringLiteral("车辆保养列表"));
    // Heights differ between cards with the model line, the progress row and the wrapping of
    // chips, so one measured item cannot stand for the rest.
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setResizeMode(QListView::Adjust);
    // Without tracking, move events arrive only while a button is held, and the hand cursor over
    // the card buttons would not appear.
    setMouseTracking(true);
    // 6 px here plus the 4 px each cell leaves around its card give 10 px above the first card and
    // below the last, the same as at the sides.
    setViewportMargins(0, kBoardSide - kBoardGap, 0, kBoardSide - kBoardGap);
    viewport()->setAutoFillBackground(false);
    setItemDelegate(new MaintenanceCardDelegate(this));
    // The card takes no click of its own: Enter or Space records a maintenance, H (or the menu of
    // the card's buttons) opens its history.
    RowButtons::Hooks hooks;
    // The rectangles are computed on each call, so they follow scrolling and resizing. The names
    // double as identifiers: press compares against 历史 and treats any other name as the record
    // button, so a renamed or added button must be changed there too.
    hooks.buttons = [this](int row) {
        return QList<RowButton>{{QStringLiteral("历史"), historyButtonRect(row)},
                                {QStringLiteral("记录保养"), recordButtonRect(row)}};
    };
    hooks.press = [this](int row, const QString& name) {
        if (name == u"历史")
            Q_EMIT historyRequested(row);
        else
            Q_EMIT recordRequested(row);
    };
    hooks.defaultButton = [](int) { return QStringLiteral("记录保养"); };
    RowButtons::attach(this, std::move(hooks));
}

// Runs the full plan and returns the part needed for hit tests. It needs no view, but text is
// measured, so an application with fonts must exist.
MaintenanceBoardView::Geometry MaintenanceBoardView::geometryFor(const MaintenanceCardContent& content, int cellWidth)
{
    return planCard(content, cellWidth).geometry;
}

namespace {

// `part` of a row's card, in viewport coordinates; empty for a row that does not exist.
QRect boardPartRect(const MaintenanceBoardView* view, int row, QRect MaintenanceBoardView::Geometry::*part)
{
    // The member pointer lets the three public accessors share one lookup. The plan is made at the
    // cell's own width, as in paint(), and then moved to where the cell lies; for a row scrolled
    // out of sight the result lies outside the viewport.
    const auto* model = qobject_cast<const MaintenanceBoardModel*>(view->model());
    if (!model || row < 0 || row >= model->rowCount())
        return {};
    const QRect cell = view->visualRect(model->index(row, 0));
    return (MaintenanceBoardView::geometryFor(model->content(row), cell.width()).*part).translated(cell.topLeft());
}

} // namespace

QRect MaintenanceBoardView::cardRect(int row) const
{
    return boardPartRect(this, row, &Geometry::card);
}

QRect MaintenanceBoardView::historyButtonRect(int row) const
{
    return boardPartRect(this, row, &Geometry::history);
}

QRect MaintenanceBoardView::recordButtonRect(int row) const
{
    return boardPartRect(this, row, &Geometry::record);
}

void MaintenanceBoardView::setBreath(qreal value)
{
    // Stored before the model is checked, so a later paint for any reason uses the latest value.
    m_breath = value;
    const auto* cards = qobject_cast<const MaintenanceBoardModel*>(model());
    if (!cards)
        return;
    const QRect visible = viewport()->rect();
    // Runs on each step of the breath, so it touches just the overdue rows and skips those outside
    // the viewport.
    for (int row : cards->overdueRows()) {
        const QRect r = visualRect(cards->index(row, 0));
        if (r.intersects(visible))
            viewport()->update(r);
    }
}

void MaintenanceBoardView::mouseReleaseEvent(QMouseEvent* e)
{
    const QModelIndex index = indexAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && index.isValid()) {
        const QPoint at = e->position().toPoint();
        if (historyButtonRect(index.row()).contains(at))
            Q_EMIT historyRequested(index.row());
        else if (recordButtonRect(index.row()).contains(at))
            Q_EMIT recordRequested(index.row());
        // A left release on a card ends here even beside the buttons, so the base view emits no
        // clicked signal for it. Releases on empty space and of other mouse buttons go on to the
        // base class.
        e->accept();
        return;
    }
    QListView::mouseReleaseEvent(e);
}

void MaintenanceBoardView::mouseMoveEvent(QMouseEvent* e)
{
    const QModelIndex index = indexAt(e->position().toPoint());
    const QPoint at = e->position().toPoint();
    const bool onButton = index.isValid()
                          && (historyButtonRect(index.row()).contains(at) || recordButtonRect(index.row()).contains(at));
    viewport()->setCursor(onButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(e);
}

void MaintenanceBoardView::keyPressEvent(QKeyEvent* e)
{
    const QModelIndex current = currentIndex();
    // With a current card, H is taken before the base class could use it for type-to-find. Without
    // one it is passed on like any other key.
    if (current.isValid() && e->key() == Qt::Key_H) {
        Q_EMIT historyRequested(current.row());
        return;
    }
    QListView::keyPressEvent(e);
}

void MaintenanceBoardView::resizeEvent(QResizeEvent* e)
{
    QListView::resizeEvent(e);
    // Heights follow the width where chips wrap.
    scheduleDelayedItemsLayout();
}

// ---- page -------------------------------------------------------------------------------------

MaintenancePage::MaintenancePage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("maintenancePage"));
    setProperty("bg", QStringLiteral("bg"));
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    Store* store = m_ctx.store;
    PageHead head = addPageHead(this, QStringLiteral("保养管理"), m_ctx.router,
                                [store] { store->invalidate(maintenanceStatusListProvider); });
    m_refresh = head.refresh;
    m_export = new IconButton(QStringLiteral("download"), ColorRole::Text, QStringLiteral("导出保养记录"));
    m_export->setObjectName(QStringLiteral("maintenanceExportButton"));
    head.bar->addAction(m_export);
    connect(m_export, &QToolButton::clicked, this, [this] { spawn(this, exportRecords()); });

    auto* listPage = new QWidget;
    m_listStack = new QStackedLayout(listPage);
    m_model = new MaintenanceBoardModel(this);
    m_board = new MaintenanceBoardView;
    m_board->setModel(m_model);
    // render() selects the stack's pages by position: the board is 0 and the empty state, added
    // next, is 1.
    m_listStack->addWidget(m_board);
    m_empty = new EmptyState(QStringLiteral("暂无车辆"), QStringLiteral("build"));
    m_empty->setObjectName(QStringLiteral("maintenanceEmpty"));
    m_listStack->addWidget(m_empty);
    connect(m_board, &MaintenanceBoardView::historyRequested, this, &MaintenancePage::openHistory);
    connect(m_board, &MaintenanceBoardView::recordRequested, this, &MaintenancePage::openRecordDialog);

    m_view = new AsyncView(listPage, this);
    m_view->setObjectName(QStringLiteral("maintenanceListView"));
    // A failed list is kept until invalidated: 重试 fetches it again.
    connect(m_view, &AsyncView::retryRequested, this, [store] { store->invalidate(maintenanceStatusListProvider); });
    head.column->addWidget(m_view, 1);

    // One breath for every overdue card: 0 to 1 in 1100 ms and back, without end.
    m_breath = new QVariantAnimation(this);
    m_breath->setStartValue(0.0);
    m_breath->setKeyValueAt(0.5, 1.0);
    // Start and end are equal, so the endless loop has no jump where it begins again.
    m_breath->setEndValue(0.0);
    // The duration covers both halves, 2200 ms: the value is 0.5 at 550 ms, 1 at 1100 ms and 0.5
    // again at 1650 ms.
    m_breath->setDuration(2 * kBreathHalfMs);
    m_breath->setLoopCount(-1);
    connect(m_breath, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_board->setBreath(v.toReal()); });
    m_breathFrames = loopOnFrames(m_breath, this);
    m_breathFrames->stop(); // until an overdue vehicle is listed

    store->watch(maintenanceStatusListProvider, this, [this] { render(); });
    store->watch(authProvider, this, [this] { renderUser(); });
    // Draws the present state once; the watches above call the same methods on later changes. This
    // has to come last, since render() and renderUser() use the views, the model, the breath timer
    // and the export button.
    render();
    renderUser();
}

// While loading or after a failure it returns early and leaves model, stack and breath as they
// were, so the cards are still there when data comes back.
void MaintenancePage::render()
{
    const QueryState<QList<MaintenanceStatus>>& q = m_ctx.store->read(maintenanceStatusListProvider);
    if (!maintenanceQueryHasData(m_view, q))
        return;
    const QList<MaintenanceStatus>& statuses = q.value();
    syncBreath(statuses);
    // Compares storage, not contents: a list that shares its data with the one already shown
    // cannot differ from it, and skipping the reset keeps the current card. m_shown holds its own
    // reference, so that storage cannot be freed and reused for a different list in the meantime.
    if (!m_shown || !statuses.isSharedWith(*m_shown) || statuses.size() != m_shown->size()) {
        m_shown = statuses;
        m_model->setStatuses(statuses);
    }
    m_listStack->setCurrentIndex(statuses.isEmpty() ? 1 : 0);
    m_view->showData();
}

void MaintenancePage::syncBreath(const QList<MaintenanceStatus>& statuses)
{
    const bool overdue = std::any_of(statuses.begin(), statuses.end(),
                                     [](const MaintenanceStatus& s) { return s.status == u"overdue"; });
    if (overdue)
        m_breathFrames->start();
    else
        m_breathFrames->stop(); // where it is: without overdue vehicles the glow is gone
}

void MaintenancePage::renderUser()
{
    // With nobody signed in, or a user who may not approve, the export button is hidden. It is
    // evaluated again whenever the auth state changes.
    const auto& user = m_ctx.store->read(authProvider).state().user;
    m_export->setVisible(user && user->canApprove());
}

void MaintenancePage::openHistory(int row)
{
    // The row must exist in the model, as status() does not check it. A copy is taken, so a model
    // reset cannot pull the data away while the dialog is being built.
    const MaintenanceStatus status = m_model->status(row);
    auto* dialog = new MaintenanceHistoryDialog(*m_ctx.store, status.vehicleId, status.plateNumber);
    // Page and dialog are passed as parameters, not captured: parameters are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension. The QPointer turns null if the page is destroyed meanwhile.
    spawn(this, [](QPointer<MaintenancePage> page, MaintenanceHistoryDialog* d) -> QCoro::Task<void> {
        co_await showOverlay(page, d);
    }(QPointer<MaintenancePage>(this), dialog));
}

void MaintenancePage::openRecordDialog(int row)
{
    // The same row precondition and parameter passing as in openHistory() apply here.
    auto* dialog = new MaintenanceRecordDialog(*m_ctx.store, m_model->status(row));
    spawn(this, [](QPointer<MaintenancePage> page, MaintenanceRecordDialog* d) -> QCoro::Task<void> {
        co_await showOverlay(page, d);
    }(QPointer<MaintenancePage>(this), dialog));
}

QCoro::Task<void> MaintenancePage::exportRecords()
{
    // The page may be destroyed while the download is awaited. The guard is taken before the first
    // suspension, and no member is touched after it until the guard has been checked.
    QPointer<MaintenancePage> self(this);
    DownloadService& downloads = m_ctx.store->appContext().downloads();
    std::optional<QString> failure;
    try {
        (void)co_await downloads.downloadXlsx(QStringLiteral("/maintenance/export-xlsx"), ExportBody(),
                                              QStringLiteral("保养记录导出.xlsx"), false);
    } catch (...) {
        // current_exception() is valid only inside the handler, so the text is taken here. Showing
        // it waits until after the check on self, which success and failure then share.
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        showColoredSnackBar(this, prefixedFailure(QStringLiteral("导出失败: "), *failure), ColorRole::Danger);
    else
        showColoredSnackBar(this, QStringLiteral("导出成功"), ColorRole::Success);
}

#include "moc_maintenance_page.cpp"
