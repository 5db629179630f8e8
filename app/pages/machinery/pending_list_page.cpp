/*
 * Lists the applications waiting for a vehicle, with filters by day and vehicle type,
 * free-resource chips and daily work-plan downloads. Store changes run render(), which copies the
 * data into m_shown, updates the chips and hands the filtered list to the card model. Cards are
 * painted by a delegate rather than built as widgets, so painting, row heights and mouse hits all
 * rely on the same geometry helpers. A press on a card's button, by mouse or keyboard, ends in
 * assignRequested, which the page turns into a route. The chosen date and type live in the page
 * and outlast reloads.
 */
#include "pages/machinery/pending_list_page.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/machinery/machinery_form_parts.h"
#include "pages/machinery/machinery_page_parts.h"
#include "providers/machinery_provider.h"
#include "providers/repair_provider.h"
#include "services/download_service.h"
#include "state/store.h"
#include "utils/local_stamp.h"
#include "widgets/date_time_picker.h"
#include "widgets/row_buttons.h"
#include "widgets/silent_auto_refresh.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"
#include "widgets/ui/role_label.h"


#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// These sizes feed pendingCardHeight(), the delegate's paint() and the button rectangle alike. A
// change made to one of those places without the others would move what is drawn away from what is
// measured or clicked.
constexpr int kPendingSideMargin = 16;
constexpr int kPendingCardGap = 12;
constexpr int kPendingPad = 14;
constexpr int kPendingHeader = 24;
constexpr int kPendingLine = 18;
constexpr int kPendingSpacing = 8;
constexpr int kPendingButtonHeight = 32;
constexpr int kPendingChipLine = 30;

const QString kAssignText = QStringLiteral("指派");

// Overdue: the planned end parses and lies before now.
bool pendingIsOverdue(const MachineryApplication& a)
{
    // An end that cannot be parsed gives no value and so is not overdue. An end equal to the
    // current time is not overdue either, since the comparison is strict.
    const std::optional<QDateTime> end = parseLocalStamp(a.scheduledEnd);
    return end && *end < Clock::now();
}

QColor pendingUrgencyColor(const QString& urgency)
{
    if (urgency == u"emergency")
        return AppColors::danger();
    if (urgency == u"urgent")
        return AppColors::warning();
    return AppColors::text2();
}

QColor pendingAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return c;
}

struct PendingItem {
    QString icon;
    QString text;
};

// Both the painted card and the model's accessible text take their lines from here, so a new item
// shows up in the two together. Lines run from 0 to kPendingInfoLines - 1. Any number past 2 falls
// to the purpose line, so a further line needs its own case as well as a higher count.
QList<PendingItem> pendingLine(const MachineryApplication& a, int line)
{
    switch (line) {
    case 0:
        return {{QStringLiteral("person"), a.applicantName}, {QStringLiteral("phone"), a.applicantPhone}};
    case 1: {
        QList<PendingItem> items{{QStringLiteral("build"), a.vehicleType}, {QStringLiteral("location_on"), a.workLocation}};
        if (const QString altitude = a.altitudeDisplay(); !altitude.isEmpty())
            items.append({QStringLiteral("terrain"), altitude});
        return items;
    }
    case 2:
        return {{QStringLiteral("schedule"), a.scheduledStart + QStringLiteral(" ~ ") + a.scheduledEnd}};
    default:
        return {{QStringLiteral("work"), a.workPurpose}};
    }
}
constexpr int kPendingInfoLines = 4;

// A plain card is 14 + 24 + 4 * (8 + 18) + 8 + 32 + 14 = 196 px high, and the hazard line adds 26
// to make 222. paint() steps down by the same amounts, so a line added there must be added here
// too, or it would run into the button.
int pendingCardHeight(const MachineryApplication& a)
{
    int h = kPendingPad + kPendingHeader + kPendingInfoLines * (kPendingSpacing + kPendingLine);
    if (a.isHazardous)
        h += kPendingSpacing + kPendingLine;
    return h + kPendingSpacing + kPendingButtonHeight + kPendingPad;
}

// Half of the gap goes above the card and half below, so two neighbouring cards stand 12 px apart.
// sizeHint() adds the whole gap to the card height, which this takes off again: a 208 px row gives
// a 196 px card.
QRect pendingCardRect(const QRect& row)
{
    return row.adjusted(kPendingSideMargin, kPendingCardGap / 2, -kPendingSideMargin, -kPendingCardGap / 2);
}

QFont pendingButtonFont() { return appFont(14, QFont::DemiBold); }

