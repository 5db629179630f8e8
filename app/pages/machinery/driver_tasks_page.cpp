/*
 * Shows a driver's current and past tasks on two tabs and lets an active task be ended early. The
 * store's two task queries are watched, and a change in either renders both: current tasks are
 * grouped by day and built as card widgets, while past ones go into a model whose rows a delegate
 * paints. Both kinds of card share one paint function and one tag rectangle, so the picture and
 * the clickable area coincide. Clicks end in open, which pushes the detail route, or in tagTapped,
 * which starts the early end unless one is already running. A successful early end invalidates
 * both queries, and that brings the new lists back through render.
 */
#include "pages/machinery/driver_tasks_page.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/machinery/machinery_page_parts.h"
#include "providers/machinery_provider.h"
#include "state/store.h"
#include "utils/money.h"
#include "widgets/list_query_view.h"
#include "widgets/machinery_early_end_confirm.h"
#include "widgets/row_buttons.h"
#include "widgets/silent_auto_refresh.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/pressable.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"


#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The card's layout is fixed arithmetic on these values. taskCardHeight and paintTaskCard both use
// them, so a change to the drawing order or the line count has to be made in both.
constexpr int kTaskPad = 14;
constexpr int kTaskTop = 24;
constexpr int kTaskLine = 18;
constexpr int kTaskGap = 8;
constexpr int kTaskSideMargin = 16;
constexpr int kTaskCardSpacing = 12;

// One text for the painted pill, the measuring of its width and the name of the button, so the
// three can't drift apart.
const QString kFinishTag = QStringLiteral("提前结束");

// The text functions read the trimmed text of a "yyyy-MM-dd HH:mm" stamp.
QString taskTimeOnly(const QString& text)
{
    const QString t = text.trimmed();
    // "yyyy-MM-dd " takes 11 characters, so the clock starts at index 11 and 16 characters are the
    // least that hold it whole. Seconds after it are dropped.
    if (t.size() >= 16)
        return t.mid(11, 5);
    // Between 5 and 15 characters the last five are taken, which leaves a bare "08:30" as it is.
    // Anything shorter is shown unchanged.
    if (t.size() >= 5)
        return t.right(5);
    return t;
}

QString taskMonthDay(const QString& text)
{
    const QString t = text.trimmed();
    // Index 5 to 9 is the "MM-dd" part; a text too short to hold a full date is returned whole.
    return t.size() >= 10 ? t.mid(5, 5) : t;
}

