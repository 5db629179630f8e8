/*
 * Builds the rows that go into the board's sections: busy, idle, repairing, on leave and pending.
 * Busy and pending rows are buttons over their whole area, whose texts and icons let the mouse
 * through, and a click pushes a location made from the application's id. Each of these rows paints
 * its background first and then the fills behind its badge or tag, which it finds by width or
 * object name, so those marks in the building code and the paint code must agree. A busy,
 * repairing or leave row with nothing to show shrinks to zero size and gets no layout.
 */
#include "pages/machinery/kanban_entries.h"

#include "theme/app_theme.h"
#include "navigation/router.h"
#include "pages/machinery/kanban_paint.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/flow_layout.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A child that only shows: taps go to the card beneath it.
template<class W>
W* kanbanPassive(W* w)
{
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Returned with its own type, so a call can wrap a new widget and still use setters such as
    // setAlignment() on the result.
    return w;
}

QString kanbanOrDash(const std::optional<QString>& text)
{
    // A missing text and an empty one look the same to the reader, so both become the dash.
    return text && !text->isEmpty() ? *text : QStringLiteral("—");
}

const QString kKanbanDot = QStringLiteral("  ·  ");

} // namespace

// ---- busy entries ----

KanbanEntryShell::KanbanEntryShell(QWidget* parent) : QAbstractButton(parent)
{
    // The contents are left to build(), which a subclass skips when it has no task; subtitle() and
    // paintEvent() test m_subtitle for that case.
    setCursor(Qt::PointingHandCursor);
}

// Call it once for a row: it installs the layout and connects the click, so a second call would
// leave two handlers. onTap must hold a function, since calling an empty std::function throws.
void KanbanEntryShell::build(const QString& icon, PaletteColor color, const QString& bold, const QString& small,
                             const QString& subtitle, std::function<void()> onTap)
{
    m_color = color;
    setAccessibleName(bold + QLatin1Char(' ') + small);
    setAccessibleDescription(subtitle);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    auto* badge = kanbanPassive(new IconView(icon, 18, color, this));
    // paintEvent() knows the badge by this width of 32 and paints its tinted square behind it, so
    // both numbers have to change together.
    badge->setFixedSize(32, 32);
    row->addWidget(badge);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(kanbanPassive(new PaintedText(bold, 14, ColorRole::Text, QFont::Bold, this)));
    title->addWidget(kanbanPassive(new PaintedText(small, 11, ColorRole::Text2, 400, this)), 1);
    text->addLayout(title);
    m_subtitle = kanbanPassive(new PaintedText(subtitle, 11, ColorRole::Text2, 400, this));
    text->addWidget(m_subtitle);
    row->addLayout(text, 1);
    auto* tag = kanbanPassive(new PaintedText(QStringLiteral("忙碌"), 11, color, QFont::DemiBold, this));
    tag->setAlignment(Qt::AlignCenter);
    // Room for the painted fill, 6 on either side of the centred text; the object name below is
    // how paintEvent() finds the tag.
    tag->setFixedWidth(tag->sizeHint().width() + 12);
    tag->setObjectName(QStringLiteral("busyTag"));
    row->addWidget(tag);
    row->addWidget(kanbanPassive(new IconView(QStringLiteral("chevron_right"), 18, ColorRole::Text2, this)));
    // The handler is moved into the connection and lives as long as the row does.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
}

QString KanbanEntryShell::subtitle() const
{
    return m_subtitle ? m_subtitle->text() : QString();
}

void KanbanEntryShell::paintEvent(QPaintEvent*)
{
    if (!m_subtitle)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = m_color.resolve();
    // A pen 1 wide straddles its outline, so the box is drawn half a pixel in: on a row 200 wide
    // it runs from 0.5 to 199.5 and the stroke fills 0 to 200 without being cut.
    paintKanbanRoundRect(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, AppColors::surface2(),
                         QPen(kanbanAlpha(c, 0.2), 1));
    // The icon badge and the tag's faint fills.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<IconView*>(w) && w->width() == 32)
            paintKanbanRoundRect(p, QRectF(w->geometry()), 8, kanbanAlpha(c, 0.14), Qt::NoPen);
        else if (w->objectName() == QLatin1String("busyTag"))
            paintKanbanRoundRect(p, QRectF(w->geometry()).adjusted(0, -2, 0, 2), 8, kanbanAlpha(c, 0.14), Qt::NoPen);
    }
}

