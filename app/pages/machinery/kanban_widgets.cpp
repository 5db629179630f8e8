/*
 * Builds the kanban board's cards, entries, charts and rank rows from plain data records.
 * KanbanCard paints the box and reserves the shadow's room in its margins, and the stat, donut,
 * section and trend cards fill its body. Setters that take new data empty the layout they manage
 * and rebuild or re-add its widgets. Colours stay as PaletteColor until painting, while those
 * baked into style sheets are renewed on a palette change. Busy and pending entries are whole-card
 * buttons whose taps run a guarded router callback. The trend and work rank builders turn records
 * into display data without touching widgets.
 */
#include "pages/machinery/kanban_widgets.h"

#include "theme/app_theme.h"
#include "navigation/router.h"
#include "utils/rank_text.h"
#include "widgets/charts/bar_track.h"
#include "widgets/charts/donut_chart.h"
#include "widgets/charts/line_chart.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/painted_text.h"
#include "widgets/ui/value_unit_text.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

QColor kanbanAlpha(QColor c, double alpha)
{
    // Scales the colour's own alpha, so an already translucent colour becomes fainter still and an
    // alpha of 0 stays 0.
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

// A child that only shows: taps go to the card beneath it.
template<class W>
W* kanbanPassive(W* w)
{
    // Qt skips a widget with this attribute when it looks for the mouse target, so presses reach
    // the button directly. The pointer is handed back so that the call can wrap a new-expression.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

// Leaves its pen and brush set on the painter; whoever draws afterwards has to set their own, as
// the pill does for its dot.
void paintKanbanRoundRect(QPainter& p, const QRectF& r, qreal radius, const QBrush& fill, const QPen& pen)
{
    p.setPen(pen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

// A small rounded pill with a dot in its colour and the label.
class KanbanDotPill : public QWidget {
public:
    KanbanDotPill(const QString& label, PaletteColor color, QWidget* parent = nullptr)
        : QWidget(parent), m_label(label), m_color(color)
    {
        // KanbanDonutCard::legendTexts reads the label back through this name, so it has to stay
        // equal to the label.
        setAccessibleName(label);
    }
    QSize sizeHint() const override
    {
        // A label 40 px wide gives a pill of 66: the text box in paintEvent then starts at 19 and
        // is 44 wide, which leaves 4 px of slack against rounding.
        return {QFontMetrics(appFont(11)).horizontalAdvance(m_label) + 26, 22};
    }
    // The minimum equals the hint, so a layout that honours minimum sizes does not squeeze the
    // pill until its label is cut.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = m_color.resolve();
        // The half-pixel inset puts the 1 px outline on pixel centres and inside the widget; a
        // radius of half the height makes the ends round.
        paintKanbanRoundRect(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0,
                             kanbanAlpha(c, 0.10), QPen(kanbanAlpha(c, 0.25), 1));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(11, height() / 2.0), 3.5, 3.5);
        p.setPen(AppColors::text2());
        p.setFont(appFont(11));
        p.drawText(QRectF(19, 0, width() - 22, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    }

private:
    QString m_label;
    PaletteColor m_color;
};

// A short vertical bar in a colour.
class KanbanStatusBar : public QWidget {
public:
    KanbanStatusBar(PaletteColor color, QWidget* parent = nullptr) : QWidget(parent), m_color(color)
    {
        // A default size: KanbanTrendCard::setData lays the same bar flat, 12 by 3, for its
        // legend.
        setFixedSize(4, 26);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color.resolve());
        p.drawRoundedRect(rect(), 2, 2);
    }

private:
    PaletteColor m_color;
};

// A line across, from a colour to transparent.
class KanbanFadeLine : public QWidget {
public:
    KanbanFadeLine(PaletteColor color, QWidget* parent = nullptr) : QWidget(parent), m_color(color)
    {
        // Only the height is fixed; the width comes from the layout, and paintEvent stretches the
        // gradient over it.
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor c = m_color.resolve();
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, kanbanAlpha(c, 0.5));
        g.setColorAt(1, kanbanAlpha(c, 0));
        p.fillRect(rect(), g);
    }

private:
    PaletteColor m_color;
};

QString kanbanOrDash(const std::optional<QString>& text)
{
    // A missing text and an empty one both give the dash, so the part after a prefix is never
    // blank.
    return text && !text->isEmpty() ? *text : QStringLiteral("—");
}

// Separates the parts of the busy subtitles as well as those of the pending entry's lines.
const QString kKanbanDot = QStringLiteral("  ·  ");

} // namespace

// ---- decoration ----

DiagonalGradient cardBgGrad(const QColor& accent)
{
    // Two equal stops make a flat fill, so in a light theme the accent reaches the card through
    // its border and shadow instead.
    if (AppColors::active().isLight())
        return {AppColors::surface(), AppColors::surface()};
    return {kanbanAlpha(accent, 0.10), kanbanAlpha(accent, 0.03)};
}

BoxDecoration kanbanCardDecoration(const QColor& accent)
{
    // The one description of the card's look: boxRect() takes its geometry from here and
    // paintEvent its drawing, which keeps the two in step. KanbanStatCard repeats the radius of 14
    // in its clip and must follow a change here.
    BoxDecoration d;
    d.color = AppColors::surface();
    d.gradient = cardBgGrad(accent);
    d.border = BoxBorder{kanbanAlpha(accent, 0.25), 1};
    d.radius = 14;
    d.shadows = {BoxShadow{kanbanAlpha(accent, 0.08), QPointF(0, 2), 10}};
    return d;
}

// ---- KanbanCard ----

KanbanCard::KanbanCard(PaletteColor accent, QWidget* parent)
    : QWidget(parent), m_accent(accent), m_body(new QVBoxLayout(this))
{
    // The accent passed here does not matter, because the shadow's offset and blur are the same
    // for each accent. The margins are the shadow's room plus 12 px of padding, so children start
    // inside the painted box.
    const QMargins m = kanbanCardDecoration(QColor(Qt::black)).shadowExtent();
    m_body->setContentsMargins(m.left() + 12, m.top() + 12, m.right() + 12, m.bottom() + 12);
    m_body->setSpacing(8);
}

void KanbanCard::setAccent(PaletteColor accent)
{
    // Repaints the box; children that were given a colour at construction, such as the stat card's
    // icon, are not recoloured from here.
    m_accent = accent;
    update();
}

QRectF KanbanCard::boxRect() const
{
    const BoxDecoration d = kanbanCardDecoration(m_accent.resolve());
    // Smaller than rect() by the shadow's extent; the shadow is drawn in the strip left around it.
    return QRectF(rect()).marginsRemoved(d.shadowExtent());
}

void KanbanCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    AppStyles::paint(p, boxRect(), kanbanCardDecoration(m_accent.resolve()));
}