std::optional<QDate> taskStartDate(const QString& text)
{
    const QString t = text.trimmed();
    // Only the first ten characters are parsed, so the clock may be missing or malformed. A short
    // text or an impossible day gives no date, and the task then counts as undated.
    if (t.size() < 10)
        return std::nullopt;
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QString taskDayLabel(const QDate& date, const QDate& today)
{
    // Counts from today to the date, so the future is positive: tomorrow is 1, yesterday -1. Other
    // days read as month and day without leading zeros and without a year.
    switch (today.daysTo(date)) {
    case 0:
        return QStringLiteral("今天");
    case 1:
        return QStringLiteral("明天");
    case -1:
        return QStringLiteral("昨天");
    default:
        return QStringLiteral("%1月%2日").arg(date.month()).arg(date.day());
    }
}

// Height, painting and accessible text all ask this one question. If they differed, the cost would
// be drawn outside the card or leave an empty line.
bool taskHasCostLine(const MachineryApplication& t) { return t.isCompleted() && t.totalCost.has_value(); }

int taskCardHeight(const MachineryApplication& t)
{
    // Three lines give 2 × 14 + 24 + 3 × 26 = 130 px, and the cost line makes it 156.
    const int lines = taskHasCostLine(t) ? 4 : 3;
    return 2 * kTaskPad + kTaskTop + lines * (kTaskGap + kTaskLine);
}

// The history passes showDay because its rows have no day header; the current cards stand under
// one and show only the clock times.
QString taskTimeText(const MachineryApplication& t, bool showDay)
{
    const QString span = taskTimeOnly(t.scheduledStart) + QLatin1Char('~') + taskTimeOnly(t.scheduledEnd);
    return showDay ? taskMonthDay(t.scheduledStart) + QLatin1Char(' ') + span : span;
}

struct TaskChip {
    QString text;
    ColorRole color;
};

// The order matters on narrow cards: the painter stops at the first chip that doesn't fit, so the
// urgent mark is the last to be lost.
QList<TaskChip> taskChips(const MachineryApplication& t)
{
    QList<TaskChip> chips;
    if (t.urgency == u"urgent")
        chips.append({QStringLiteral("加急"), ColorRole::Danger});
    if (t.status == u"in_progress")
        chips.append({QStringLiteral("用车中"), ColorRole::Info});
    if (t.isCompleted())
        chips.append({QStringLiteral("已完成"), ColorRole::Success});
    return chips;
}

QString taskPersonText(const MachineryApplication& t) { return t.applicantName + QStringLiteral("  ") + t.applicantPhone; }

// Relies on taskHasCostLine having been checked, which makes the cost present. The hours may still
// be missing and then count as zero.
QString taskCostText(const MachineryApplication& t)
{
    return QStringLiteral("¥") + Money::plain(t.totalCost) + QStringLiteral(" · ")
           + Money::plain(t.workingHours.value_or(0.0)) + QLatin1Char('h');
}

// What the card shows, in reading order: for screen readers and the history's rows.
QString taskAccessibleText(const MachineryApplication& t, bool showDay)
{
    QStringList parts{taskTimeText(t, showDay)};
    for (const TaskChip& chip : taskChips(t))
        parts << chip.text;
    parts << t.vehicleDisplay() << t.workLocation << taskPersonText(t).trimmed();
    if (taskHasCostLine(t))
        parts << taskCostText(t);
    // Empty parts are removed so that a missing place or person leaves no doubled separator in the
    // spoken text.
    parts.removeAll(QString());
    return parts.join(QStringLiteral("，"));
}

QFont taskTagFont() { return appFont(12, QFont::DemiBold); }

// The tag at the right end of the first line, inside `box` (the card's own rectangle).
QRect taskTagRect(const QRect& box)
{
    // The width follows the text in the font it is painted with, plus 10 px on each side.
    const int width = QFontMetrics(taskTagFont()).horizontalAdvance(kFinishTag) + 20;
    // QRect::right() is the last pixel inside, hence the + 1. In a card 300 px wide at x = 0 a 68
    // px tag starts at 299 - 14 - 68 + 1 = 218 and ends before 286, leaving the 14 px padding.
    return QRect(box.right() - kTaskPad - width + 1, box.top() + kTaskPad, width, kTaskTop);
}

QColor taskAlpha(QColor c, qreal alpha)
{
    // The colour is a by-value copy, so the caller's colour keeps its alpha.
    c.setAlphaF(alpha);
    return c;
}

void paintTaskPill(QPainter* p, const QRectF& box, const QString& text, const QColor& color, const QFont& font)
{
    QPainterPath path;
    path.addRoundedRect(box, 6, 6);
    p->fillPath(path, taskAlpha(color, 0.15));
    p->setFont(font);
    p->setPen(color);
    p->drawText(box, Qt::AlignCenter, text);
}

void paintTaskIconLine(QPainter* p, const QRect& line, const QString& icon, const QString& text, const QColor& color,
                       int px)
{
    // The 14 px icon is centred in the line, 2 px from the top of an 18 px one. Text starts at 20
    // px, and its width is held at 0 or more for very narrow cards.
    AppIcons::paint(*p, QRectF(line.left(), line.top() + (line.height() - 14) / 2.0, 14, 14), icon, color);
    const QFont font = appFont(px);
    const QRect textRect(line.left() + 20, line.top(), std::max(0, line.width() - 20), line.height());
    p->setFont(font);
    p->setPen(color);
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
}

// Paints one task card into `box`: its face, and the tag when `withTag` and the task is active.
void paintTaskCard(QPainter* p, const QRect& box, const MachineryApplication& t, bool showDay, bool withTag,
                   bool focused)
{
    // The delegate is handed a painter shared by the rows, so pen, font and render hint are put
    // back at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    AppStyles::paint(*p, QRectF(box), AppStyles::card());
    if (focused) {
        p->setPen(QPen(taskAlpha(AppColors::gold(), 0.6), 1));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(box).adjusted(1.5, 1.5, -1.5, -1.5), 9, 9);
    }
    const QRect inner = box.adjusted(kTaskPad, kTaskPad, -kTaskPad, -kTaskPad);
    const bool active = t.isActive();
    const QColor timeColor = active ? AppColors::gold() : AppColors::text2();

    // First line: the clock and the time, the chips, the tag at the right end.
    const QRect top(inner.left(), inner.top(), inner.width(), kTaskTop);
    // The first pixel no longer free on the first line. An active task moves it to 8 px before the
    // tag, whether or not the tag itself is painted.
    int right = top.right() + 1;
    if (active) {
        const QRect tag = taskTagRect(box);
        if (withTag)
            paintTaskPill(p, QRectF(tag), kFinishTag, AppColors::danger(), taskTagFont());
        right = tag.left() - 8;
    }
    AppIcons::paint(*p, QRectF(top.left(), top.center().y() - 7.5, 16, 16), QStringLiteral("schedule"), timeColor);
    const QFont timeFont = appFont(14, QFont::DemiBold);
    const QString time = taskTimeText(t, showDay);
    // The time takes what it needs, up to the room left after the 16 px icon and its 4 px gap;
    // beyond that it is elided. The 2 extra pixels keep rounding from eliding a text that fits.
    const int timeWidth = std::min(QFontMetrics(timeFont).horizontalAdvance(time) + 2, std::max(0, right - top.left() - 20));
    p->setFont(timeFont);
    p->setPen(timeColor);
    p->drawText(QRect(top.left() + 20, top.top(), timeWidth, top.height()), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(timeFont).elidedText(time, Qt::ElideRight, timeWidth));
    int x = top.left() + 20 + timeWidth + 8;
    const QFont chipFont = appFont(11, QFont::DemiBold);
    for (const TaskChip& chip : taskChips(t)) {
        const int width = QFontMetrics(chipFont).horizontalAdvance(chip.text) + 12;
        // A chip is drawn whole or not at all, and the first that doesn't fit ends the row.
        if (x + width > right)
            break;
        paintTaskPill(p, QRectF(x, top.center().y() - 9.5, width, 20), chip.text, AppColors::color(chip.color), chipFont);
        x += width + 6;
    }

    int y = top.bottom() + 1 + kTaskGap;
    // Each call draws at y and moves it on by 18 + 8 = 26 px, so the order of the calls is the
    // order on the card. taskCardHeight reserves the same step per line.
    const auto line = [&](const QString& icon, const QString& text, const QColor& color, int px) {
        paintTaskIconLine(p, QRect(inner.left(), y, inner.width(), kTaskLine), icon, text, color, px);
        y += kTaskLine + kTaskGap;
    };
    line(QStringLiteral("directions_car"), t.vehicleDisplay(), AppColors::text(), 13);
    line(QStringLiteral("location_on"), t.workLocation, AppColors::text2(), 12);
    line(QStringLiteral("person"), taskPersonText(t), AppColors::text2(), 12);
    if (taskHasCostLine(t)) {
        p->setFont(appFont(12));
        p->setPen(AppColors::text2());
        p->drawText(QRect(inner.left(), y, inner.width(), kTaskLine), Qt::AlignLeft | Qt::AlignVCenter, taskCostText(t));
    }
    p->restore();
}