QString kanbanBusyVehicleSubtitle(const KanbanTask& task)
{
    // Only the driver falls back to the dash; place and purpose are joined as they are. Without a
    // driver the text begins "驾驶员 —  ·  地点 ".
    return QStringLiteral("驾驶员 ") + kanbanOrDash(task.driverName) + kKanbanDot + QStringLiteral("地点 ")
           + task.workLocation + kKanbanDot + task.workPurpose;
}

QString kanbanBusyDriverSubtitle(const KanbanTask& task)
{
    // The mirror of the vehicle's subtitle: a driver's row names the vehicle, with the dash when
    // there is no plate number.
    return QStringLiteral("车辆 ") + kanbanOrDash(task.plateNumber) + kKanbanDot + QStringLiteral("地点 ")
           + task.workLocation + kKanbanDot + task.workPurpose;
}

namespace {

std::function<void()> kanbanPush(Router* router, const QString& location)
{
    // The handler may outlive the router. QPointer turns null when the router is destroyed, and a
    // click then does nothing, as it does when no router was given.
    QPointer<Router> r = router;
    return [r, location] {
        if (r)
            r->push(location);
    };
}

} // namespace

KanbanBusyVehicleEntry::KanbanBusyVehicleEntry(const KanbanVehicle& vehicle, Router* router, QWidget* parent)
    : KanbanEntryShell(parent)
{
    // The constructor cannot refuse to make a widget, so a vehicle without a task becomes an empty
    // one of zero size. Put into a KanbanCollapsibleSection it would still count as an entry.
    if (!vehicle.currentTask) {
        setFixedSize(0, 0);
        return;
    }
    // The location carries the application's id from the task, not the vehicle's, so the click
    // opens the job the vehicle is on.
    build(QStringLiteral("directions_car"), ColorRole::Gold, vehicle.plateNumber, vehicle.vehicleType,
          kanbanBusyVehicleSubtitle(*vehicle.currentTask),
          kanbanPush(router, QStringLiteral("/machinery/detail/%1").arg(vehicle.currentTask->applicationId)));
}

KanbanBusyDriverEntry::KanbanBusyDriverEntry(const KanbanDriver& driver, Router* router, QWidget* parent)
    : KanbanEntryShell(parent)
{
    // As for vehicles; the object name below is therefore given only to a driver who has a task.
    if (!driver.currentTask) {
        setFixedSize(0, 0);
        return;
    }
    setObjectName(QStringLiteral("kanbanBusyDriver_%1").arg(driver.id)); // found again when the board is redrawn
    build(QStringLiteral("person"), ColorRole::Gold, driver.name, driver.phone,
          kanbanBusyDriverSubtitle(*driver.currentTask),
          kanbanPush(router, QStringLiteral("/machinery/detail/%1").arg(driver.currentTask->applicationId)));
}

// ---- avatar and idle rows ----

int nameAvatarRow(const QString& name)
{
    // The sum of the UTF-16 units picks one of four colour pairs, so a name keeps its colours from
    // run to run. "AB" is 65 + 66 = 131, and 131 % 4 gives row 3; an empty name gives row 0.
    quint64 sum = 0;
    for (QChar c : name)
        sum += c.unicode();
    return int(sum % 4);
}

QString nameAvatarLetter(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("?") : name.left(1);
}

NameAvatar::NameAvatar(const QString& name, QWidget* parent) : QWidget(parent), m_name(name)
{
    setFixedSize(sizeHint());
}

void NameAvatar::paintEvent(QPaintEvent*)
{
    // The two tables are read with the same index and need as many colours as the modulus in
    // nameAvatarRow(). They are fixed, not taken from the palette, so an avatar looks the same in
    // each theme under its white letter.
    static const QColor kFrom[4] = {QColor(0x4E6E8E), QColor(0x4F7F72), QColor(0x7A6B8F), QColor(0x8C7351)};
    static const QColor kTo[4] = {QColor(0x33485E), QColor(0x33544B), QColor(0x4E435C), QColor(0x5C4B35)};
    const int row = nameAvatarRow(m_name);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Runs from corner to corner, so the circle is lighter at the top left and darker at the
    // bottom right.
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, kFrom[row]);
    g.setColorAt(1, kTo[row]);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(rect());
    p.setPen(Qt::white);
    p.setFont(appFont(13, QFont::DemiBold));
    p.drawText(rect(), Qt::AlignCenter, nameAvatarLetter(m_name));
}