// ---- KanbanPulseDot ----

KanbanPulseDot::KanbanPulseDot(QVariantAnimation* animation, PaletteColor color, int size, QWidget* parent)
    : QWidget(parent), m_color(color), m_size(size)
{
    // The side is twice m_size because the glow's radius is m_size and the solid dot's is half of
    // that: size 5 gives a 10 px widget with a dot 5 px across.
    setFixedSize(sizeHint());
    if (animation) {
        // Starting from the animation's present value puts a dot created in mid-pulse in step with
        // others on the same animation; an invalid value counts as 0. With a null animation
        // nothing is connected and the dot stays still unless setValue is called.
        m_t = animation->currentValue().isValid() ? animation->currentValue().toDouble() : 0.0;
        // With this as the context object the connection ends when the dot is destroyed, so the
        // shared animation may outlive it.
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setValue(v.toDouble()); });
    }
}

void KanbanPulseDot::setValue(double t)
{
    // The value becomes an alpha factor in paintEvent, and an easing curve can overshoot its end
    // values, hence the clamp to 0..1.
    m_t = std::clamp(t, 0.0, 1.0);
    update();
}

QSize KanbanPulseDot::sizeHint() const
{
    return {m_size * 2, m_size * 2};
}

void KanbanPulseDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor c = m_color.resolve();
    const QPointF centre = QRectF(rect()).center();
    QRadialGradient glow(centre, m_size);
    glow.setColorAt(0, kanbanAlpha(c, 0.5 * m_t));
    glow.setColorAt(1, kanbanAlpha(c, 0));
    p.setBrush(glow);
    p.drawEllipse(centre, m_size, m_size);
    // The core's alpha runs from 0.35 to 1, so the dot stays visible at the low point while the
    // glow fades out entirely. At 0.5 the core has 0.675 and the centre of the glow 0.25.
    p.setBrush(kanbanAlpha(c, 0.35 + 0.65 * m_t));
    p.drawEllipse(centre, m_size / 2.0, m_size / 2.0);
}

// ---- KanbanStatCard ----

KanbanStatCard::KanbanStatCard(const QString& icon, const QString& value, const QString& unit, const QString& label,
                               PaletteColor color, bool highlighted, QVariantAnimation* pulse, QWidget* parent)
    : KanbanCard(highlighted ? PaletteColor(ColorRole::Danger) : color, parent), m_unit(unit)
{
    setObjectName(QStringLiteral("kanbanStatCard"));
    setAccessibleName(label);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    m_value = new ValueUnitText(value, unit, appFont(24, QFont::Bold), ColorRole::Text, appFont(11),
                                ColorRole::Text2, this);
    m_value->setObjectName(QStringLiteral("kanbanStatValue"));
    top->addWidget(m_value, 0, Qt::AlignVCenter);
    // The dot needs both the highlight and an animation. A highlighted card without an animation
    // still turns to the danger colour, since the base constructor has already replaced the colour
    // passed in.
    if (highlighted && pulse) {
        m_dot = new KanbanPulseDot(pulse, ColorRole::Danger, 5, this);
        top->addWidget(m_dot, 0, Qt::AlignVCenter);
    }
    top->addStretch();
    // Uses accent() and not the color argument, so that the icon follows the highlight's danger
    // colour.
    top->addWidget(new IconView(icon, 18, accent(), this), 0, Qt::AlignTop);
    body()->addLayout(top);
    body()->addWidget(new PaintedText(label, 11, ColorRole::Text2, 400, this));
    setAccessibleDescription(value + unit);
}

void KanbanStatCard::setValue(const QString& value)
{
    m_value->setValue(value);
    // The unit is kept in m_unit for this line: the description must read as it did after
    // construction, value and unit together.
    setAccessibleDescription(value + m_unit);
}

QString KanbanStatCard::valueText() const
{
    return m_value->value();
}

void KanbanStatCard::paintEvent(QPaintEvent* event)
{
    // The base opens and closes its own painter before this one starts, as a widget may have one
    // active painter at a time. The strip then lies over the card's fill.
    KanbanCard::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    const QColor c = accent().resolve();
    QLinearGradient g(box.left(), 0, box.right(), 0);
    g.setColorAt(0, c);
    g.setColorAt(1, kanbanAlpha(c, 0));
    QPainterPath clip;
    // Cuts the ends of the 2 px strip to the card's rounded corners; a plain rectangle would stick
    // out at the top left and right.
    clip.addRoundedRect(box, 14, 14);
    p.setClipPath(clip);
    p.fillRect(QRectF(box.left(), box.top(), box.width(), 2), g);
}

// ---- donut ----

QString kanbanPercentText(double percentage)
{
    // Halves round away from zero, so 12.5 reads 13% and 12.4 reads 12%.
    return QString::number(std::llround(percentage)) + QLatin1Char('%');
}

KanbanDonutCard::KanbanDonutCard(const QString& title, const QList<KanbanDonutSection>& slices, qint64 total,
                                 double percentage, PaletteColor color, QWidget* parent)
    : KanbanCard(color, parent), m_chart(new DonutChart(this)), m_legend(new QWidget(this)),
      m_legendFlow(new FlowLayout(m_legend, 6, 6))
{
    setObjectName(QStringLiteral("kanbanDonutCard"));
    auto* header = new QHBoxLayout;
    header->addWidget(new PaintedText(title, 14, ColorRole::Text, QFont::DemiBold, this));
    header->addStretch();
    header->addWidget(new PaintedText(QStringLiteral("实时"), 11, ColorRole::Text2, 400, this));
    body()->addLayout(header);
    m_chart->setTitle(title);
    m_chart->setAnimationDuration(600);
    m_chart->setFixedHeight(150);
    body()->addWidget(m_chart);
    m_legendFlow->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(m_legend);
    // Comes last because it fills the chart and the legend made above; later refreshes take the
    // same path.
    setData(slices, total, percentage);
}