// The tag of a current card: the card paints it, the button makes it a control of its own
// (focus, Enter, screen readers).
class DriverTaskTag : public QAbstractButton {
public:
    explicit DriverTaskTag(QWidget* parent) : QAbstractButton(parent)
    {
        setText(kFinishTag);
        setAccessibleName(kFinishTag);
        setObjectName(QStringLiteral("finishTag"));
        setCursor(Qt::PointingHandCursor);
        // Reached by Tab only; a click runs the action without leaving the focus outline on the
        // tag.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The card has already painted the pill underneath, so the button adds nothing but a
        // dotted outline while it has the focus.
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::danger(), 1, Qt::DotLine));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

// One current task; a click or Enter anywhere but on its tag opens the detail.
class DriverTaskCard : public Card, public Pressable {
public:
    DriverTaskCard(const MachineryApplication& t, QWidget* parent) : Card(Style{.padding = 0}, parent), Pressable(this), m_task(t)
    {
        setObjectName(QStringLiteral("taskCard"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(taskAccessibleText(t, false));
        // The widget is taller than the card by the shadow's extent above and below, so the shadow
        // gets its room without taking any from the card's lines.
        const QMargins shadow = AppStyles::card().shadowExtent();
        setFixedHeight(taskCardHeight(t) + shadow.top() + shadow.bottom());
        // As a child widget the tag receives left clicks on it before the card does, so ending a
        // task doesn't open the detail too.
        if (t.isActive())
            tag = new DriverTaskTag(this);
    }

    // Null unless the task is active; callers must test it before connecting.
    QAbstractButton* tag = nullptr;
    std::function<void()> onOpen;

    void press() override
    {
        if (onOpen)
            onOpen();
    }
    // Until onOpen is set the card reports that it can't be pressed, and the mouse and key
    // handlers below do nothing either.
    bool canPress() const override { return bool(onOpen); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintTaskCard(&p, boxRect(), m_task, false, true, hasFocus());
    }
    void resizeEvent(QResizeEvent* e) override
    {
        Card::resizeEvent(e);
        // Uses the rectangle the painter uses, so the button stays exactly over the painted pill
        // when the width changes.
        if (tag)
            tag->setGeometry(taskTagRect(boxRect()));
    }
    void mousePressEvent(QMouseEvent* e) override { m_pressed = e->button() == Qt::LeftButton; }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A click counts only if the left button went down on this card and comes up inside it;
        // dragging off before the release cancels it.
        const bool tap = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        m_pressed = false;
        if (tap && onOpen)
            onOpen();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Enter on the main keys and on the number pad, and Space, open the card as a click does.
        // Other keys go to the base class.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onOpen)
            onOpen();
        else
            Card::keyPressEvent(e);
    }

private:
    MachineryApplication m_task;
    bool m_pressed = false;
};

class DriverHistoryDelegate : public QStyledItemDelegate {
public:
    explicit DriverHistoryDelegate(DriverHistoryView* view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const MachineryApplication& t = m_view->historyModel()->task(index.row());
        // Height differs by row: 130 + 12 = 142 px, or 168 with the cost line. This is why the
        // view must not assume uniform sizes.
        return QSize(m_view->viewport()->width(), taskCardHeight(t) + kTaskCardSpacing);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const MachineryApplication& t = m_view->historyModel()->task(index.row());
        const bool focused = (option.state & QStyle::State_HasFocus) && m_view->hasFocus();
        // The card's place is asked of the view instead of being worked out from option.rect,
        // because the view's click tests use the same cardRect.
        paintTaskCard(p, m_view->cardRect(index.row()), t, true, true, focused);
    }

private:
    DriverHistoryView* m_view;
};

// A figure of an early end's answer, "-" when the server sent no number.
QString earlyEndFigure(const std::optional<double>& figure)
{
    return figure ? Money::plain(*figure) : QStringLiteral("-");
}

} // namespace