// The width is icon 16, gap 6, the text, and 16 px at each side; a text 28 px wide gives 82.
// QRect::right() is the last pixel inside, hence the + 1. With card.right() at 383 the button
// starts at 383 - 14 - 82 + 1 = 288 and ends at pixel 369, leaving the 14 px padding free.
QRect pendingButtonRect(const QRect& card)
{
    const int width = 16 + 6 + QFontMetrics(pendingButtonFont()).horizontalAdvance(kAssignText) + 2 * 16;
    return QRect(card.right() - kPendingPad - width + 1, card.bottom() - kPendingPad - kPendingButtonHeight + 1, width,
                 kPendingButtonHeight);
}

// A tag: its text in `color` on a 15 % fill of it; answers its width.
int paintPendingTag(QPainter* p, int right, int centreY, const QString& text, const QColor& color)
{
    // `right` is the edge just past the tag, and the box grows leftwards from it. Text gets 6 px
    // at each side, so one 44 px wide makes a 56 px tag, and the caller moves its own edge left by
    // that result plus a gap.
    const QFont font = appFont(11, QFont::DemiBold);
    const int width = QFontMetrics(font).horizontalAdvance(text) + 12;
    const QRectF box(right - width, centreY - 10, width, 20);
    QPainterPath path;
    path.addRoundedRect(box, 6, 6);
    p->fillPath(path, pendingAlpha(color, 0.15));
    p->setFont(font);
    p->setPen(color);
    p->drawText(box, Qt::AlignCenter, text);
    return width;
}