void KanbanDonutCard::setData(const QList<KanbanDonutSection>& slices, qint64 total, double percentage)
{
    QList<DonutSlice> ring;
    // Below 1 in all: the grey ring, whatever the slices say.
    if (total >= 1)
        for (const KanbanDonutSection& s : slices)
            ring << DonutSlice{s.label, double(s.value), s.color};
    // Below a total of 1 the list passed on is empty, which also clears slices left from an
    // earlier call.
    m_chart->setSlices(ring);
    m_chart->setCentreTexts(kanbanPercentText(percentage),
                            total < 1 ? QStringLiteral("暂无数据") : QStringLiteral("共 %1").arg(total));
    // takeAt removes an item from the layout, and deleting a widget item does not delete its
    // widget, so both are deleted here. Index 0 is taken each time because the rest move up.
    while (QLayoutItem* item = m_legendFlow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The legend follows the slices whatever the total is: with a total of 0 the pills stay, with
    // their counts, under the empty ring.
    for (const KanbanDonutSection& s : slices)
        m_legendFlow->addWidget(new KanbanDotPill(QStringLiteral("%1 %2").arg(s.label).arg(s.value), s.color, m_legend));
}

QStringList KanbanDonutCard::legendTexts() const
{
    QStringList out;
    // Items get into this flow through setData, which adds widgets, so widget() is not null. A
    // spacer or nested layout in the flow would break that.
    for (int i = 0; i < m_legendFlow->count(); ++i)
        out << m_legendFlow->itemAt(i)->widget()->accessibleName();
    return out;
}

// ---- section block ----

KanbanSectionBlock::KanbanSectionBlock(const QString& title, qint64 count, PaletteColor color, QWidget* parent)
    : KanbanCard(color, parent), m_title(title)
{
    setObjectName(QStringLiteral("kanbanSectionBlock"));
    setAccessibleName(title);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    // With no animation the dot does not pulse; it serves as a plain marker in the section's
    // colour.
    auto* dot = new KanbanPulseDot(nullptr, color, 4, this);
    header->addWidget(dot);
    header->addWidget(new PaintedText(title, 14, ColorRole::Text, QFont::DemiBold, this), 1);
    m_count = new PaintedText({}, 12, color, QFont::DemiBold, this);
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setObjectName(QStringLiteral("sectionCount"));
    header->addWidget(m_count);
    body()->addLayout(header);
    body()->addWidget(new KanbanFadeLine(color, this));
    // Entries get a layout of their own, so setChildren can empty it without disturbing the
    // header, the line or the empty text.
    m_entries = new QVBoxLayout;
    m_entries->setSpacing(6);
    body()->addLayout(m_entries);
    auto* empty = new PaintedText(QStringLiteral("暂无"), 12, PaletteColor(ColorRole::Text2, 0.6), 400, this);
    empty->setAlignment(Qt::AlignCenter);
    m_empty = empty;
    body()->addWidget(m_empty);
    // Needs m_count to exist, and gives it both its first text and its width.
    setCount(count);
}

void KanbanSectionBlock::setCount(qint64 count)
{
    // The count is independent of the children: a header may say 12 while fewer entries are
    // listed.
    m_count->setText(QString::number(count));
    // Measured after the new text is set, so the room grows with the digits and keeps 14 px to
    // share around the centred number.
    m_count->setMinimumWidth(m_count->sizeHint().width() + 14);
}

bool KanbanSectionBlock::showsEmptyText() const
{
    // isHidden() reports the widget's own state. isVisible() would be false as long as a parent is
    // not yet shown.
    return !m_empty->isHidden();
}

QString KanbanSectionBlock::countText() const
{
    return m_count->text();
}

void KanbanSectionBlock::setChildren(const QList<QWidget*>& children)
{
    // The block owns its entries: those missing from the new list are deleted, and those passed
    // again survive with their state. deleteLater lets an entry whose own click led to the refresh
    // finish its handler first.
    for (QWidget* w : std::as_const(m_children))
        if (!children.contains(w))
            w->deleteLater();
    // Dropped entries live on until the event loop deletes them, so they are hidden now; otherwise
    // they would remain painted at their old place beneath the new ones.
    while (QLayoutItem* item = m_entries->takeAt(0)) {
        if (item->widget())
            item->widget()->hide();
        delete item;
    }
    m_children = children;
    for (QWidget* w : children) {
        // Moving a widget to a new parent hides it, and the loop above hid the entries that were
        // kept, so both kinds need the show() below.
        w->setParent(this);
        m_entries->addWidget(w);
        w->show();
    }
    // Depends on the children and not on the count, so a section with a count of 3 and no entries
    // shows the empty text.
    m_empty->setVisible(children.isEmpty());
}

// ---- busy entries ----

KanbanEntryShell::KanbanEntryShell(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void KanbanEntryShell::build(const QString& icon, PaletteColor color, const QString& bold, const QString& small,
                             const QString& subtitle, std::function<void()> onTap)
{
    // Installs the widget's layout, so it is meant to run once per entry; the busy entries call it
    // from their constructors, and only when there is a task.
    m_color = color;
    setAccessibleName(bold + QLatin1Char(' ') + small);
    setAccessibleDescription(subtitle);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    auto* badge = kanbanPassive(new IconView(icon, 18, color, this));
    // paintEvent tells the badge from the chevron by this width, so the 32 has to change in both
    // places.
    badge->setFixedSize(32, 32);
    row->addWidget(badge);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(kanbanPassive(new PaintedText(bold, 14, ColorRole::Text, QFont::Bold, this)));
    title->addWidget(kanbanPassive(new PaintedText(small, 11, ColorRole::Text2, 400, this)), 1);
    text->addLayout(title);
    // A non-null m_subtitle doubles as the mark that build() has run; subtitle() and paintEvent
    // test it.
    m_subtitle = kanbanPassive(new PaintedText(subtitle, 11, ColorRole::Text2, 400, this));
    text->addWidget(m_subtitle);
    row->addLayout(text, 1);
    auto* tag = kanbanPassive(new PaintedText(QStringLiteral("忙碌"), 11, color, QFont::DemiBold, this));
    tag->setAlignment(Qt::AlignCenter);
    // The extra 12 px leaves 6 px on each side of the centred text, inside the fill that
    // paintEvent draws over the same geometry.
    tag->setFixedWidth(tag->sizeHint().width() + 12);
    // paintEvent finds the tag by this name to paint its fill.
    tag->setObjectName(QStringLiteral("busyTag"));
    row->addWidget(tag);
    row->addWidget(kanbanPassive(new IconView(QStringLiteral("chevron_right"), 18, ColorRole::Text2, this)));
    // The connection keeps the callback for as long as the entry lives. It is called without a
    // test, so it must not be empty: calling an empty std::function throws.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
}

QString KanbanEntryShell::subtitle() const
{
    return m_subtitle ? m_subtitle->text() : QString();
}

void KanbanEntryShell::paintEvent(QPaintEvent*)
{
    // An entry without a task never ran build() and has no colour or children to paint.
    if (!m_subtitle)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = m_color.resolve();
    paintKanbanRoundRect(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, AppColors::surface2(),
                         QPen(kanbanAlpha(c, 0.2), 1));
    // The icon badge and the tag's faint fills.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The fills are drawn here because children paint over their parent, which puts the icon
        // and text on top. The geometry of a direct child is already in this widget's coordinates.
        // The tag's fill reaches 2 px above and below its label.
        if (qobject_cast<IconView*>(w) && w->width() == 32)
            paintKanbanRoundRect(p, QRectF(w->geometry()), 8, kanbanAlpha(c, 0.14), Qt::NoPen);
        else if (w->objectName() == QLatin1String("busyTag"))
            paintKanbanRoundRect(p, QRectF(w->geometry()).adjusted(0, -2, 0, 2), 8, kanbanAlpha(c, 0.14), Qt::NoPen);
    }
}

QString kanbanBusyVehicleSubtitle(const KanbanTask& task)
{
    // Only the driver's name falls back to the dash; place and purpose go in as they are, so an
    // empty place leaves its prefix followed directly by the separator.
    return QStringLiteral("驾驶员 ") + kanbanOrDash(task.driverName) + kKanbanDot + QStringLiteral("地点 ")
           + task.workLocation + kKanbanDot + task.workPurpose;
}

QString kanbanBusyDriverSubtitle(const KanbanTask& task)
{
    // The counterpart for a driver's entry: the plate takes the place of the name, with the same
    // dash when it is missing or empty.
    return QStringLiteral("车辆 ") + kanbanOrDash(task.plateNumber) + kKanbanDot + QStringLiteral("地点 ")
           + task.workLocation + kKanbanDot + task.workPurpose;
}

namespace {

std::function<void()> kanbanPush(Router* router, const QString& location)
{
    // The entry does not own the router. QPointer turns null when the router is destroyed, and a
    // tap then does nothing; a null router passed in behaves the same way.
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
    // Returning before build() leaves the entry without layout, callback or subtitle, and the zero
    // size keeps it from showing. The lines below dereference currentTask and rely on this check.
    if (!vehicle.currentTask) {
        setFixedSize(0, 0);
        return;
    }
    // The path carries the task's application id and not the vehicle's, so a tap opens the
    // application the vehicle is working on.
    build(QStringLiteral("directions_car"), ColorRole::Gold, vehicle.plateNumber, vehicle.vehicleType,
          kanbanBusyVehicleSubtitle(*vehicle.currentTask),
          kanbanPush(router, QStringLiteral("/machinery/detail/%1").arg(vehicle.currentTask->applicationId)));
}

KanbanBusyDriverEntry::KanbanBusyDriverEntry(const KanbanDriver& driver, Router* router, QWidget* parent)
    : KanbanEntryShell(parent)
{
    // Same rule as for vehicles: without a task nothing is built and nothing can be tapped.
    if (!driver.currentTask) {
        setFixedSize(0, 0);
        return;
    }
    // The phone number takes the small type beside the name, where a vehicle's entry has its type.
    build(QStringLiteral("person"), ColorRole::Gold, driver.name, driver.phone,
          kanbanBusyDriverSubtitle(*driver.currentTask),
          kanbanPush(router, QStringLiteral("/machinery/detail/%1").arg(driver.currentTask->applicationId)));
}

// ---- avatar and idle rows ----

int nameAvatarRow(const QString& name)
{
    // Depends on the name's characters alone, so a name keeps its colours from one run to the
    // next, which a seeded hash would not give. "AB" sums to 65 + 66 = 131 and gets row 3; an
    // empty name gets row 0.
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
    // The two tables are read as pairs by row, from top left to bottom right. Both need as many
    // entries as the modulus in nameAvatarRow; they are built once, on the first paint.
    static const QColor kFrom[4] = {QColor(0x4E6E8E), QColor(0x4F7F72), QColor(0x7A6B8F), QColor(0x8C7351)};
    static const QColor kTo[4] = {QColor(0x33485E), QColor(0x33544B), QColor(0x4E435C), QColor(0x5C4B35)};
    const int row = nameAvatarRow(m_name);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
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
    // Title, subtitle and pill are read out as one name, since the row is a single unit with no
    // action of its own.
    setAccessibleName(title + QLatin1Char(' ') + subtitle + QLatin1Char(' ') + pill);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    // The subclasses create the leading piece inside their call to this constructor, before there
    // is a row to parent it to. From here on the row owns it, so it must be neither null nor used
    // in a second row.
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
    // Fill and outline are both thinned, which sets these rows apart from the busy cards with
    // their full fill.
    paintKanbanRoundRect(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, kanbanAlpha(AppColors::surface2(), 0.6),
                         QPen(kanbanAlpha(AppColors::border(), 0.4), 1));
}

// The whole content goes up through the base call, so the body stays empty. An empty type is
// replaced so that the second line and the accessible name still say something.
KanbanIdleVehicleEntry::KanbanIdleVehicleEntry(const KanbanVehicle& vehicle, QWidget* parent)
    : KanbanIdleRow(new KanbanStatusBar(ColorRole::Success), vehicle.plateNumber,
                    vehicle.vehicleType.isEmpty() ? QStringLiteral("未分类") : vehicle.vehicleType,
                    QStringLiteral("可派"), ColorRole::Success, parent)
{
}

// Differs from the vehicle row in its avatar and in the info colour, which here goes to the pill
// alone; a missing phone number gets its own wording.
KanbanIdleDriverEntry::KanbanIdleDriverEntry(const KanbanDriver& driver, QWidget* parent)
    : KanbanIdleRow(new NameAvatar(driver.name), driver.name,
                    driver.phone.isEmpty() ? QStringLiteral("无手机号") : driver.phone, QStringLiteral("待命"),
                    ColorRole::Info, parent)
{
}

// ---- repairing and leave rows ----

KanbanRepairingRow::KanbanRepairingRow(const QStringList& texts, QWidget* parent) : QWidget(parent)
{
    // Leaves before a layout is installed, so the zero size holds and the row takes no height in a
    // section.
    if (texts.isEmpty()) {
        setFixedSize(0, 0);
        return;
    }
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    for (int i = 0; i < texts.size(); ++i) {
        auto* cell = new QWidget(this);
        // The selector below tests this property. A style sheet also applies to a widget's
        // descendants, and without the test the rule would reach the icon and the text too.
        cell->setProperty("kanbanPill", true);
        cell->setAccessibleName(texts[i]);
        cell->setStyleSheet(QStringLiteral("QWidget[kanbanPill=\"true\"] { border-radius: 8px; }"));
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(4);
        row->addWidget(new IconView(QStringLiteral("build"), 13, ColorRole::Warning, cell));
        row->addWidget(new PaintedText(texts[i], 12, ColorRole::Warning, 400, cell), 1);
        // Fills line by line: text 0 goes to row 0 left, 1 to row 0 right, 2 to row 1 left. An odd
        // number leaves the last right-hand cell empty.
        grid->addWidget(cell, i / 2, i % 2);
    }
    // Equal stretch gives the two columns the same share of the spare width, whatever the length
    // of their texts.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
}

KanbanLeaveRow::KanbanLeaveRow(const QStringList& texts, QWidget* parent) : QWidget(parent)
{
    // Same early return as the repairing row: no texts, no layout and no size.
    if (texts.isEmpty()) {
        setFixedSize(0, 0);
        return;
    }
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
    // An urgency other than "emergency" or "urgent", an empty one included, falls through to the
    // secondary text colour.
    m_urgencyColor = emergency                                 ? PaletteColor(ColorRole::Danger)
                     : a.urgency == QLatin1String("urgent") ? PaletteColor(ColorRole::Warning)
                                                             : PaletteColor(ColorRole::Text2);
    // The border has two levels where the tag has three: an ordinary application shares the
    // warning border with an urgent one, and only an emergency gets the danger border and the
    // glow.
    m_border = emergency ? PaletteColor(ColorRole::Danger) : PaletteColor(ColorRole::Warning);
    m_glow = emergency;
    // The entry copies what it needs here and keeps no link to the application, so a changed
    // application needs a new entry.
    m_tag = a.urgencyLabel();
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(a.applicationNo + QLatin1Char(' ') + m_tag);
    // One callback serves both the card and the button, so the two cannot lead to different pages.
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
    // paintEvent looks the tag up by this name to paint its fill.
    tag->setObjectName(QStringLiteral("urgencyTag"));
    tag->setAlignment(Qt::AlignCenter);
    tag->setFixedWidth(tag->sizeHint().width() + 12);
    first->addWidget(tag);
    first->addStretch();
    lines->addLayout(first);
    // The parts are joined as they are: an empty department still leaves its separator at the end.
    lines->addWidget(kanbanPassive(new PaintedText(
        QStringList{a.vehicleType, a.applicantName, a.applicantDept}.join(kKanbanDot), 12, ColorRole::Text2, 400, this)));
    lines->addWidget(kanbanPassive(new PaintedText(QStringLiteral("地点 ") + a.workLocation + kKanbanDot
                                                      + QStringLiteral("时间 ") + a.workTimeDisplay(),
                                                  12, ColorRole::Text2, 400, this)));
    row->addLayout(lines, 1);
    m_assign = new QPushButton(QStringLiteral("指派"), this);
    m_assign->setObjectName(QStringLiteral("assignButton"));
    m_assign->setProperty("fill", QStringLiteral("gold"));
    // Must come after m_assign is created. Later calls come from changeEvent when the palette
    // changes.
    styleAssign();
    m_assign->setCursor(Qt::PointingHandCursor);
    // The button takes its own mouse events, unlike the passive labels, so a tap on it does not
    // also click the card and pushes the page once.
    connect(m_assign, &QPushButton::clicked, this, open);
    row->addWidget(m_assign);
}

void KanbanPendingEntry::styleAssign()
{
    // The page's background colour serves as the button's text colour. It is written into the
    // sheet as a fixed value, so it has to be read anew on each call.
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
    // Other change events are left to the base, as the sheet depends on nothing but the theme's
    // colours.
    if (event->type() == QEvent::PaletteChange)
        styleAssign();
}

void KanbanPendingEntry::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset makes room for the glow, whose line is centred 0.5 px inside the widget's edge and
    // is 3 px wide: about 2 px of it fall inside the widget and the rest is clipped.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // Painted before the box, so that the box's fill covers the inner part of the ring.
    if (m_glow) {
        const QColor d = AppColors::danger();
        p.setPen(QPen(kanbanAlpha(d, 0.18), 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), 12, 12);
    }
    paintKanbanRoundRect(p, box, 11, AppColors::surface2(), QPen(kanbanAlpha(m_border.resolve(), 0.6), 1));
    // mapTo gives the tag's corner in this widget's coordinates, and would still do so if the tag
    // moved into a nested child.
    if (QWidget* tag = findChild<QWidget*>(QStringLiteral("urgencyTag")))
        paintKanbanRoundRect(p, QRectF(tag->mapTo(this, QPoint(0, 0)), tag->size()).adjusted(0, -2, 0, 2), 8,
                             kanbanAlpha(m_urgencyColor.resolve(), 0.14), Qt::NoPen);
}

// ---- bar list ----

KanbanBarList::KanbanBarList(QWidget* parent) : QWidget(parent), m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
}