// ---- history -----------------------------------------------------------------------------------

void DriverHistoryModel::setTasks(const QList<MachineryApplication>& tasks)
{
    // The whole list is replaced inside a reset, so views drop their old indexes before they read
    // the new rows.
    beginResetModel();
    m_tasks = tasks;
    endResetModel();
}

int DriverHistoryModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: an item has no children, so a valid parent has 0 rows.
    return parent.isValid() ? 0 : int(m_tasks.size());
}

QVariant DriverHistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_tasks.size())
        return {};
    // The delegate paints from the task itself; these roles serve whatever asks the model for
    // text, such as screen readers.
    const MachineryApplication& t = m_tasks[index.row()];
    if (role == Qt::DisplayRole)
        return t.applicationNo;
    if (role == Qt::AccessibleTextRole)
        return taskAccessibleText(t, true);
    return {};
}

DriverHistoryView::DriverHistoryView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("historyList"));
    setAccessibleName(QStringLiteral("历史任务"));
    m_model = new DriverHistoryModel(this);
    setModel(m_model);
    setItemDelegate(new DriverHistoryDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(false);
    // Rows are laid out again when the view is resized, as their width comes from the viewport.
    setResizeMode(QListView::Adjust);
    setMouseTracking(true);
    setViewportMargins(0, 10, 0, 10);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    // A card opens on a click, Enter or Space; an active task's "提前结束" tag is its button.
    RowButtons::Hooks hooks;
    // Asked per row; a task that isn't active offers no button, which leaves opening as its only
    // action.
    hooks.buttons = [this](int row) -> QList<RowButton> {
        if (!m_model->task(row).isActive())
            return {};
        return {{kFinishTag, tagRect(row)}};
    };
    hooks.press = [this](int row, const QString&) { Q_EMIT finishRequested(m_model->task(row)); };
    hooks.click = [this](int row) { Q_EMIT openRequested(m_model->task(row)); };
    RowButtons::attach(this, std::move(hooks));
}

