/*
 * Lets a dispatcher choose a vehicle and a driver for one application and sends the choice. load()
 * fetches the application, the vehicles, the drivers and their bookings, build() makes one tile
 * for each vehicle and driver, and redraw() brings the widgets in line with the page's state. A
 * tile keeps no choice of its own: it reports its id, the page stores it in m_vehicleId or
 * m_driverId, and redraw() marks the tile. Whether a tile is blocked is settled once in build(),
 * from overlaps() and, for vehicles, the repair state. submit() needs both ids and goes through
 * the machinery actions.
 */
#include "pages/machinery/assign_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/machinery/machinery_page_parts.h"
#include "providers/machinery_provider.h"
#include "services/machinery_service.h"
#include "state/store.h"
#include "utils/money.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/pressable.h"
#include "widgets/ui/snack_bar.h"
#include "widgets/ui/role_label.h"

#include <QDateTime>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>
#include <exception>
#include <functional>

// Adds half an hour to a written time and returns it as "yyyy-MM-dd HH:mm". "2030-01-31 23:45"
// becomes "2030-02-01 00:15", carrying over the day and the month. A "T" separator turns into a
// blank, and seconds count in the sum but are not written. Text that cannot be read as a time
// comes back trimmed and otherwise unchanged.
QString plus30(const QString& time)
{
    // A date, optionally followed by hours:minutes (and seconds, with a fraction) after a
    // blank or "T"; anything else is left as it is.
    static const QRegularExpression form(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[ T]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,][0-9]+)?)?)?$"));
    const QString trimmed = time.trimmed();
    const QRegularExpressionMatch m = form.match(trimmed);
    if (!m.hasMatch())
        return trimmed;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Groups that did not match are empty and convert to 0, so a date alone counts as midnight:
    // "2030-01-31" gives "2030-01-31 00:30".
    const QTime clock(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks digits, not the calendar. "2030-02-30" matches it but is no date, so the
    // text is returned without the addition.
    if (!date.isValid() || !clock.isValid())
        return trimmed;
    // Wall-clock arithmetic: a zone's clock change must not shift the written time.
    const QDateTime later = QDateTime(date, clock, Qt::UTC).addSecs(30 * 60);
    // Month, day, hour and minute are padded to two digits because overlaps() compares these texts
    // as strings; an unpadded "9:30" would sort after "10:00".
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(later.date().year())
        .arg(later.date().month(), 2, 10, QLatin1Char('0'))
        .arg(later.date().day(), 2, 10, QLatin1Char('0'))
        .arg(later.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(later.time().minute(), 2, 10, QLatin1Char('0'));
}

// Tells whether a booking collides with the window, leaving half an hour after the booking's end.
// `windowEnd` must already include the half hour after the new job, as build() passes it. For a
// job from 10:00 to 12:00 the window ends at 12:30: a booking that starts at 12:30 is free and one
// at 12:29 collides, while one that ends at 09:30 is free and one ending at 09:31 collides. String
// order equals time order as long as the texts share one layout with the year first.
bool overlaps(const QString& start, const QString& end, const QString& windowStart, const QString& windowEnd)
{
    const QString s = start.trimmed();
    const QString e = end.trimmed();
    // A booking without a start or an end cannot be placed in time, so it counts as a collision
    // and blocks the resource.
    if (s.isEmpty() || e.isEmpty())
        return true;
    // QString orders by UTF-16 code unit, never by locale.
    const bool free = s >= windowEnd || plus30(e) <= windowStart;
    return !free;
}

namespace {

QFrame* assignDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setProperty("bg", QStringLiteral("border"));
    line->setAttribute(Qt::WA_StyledBackground);
    return line;
}

// `fill` is the opacity of the tint behind the text, from 0 to 1; the callers here use 0.10 to
// 0.15.
Pill* assignTag(const QString& text, ColorRole color, qreal fill, QWidget* parent)
{
    auto* tag = new Pill(text, color, Pill::Kind::Tinted, parent);
    tag->setFillOpacity(fill);
    tag->setFontPixelSize(11);
    tag->setRadius(4);
    return tag;
}

// The first booking of `id` that collides with the window.
std::optional<AssignPage::Booking> assignBusyBooking(const QList<AssignPage::Booking>& bookings, qint64 id,
                                                    const QString& windowStart, const QString& windowEnd)
{
    // The whole booking is returned, not just a yes, because the tiles show its applicant or its
    // plate. No value means that the resource is free in the window.
    for (const AssignPage::Booking& b : bookings)
        if (b.resourceId == id && overlaps(b.start, b.end, windowStart, windowEnd))
            return b;
    return std::nullopt;
}

// With a name and a phone the line holds both, separated by a blank; with one of them, that one
// alone. When both are empty it is a bare "-" without the "申请人" prefix.
QString assignApplicantLine(const AssignPage::Booking& b)
{
    QStringList parts;
    if (!b.applicantName.isEmpty())
        parts << b.applicantName;
    if (!b.applicantPhone.isEmpty())
        parts << b.applicantPhone;
    return parts.isEmpty() ? QStringLiteral("-") : QStringLiteral("申请人：") + parts.join(QLatin1Char(' '));
}

} // namespace