void KanbanBarList::setItems(const QList<KanbanBarItem>& items)
{
    // Old rows wait for the event loop to delete them, so they are hidden first and do not show
    // through the new ones.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The largest value sets the scale for the whole list, but never below 1. Values of 30 and 15
    // share a scale of 30; a lone 0.4 is measured against 1 and not against itself, and an
    // all-zero list does not give a scale of 0.
    double scale = 1;
    for (const KanbanBarItem& i : items)
        scale = std::max(scale, i.value);
    for (const KanbanBarItem& i : items) {
        auto* row = new QWidget(this);
        row->setAccessibleName(i.label + QLatin1Char(' ') + i.valueText);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        auto* label = new PaintedText(i.label, 12, ColorRole::Text, 400, row);
        // The label's 84 px here and the value's 40 px below are fixed so that the tracks start
        // and end at the same place in each row.
        label->setFixedWidth(84);
        h->addWidget(label);
        auto* track = new BarTrack(row);
        track->setTitle(i.label);
        track->setValueText(i.valueText);
        track->setMinimumFraction(0.02);
        track->setColor(i.color);
        track->setValue(i.value, scale);
        h->addWidget(track, 1);
        auto* value = new PaintedText(i.valueText, 12, i.color, QFont::DemiBold, row);
        value->setFixedWidth(40);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(value);
        m_rows->addWidget(row);
    }
    // An empty list hides itself, so the surrounding layout gives it no room; the next call with
    // items shows it again.
    setVisible(!items.isEmpty());
}