QRect DriverHistoryView::cardRect(int row) const
{
    const QRect r = visualRect(m_model->index(row));
    // In viewport coordinates, like the mouse positions it is compared with. Of the 12 px spacing
    // 6 go above and 6 below, so the gaps and side margins belong to no card.
    return r.adjusted(kTaskSideMargin, kTaskCardSpacing / 2, -kTaskSideMargin, -kTaskCardSpacing / 2);
}

QRect DriverHistoryView::tagRect(int row) const
{
    // An empty rectangle contains no point, so a click on a row without a tag falls through to
    // opening it.
    if (row < 0 || row >= m_model->rowCount() || !m_model->task(row).isActive())
        return {};
    return taskTagRect(cardRect(row));
}

void DriverHistoryView::mousePressEvent(QMouseEvent* e)
{
    const QModelIndex index = indexAt(e->position().toPoint());
    // Remembers where the left button went down; -1 stands for another button or empty space and
    // matches no row on release.
    m_pressedRow = e->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
    QListView::mousePressEvent(e);
}

void DriverHistoryView::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    const QModelIndex index = indexAt(at);
    // Taken and cleared before anything else runs, so one press can't serve two releases.
    const int pressed = m_pressedRow;
    m_pressedRow = -1;
    QListView::mouseReleaseEvent(e);
    // The release must land on the row that was pressed and on its card; the gap between cards
    // doesn't count.
    if (e->button() != Qt::LeftButton || !index.isValid() || index.row() != pressed
        || !cardRect(index.row()).contains(at))
        return;
    // A copy, because a slot that leads to setTasks would replace the list a reference points
    // into.
    const MachineryApplication task = m_model->task(index.row());
    if (tagRect(index.row()).contains(at))
        Q_EMIT finishRequested(task);
    else
        Q_EMIT openRequested(task);
}

// Qt sends this event in place of the second press. Without it m_pressedRow would still be -1 at
// the second release, and that click would be lost.
void DriverHistoryView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A second click is one more click, not an edit.
    mousePressEvent(e);
}

// ---- page --------------------------------------------------------------------------------------