KanbanIdleRow::KanbanIdleRow(QWidget* leading, const QString& title, const QString& subtitle, const QString& pill,
                             PaletteColor pillColor, QWidget* parent)
    : QWidget(parent), m_subtitle(subtitle), m_pill(pill)
{
    setAccessibleName(title + QLatin1Char(' ') + subtitle + QLatin1Char(' ') + pill);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    // The subclasses create the leading widget without a parent, as the row does not exist yet at
    // that point; from here on the row owns it. It must not be null.
    leading->setParent(this);
    row->addWidget(leading);
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->addWidget(new PaintedText(title, 13, ColorRole::Text, QFont::DemiBold, this));
    text->addWidget(new PaintedText(subtitle, 11, ColorRole::Text2, 400, this));
    row->addLayout(text, 1);
    row->addWidget(new KanbanDotPill(pill, pillColor, this));
}

void KanbanIdleRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The surface at 0.6 and the border at 0.4 keep an idle row fainter than a busy one, which
    // uses the full surface colour.
    paintKanbanRoundRect(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, kanbanAlpha(AppColors::surface2(), 0.6),
                         QPen(kanbanAlpha(AppColors::border(), 0.4), 1));
}

// A vehicle without a type still gets a second line, the text for unclassified; a driver without a
// phone number is treated the same way below.
KanbanIdleVehicleEntry::KanbanIdleVehicleEntry(const KanbanVehicle& vehicle, QWidget* parent)
    : KanbanIdleRow(new KanbanStatusBar(ColorRole::Success), vehicle.plateNumber,
                    vehicle.vehicleType.isEmpty() ? QStringLiteral("未分类") : vehicle.vehicleType,
                    QStringLiteral("可派"), ColorRole::Success, parent)
{
}

KanbanIdleDriverEntry::KanbanIdleDriverEntry(const KanbanDriver& driver, QWidget* parent)
    : KanbanIdleRow(new NameAvatar(driver.name), driver.name,
                    driver.phone.isEmpty() ? QStringLiteral("无手机号") : driver.phone, QStringLiteral("待命"),
                    ColorRole::Info, parent)
{
}

// ---- repairing and leave rows ----

KanbanRepairingRow::KanbanRepairingRow(const QStringList& texts, QWidget* parent) : QWidget(parent)
{
    // Returns before a layout is made, so an empty list leaves no margins or gaps behind.
    if (texts.isEmpty()) {
        setFixedSize(0, 0);
        return;
    }
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    for (int i = 0; i < texts.size(); ++i) {
        auto* cell = new QWidget(this);
        // The style selector matches this property, so the rule reaches the cell and not the icon
        // and text inside it. It is set before the sheet because a later change of a property does
        // not restyle a widget by itself.
        cell->setProperty("kanbanPill", true);
        cell->setAccessibleName(texts[i]);
        cell->setStyleSheet(QStringLiteral("QWidget[kanbanPill=\"true\"] { border-radius: 8px; }"));
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(4);
        row->addWidget(new IconView(QStringLiteral("build"), 13, ColorRole::Warning, cell));
        row->addWidget(new PaintedText(texts[i], 12, ColorRole::Warning, 400, cell), 1);
        // Fills two columns row by row: index 3 goes to row 1, column 1, and the last of five
        // texts stands alone at row 2, column 0.
        grid->addWidget(cell, i / 2, i % 2);
    }
    // Equal stretch gives both columns the same claim to the width, however long their texts are.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
}

KanbanLeaveRow::KanbanLeaveRow(const QStringList& texts, QWidget* parent) : QWidget(parent)
{
    if (texts.isEmpty()) {
        setFixedSize(0, 0);
        return;
    }
    // Texts of different lengths flow one after another here, unlike the two fixed columns of the
    // repairing row.
    auto* flow = new FlowLayout(this, 10, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& t : texts)
        flow->addWidget(new PaintedText(t, 12, ColorRole::Info, 400, this));
}

// ---- pending entry ----