QList<BarTrack*> KanbanBarList::tracks() const
{
    // Walks the layout instead of searching the children, because rows from an earlier setItems
    // may still be waiting for deletion. The result follows the order of the items.
    QList<BarTrack*> out;
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget* w = m_rows->itemAt(i)->widget())
            out << w->findChild<BarTrack*>();
    return out;
}

// ---- trend ----

PaletteColor kanbanAnalysisColor(int position)
{
    // The second modulo brings negative positions into 0..5: -1 gives -1, then 5, then 5. Position
    // 7 wraps to 1.
    switch (((position % 6) + 6) % 6) {
    case 0: return QColor(0x5A9E5F);
    case 1: return QColor(0x2980B9);
    case 2: return ColorRole::Gold;
    case 3: return QColor(0xE05555);
    case 4: return QColor(0x8E44AD);
    default: return QColor(0xD35400);
    }
}

KanbanTrendData buildKanbanTrend(const QList<TrendPoint>& trend, const QString& period)
{
    KanbanTrendData d;
    d.title = QStringLiteral("申请趋势");
    QStringList types;
    QList<qint64> totals;
    qint64 yMax = 0;
    for (const TrendPoint& p : trend) {
        // Takes each point's overall count and not the counts of the drawn types, so the axis
        // covers the total even though at most two types get a line.
        yMax = std::max(yMax, p.count);
        for (const auto& [type, n] : p.types) {
            // Types are numbered in the order they are first met, and totals runs parallel to
            // types; the two lists must grow together.
            qsizetype at = types.indexOf(type);
            if (at < 0) {
                types << type;
                totals << 0;
                at = types.size() - 1;
            }
            totals[at] += n;
        }
    }
    QList<int> order(types.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices, which leaves types and totals aligned. The sort is stable, so equal totals
    // keep the order of first appearance: A 5, B 9, C 5 gives B, A, C, and the chart draws B and
    // A.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return totals[a] > totals[b]; });
    for (int k = 0; k < std::min<qsizetype>(2, order.size()); ++k) {
        // The colour follows the rank and not the type, so a type can change colour when the
        // totals shift.
        KanbanTrendLine line{types[order[k]], kanbanAnalysisColor(k), {}};
        // Adds one point for each period, also where the type is absent, so the points line up
        // with the labels by index.
        for (int i = 0; i < trend.size(); ++i)
            line.points << QPointF(i, double(trend[i].typeCount(line.vehicleType)));
        d.lines << line;
    }
    // A floor of 1 keeps the axis from having zero height when the trend is empty or its counts
    // are all 0.
    d.yMax = std::max<double>(1, double(yMax));
    // For daily periods the first five characters go, which turns a label of the form YYYY-MM-DD
    // into MM-DD. Labels of up to four characters, and those of other periods, stay whole.
    for (const TrendPoint& p : trend)
        d.xLabels << (period == QLatin1String("day") && p.label.size() > 4 ? p.label.mid(5) : p.label);
    return d;
}

QList<int> kanbanTrendLabelIndices(int labelCount)
{
    QList<int> out;
    // Up to 8 labels are all shown, from 9 on every second one: 9 labels give 0, 2, 4, 6, 8, and
    // 10 give the same five, leaving the last unlabelled.
    const int step = labelCount < 9 ? 1 : 2;
    for (int i = 0; i < labelCount; i += step)
        out << i;
    return out;
}

KanbanTrendCard::KanbanTrendCard(QWidget* parent)
    : KanbanCard(ColorRole::Gold, parent), m_chart(new LineChart(this)), m_legend(new QWidget(this)),
      m_legendFlow(new FlowLayout(m_legend, 12, 4))
{
    setObjectName(QStringLiteral("kanbanTrendCard"));
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new PaintedText(QStringLiteral("📈"), 14, ColorRole::Text, 400, this));
    m_title = new PaintedText(QStringLiteral("申请趋势"), 14, ColorRole::Text, QFont::DemiBold, this);
    header->addWidget(m_title, 1);
    body()->addLayout(header);
    m_chart->setLineWidth(2.2);
    m_chart->setDotRadius(3);
    m_chart->setAnimationDuration(300);
    m_chart->setFixedHeight(150);
    body()->addWidget(m_chart);
    auto* empty = new PaintedText(QStringLiteral("暂无趋势数据"), 12, ColorRole::Text2, 400, this);
    empty->setAlignment(Qt::AlignCenter);
    // As tall as the chart it takes turns with, so the card keeps its height when setData swaps
    // one for the other.
    empty->setFixedHeight(150);
    m_emptyText = empty;
    body()->addWidget(m_emptyText);
    m_legendFlow->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(m_legend);
}