QList<DriverTasksPage::DayGroup> DriverTasksPage::groupByDay(const QList<MachineryApplication>& tasks,
                                                             const QDateTime& now)
{
    // The caller passes the current time, so the labels and the order depend on the arguments
    // alone.
    const QDate today = now.date();
    QList<DayGroup> groups;
    for (const MachineryApplication& t : tasks) {
        const std::optional<QDate> date = taskStartDate(t.scheduledStart);
        const QString label = date ? taskDayLabel(*date, today) : QStringLiteral("日期待定");
        // Groups are matched by label. Since a label has no year, the same month and day of two
        // years share a group, and the sort by day below then orders them inside it.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const DayGroup& g) { return g.label == label; });
        // A group is created together with its first task, so no group is empty and first() in
        // rank has something to read.
        if (it == groups.end())
            groups.append({label, {t}});
        else
            it->tasks.append(t);
    }
    // Undated after dated, by the day only: the server's order holds within one day.
    const auto byDay = [](const MachineryApplication& a, const MachineryApplication& b) {
        const std::optional<QDate> da = taskStartDate(a.scheduledStart);
        const std::optional<QDate> db = taskStartDate(b.scheduledStart);
        // With a date missing on either side, only "dated before undated" is true. Two undated
        // tasks compare equal and keep their order.
        if (!da || !db)
            return da.has_value() && !db.has_value();
        return *da < *db;
    };
    // Has to run before the groups are ranked, because rank reads a group's first task as its
    // earliest day.
    for (DayGroup& g : groups)
        std::stable_sort(g.tasks.begin(), g.tasks.end(), byDay);
    // Today, then the other dated days ascending (past days before future ones), undated last.
    const auto rank = [&today](const DayGroup& g) {
        const std::optional<QDate> d = taskStartDate(g.tasks.first().scheduledStart);
        // Pairs compare by class, then by day. With today as day J, today is (0, J), yesterday (1,
        // J - 1), tomorrow (1, J + 1) and undated (2, 0), which gives today, yesterday, tomorrow,
        // undated.
        return std::make_pair(!d ? 2 : *d == today ? 0 : 1, d ? d->toJulianDay() : 0);
    };
    std::stable_sort(groups.begin(), groups.end(),
                     [&rank](const DayGroup& a, const DayGroup& b) { return rank(a) < rank(b); });
    return groups;
}