// Named, not anonymous: these live in coroutine frames, which GCC otherwise warns about
// (-Wsubobject-linkage) once the file is compiled in a batch.
namespace assign_page_detail {

// Each of the four loads, settled without throwing, so every request is awaited to its end.
template<class T>
struct AssignLoad {
    AssignLoad() = default;
    // After settling, exactly one of the two members is set: the value on success, the error on
    // failure. load() relies on this when it takes the values out without testing them.
    std::optional<T> value;
    std::exception_ptr error;
};

// Turns a thrown failure into data. The task is taken by value, so it lives in this coroutine's
// frame until its result is in. Without this wrapper the first failing request would throw out of
// load() while the others were still running.
template<class T>
QCoro::Task<AssignLoad<T>> settleAssignLoad(QCoro::Task<T> task)
{
    AssignLoad<T> out;
    try {
        T value = co_await task;
        out.value = std::move(value);
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

} // namespace assign_page_detail

using assign_page_detail::AssignLoad;
using assign_page_detail::settleAssignLoad;

// One vehicle or driver: a block mark or a radio at the left, the caller's content beside it.
// A blocked tile takes no clicks, keys or focus.
class AssignTile : public QWidget, public Pressable {
public:
    // A blocked tile gets an icon instead of a radio and no focus policy, so m_radio stays null
    // and later code has to test it.
    AssignTile(qint64 id, bool blocked, bool recommended, QWidget* parent)
        : QWidget(parent), Pressable(this), m_id(id), m_blocked(blocked), m_recommended(recommended)
    {
        setObjectName(QStringLiteral("assignTile"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 12, 10);
        row->setSpacing(10);
        if (blocked) {
            row->addWidget(new IconView(QStringLiteral("block"), 22, ColorRole::Danger, this), 0, Qt::AlignVCenter);
        } else {
            m_radio = new QRadioButton(this);
            m_radio->setObjectName(QStringLiteral("tileRadio"));
            // The page decides which tile is chosen, across separate tiles. Qt's own exclusivity
            // is switched off so that the mark follows m_selected alone.
            m_radio->setAutoExclusive(false);
            m_radio->setFocusPolicy(Qt::NoFocus); // the tile is the keyboard's stop
            // It only shows the choice: a click on it is the tile's, as Enter on the tile is.
            m_radio->setAttribute(Qt::WA_TransparentForMouseEvents);
            // A click that does not come from the mouse, such as one from an assistive tool, has
            // already switched the radio. It is put back to m_selected, and choose() then lets the
            // page decide.
            QObject::connect(m_radio, &QRadioButton::clicked, this, [this] {
                m_radio->setChecked(m_selected);
                choose();
            });
            row->addWidget(m_radio, 0, Qt::AlignVCenter);
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::TabFocus); // a tap selects without a focus ring
        }
        m_content = new QVBoxLayout;
        m_content->setSpacing(4);
        row->addLayout(m_content, 1);
    }

    qint64 id() const { return m_id; }
    bool isBlocked() const { return m_blocked; }
    void press() override
    {
        // A blocked tile ignores a press even if the caller did not ask canPress() first.
        if (!m_blocked)
            choose();
    }
    bool canPress() const override { return !m_blocked; }
    bool isSelected() const { return m_selected; }
    QVBoxLayout* content() const { return m_content; }
    // Called with the tile's id when it is chosen. The page stores the id and answers through
    // setSelected(); the tile does not mark itself.
    std::function<void(qint64)> onChosen;

    // `name` and `state` ("推荐", "占用" ...) read together, with the selection after them.
    void setDescription(const QString& name, const QString& state)
    {
        m_name = name;
        m_state = state;
        updateName();
    }
    // Called from redraw() for each tile after each change, so an unchanged state returns early
    // and spares a repaint. Otherwise the radio, the accessible name and the painted frame change
    // together.
    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        if (m_radio)
            m_radio->setChecked(selected);
        updateName();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor danger = AppColors::danger(), gold = AppColors::gold(), success = AppColors::success();
        QColor fill = AppColors::surface();
        QColor border = AppColors::border();
        qreal width = 1.0;
        // Blocked wins over selected, and selected over recommended, so a recommended vehicle
        // loses its green border once it is chosen.
        if (m_blocked) {
            fill = danger;
            fill.setAlphaF(0.06);
            border = danger;
            border.setAlphaF(0.35);
        } else if (m_selected) {
            fill = gold;
            fill.setAlphaF(0.10);
            border = gold;
            width = 1.5;
        } else if (m_recommended) {
            border = success;
            border.setAlphaF(0.40);
        }
        // A pen is centred on its path, so the box is drawn in by half the pen's width to keep the
        // border inside the widget: 0.75 on each side for the 1.5 wide border of a selected tile.
        const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        QPainterPath path;
        path.addRoundedRect(box, 10, 10);
        p.fillPath(path, fill);
        p.setPen(QPen(border, width));
        p.drawPath(path);
        // The tile paints its own focus ring, set 3 pixels inside the border so that both stay
        // visible.
        if (hasFocus()) {
            QColor ring = gold;
            ring.setAlphaF(0.6);
            p.setPen(QPen(ring, 1, Qt::DashLine));
            p.drawRoundedRect(box.adjusted(3, 3, -3, -3), 8, 8);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Only a left press on a free tile is remembered. The event is accepted in any case, so
        // that a press on a blocked tile does not pass to the widgets behind it.
        m_pressed = !m_blocked && e->button() == Qt::LeftButton;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A choice needs the press and the release on the same tile; dragging off it before
        // releasing cancels.
        const bool tap = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        m_pressed = false;
        if (tap)
            choose();
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Space, Return and Enter choose the tile. Other keys, and these keys on a blocked tile,
        // go to the base class, which leaves them to the parent.
        if (!m_blocked && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter))
            choose();
        else
            QWidget::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QWidget::focusInEvent(e);
        // The focus ring is part of paintEvent(), so a change of focus needs a repaint.
        update();
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QWidget::focusOutEvent(e);
        update();
    }

private:
    void choose()
    {
        // The single way out for mouse, keys, press() and the radio. It does nothing on a blocked
        // tile or before onChosen is set.
        if (!m_blocked && onChosen)
            onChosen(m_id);
    }
    void updateName()
    {
        // Joins the name, the state and the selection with blanks, leaving out an empty state: a
        // chosen, recommended vehicle "A1" reads "A1 推荐 已选中". The radio gets the bare name,
        // because its checked state is reported by the control itself.
        QStringList parts{m_name};
        if (!m_state.isEmpty())
            parts << m_state;
        if (m_selected)
            parts << QStringLiteral("已选中");
        setAccessibleName(parts.join(QLatin1Char(' ')));
        if (m_radio)
            m_radio->setAccessibleName(m_name);
    }

    qint64 m_id;
    bool m_blocked;
    bool m_recommended;
    bool m_selected = false;
    bool m_pressed = false;
    QRadioButton* m_radio = nullptr;
    QVBoxLayout* m_content;
    QString m_name;
    QString m_state;
};

namespace {

// The driver's initial in a circle.
class AssignAvatar : public QWidget {
public:
    // `letter` may be two UTF-16 units long, when the first character of the name is a surrogate
    // pair.
    AssignAvatar(const QString& letter, bool blocked, QWidget* parent)
        : QWidget(parent), m_letter(letter), m_blocked(blocked)
    {
        setObjectName(QStringLiteral("driverAvatar"));
        setFixedSize(36, 36);
        setAccessibleName(letter);
    }
    QString letter() const { return m_letter; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor tone = m_blocked ? AppColors::danger() : AppColors::gold();
        QColor fill = tone;
        fill.setAlphaF(m_blocked ? 0.20 : 0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(rect());
        p.setPen(tone);
        p.setFont(appFont(16, QFont::DemiBold));
        p.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
    bool m_blocked;
};

// The fold's header: a centred line that opens or closes the other vehicles.
class AssignFoldHeader : public QWidget, public Pressable {
public:
    explicit AssignFoldHeader(QWidget* parent) : QWidget(parent), Pressable(this)
    {
        setObjectName(QStringLiteral("foldHeader"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 10, 0, 10);
        row->setSpacing(4);
        row->addStretch(1);
        text = roleLabel(QString(), 13, "text2", this);
        text->setObjectName(QStringLiteral("foldText"));
        row->addWidget(text);
        icon = new IconView(QStringLiteral("expand_more"), 18, ColorRole::Text2, this);
        row->addWidget(icon);
        row->addStretch(1);
        col->addLayout(row);
        col->addWidget(assignDivider(this));
    }
    // Sets the text, the arrow and the accessible name together. Closed with four other vehicles
    // the line reads "查看其余车辆 (4台)"; open, it carries no count. The header does not keep the state,
    // which belongs to the page.
    void setOpen(bool open, int others)
    {
        const QString label = open ? QStringLiteral("收起其余车辆") : QStringLiteral("查看其余车辆 (%1台)").arg(others);
        text->setText(label);
        icon->setIconName(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
        setAccessibleName(label);
    }
    // While this is empty the header does not react to mouse or keys, and canPress() says no.
    std::function<void()> onToggle;
    QLabel* text;
    IconView* icon;

    void press() override
    {
        if (onToggle)
            onToggle();
    }
    bool canPress() const override { return bool(onToggle); }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The toggle happens on release inside the header, so moving off it before letting go
        // cancels.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onToggle)
            onToggle();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onToggle)
            onToggle();
        else
            QWidget::keyPressEvent(e);
    }
};

// The row holds the icon, the title and a stretch, in that order. build() inserts the
// recommendation tag at index 2 and depends on it.
QWidget* assignHeading(const QString& icon, const QString& title, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(6);
    row->addWidget(new IconView(icon, 20, ColorRole::Gold, w));
    row->addWidget(roleLabel(title, 16, "text", w, QFont::DemiBold));
    row->addStretch(1);
    return w;
}

void addAssignInfoRow(QVBoxLayout* col, const QString& label, const QString& value, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* l = roleLabel(label, 13, "text2", parent);
    // One fixed width for the labels lines up the values of the separate rows into a column.
    l->setFixedWidth(78);
    row->addWidget(l, 0, Qt::AlignTop);
    // An empty value shows as "-", so the row keeps its place and the gap is visible.
    auto* v = roleLabel(value.isEmpty() ? QStringLiteral("-") : value, 13, "text", parent);
    v->setWordWrap(true);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label is a separate widget, so the value's accessible name repeats it; read alone, a
    // bare time would not say which time it is.
    v->setAccessibleName(label + QLatin1Char(' ') + v->text());
    row->addWidget(v, 1);
    col->addLayout(row);
}

// A code other than "emergency" and "urgent" takes the neutral text colour.
ColorRole assignUrgencyColor(const QString& urgency)
{
    if (urgency == u"emergency")
        return ColorRole::Danger;
    if (urgency == u"urgent")
        return ColorRole::Warning;
    return ColorRole::Text2;
}

Card* assignApplicationCard(const MachineryApplication& a, QWidget* parent)
{
    auto* card = new Card(Card::Style{.padding = 14}, parent);
    card->setObjectName(QStringLiteral("applicationBlock"));
    QVBoxLayout* col = card->body();
    col->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* number = roleLabel(a.applicationNo, 15, "gold", card, QFont::Bold);
    number->setObjectName(QStringLiteral("applicationNo"));
    head->addWidget(number);
    head->addWidget(assignTag(a.urgencyLabel(), assignUrgencyColor(a.urgency), 0.10, card));
    head->addWidget(assignTag(a.typeLabel(), ColorRole::Text2, 0.10, card));
    head->addStretch(1);
    col->addLayout(head);
    col->addWidget(assignDivider(card));
    addAssignInfoRow(col, QStringLiteral("申请部门"), a.applicantDept, card);
    addAssignInfoRow(col, QStringLiteral("申请人"), a.applicantName, card);
    addAssignInfoRow(col, QStringLiteral("联系电话"), a.applicantPhone, card);
    col->addSpacing(4);
    addAssignInfoRow(col, QStringLiteral("申请车型"), a.vehicleType, card);
    addAssignInfoRow(col, QStringLiteral("开始时间"), a.scheduledStart, card);
    addAssignInfoRow(col, QStringLiteral("结束时间"), a.scheduledEnd, card);
    col->addSpacing(4);
    addAssignInfoRow(col, QStringLiteral("作业地点"), a.workLocation, card);
    const QString altitude = a.altitudeDisplay();
    // Unlike the other rows, the altitude is left out when empty instead of showing "-".
    if (!altitude.isEmpty())
        addAssignInfoRow(col, QStringLiteral("作业点海拔"), altitude, card);
    addAssignInfoRow(col, QStringLiteral("作业用途"), a.workPurpose, card);
    const QString briefing = a.briefingMethod.value_or(QString());
    // The divider belongs to the rows below it, so it is added just when at least one of them
    // follows.
    if (a.isHazardous || !briefing.isEmpty()) {
        col->addWidget(assignDivider(card));
        if (a.isHazardous) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            row->addWidget(new IconView(QStringLiteral("warning"), 16, ColorRole::Danger, card));
            auto* hazard = roleLabel(QStringLiteral("涉及危险作业"), 13, "danger", card, QFont::DemiBold);
            hazard->setObjectName(QStringLiteral("hazardous"));
            row->addWidget(hazard);
            row->addStretch(1);
            col->addLayout(row);
        }
        if (!briefing.isEmpty())
            addAssignInfoRow(col, QStringLiteral("交底方式"), briefing, card);
    }
    return card;
}

} // namespace

AssignPage::AssignPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("assignPage"));
    m_appId = m_ctx.intParam(QStringLiteral("appId"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("指派车辆和驾驶员"), m_ctx.router, this);
    column->addWidget(m_bar);
    m_view = new AsyncView(nullptr, this);
    m_view->setObjectName(QStringLiteral("assignArea"));
    column->addWidget(m_view, 1);
    // Shown before load() is started, because a coroutine runs right away up to its first wait and
    // could otherwise be overtaken by this call.
    m_view->showLoading();
    spawn(this, load());
}

// Fetches what the page needs and builds it once. The page is shown when all four answers are
// good; a single failure shows the error instead, since choosing without the bookings, for
// example, would offer busy vehicles as free.
QCoro::Task<void> AssignPage::load()
{
    QPointer<AssignPage> self(this);
    // Fresh at every opening: the service, not the cached queries. The four requests are all
    // sent before any answer is awaited.
    MachineryService service = m_ctx.store->read(machineryServiceProvider);
    // Calling the wrapper already starts the request, because QCoro tasks run when they are called
    // and not when they are awaited. The waits below therefore overlap, and the page takes about
    // as long as the slowest request.
    QCoro::Task<AssignLoad<MachineryApplication>> detail = settleAssignLoad(service.getDetail(m_appId));
    QCoro::Task<AssignLoad<QList<Vehicle>>> fleet = settleAssignLoad(service.getAvailableVehicles());
    QCoro::Task<AssignLoad<QList<MachineryDriver>>> drivers = settleAssignLoad(service.getDriverList());
    QCoro::Task<AssignLoad<BusyResources>> busy = settleAssignLoad(service.getBusyResources());
    // Each is awaited to its end even when the page has gone meanwhile (nothing of the page is
    // touched before all four are in), so no request outlives its service.
    AssignLoad<MachineryApplication> detailOut = co_await detail;
    AssignLoad<QList<Vehicle>> fleetOut = co_await fleet;
    AssignLoad<QList<MachineryDriver>> driversOut = co_await drivers;
    AssignLoad<BusyResources> busyOut = co_await busy;
    // The first point at which members are used again; the awaits above work on locals of the
    // coroutine frame.
    if (!self)
        co_return;
    // When several requests failed, the first in this order is reported: the application, the
    // vehicles, the drivers, then the bookings.
    for (const std::exception_ptr& error : {detailOut.error, fleetOut.error, driversOut.error, busyOut.error}) {
        if (error) {
            m_view->showError(errorText(error), false);
            co_return;
        }
    }
    // Taking the values without a test is right here, because the loop above has returned if any
    // load had an error.
    m_application = std::move(*detailOut.value);
    m_vehicles = std::move(*fleetOut.value);
    m_drivers = std::move(*driversOut.value);
    m_vehicleBookings = std::move(busyOut.value->vehicles);
    m_driverBookings = std::move(busyOut.value->drivers);
    // build() creates the tiles and the button, redraw() then fills in the selection, and the
    // content is shown last, so no half-finished page appears.
    build();
    redraw();
    m_view->showData();
}

// Creates the content from the loaded data. It adds to the tile lists without clearing them, so it
// is meant to run once, after load() has stored its results.
void AssignPage::build()
{
    const QString windowStart = m_application.scheduledStart;
    // The half hour after the new job is added here, and overlaps() adds the one after an existing
    // booking. Neighbouring jobs thus keep a gap on both sides.
    const QString windowEnd = plus30(m_application.scheduledEnd);

    const MachineryScrollColumn area = machineryScrollColumn(QStringLiteral("assignScroll"), 10);
    QScrollArea* scroll = area.scroll;
    m_column = area.column;
    QWidget* content = scroll->widget();

    m_column->addWidget(assignApplicationCard(m_application, content));

    // Vehicles: the requested type first, recommended; the rest in the fold.
    QList<Vehicle> matching, others;
    // Splits on exact equality of the type text and keeps the server's order within both groups.
    for (const Vehicle& v : m_vehicles)
        (v.vehicleType == m_application.vehicleType ? matching : others) << v;
    auto* vehicleHead = assignHeading(QStringLiteral("directions_car"), QStringLiteral("选择车辆"), content);
    if (!matching.isEmpty()) {
        auto* tag = assignTag(QStringLiteral("已推荐 %1 辆匹配车型").arg(matching.size()), ColorRole::Success, 0.12,
                              vehicleHead);
        tag->setObjectName(QStringLiteral("recommendedTag"));
        // Index 2 is behind the icon and the title and in front of the stretch, which keeps the
        // tag next to the title.
        static_cast<QHBoxLayout*>(vehicleHead->layout())->insertWidget(2, tag);
    }
    m_column->addWidget(vehicleHead);

    // Captures by reference, which is fine as long as it is called within build(). The onChosen
    // callback outlives build() and so captures `this` alone.
    auto vehicleTile = [&](const Vehicle& v, bool recommended) {
        const std::optional<Booking> booking = assignBusyBooking(m_vehicleBookings, v.id, windowStart, windowEnd);
        // A vehicle is blocked by a colliding booking or by being under repair. If both apply, the
        // booking decides the text, so the tile says "占用" and names the applicant.
        const bool blocked = booking || v.isRepairing();
        auto* tile = new AssignTile(v.id, blocked, recommended, content);
        tile->setObjectName(QStringLiteral("vehicleTile"));
        auto* first = new QHBoxLayout;
        first->setSpacing(8);
        auto* plate = roleLabel(v.plateNumber, 15, blocked ? "text2" : "text", tile, QFont::DemiBold);
        plate->setObjectName(QStringLiteral("tilePlate"));
        first->addWidget(plate);
        QString state;
        if (blocked) {
            state = booking ? QStringLiteral("占用") : QStringLiteral("维修中");
            auto* tag = assignTag(state, ColorRole::Danger, 0.12, tile);
            tag->setObjectName(QStringLiteral("tileState"));
            first->addWidget(tag);
        } else if (recommended) {
            state = QStringLiteral("推荐");
            auto* tag = assignTag(state, ColorRole::Success, 0.15, tile);
            tag->setObjectName(QStringLiteral("tileState"));
            first->addWidget(tag);
        }
        if (booking) {
            auto* who = new ElidedLabel(assignApplicantLine(*booking), 1, tile);
            who->setObjectName(QStringLiteral("tileBooking"));
            who->setFont(appFont(12));
            who->setProperty("fg", "danger");
            // At the right end, at its own width while it fits, cut when it does not.
            first->addStretch(1);
            first->addWidget(who, 0, Qt::AlignVCenter);
        } else {
            first->addStretch(1);
        }
        tile->content()->addLayout(first);

        auto* second = new QHBoxLayout;
        second->setSpacing(8);
        auto* kind = roleLabel(v.vehicleType + QStringLiteral("  ·  ") + Money::yuanShort(v.hourlyRate)
                                    + QStringLiteral("/h"),
                                12, "text2", tile);
        kind->setObjectName(QStringLiteral("tileRate"));
        second->addWidget(kind);
        second->addStretch(1);
        const QString location = v.lastParkingLocation.value_or(QString()).trimmed();
        if (!location.isEmpty()) {
            QString date = v.lastParkingDate.value_or(QString()).trimmed();
            // Drops the year: "2030-01-31" becomes "01-31", and a time behind the date is kept.
            // Shorter text is no full date and stays as it is.
            if (date.size() >= 10)
                date = date.mid(5);
            auto* chip = new QWidget(tile);
            chip->setObjectName(QStringLiteral("parkingChip"));
            auto* chipRow = new QHBoxLayout(chip);
            chipRow->setContentsMargins(0, 0, 0, 0);
            chipRow->setSpacing(2);
            chipRow->addWidget(new IconView(QStringLiteral("place"), 14, ColorRole::Gold, chip));
            auto* where = new ElidedLabel(date.isEmpty() ? location : location + QStringLiteral(" · ") + date, 1, chip);
            where->setObjectName(QStringLiteral("parkingText"));
            where->setFont(appFont(12));
            where->setProperty("fg", "text2");
            chipRow->addWidget(where, 1);
            chip->setAccessibleName(where->text());
            second->addWidget(chip);
        } else if (blocked) {
            // The faint remark appears on blocked tiles only; a free vehicle without a reported
            // place shows nothing here.
            auto* none = roleLabel(QStringLiteral("未报备位置"), 12, "text2", tile);
            none->setObjectName(QStringLiteral("noParking"));
            auto* faint = new QGraphicsOpacityEffect(none);
            faint->setOpacity(0.5);
            none->setGraphicsEffect(faint);
            second->addWidget(none);
        }
        tile->content()->addLayout(second);
        tile->setDescription(v.plateNumber, state);
        // Stores the new id without clearing the old tile; redraw() compares every tile with the
        // id and thereby takes the mark off the previous one.
        tile->onChosen = [this](qint64 id) {
            m_vehicleId = id;
            redraw();
        };
        m_column->addWidget(tile);
        return tile;
    };
    // The matching tiles must come first in m_vehicleTiles: redraw() looks for its suggestion from
    // the front and stops at the first tile of the fold.
    for (const Vehicle& v : matching)
        m_vehicleTiles << vehicleTile(v, true);

    // Placed between the two groups, so that the other vehicles open directly below the header.
    auto* fold = new AssignFoldHeader(content);
    fold->onToggle = [this] { toggleFold(); };
    m_foldHeader = fold;
    m_column->addWidget(fold);
    for (const Vehicle& v : others) {
        AssignTile* tile = vehicleTile(v, false);
        // These tiles are in both lists: in m_vehicleTiles for the selection, in m_otherTiles for
        // showing and hiding.
        m_vehicleTiles << tile;
        m_otherTiles << tile;
    }
    if (m_vehicles.isEmpty()) {
        auto* none = new EmptyState(QStringLiteral("暂无可用车辆"), QString(), content);
        none->setObjectName(QStringLiteral("noVehicles"));
        m_column->addWidget(none);
    }

    // Drivers, in the list's order; never chosen for the dispatcher.
    m_column->addWidget(assignHeading(QStringLiteral("person"), QStringLiteral("选择驾驶员"), content));
    for (const Driver& d : m_drivers) {
        // For drivers a booking is the sole reason to be blocked, and their own booking list is
        // searched, so a vehicle with the same id does not interfere.
        const std::optional<Booking> booking = assignBusyBooking(m_driverBookings, d.id, windowStart, windowEnd);
        const bool blocked = booking.has_value();
        auto* tile = new AssignTile(d.id, blocked, false, content);
        tile->setObjectName(QStringLiteral("driverTile"));
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        // A character outside the basic plane takes two UTF-16 units; taking one would leave half
        // a pair that cannot be drawn. An empty name gives "?", and the test comes first because
        // at(0) needs a character.
        const QString letter = d.name.isEmpty() ? QStringLiteral("?") : d.name.left(d.name.at(0).isHighSurrogate() ? 2 : 1);
        row->addWidget(new AssignAvatar(letter, blocked, tile), 0, Qt::AlignVCenter);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        auto* first = new QHBoxLayout;
        first->setSpacing(8);
        auto* name = new ElidedLabel(d.name, 1, tile);
        name->setObjectName(QStringLiteral("driverName"));
        name->setFont(appFont(15, QFont::DemiBold));
        name->setProperty("fg", blocked ? "text2" : "text");
        first->addWidget(name, 1);
        QString state;
        if (booking) {
            // Names the vehicle the driver is already booked with, or "-" when the booking carries
            // no plate.
            state = QStringLiteral("已指派：") + booking->plateNumber.value_or(QStringLiteral("-"));
            auto* assigned = roleLabel(state, 12, "danger", tile);
            assigned->setObjectName(QStringLiteral("driverAssigned"));
            first->addWidget(assigned);
        }
        lines->addLayout(first);
        if (d.phone) {
            auto* phone = roleLabel(*d.phone, 12, "text2", tile);
            phone->setObjectName(QStringLiteral("driverPhone"));
            lines->addWidget(phone);
        }
        row->addLayout(lines, 1);
        tile->content()->addLayout(row);
        tile->setDescription(d.name.isEmpty() ? QStringLiteral("?") : d.name, state);
        tile->onChosen = [this](qint64 id) {
            m_driverId = id;
            redraw();
        };
        m_driverTiles << tile;
        m_column->addWidget(tile);
    }
    if (m_drivers.isEmpty()) {
        auto* none = new EmptyState(QStringLiteral("暂无可用驾驶员"), QString(), content);
        none->setObjectName(QStringLiteral("noDrivers"));
        m_column->addWidget(none);
    }

    m_column->addSpacing(8);
    m_submit = new FilledActionButton(QStringLiteral("确认指派"), ColorRole::Gold, 48, content);
    m_submit->setObjectName(QStringLiteral("assignSubmit"));
    m_submit->setTextColor(PaletteColor(ColorRole::Bg));
    // The click starts the coroutine and returns at once; submit() itself turns away a second
    // start.
    connect(m_submit, &QPushButton::clicked, this, [this] { spawn(this, submit()); });
    m_column->addWidget(m_submit);
    m_column->addStretch(1);

    // The content goes into the view when it is complete; load() switches the view to it
    // afterwards.
    m_view->setContent(scroll);
}

void AssignPage::toggleFold()
{
    // Changes the flag alone and leaves the tiles and the header's text to redraw().
    m_othersExpanded = !m_othersExpanded;
    redraw();
}

// Brings the widgets in line with the two ids, the fold and m_submitting, after correcting the
// ids. Every change of that state is followed by a call, so the handlers need not touch the
// widgets.
void AssignPage::redraw()
{
    // Before build() there is neither a button nor a header, and the code below would use null
    // pointers.
    if (!m_submit)
        return;
    // A selection that has become busy goes; with none left, the first free matching vehicle
    // is offered. Drivers are always the dispatcher's own choice.
    auto busyTile = [](const QList<AssignTile*>& tiles, std::optional<qint64> id) {
        // True only when the chosen id has a tile and that tile is blocked. With no choice, or an
        // id without a tile, the selection is left alone.
        for (AssignTile* t : tiles)
            if (id && t->id() == *id)
                return t->isBlocked();
        return false;
    };
    if (busyTile(m_vehicleTiles, m_vehicleId))
        m_vehicleId.reset();
    if (busyTile(m_driverTiles, m_driverId))
        m_driverId.reset();
    // With matching tiles 7, blocked, and 8, free, and nothing chosen, 8 becomes the choice. If
    // every matching vehicle is blocked the choice stays empty and submit() asks for one. A
    // vehicle the dispatcher has picked is not replaced.
    if (!m_vehicleId) {
        for (AssignTile* t : m_vehicleTiles) {
            // The first tile of the fold marks the end of the matching ones; a vehicle of another
            // type is not suggested.
            if (m_otherTiles.contains(t))
                break;
            if (!t->isBlocked()) {
                m_vehicleId = t->id();
                break;
            }
        }
    }
    // An empty optional equals no id, so without a choice each tile loses its mark.
    for (AssignTile* t : m_vehicleTiles)
        t->setSelected(m_vehicleId == t->id());
    for (AssignTile* t : m_driverTiles)
        t->setSelected(m_driverId == t->id());
    // Closing the fold just hides the tiles: a vehicle chosen there stays chosen and is still
    // sent.
    for (AssignTile* t : m_otherTiles)
        t->setVisible(m_othersExpanded);
    // The cast holds because build() puts an AssignFoldHeader into m_foldHeader, and it does so
    // before m_submit is set, which was tested above.
    static_cast<AssignFoldHeader*>(m_foldHeader)->setOpen(m_othersExpanded, int(m_otherTiles.size()));
    m_submit->setText(m_submitting ? QStringLiteral("提交中...") : QStringLiteral("确认指派"));
    m_submit->setEnabled(!m_submitting);
}

// Sends the chosen pair and closes the page on success. On failure the page stays open with both
// choices kept, so the dispatcher can try again.
QCoro::Task<void> AssignPage::submit()
{
    // Keeps a second start from sending the assignment twice while the first is waiting for its
    // answer.
    if (m_submitting)
        co_return;
    // The vehicle can be missing although one is suggested, namely when no matching vehicle is
    // free. Drivers are not suggested at all.
    if (!m_vehicleId) {
        showSnackBar(this, QStringLiteral("请选择车辆"));
        co_return;
    }
    if (!m_driverId) {
        showSnackBar(this, QStringLiteral("请选择驾驶员"));
        co_return;
    }
    QPointer<AssignPage> self(this);
    Router* router = m_ctx.router;
    // Set and drawn before the wait, so the button is already disabled when the event loop runs
    // again.
    m_submitting = true;
    redraw();
    // The actions object invalidates the lists even when this page has gone meanwhile.
    MachineryActions& actions = m_ctx.store->read(machineryActionsProvider);
    std::optional<QString> done;
    std::exception_ptr failure;
    try {
        // Both ids hold a value, as checked above. They are read when the call is made, so a tile
        // chosen during the wait does not change what is sent.
        done = co_await actions.assign(m_appId, *m_vehicleId, *m_driverId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // `done` is set when the call returned and `failure` when it threw, so an empty `done` means
    // that there is an error to show.
    if (done) {
        showSnackBar(this, *done);
        if (router)
            router->pop();
    } else {
        showSnackBar(this, errorText(failure));
    }
    // Checked again because pop() may already have destroyed this page, and the lines below write
    // to its members.
    if (!self)
        co_return;
    m_submitting = false;
    redraw();
}

void AssignPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_assign_page.cpp"