void KanbanTrendCard::setData(const KanbanTrendData& data)
{
    m_title->setText(data.title);
    setAccessibleName(data.title);
    m_chart->setTitle(data.title);
    QList<LineSeries> series;
    for (const KanbanTrendLine& line : data.lines) {
        LineSeries s{line.vehicleType, line.color, {}};
        // The chart takes y values by position; x is dropped because buildKanbanTrend sets it to
        // the index anyway.
        for (const QPointF& pt : line.points)
            s.values << pt.y();
        series << s;
    }
    m_chart->setData(series, data.xLabels, data.yMax, kanbanTrendLabelIndices(int(data.xLabels.size())));
    // Exactly one of the chart and the empty text is shown, depending on whether there are lines
    // and not on whether there are labels.
    m_chart->setVisible(!series.isEmpty());
    m_emptyText->setVisible(series.isEmpty());
    // Clears the previous legend even when no new one follows, so a change from two lines to one
    // leaves no stale names.
    while (QLayoutItem* item = m_legendFlow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (series.size() > 1)
        for (const LineSeries& s : series) {
            auto* entry = new QWidget(m_legend);
            // legendTexts returns these names, so each entry needs one.
            entry->setAccessibleName(s.name);
            auto* h = new QHBoxLayout(entry);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(4);
            auto* bar = new KanbanStatusBar(s.color, entry);
            bar->setFixedSize(12, 3);
            h->addWidget(bar);
            h->addWidget(new PaintedText(s.name, 11, ColorRole::Text2, 400, entry));
            m_legendFlow->addWidget(entry);
        }
    // With fewer than two lines the legend is hidden as a whole, which also frees its space in the
    // card.
    m_legend->setVisible(series.size() > 1);
}

bool KanbanTrendCard::showsEmptyText() const
{
    return !m_emptyText->isHidden();
}

QStringList KanbanTrendCard::legendTexts() const
{
    QStringList out;
    for (int i = 0; i < m_legendFlow->count(); ++i)
        out << m_legendFlow->itemAt(i)->widget()->accessibleName();
    return out;
}

// ---- rank entry ----

QString kanbanRankText(int rank)
{
    return rankText(rank);
}

KanbanRankEntry::KanbanRankEntry(const KanbanRankEntryData& data, QWidget* parent) : QWidget(parent), m_data(data)
{
    // A missing subtitle and an empty one both give the lower row. paintEvent repeats this test,
    // and the two must agree or the second line would not fit.
    const bool sub = data.subtitle && !data.subtitle->isEmpty();
    // The last arg() takes two texts at once and fills both places in one pass, so a title that
    // itself contains "%3" is left as it is.
    setAccessibleName(QStringLiteral("第%1名 %2 %3").arg(data.rank).arg(data.title, data.valueText));
    setFixedHeight(sub ? 46 : 36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void KanbanRankEntry::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.setPen(QPen(kanbanAlpha(AppColors::border(), 0.5), 0.5));
    // The 0.5 px line is centred a quarter pixel above the bottom edge, which keeps its full width
    // inside the row.
    p.drawLine(QPointF(r.left(), r.bottom() - 0.25), QPointF(r.right(), r.bottom() - 0.25));
    p.setPen(AppColors::text2());
    // The first three ranks are set larger, 16 against 13; both sizes are centred in the same 30
    // px column.
    p.setFont(appFont(m_data.rank <= 3 ? 16 : 13, QFont::DemiBold));
    p.drawText(QRectF(0, 0, 30, r.height()), Qt::AlignCenter, kanbanRankText(m_data.rank));
    const QFont valueFont = appFont(13, QFont::Bold);
    // The value is measured before the title, as it is drawn in full and the title gets what
    // remains. The 2 px guard against rounding.
    const double valueWidth = QFontMetricsF(valueFont).horizontalAdvance(m_data.valueText) + 2;
    p.setFont(valueFont);
    p.setPen(m_data.valueColor.resolve());
    p.drawText(QRectF(r.right() - valueWidth, 0, valueWidth, r.height()), Qt::AlignRight | Qt::AlignVCenter,
               m_data.valueText);
    // In a row 300 px wide with a value box of 62, the title gets 300 - 38 - 62 - 8 = 192. In a
    // very narrow row the result would be negative, so it stops at 0.
    const double left = 38, textWidth = std::max(0.0, r.width() - left - valueWidth - 8);
    const bool sub = m_data.subtitle && !m_data.subtitle->isEmpty();
    const QFont titleFont = appFont(13, QFont::DemiBold);
    p.setFont(titleFont);
    p.setPen(AppColors::text());
    const QRectF titleRect(left, sub ? 5 : 0, textWidth, sub ? 20 : r.height());
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(m_data.title, Qt::ElideRight, textWidth));
    if (sub) {
        const QFont small = appFont(11);
        p.setFont(small);
        p.setPen(AppColors::text2());
        p.drawText(QRectF(left, 24, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(small).elidedText(*m_data.subtitle, Qt::ElideRight, textWidth));
    }
}

// ---- collapsible section ----

KanbanCollapsibleSection::KanbanCollapsibleSection(const QString& title, PaletteColor color, int limit,
                                                   QWidget* parent)
    : QWidget(parent), m_block(new KanbanSectionBlock(title, 0, color, this)),
      m_toggle(new QPushButton(this)), m_color(color), m_limit(limit)
{
    setObjectName(QStringLiteral("kanbanCollapsibleSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(m_block);
    m_toggle->setObjectName(QStringLiteral("sectionToggle"));
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setFlat(true);
    // In line with the card's box, inside the room its glow takes.
    const QMargins glow = kanbanCardDecoration(QColor(Qt::black)).shadowExtent();
    auto* toggleRow = new QHBoxLayout;
    toggleRow->setContentsMargins(glow.left(), 0, glow.right(), 0);
    toggleRow->addWidget(m_toggle);
    column->addLayout(toggleRow);
    connect(m_toggle, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });
    // Gives the toggle its colours and text, and hides it as long as there are no entries.
    apply();
}

QString KanbanCollapsibleSection::title() const
{
    return m_block->title();
}

void KanbanCollapsibleSection::setEntries(const QList<QWidget*>& entries, std::optional<qint64> count)
{
    // The block deletes entries that drop out, so this list is replaced in the same call and does
    // not keep pointers to them.
    m_entries = entries;
    // Without an explicit count the header shows the number of entries; with one it may differ
    // from what can be listed.
    m_block->setCount(count.value_or(entries.size()));
    m_block->setChildren(entries);
    // Has to follow setChildren, which shows each entry it is given: this call hides those past
    // the limit again. The expanded state is kept across a refresh.
    apply();
}

void KanbanCollapsibleSection::setExpanded(bool expanded)
{
    m_expanded = expanded;
    apply();
}

int KanbanCollapsibleSection::shownEntryCount() const
{
    // Asks for each entry's own hidden flag, so the number is right even before the window is
    // shown.
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](QWidget* w) { return !w->isHidden(); }));
}