DriverTasksPage::DriverTasksPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("driverTasksPage"));
    const PageHead head = addPageHead(this, QStringLiteral("派车任务"), m_ctx.router, [this] { refresh(); });
    m_bar = head.bar;
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("driverTasksRefresh"));
    m_refresh->hide();

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("driverTaskTabs"));
    m_tabs->setAccessibleName(QStringLiteral("派车任务"));
    m_tabs->addTab(QStringLiteral("当前任务"));
    m_tabs->addTab(QStringLiteral("历史任务"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    head.column->addWidget(m_tabs);
    // Pages are added in the order of the tabs, because the tab's index is used directly as the
    // page's index.
    auto* pages = new QStackedLayout;
    head.column->addLayout(pages, 1);

    // Either list's timer reloads both queries, so the hidden tab is brought up to date along with
    // the one on screen.
    const auto refreshBoth = [](Store& store) {
        store.invalidate(driverTasksProvider);
        store.invalidate(driverHistoryProvider);
    };
    const auto emptyLabel = [](const QString& text, const char* name, QWidget* parent) {
        QLabel* l = roleLabel(text, 15, "text2", parent);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignCenter);
        return l;
    };

    // Current: the groups, all built at once. The silent refresh wraps only the list, so it
    // beats only while a non-empty list is on screen.
    auto* current = new QWidget;
    m_currentStack = new QStackedLayout(current);
    const MachineryScrollColumn area = machineryScrollColumn(QStringLiteral("currentTasksScroll"), 10);
    m_currentScroll = area.scroll;
    m_currentColumn = area.column;
    m_currentRefresh = new SilentAutoRefresh(m_currentScroll, 20s, *m_ctx.store, refreshBoth);
    m_currentRefresh->setObjectName(QStringLiteral("currentAutoRefresh"));
    m_currentEmpty = emptyLabel(QStringLiteral("暂无任务"), "currentEmpty", current);
    // Index 0 is the list and 1 the empty text. showCurrent and updateRefreshButton rely on these
    // numbers, and the history stack below follows the same order.
    m_currentStack->addWidget(m_currentRefresh);
    m_currentStack->addWidget(m_currentEmpty);
    m_currentView = new AsyncView(current, this);
    m_currentView->setObjectName(QStringLiteral("currentTasksArea"));
    pages->addWidget(m_currentView);

    auto* history = new QWidget;
    m_historyStack = new QStackedLayout(history);
    // The history is one list view with painted rows, so a long past doesn't cost a widget per
    // task as the current tab does.
    m_historyList = new DriverHistoryView;
    m_historyRefresh = new SilentAutoRefresh(m_historyList, 20s, *m_ctx.store, refreshBoth);
    m_historyRefresh->setObjectName(QStringLiteral("historyAutoRefresh"));
    m_historyEmpty = emptyLabel(QStringLiteral("暂无历史任务"), "historyEmpty", history);
    m_historyStack->addWidget(m_historyRefresh);
    m_historyStack->addWidget(m_historyEmpty);
    m_historyView = new AsyncView(history, this);
    m_historyView->setObjectName(QStringLiteral("historyTasksArea"));
    pages->addWidget(m_historyView);
    connect(m_historyList, &DriverHistoryView::openRequested, this, &DriverTasksPage::open);
    connect(m_historyList, &DriverHistoryView::finishRequested, this, &DriverTasksPage::tagTapped);

    // The refresh button speaks for the visible tab only, so it is worked out again after each
    // switch.
    connect(m_tabs, &QTabBar::currentChanged, this, [this, pages](int index) {
        pages->setCurrentIndex(index);
        updateRefreshButton();
    });

    // Each view keeps what it handed on, so a reload of one list leaves the other alone.
    const auto asSent = [](const QString& message) { return message; };
    m_currentQuery = std::make_shared<ListQueryView<MachineryApplication>>(
        m_currentView, asSent, [this](const QList<MachineryApplication>& tasks) { showCurrent(tasks); }, false);
    m_historyQuery = std::make_shared<ListQueryView<MachineryApplication>>(
        m_historyView, asSent,
        [this](const QList<MachineryApplication>& tasks) {
            m_historyList->historyModel()->setTasks(tasks);
            m_historyStack->setCurrentIndex(tasks.isEmpty() ? 1 : 0);
        },
        false);
    // render uses both query views, so they must exist before the watches and the first render.
    m_ctx.store->watch(driverTasksProvider, this, [this] { render(); });
    m_ctx.store->watch(driverHistoryProvider, this, [this] { render(); });
    render();
}

void DriverTasksPage::refresh()
{
    // Only over a non-empty list, as the button shows.
    if (!m_refresh->isVisibleTo(this))
        return;
    m_ctx.store->invalidate(driverTasksProvider);
    m_ctx.store->invalidate(driverHistoryProvider);
}

void DriverTasksPage::render()
{
    m_currentQuery->render(m_ctx.store->read(driverTasksProvider));
    m_historyQuery->render(m_ctx.store->read(driverHistoryProvider));
    // Comes last because the two calls above may change the view states and stack pages it looks
    // at.
    updateRefreshButton();
}