// Icon-text items side by side, 16 px apart; when they do not fit, each gets an equal share
// and its text ends in an ellipsis.
void paintPendingItems(QPainter* p, const QRect& line, const QList<PendingItem>& items, const QColor& color)
{
    const QFont font = appFont(12);
    const QFontMetrics fm(font);
    constexpr int icon = 14, iconGap = 4, itemGap = 16;
    // `natural` is the width of the whole line, gaps included. Texts of 60 and 80 px need 78 + 98
    // + 16 = 192.
    int natural = 0;
    for (const PendingItem& item : items)
        natural += icon + iconGap + fm.horizontalAdvance(item.text);
    natural += itemGap * int(items.size() - 1);
    // On a 300 px line three items that do not fit get (300 - 32) / 3 = 89 px each, of which 89 -
    // 18 = 71 remain for the text. The lower bound of 1 avoids a division by zero for an empty
    // list.
    const int share = (line.width() - itemGap * int(items.size() - 1)) / std::max<int>(1, int(items.size()));
    p->setFont(font);
    int x = line.left();
    for (const PendingItem& item : items) {
        const int want = icon + iconGap + fm.horizontalAdvance(item.text);
        const int width = natural <= line.width() ? want : share;
        AppIcons::paint(*p, QRectF(x, line.top() + (line.height() - icon) / 2.0, icon, icon), item.icon, color);
        const int textWidth = std::max(0, width - icon - iconGap);
        p->setPen(color);
        // Measured widths round: a text given exactly its own width may still lose its end.
        const QString shown = natural <= line.width() ? item.text : fm.elidedText(item.text, Qt::ElideRight, textWidth);
        p->drawText(QRect(x + icon + iconGap, line.top(), textWidth + 2, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    shown);
        x += width + itemGap;
    }
}

class PendingCardDelegate : public QStyledItemDelegate {
public:
    explicit PendingCardDelegate(PendingCardView* view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const MachineryApplication& a = m_view->cardModel()->application(index.row());
        // The height depends on the application alone and the width on the viewport, which is why
        // the view lays its rows out again on every resize.
        return QSize(m_view->viewport()->width(), pendingCardHeight(a) + kPendingCardGap);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const MachineryApplication& a = m_view->cardModel()->application(index.row());
        const QRect card = pendingCardRect(option.rect);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        CardStyle style;
        if (a.urgency == u"emergency")
            style.borderColor = pendingAlpha(AppColors::danger(), 0.5);
        AppStyles::paint(*p, QRectF(card), AppStyles::card(style));
        // The ring marks the current row only while the view itself has the keyboard focus. It
        // sits 1.5 px inside the card so that it does not cover the border.
        if (option.state & QStyle::State_HasFocus && m_view->hasFocus()) {
            p->setPen(QPen(pendingAlpha(AppColors::gold(), 0.6), 1));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(card).adjusted(1.5, 1.5, -1.5, -1.5), 9, 9);
        }

        const QRect inner = card.adjusted(kPendingPad, kPendingPad, -kPendingPad, -kPendingPad);
        // Header: the number takes what the tags and the department leave.
        const QRect header(inner.left(), inner.top(), inner.width(), kPendingHeader);
        // QRect::center() rounds down for an even height: a header from 0 to 23 answers 11, and
        // the + 1 gives the true middle, 12.
        const int centreY = header.center().y() + 1;
        // From here on, `right` is the edge just past the free part of the header. The header
        // fills from right to left: department, overdue tag, urgency tag, and each moves the edge
        // by its width and a gap. The number comes last because its width is what remains.
        int right = header.right() + 1;
        if (!a.applicantDept.isEmpty()) {
            const QFont deptFont = appFont(12);
            const QFontMetrics fm(deptFont);
            const int natural = fm.horizontalAdvance(a.applicantDept);
            // The department gets at most three tenths of the inner width, so a long name cannot
            // push out the number: with 340 px inside it ends at 102 px and is elided.
            const int width = std::min(natural, inner.width() * 3 / 10);
            p->setFont(deptFont);
            p->setPen(AppColors::text2());
            // The rectangle reaches 2 px further left than the measured width, so that rounding
            // does not clip the first character of this right-aligned text.
            p->drawText(QRect(right - width - 2, header.top(), width + 2, header.height()), Qt::AlignRight | Qt::AlignVCenter,
                        natural <= width ? a.applicantDept : fm.elidedText(a.applicantDept, Qt::ElideRight, width));
            right -= width + 8;
        }
        if (pendingIsOverdue(a))
            right -= paintPendingTag(p, right, centreY, QStringLiteral("已过计划时间"), AppColors::danger()) + 6;
        right -= paintPendingTag(p, right, centreY, a.urgencyLabel(), pendingUrgencyColor(a.urgency)) + 8;
        const QFont numberFont = appFont(15, QFont::DemiBold);
        // Wide tags on a narrow card can bring `right` past the left edge; the width then stops at
        // 0 instead of turning negative.
        const int numberWidth = std::max(0, right - header.left());
        p->setFont(numberFont);
        p->setPen(AppColors::text());
        p->drawText(QRect(header.left(), header.top(), numberWidth, header.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(numberFont).elidedText(a.applicationNo, Qt::ElideRight, numberWidth));

        // The + 1 turns the last pixel of the header into the first one below it. Each round then
        // uses the same gap and line height that pendingCardHeight() counted.
        int y = header.bottom() + 1;
        for (int line = 0; line < kPendingInfoLines; ++line) {
            y += kPendingSpacing;
            paintPendingItems(p, QRect(inner.left(), y, inner.width(), kPendingLine), pendingLine(a, line),
                              AppColors::text2());
            y += kPendingLine;
        }
        // The condition must stay the same as in pendingCardHeight(), which reserves the space for
        // this line.
        if (a.isHazardous) {
            y += kPendingSpacing;
            paintPendingItems(p, QRect(inner.left(), y, inner.width(), kPendingLine),
                              {{QStringLiteral("warning"), QStringLiteral("危险作业")}}, AppColors::danger());
        }

        // The same rectangle serves the hit test through assignButtonRect(), so the painted button
        // and the one that takes clicks coincide.
        const QRect button = pendingButtonRect(card);
        QPainterPath path;
        path.addRoundedRect(QRectF(button), 8, 8);
        p->fillPath(path, AppColors::gold());
        const QFont buttonFont = pendingButtonFont();
        const int textWidth = QFontMetrics(buttonFont).horizontalAdvance(kAssignText);
        // Icon, gap and text are centred as one group: in an 82 px button with a 28 px text, (82 -
        // 16 - 6 - 28) / 2 leaves 16 px on the left. The text then begins 22 px further on, after
        // the icon and its gap.
        const int contentLeft = button.left() + (button.width() - 16 - 6 - textWidth) / 2;
        AppIcons::paint(*p, QRectF(contentLeft, button.center().y() - 7.5, 16, 16),
                        QStringLiteral("assignment_turned_in"), AppColors::bg());
        p->setFont(buttonFont);
        p->setPen(AppColors::bg());
        p->drawText(QRect(contentLeft + 22, button.top(), textWidth + 2, button.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    kAssignText);
        p->restore();
    }

private:
    // The view is also the delegate's QObject parent and deletes it.
    PendingCardView* m_view;
};

// A resources chip: text and icon in the success colour while something is free, else in
// the danger colour, on a 10 % fill with a 25 % border of it.
class PendingResourceChip : public QWidget {
public:
    PendingResourceChip(const QString& icon, QWidget* parent) : QWidget(parent), m_icon(icon)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The width follows the text and the size policy is fixed, so the layout has to be told with
    // updateGeometry(), while update() repaints the new colour even if the size stays the same.
    // paintEvent() picks its colour from m_available, not from the property.
    void set(const QString& text, bool available)
    {
        m_text = text;
        m_available = available;
        setAccessibleName(text);
        setProperty("tone", available ? QStringLiteral("success") : QStringLiteral("danger"));
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        // Padding 12, icon 16 and gap 6 make 34, the x at which paintEvent() starts the text, and
        // 12 px more follow it. A 70 px text gives a chip 116 px wide; the two methods must change
        // together.
        return QSize(12 + 16 + 6 + QFontMetrics(appFont(13, QFont::DemiBold)).horizontalAdvance(m_text) + 12, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = m_available ? AppColors::success() : AppColors::danger();
        // Half a pixel of inset puts the 1 px border fully inside the widget. The box is then 29
        // px high, and the radius of 14.5 gives round ends.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(pendingAlpha(color, 0.25), 1));
        p.setBrush(pendingAlpha(color, 0.10));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        AppIcons::paint(p, QRectF(12, (height() - 16) / 2.0, 16, 16), m_icon, color);
        p.setFont(appFont(13, QFont::DemiBold));
        p.setPen(color);
        p.drawText(QRect(34, 0, width() - 34, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_icon;
    QString m_text;
    bool m_available = false;
};

// A filter bar: its icon and label, then the chips taking the rest of the line.
QHBoxLayout* pendingFilterBar(QWidget* bar, const QString& icon, const QString& label, ChipRow* chips)
{
    // The row is returned so that the caller can add to its end, as the date bar does with its
    // count. The chips have the only stretch and push such an addition to the right.
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(6);
    // Icon and label centred on the first line of chips (30 px high).
    auto* picture = new IconView(icon, 16, ColorRole::Text2, bar);
    picture->setFixedHeight(kPendingChipLine);
    row->addWidget(picture, 0, Qt::AlignTop);
    auto* text = roleLabel(label, 13, "text2", bar);
    text->setFixedHeight(kPendingChipLine);
    row->addWidget(text, 0, Qt::AlignTop);
    row->addWidget(chips, 1);
    return row;
}

QPushButton* pendingBarButton(const QString& icon, const QString& text, const char* name, QWidget* parent)
{
    QPushButton* b = machineryTextButton(icon, text, ColorRole::Gold, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// ---- model -------------------------------------------------------------------------------------

void PendingCardModel::setApplications(const QList<MachineryApplication>& applications)
{
    // A reset makes the view drop its current row, so renderCards() calls this only when the list
    // has really changed.
    beginResetModel();
    m_applications = applications;
    endResetModel();
}

int PendingCardModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: asked for the children of a row, the model answers 0, as Qt expects of list
    // models.
    return parent.isValid() ? 0 : int(m_applications.size());
}

QVariant PendingCardModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_applications.size())
        return {};
    const MachineryApplication& a = m_applications[index.row()];
    if (role == Qt::DisplayRole)
        return a.applicationNo;
    if (role != Qt::AccessibleTextRole)
        return {};
    // As the card reads: number, tags, department, the info lines, the hazard.
    QStringList parts{a.applicationNo, a.urgencyLabel()};
    if (pendingIsOverdue(a))
        parts << QStringLiteral("已过计划时间");
    parts << a.applicantDept;
    for (int line = 0; line < kPendingInfoLines; ++line)
        for (const PendingItem& item : pendingLine(a, line))
            parts << item.text;
    if (a.isHazardous)
        parts << QStringLiteral("危险作业");
    // An empty department, phone or place is dropped here, so the joined text has no separators
    // with nothing between them.
    parts.removeAll(QString());
    return parts.join(QStringLiteral("，"));
}

// ---- view --------------------------------------------------------------------------------------

PendingCardView::PendingCardView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("pendingCards"));
    setAccessibleName(QStringLiteral("待指派申请"));
    // The view owns both its model and its delegate as children.
    m_model = new PendingCardModel(this);
    setModel(m_model);
    setItemDelegate(new PendingCardDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    // Hazardous cards are taller than the rest. With uniform sizes the view would give every row
    // the height of the first one.
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    // The card takes no click of its own: Enter or Space asks for the assignment.
    RowButtons::Hooks hooks;
    // The hooks work from the row number and ask for the rectangle each time, so they stay right
    // after scrolling and resizing. Their press ends in triggerAssign(), just like a click handled
    // by the mouse events below.
    hooks.buttons = [this](int row) { return QList<RowButton>{{kAssignText, assignButtonRect(row)}}; };
    hooks.press = [this](int row, const QString&) { triggerAssign(row); };
    hooks.defaultButton = [](int) { return kAssignText; };
    RowButtons::attach(this, std::move(hooks));
}

QRect PendingCardView::assignButtonRect(int row) const
{
    // An unknown row gives an empty rectangle, which contains no point, so the mouse handlers need
    // no range check of their own.
    if (row < 0 || row >= m_model->rowCount())
        return {};
    return pendingButtonRect(pendingCardRect(visualRect(m_model->index(row))));
}

void PendingCardView::triggerAssign(int row)
{
    // Both ways of pressing the button come together here. The range check makes a row that is no
    // longer in the model do nothing.
    if (row >= 0 && row < m_model->rowCount())
        Q_EMIT assignRequested(m_model->application(row));
}

void PendingCardView::mousePressEvent(QMouseEvent* e)
{
    // The base class is not called, so QListView's own press handling does not run; the current
    // row and the focus are therefore set by hand. m_pressedRow becomes the row only for a left
    // press on its button and is -1 for anything else, including a press on the rest of the card.
    const QModelIndex index = indexAt(e->position().toPoint());
    m_pressedRow = e->button() == Qt::LeftButton && index.isValid()
                           && assignButtonRect(index.row()).contains(e->position().toPoint())
                       ? index.row()
                       : -1;
    if (index.isValid()) {
        setCurrentIndex(index);
        setFocus(Qt::MouseFocusReason);
    }
}

void PendingCardView::mouseReleaseEvent(QMouseEvent* e)
{
    // The mark is cleared before anything else, so it cannot outlast this release, whichever way
    // it ends. The button fires only if the pointer is still over the one that was pressed;
    // sliding off it cancels.
    const int pressed = m_pressedRow;
    m_pressedRow = -1;
    if (e->button() == Qt::LeftButton && pressed >= 0 && assignButtonRect(pressed).contains(e->position().toPoint()))
        triggerAssign(pressed);
}

// Qt delivers the second press of a quick pair as this event and not as a press. Without the
// forwarding, m_pressedRow would still be -1 at the second release and that click would be lost.
void PendingCardView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The card has no action of its own; a double click is two clicks.
    mousePressEvent(e);
}

void PendingCardView::resizeEvent(QResizeEvent* e)
{
    QListView::resizeEvent(e);
    // Row widths come from sizeHint(), which reads the viewport's width, and the button's place
    // follows from the row. The layout has to be done again before either is right for the new
    // size.
    scheduleDelayedItemsLayout();
}

// ---- page --------------------------------------------------------------------------------------

PendingListPage::PendingListPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("pendingListPage"));
    const PageHead head = addPageHead(this, QStringLiteral("待指派申请"), m_ctx.router, [this] { refresh(); });
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("pendingRefresh"));
    m_history = pendingBarButton(QStringLiteral("history"), QStringLiteral("历史指派"), "historyButton", this);
    m_crew1 = pendingBarButton(QStringLiteral("assignment"), QStringLiteral("重机一班"), "crew1Export", this);
    m_crew2 = pendingBarButton(QStringLiteral("assignment"), QStringLiteral("重机二班"), "crew2Export", this);
    for (QPushButton* b : {m_history, m_crew1, m_crew2})
        head.bar->addAction(b);
    connect(m_history, &QPushButton::clicked, this, [this] {
        if (m_ctx.router)
            m_ctx.router->push(QStringLiteral("/machinery/assigned-history"));
    });
    // Each press is its own download.
    connect(m_crew1, &QPushButton::clicked, this, [this] { spawn(this, exportDaily(QStringLiteral("1"))); });
    connect(m_crew2, &QPushButton::clicked, this, [this] { spawn(this, exportDaily(QStringLiteral("2"))); });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* resources = new QWidget(content);
    resources->setObjectName(QStringLiteral("resourcesBar"));
    resources->setAttribute(Qt::WA_StyledBackground);
    resources->setProperty("bg", QStringLiteral("surface"));
    auto* resourceRow = new QHBoxLayout(resources);
    resourceRow->setContentsMargins(16, 10, 16, 10);
    resourceRow->setSpacing(12);
    auto* vehicles = new PendingResourceChip(QStringLiteral("directions_car"), resources);
    vehicles->setObjectName(QStringLiteral("vehiclesChip"));
    auto* drivers = new PendingResourceChip(QStringLiteral("person"), resources);
    drivers->setObjectName(QStringLiteral("driversChip"));
    // The chip class is local to this file, so the members hold the chips under a more general
    // type and render() casts them back. Only PendingResourceChip objects may be stored in these
    // two.
    m_vehicles = vehicles;
    m_drivers = drivers;
    resourceRow->addWidget(vehicles);
    resourceRow->addWidget(drivers);
    resourceRow->addStretch(1);
    column->addWidget(resources);

    auto* dateBar = new QWidget(content);
    dateBar->setObjectName(QStringLiteral("dateBar"));
    // Both chip rows start without labels; renderDates() and renderTypes() fill them once there is
    // data.
    m_dateChips = new ChipRow({}, dateBar, ChipOptions{ChipStyle::Filled, true});
    m_dateChips->setObjectName(QStringLiteral("dateChips"));
    QHBoxLayout* dateRow = pendingFilterBar(dateBar, QStringLiteral("calendar_today"), QStringLiteral("用车日期："), m_dateChips);
    m_count = roleLabel(QString(), 12, "text2", dateBar);
    m_count->setFixedHeight(kPendingChipLine);
    m_count->setObjectName(QStringLiteral("pendingCount"));
    dateRow->addWidget(m_count, 0, Qt::AlignTop);
    column->addWidget(dateBar);

    m_typeBar = new QWidget(content);
    m_typeBar->setObjectName(QStringLiteral("typeBar"));
    m_typeChips = new ChipRow({}, m_typeBar, ChipOptions{ChipStyle::Filled, true});
    m_typeChips->setObjectName(QStringLiteral("typeChips"));
    pendingFilterBar(m_typeBar, QStringLiteral("filter_list"), QStringLiteral("车辆类型："), m_typeChips);
    // The bar stays hidden until renderTypes() finds at least two vehicle types to choose from.
    m_typeBar->hide();
    column->addWidget(m_typeBar);

    // A chip's click may rebuild its row, so it is handled once the click has finished.
    connect(m_dateChips, &ChipRow::currentChanged, this, &PendingListPage::dateChipClicked, Qt::QueuedConnection);
    connect(m_typeChips, &ChipRow::currentChanged, this, &PendingListPage::typeChipClicked, Qt::QueuedConnection);

    auto* listArea = new QWidget;
    m_listStack = new QStackedLayout(listArea);
    m_list = new PendingCardView(listArea);
    m_empty = roleLabel(QStringLiteral("暂无待指派申请"), 15, "text2", listArea);
    m_empty->setObjectName(QStringLiteral("pendingEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_listStack->addWidget(m_list);
    m_listStack->addWidget(m_empty);
    connect(m_list, &PendingCardView::assignRequested, this, [this](const MachineryApplication& a) {
        if (m_ctx.router)
            m_ctx.router->push(QStringLiteral("/machinery/assign/%1").arg(a.id));
    });
    // The refresher is given the list area, an interval of 20 seconds and a function that
    // invalidates the same provider as refresh(). Being laid out in the column in place of the
    // list area, it shares the content's visibility.
    m_autoRefresh = new SilentAutoRefresh(listArea, 20s, *m_ctx.store,
                                          [](Store& store) { store.invalidate(machineryPendingListProvider); });
    m_autoRefresh->setObjectName(QStringLiteral("pendingAutoRefresh"));
    column->addWidget(m_autoRefresh, 1);

    m_view = new AsyncView(content, this);
    m_view->setObjectName(QStringLiteral("pendingBody"));
    head.column->addWidget(m_view, 1);

    // Either provider runs the whole of render(), the vehicle list for the sake of the type chips.
    // The first call comes after everything it draws into has been built.
    m_ctx.store->watch(machineryPendingListProvider, this, [this] { render(); });
    m_ctx.store->watch(vehicleListProvider, this, [this] { render(); });
    render();
}

// Today, tomorrow and the day after, in that order: renderDates() and dateChipClicked() rely on
// the positions 0, 1 and 2. On the 30th of a month with 31 days the texts end in 30, 31 and 01.
// They are worked out anew on each call, so they move on with the clock.
QStringList PendingListPage::dayTexts()
{
    const QDateTime now = Clock::now();
    QStringList days;
    for (int hours : {0, 24, 48})
        days << now.addSecs(hours * 3600).toString(QStringLiteral("yyyy-MM-dd"));
    return days;
}

// Month and day are written without leading zeros, so the fifth of March gives
// "3月5日重机一班机械工作安排.xlsx" for crew "1". Any other value names the second crew.
QString PendingListPage::dailyFileName(const QString& workClass)
{
    const QDate today = Clock::now().date();
    const QString crew = workClass == u"1" ? QStringLiteral("重机一班") : QStringLiteral("重机二班");
    return QStringLiteral("%1月%2日%3机械工作安排.xlsx").arg(today.month()).arg(today.day()).arg(crew);
}

QList<MachineryApplication> PendingListPage::filtered(const QList<MachineryApplication>& list,
                                                      const std::optional<QString>& date, const QString& type)
{
    QList<MachineryApplication> out;
    for (const MachineryApplication& a : list) {
        // No date lets every day through, and an empty type every vehicle. The first ten
        // characters of the planned start are its day, so "2030-05-06 08:00" matches "2030-05-06".
        // A start too short to hold a day is left out as soon as a date is chosen. The order of
        // the list is kept.
        if (date && (a.scheduledStart.size() < 10 || a.scheduledStart.left(10) != *date))
            continue;
        if (!type.isEmpty() && a.vehicleType != type)
            continue;
        out.append(a);
    }
    return out;
}

void PendingListPage::refresh()
{
    m_ctx.store->invalidate(machineryPendingListProvider);
}

void PendingListPage::render()
{
    const auto& q = m_ctx.store->read(machineryPendingListProvider);
    if (q.isLoading()) {
        // An empty m_shown tells the chip and date handlers that there is nothing to draw yet.
        // They still store the choice, which takes effect when data arrives, because m_date and
        // m_type are not reset here.
        m_shown.reset();
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        // The list area leaves the screen with the data, and its silent refresh with it.
        m_shown.reset();
        m_view->showError(q.errorMessage(), false);
        return;
    }
    m_shown = q.value();
    const MachineryStats& stats = m_shown->stats;
    // The chip turns to the danger colour when nothing is free: "0/5" is red, while "1/5" is
    // already in the success colour.
    static_cast<PendingResourceChip*>(m_vehicles)
        ->set(QStringLiteral("车辆 %1/%2").arg(stats.availableVehicles).arg(stats.totalVehicles),
              stats.availableVehicles >= 1);
    static_cast<PendingResourceChip*>(m_drivers)
        ->set(QStringLiteral("驾驶员 %1/%2").arg(stats.availableDrivers).arg(stats.totalDrivers),
              stats.availableDrivers >= 1);
    renderDates();
    renderTypes();
    renderCards();
    m_view->showData();
}

void PendingListPage::renderDates()
{
    const QStringList days = dayTexts();
    QStringList labels{QStringLiteral("全部"), QStringLiteral("今天"), QStringLiteral("明天"), QStringLiteral("后天")};
    int selected = 0;
    // m_date holds a real date, not a chip. A date chosen as tomorrow is therefore found under
    // today once midnight has passed, and a day outside the three gets a chip of its own at index
    // 4, before the picker chip. For the day after tomorrow, found at position 2, chip 3 is
    // selected.
    if (m_date) {
        const qsizetype day = days.indexOf(*m_date);
        if (day >= 0) {
            selected = int(day) + 1;
        } else {
            labels << *m_date;
            selected = 4;
        }
    }
    labels << QStringLiteral("选日期");
    // New labels mean new chips, so they are set only when they differ. The object name and the
    // tab order belong to the chips and have to be set again each time.
    if (labels != m_dateChips->labels()) {
        m_dateChips->setLabels(labels);
        m_dateChips->chip(int(labels.size()) - 1)->setObjectName(QStringLiteral("pickDateChip"));
        orderTabByLayout(this);
    }
    // The selection is set even when the labels are unchanged, since a click may have moved the
    // highlight to a chip that does not stand for the filter, such as the picker's.
    m_dateChips->setCurrentIndex(selected);
}

void PendingListPage::renderTypes()
{
    // The fleet only offers the choices; while it loads or has failed there are none.
    const QStringList types = fleetVehicleTypes(*m_ctx.store);
    // Kept for typeChipClicked(), which turns a chip index back into a type, so it has to match
    // the labels set below.
    m_typeChoices = types;
    // With fewer than two types there is nothing to choose between, and the bar gives its space to
    // the list.
    m_typeBar->setVisible(types.size() >= 2);
    if (types.size() < 2)
        return;
    const QStringList labels = QStringList{QStringLiteral("全部")} + types;
    if (labels != m_typeChips->labels()) {
        m_typeChips->setLabels(labels);
        orderTabByLayout(this);
    }
    // Chip 0 stands for all types, so the types are shifted by one: types[1] is chip 2.
    m_typeChips->setCurrentIndex(m_type.isEmpty() ? 0 : int(types.indexOf(m_type)) + 1);
}

void PendingListPage::renderCards()
{
    const QList<MachineryApplication> shown = filtered(m_shown->list, m_date, m_type);
    // Equal lists skip the model reset, so a reload that brings nothing new keeps the scroll
    // position and the current card.
    if (shown != m_list->cardModel()->applications())
        m_list->cardModel()->setApplications(shown);
    else
        m_list->viewport()->update(); // the overdue tags follow the clock
    m_count->setText(QStringLiteral("共 %1 条").arg(shown.size()));
    // The two branches have unrelated pointer types; casting one to QWidget* lets the other
    // convert to it.
    m_listStack->setCurrentWidget(shown.isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
}

void PendingListPage::dateChipClicked(int index)
{
    // The chip is recognised by its label because its index is not fixed: the picker is at 4, but
    // at 5 when a chosen date has its own chip. That date's chip matches none of the texts and
    // leaves m_date as it is, and so does an index out of range, which gives an empty label.
    const QStringList labels = m_dateChips->labels();
    const QString label = labels.value(index);
    const QStringList days = dayTexts();
    if (label == u"全部")
        m_date.reset();
    else if (label == u"今天")
        m_date = days[0];
    else if (label == u"明天")
        m_date = days[1];
    else if (label == u"后天")
        m_date = days[2];
    else if (label == u"选日期")
        spawn(this, pickDate());
    // After a click on the picker chip, this puts the highlight back on the filter in force while
    // the date picker is open. pickDate() draws again once a date is chosen.
    if (m_shown)
        render();
}

void PendingListPage::typeChipClicked(int index)
{
    // The click arrives through a queued connection, so the choices may have changed since; an
    // index beyond them is ignored and the present type stays.
    if (index == 0)
        m_type.clear();
    else if (index > 0 && index <= m_typeChoices.size())
        m_type = m_typeChoices[index - 1];
    if (m_shown)
        render();
}

QCoro::Task<void> PendingListPage::pickDate()
{
    // The page may be closed while the picker is open, so no member is used after the wait until
    // this pointer has been checked.
    QPointer<PendingListPage> self(this);
    const QDate today = Clock::now().date();
    QDate initial = m_date ? QDate::fromString(*m_date, QStringLiteral("yyyy-MM-dd")) : QDate();
    // Without a chosen date, or with one that does not parse, the picker opens on today.
    if (!initial.isValid())
        initial = today;
    // The range runs from 1 January of last year to 1 January two years ahead: in 2030, from
    // 2029-01-01 to 2032-01-01.
    const QDate first(today.year() - 1, 1, 1);
    const QDate last(today.year() + 2, 1, 1);
    const std::optional<QDate> picked = co_await showDatePicker(this, initial, first, last, QStringLiteral("选择用车日期"));
    if (!self || !picked)
        co_return;
    // The format must be that of dayTexts(), or picking today would get a chip of its own instead
    // of selecting the one for today.
    m_date = picked->toString(QStringLiteral("yyyy-MM-dd"));
    if (m_shown)
        render();
}

QCoro::Task<void> PendingListPage::exportDaily(QString workClass)
{
    // The file name is fixed before the wait, so a download that runs past midnight keeps the day
    // on which it was asked for. The crew and the request body live in the coroutine frame until
    // the download ends.
    QPointer<PendingListPage> self(this);
    const QString fileName = dailyFileName(workClass);
    ExportBody body;
    body.text("work_class", workClass);
    DownloadService& downloads = m_ctx.store->appContext().downloads();
    std::optional<QString> failure;
    try {
        co_await downloads.downloadXlsx(QStringLiteral("/machinery/export-daily-xlsx"), body, fileName);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // Success shows no message from this page; only a failure does, and only if the page still
    // exists.
    if (!self || !failure)
        co_return;
    showDangerSnackBar(this, prefixedFailure(QStringLiteral("导出失败: "), *failure));
}

void PendingListPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // A narrow bar keeps the icons; the words stay in the tooltips and accessible names.
    const bool compact = width() < 600;
    for (QPushButton* b : {m_history, m_crew1, m_crew2}) {
        b->setToolTip(b->accessibleName());
        b->setText(compact ? QString() : b->accessibleName());
    }
}

void PendingListPage::paintEvent(QPaintEvent*)
{
    // Painted before the children, and so the ground that shows wherever they are transparent, as
    // the card list is.
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_pending_list_page.cpp"