void KanbanCollapsibleSection::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The toggle's icon and style sheet hold fixed colours, which have to be made again for the
    // new theme.
    if (event->type() == QEvent::PaletteChange)
        apply();
}

void KanbanCollapsibleSection::apply()
{
    // Collapsed, a limit of 5 with 8 entries shows indices 0 to 4. Entries are hidden and not
    // removed, so expanding needs no rebuild.
    for (int i = 0; i < m_entries.size(); ++i)
        m_entries[i]->setVisible(m_expanded || i < m_limit);
    // With exactly as many entries as the limit there is nothing to unfold and the toggle stays
    // hidden.
    const bool more = m_entries.size() > m_limit;
    m_toggle->setVisible(more);
    // Names the number of entries held here and not the header's count, because that is what
    // expanding will show.
    const QString text = m_expanded ? QStringLiteral("收起") : QStringLiteral("展开全部 %1 条").arg(m_entries.size());
    m_toggle->setText(text);
    m_toggle->setAccessibleName(text);
    m_toggle->setIcon(AppIcons::icon(m_expanded ? QStringLiteral("keyboard_arrow_up")
                                                : QStringLiteral("keyboard_arrow_down"),
                                     16, m_color.resolve()));
    const QColor c = m_color.resolve();
    // HexArgb is needed for the two faint colours: plain name() drops the alpha and would make
    // them solid.
    const QString sheet = QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                                         "border-radius: 8px; padding: 6px; }")
                              .arg(c.name(), kanbanAlpha(c, 0.08).name(QColor::HexArgb),
                                   kanbanAlpha(c, 0.20).name(QColor::HexArgb));
    // Setting a sheet can send another palette change, which leads back to this method. Skipping
    // an equal sheet ends that loop.
    if (m_toggle->styleSheet() != sheet)
        m_toggle->setStyleSheet(sheet);
}