void DriverTasksPage::showCurrent(const QList<MachineryApplication>& tasks)
{
    // Every call rebuilds the column from nothing; without the clearing, the old cards and the
    // closing stretch would stay above the new ones.
    clearMachineryLayout(m_currentColumn);
    m_currentStack->setCurrentIndex(tasks.isEmpty() ? 1 : 0);
    QWidget* host = m_currentScroll->widget();
    for (const DayGroup& group : groupByDay(tasks, Clock::now())) {
        auto* header = new QWidget(host);
        header->setObjectName(QStringLiteral("dayHeader"));
        const QString count = QStringLiteral("%1 单").arg(group.tasks.size());
        header->setAccessibleName(group.label + QLatin1Char(' ') + count);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(4, 6, 4, 0);
        row->setSpacing(8);
        row->addWidget(roleLabel(group.label, 15, "gold", header, QFont::DemiBold));
        row->addWidget(roleLabel(count, 12, "text2", header));
        row->addStretch(1);
        m_currentColumn->addWidget(header);
        for (const MachineryApplication& t : group.tasks) {
            auto* card = new DriverTaskCard(t, host);
            // The task is captured by copy, as the groups live only as long as this loop and the
            // card is clicked long after.
            card->onOpen = [this, t] { open(t); };
            if (card->tag)
                connect(card->tag, &QAbstractButton::clicked, this, [this, t] { tagTapped(t); });
            m_currentColumn->addWidget(card);
        }
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    m_currentColumn->addStretch(1);
}

void DriverTasksPage::updateRefreshButton()
{
    const bool current = m_tabs->currentIndex() == 0;
    const AsyncView* view = current ? m_currentView : m_historyView;
    const QStackedLayout* stack = current ? m_currentStack : m_historyStack;
    // Shown only when the visible tab has data and at least one task; refresh() relies on this as
    // its own condition.
    m_refresh->setVisible(view->state() == AsyncView::State::Data && stack->currentIndex() == 0);
}

void DriverTasksPage::open(const MachineryApplication& task)
{
    // Without a router a tap does nothing.
    if (m_ctx.router)
        m_ctx.router->push(QStringLiteral("/machinery/detail/%1").arg(task.id));
}

void DriverTasksPage::tagTapped(const MachineryApplication& task)
{
    // While a finish runs the tags have no action of their own: the tap opens the card.
    if (m_finishingId)
        open(task);
    else
        spawn(this, finish(task));
}

// Runs confirmation, request and result message as one coroutine. The task is taken by value
// because the caller's object may be gone after the first suspension, while a copy lives in the
// coroutine's frame.
QCoro::Task<void> DriverTasksPage::finish(MachineryApplication task)
{
    // Becomes null if the page is destroyed while the coroutine waits. It is tested after each
    // wait before any member is touched.
    QPointer<DriverTasksPage> self(this);
    const QString vehicle = task.vehicleDisplay();
    const bool confirmed = co_await confirmEarlyEnd(this, task.applicationNo, task.scheduledStart, vehicle);
    // Tested again after the dialog: another finish may have started meanwhile.
    if (!self || !confirmed || m_finishingId)
        co_return;
    // Nothing is awaited between the test above and this line, so two confirmed dialogs can't both
    // go on to send a request.
    m_finishingId = task.id;
    // Copied out of the page, since the lists are invalidated below even when the page and its
    // m_ctx no longer exist.
    Store* store = m_ctx.store;
    MachineryActions& actions = store->read(machineryActionsProvider);
    std::optional<EarlyEndResult> settled;
    std::optional<QString> failure;
    try {
        settled = co_await actions.earlyEnd(task.id);
    } catch (...) {
        // Only the message is kept here; the cleanup that success and failure share follows after
        // the handler.
        failure = errorText(std::current_exception());
    }
    // The task ended whether or not this page is still shown.
    if (!failure) {
        store->invalidate(driverTasksProvider);
        store->invalidate(driverHistoryProvider);
    }
    if (!self)
        co_return;
    // Cleared on success and failure alike; left set, it would turn every later tap on a tag into
    // opening the detail.
    m_finishingId.reset();
    if (failure) {
        showSnackBar(this, *failure);
        co_return;
    }
    // With no failure recorded, settled holds the answer, though either figure in it may still be
    // missing. Both are passed in one arg call, so they are filled in together.
    showSnackBar(this, QStringLiteral("已结束：%1h，费用 ¥%2")
                           .arg(earlyEndFigure(settled->workingHours), earlyEndFigure(settled->totalCost)));
}

void DriverTasksPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_driver_tasks_page.cpp"