KanbanPendingEntry::KanbanPendingEntry(const MachineryApplication& a, Router* router, QWidget* parent)
    : QAbstractButton(parent)
{
    const bool emergency = a.urgency == QLatin1String("emergency");
    // The tag has three levels but the border only two: an emergency gets the danger colour on
    // both and the glow, "urgent" gets the warning colour on both, and any other value gets a
    // muted tag inside a warning border.
    m_urgencyColor = emergency                                 ? PaletteColor(ColorRole::Danger)
                     : a.urgency == QLatin1String("urgent") ? PaletteColor(ColorRole::Warning)
                                                             : PaletteColor(ColorRole::Text2);
    m_border = emergency ? PaletteColor(ColorRole::Danger) : PaletteColor(ColorRole::Warning);
    m_glow = emergency;
    m_tag = a.urgencyLabel();
    // Named by its application, so that the keys find it again when the board is drawn anew.
    setObjectName(QStringLiteral("kanbanPending_%1").arg(a.id));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(a.applicationNo + QLatin1Char(' ') + m_tag);
    // Row and button share one handler. The button takes its own clicks and does not pass them to
    // the row, so a tap on it pushes the location once.
    const auto open = kanbanPush(router, QStringLiteral("/machinery/assign/%1").arg(a.id));
    connect(this, &QAbstractButton::clicked, this, open);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(kanbanPassive(new PaintedText(a.applicationNo, 14, ColorRole::Text, QFont::DemiBold, this)));
    auto* tag = kanbanPassive(new PaintedText(m_tag, 11, m_urgencyColor, QFont::DemiBold, this));
    // paintEvent() looks the tag up by this name to paint the fill behind it.
    tag->setObjectName(QStringLiteral("urgencyTag"));
    tag->setAlignment(Qt::AlignCenter);
    tag->setFixedWidth(tag->sizeHint().width() + 12);
    first->addWidget(tag);
    first->addStretch();
    lines->addLayout(first);
    // An empty field keeps its place in the join, so two separators then stand side by side.
    lines->addWidget(kanbanPassive(new PaintedText(
        QStringList{a.vehicleType, a.applicantName, a.applicantDept}.join(kKanbanDot), 12, ColorRole::Text2, 400, this)));
    lines->addWidget(kanbanPassive(new PaintedText(QStringLiteral("地点 ") + a.workLocation + kKanbanDot
                                                      + QStringLiteral("时间 ") + a.workTimeDisplay(),
                                                  12, ColorRole::Text2, 400, this)));
    row->addLayout(lines, 1);
    // The one child that is not made passive, since it has to receive clicks, hover and keyboard
    // focus itself.
    m_assign = new QPushButton(QStringLiteral("指派"), this);
    m_assign->setObjectName(QStringLiteral("assignButton"));
    m_assign->setProperty("fill", QStringLiteral("gold"));
    styleAssign();
    m_assign->setCursor(Qt::PointingHandCursor);
    connect(m_assign, &QPushButton::clicked, this, open);
    row->addWidget(m_assign);
}

void KanbanPendingEntry::styleAssign()
{
    // The label takes the palette's background colour as it is at this moment; the sheet holds it
    // as a fixed value until the next call.
    const QString sheet =
        QStringLiteral("QPushButton { color: %1; font-weight: 600; padding: 4px 14px; }").arg(AppColors::bg().name());
    // Unchanged sheets are not set again: setting one restyles, which would come back here.
    if (m_assign->styleSheet() != sheet)
        m_assign->setStyleSheet(sheet);
}

// A palette change restyles the window: colours baked into a style sheet follow it here.
void KanbanPendingEntry::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        styleAssign();
}

void KanbanPendingEntry::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1.5 leaves room for the glow, whose outline lies 1 further out, at 0.5. Its pen
    // of 3 covers -1 to 2: the widget's edge cuts off what lies below 0, and the card painted next
    // covers the inner part, leaving a rim about one pixel wide.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (m_glow) {
        const QColor d = AppColors::danger();
        p.setPen(QPen(kanbanAlpha(d, 0.18), 3));
        p.setBrush(Qt::NoBrush);
        // Radius 12 is the card's 11 plus the 1 by which the outline is larger, so the two curves
        // stay parallel.
        p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), 12, 12);
    }
    paintKanbanRoundRect(p, box, 11, AppColors::surface2(), QPen(kanbanAlpha(m_border.resolve(), 0.6), 1));
    // The tag's place is read at each paint, so the fill follows the layout; it reaches 2 above
    // and below the text, while the sides come from the width set in the constructor.
    if (QWidget* tag = findChild<QWidget*>(QStringLiteral("urgencyTag")))
        paintKanbanRoundRect(p, QRectF(tag->mapTo(this, QPoint(0, 0)), tag->size()).adjusted(0, -2, 0, 2), 8,
                             kanbanAlpha(m_urgencyColor.resolve(), 0.14), Qt::NoPen);
}

#include "moc_kanban_entries.cpp"