// ---- work ranks ----

QList<KanbanRankSection> kanbanWorkRankSections(const KanbanWorkRank& ranks)
{
    // A common shape for vehicles and drivers, so that one lambda can build each of the lists
    // below.
    struct Figures {
        QString title;
        std::optional<QString> subtitle;
        double hours;
        double km;
    };
    QList<Figures> vehicles, drivers;
    for (const VehicleWorkStats& v : ranks.vehicles)
        vehicles << Figures{v.plateNumber, v.vehicleType, v.totalHours, v.totalKm};
    // Drivers carry no subtitle, so their rows come out in the lower height.
    for (const WorkHoursSummary& d : ranks.drivers)
        drivers << Figures{d.driverName, std::nullopt, d.totalHours, d.totalKm};
    // The figure the list is sorted by comes first: 12.5 hours and 340 km read "12.5h · 340km"
    // here and "340km · 12.5h" in the other form.
    auto hoursFirst = [](const Figures& f) {
        return QString::number(f.hours, 'f', 1) + QStringLiteral("h · ") + QString::number(f.km, 'f', 0)
               + QStringLiteral("km");
    };
    auto kmFirst = [](const Figures& f) {
        return QString::number(f.km, 'f', 0) + QStringLiteral("km · ") + QString::number(f.hours, 'f', 1)
               + QStringLiteral("h");
    };
    // Takes the list by value: each ranking filters and sorts its own copy, and the same vehicles
    // can be ranked by hours and then by km. The member pointer picks the figure that counts.
    auto section = [](const QString& title, PaletteColor color, QList<Figures> list, double Figures::*by,
                      const std::function<QString(const Figures&)>& value) {
        // Written as "not greater than 0" so that NaN goes out along with zero and negative
        // figures; a NaN left in would break the ordering the sort needs.
        list.erase(std::remove_if(list.begin(), list.end(), [by](const Figures& f) { return !(f.*by > 0); }),
                   list.end());
        // Equal figures keep the order in which the records arrived.
        std::stable_sort(list.begin(), list.end(), [by](const Figures& a, const Figures& b) { return a.*by > b.*by; });
        KanbanRankSection s{title, color, {}};
        // The rank is the position after sorting, so ties are not shared: 8, 8 and 5 get ranks 1,
        // 2 and 3.
        for (int i = 0; i < list.size(); ++i)
            s.entries << KanbanRankEntryData{i + 1, list[i].title, list[i].subtitle, value(list[i]), color};
        return s;
    };
    const QList<KanbanRankSection> all{
        section(QStringLiteral("本月车辆工时榜"), ColorRole::Success, vehicles, &Figures::hours, hoursFirst),
        section(QStringLiteral("本月车辆公里榜"), QColor(0x2980B9), vehicles, &Figures::km, kmFirst),
        section(QStringLiteral("本月人员工时榜"), ColorRole::Gold, drivers, &Figures::hours, hoursFirst),
        section(QStringLiteral("本月人员公里榜"), QColor(0x2980B9), drivers, &Figures::km, kmFirst)};
    // Rankings without a single positive figure are left out, so the result holds from none to
    // four sections, in the order above.
    QList<KanbanRankSection> shown;
    for (const KanbanRankSection& s : all)
        if (!s.entries.isEmpty())
            shown << s;
    return shown;
}

#include "moc_kanban_widgets.cpp"
