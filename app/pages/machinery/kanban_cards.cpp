/*
 * Draws the kanban board's cards as widgets that paint their own decoration. KanbanCard takes its
 * margins and its painted box from one decoration, so shadow and contents stay inside the widget;
 * the counter, the donut card and the section block inherit this and fill the body layout. Painted
 * colours are kept as PaletteColor and resolved at each paint, but the collapsible section's
 * toggle holds them in a style sheet and needs apply() again after a palette change. New figures
 * and entries go in through the setters without rebuilding the card. The collapsible section hands
 * its entries to its block first and then hides those past the limit.
 */
#include "pages/machinery/kanban_cards.h"

#include "theme/app_theme.h"
#include "pages/machinery/kanban_paint.h"
#include "widgets/charts/donut_chart.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/value_unit_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// A line across, from a colour to transparent.
class KanbanFadeLine : public QWidget {
public:
    KanbanFadeLine(PaletteColor color, QWidget* parent = nullptr) : QWidget(parent), m_color(color)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor c = m_color.resolve();
        // The gradient spans the current width, so the line always runs out at the right edge:
        // half opacity at the left, a quarter in the middle, none at the end.
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, kanbanAlpha(c, 0.5));
        g.setColorAt(1, kanbanAlpha(c, 0));
        p.fillRect(rect(), g);
    }

private:
    PaletteColor m_color;
};

} // namespace

// ---- decoration ----

DiagonalGradient cardBgGrad(const QColor& accent)
{
    // Two equal stops make the gradient flat, so kanbanCardDecoration() needs no case of its own
    // for light palettes.
    if (AppColors::active().isLight())
        return {AppColors::surface(), AppColors::surface()};
    return {kanbanAlpha(accent, 0.10), kanbanAlpha(accent, 0.03)};
}

BoxDecoration kanbanCardDecoration(const QColor& accent)
{
    BoxDecoration d;
    d.color = AppColors::surface();
    d.gradient = cardBgGrad(accent);
    d.border = BoxBorder{kanbanAlpha(accent, 0.25), 1};
    // KanbanStatCard clips its top strip with the same 14, so the two have to change together.
    d.radius = 14;
    // Offset and blur are the same for each accent; code that only wants shadowExtent() relies on
    // this and passes black.
    d.shadows = {BoxShadow{kanbanAlpha(accent, 0.08), QPointF(0, 2), 10}};
    return d;
}

// ---- KanbanCard ----

KanbanCard::KanbanCard(PaletteColor accent, QWidget* parent)
    : QWidget(parent), m_accent(accent), m_body(new QVBoxLayout(this))
{
    // The margins are the shadow's room plus 12 of padding. They are set once, so a shadow whose
    // size depended on the accent or palette would no longer agree with boxRect().
    const QMargins m = kanbanCardDecoration(QColor(Qt::black)).shadowExtent();
    m_body->setContentsMargins(m.left() + 12, m.top() + 12, m.right() + 12, m.bottom() + 12);
    m_body->setSpacing(8);
}

QRectF KanbanCard::boxRect() const
{
    // Takes off the same shadow room that the margins leave, so contents sit 12 inside the painted
    // box on each side.
    const BoxDecoration d = kanbanCardDecoration(m_accent.resolve());
    return QRectF(rect()).marginsRemoved(d.shadowExtent());
}

void KanbanCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The accent is resolved here and not in the constructor, so a palette change shows at the
    // next repaint.
    AppStyles::paint(p, boxRect(), kanbanCardDecoration(m_accent.resolve()));
}

// ---- KanbanPulseDot ----

KanbanPulseDot::KanbanPulseDot(QVariantAnimation* animation, PaletteColor color, int size, QWidget* parent)
    : QWidget(parent), m_color(color), m_size(size)
{
    // The size given is the glow's radius, so the widget is twice as wide: size 5 gives 10 by 10,
    // with a core of radius 2.5.
    setFixedSize(sizeHint());
    if (animation) {
        // Starting from the present value lets a dot created in mid-pulse join in step; an
        // animation without a value yet gives 0. With no animation at all, m_t keeps its default
        // of 1, a steady dot at full strength.
        m_t = animation->currentValue().isValid() ? animation->currentValue().toDouble() : 0.0;
        // The dot does not own the animation; with this as the context, the connection ends when
        // the dot is destroyed.
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setValue(v.toDouble()); });
    }
}

void KanbanPulseDot::setValue(double t)
{
    // An animation may run outside 0 to 1, and m_t goes straight into the opacities in
    // paintEvent().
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
    // At t = 0.5 the glow starts at 0.25 and the core has 0.675; at t = 0 the glow is gone but the
    // core keeps 0.35, so the dot stays visible.
    glow.setColorAt(0, kanbanAlpha(c, 0.5 * m_t));
    glow.setColorAt(1, kanbanAlpha(c, 0));
    p.setBrush(glow);
    p.drawEllipse(centre, m_size, m_size);
    p.setBrush(kanbanAlpha(c, 0.35 + 0.65 * m_t));
    p.drawEllipse(centre, m_size / 2.0, m_size / 2.0);
}

// ---- KanbanStatCard ----

KanbanStatCard::KanbanStatCard(const QString& icon, const QString& value, const QString& unit, const QString& label,
                               PaletteColor color, bool highlighted, QVariantAnimation* pulse, QWidget* parent)
    : KanbanCard(highlighted ? PaletteColor(ColorRole::Danger) : color, parent), m_unit(unit)
{
    // The base was given Danger in place of the colour when highlighted, so border, icon and top
    // strip follow through accent().
    setObjectName(QStringLiteral("kanbanStatCard"));
    setAccessibleName(label);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    m_value = new ValueUnitText(value, unit, appFont(24, QFont::Bold), ColorRole::Text, appFont(11),
                                ColorRole::Text2, this);
    m_value->setObjectName(QStringLiteral("kanbanStatValue"));
    top->addWidget(m_value, 0, Qt::AlignVCenter);
    // Both are needed: a highlighted card without an animation takes the danger colour but has no
    // dot.
    if (highlighted && pulse) {
        m_dot = new KanbanPulseDot(pulse, ColorRole::Danger, 5, this);
        top->addWidget(m_dot, 0, Qt::AlignVCenter);
    }
    top->addStretch();
    top->addWidget(new IconView(icon, 18, accent(), this), 0, Qt::AlignTop);
    body()->addLayout(top);
    body()->addWidget(new PaintedText(label, 11, ColorRole::Text2, 400, this));
    // Value and unit read as one text, "12" and "km" giving "12km". setValue() has to rebuild it,
    // which is why the unit is kept.
    setAccessibleDescription(value + unit);
}

void KanbanStatCard::setValue(const QString& value)
{
    m_value->setValue(value);
    setAccessibleDescription(value + m_unit);
}

QString KanbanStatCard::valueText() const
{
    return m_value->value();
}

void KanbanStatCard::paintEvent(QPaintEvent* event)
{
    // The card comes first; painted later, its surface would cover the strip.
    KanbanCard::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    const QColor c = accent().resolve();
    QLinearGradient g(box.left(), 0, box.right(), 0);
    g.setColorAt(0, c);
    g.setColorAt(1, kanbanAlpha(c, 0));
    QPainterPath clip;
    // The strip is a plain rectangle 2 high and would stick out at the rounded corners without
    // this clip.
    clip.addRoundedRect(box, 14, 14);
    p.setClipPath(clip);
    p.fillRect(QRectF(box.left(), box.top(), box.width(), 2), g);
}

// ---- donut ----

QString kanbanPercentText(double percentage)
{
    // Expects a percentage, not a fraction: 66.5 gives "67%", while 0.67 gives "1%".
    return QString::number(std::llround(percentage)) + QLatin1Char('%');
}

// m_legendFlow is built on m_legend, so the members must stay declared in that order. The first
// figures take the same path as later ones, through setData(), once chart and legend exist.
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
    setData(slices, total, percentage);
}

void KanbanDonutCard::setData(const QList<KanbanDonutSection>& slices, qint64 total, double percentage)
{
    QList<DonutSlice> ring;
    // Below 1 in all: the grey ring, whatever the slices say.
    if (total >= 1)
        for (const KanbanDonutSection& s : slices)
            ring << DonutSlice{s.label, double(s.value), s.color};
    m_chart->setSlices(ring);
    m_chart->setCentreTexts(kanbanPercentText(percentage),
                            total < 1 ? QStringLiteral("暂无数据") : QStringLiteral("共 %1").arg(total));
    // takeAt() hands over only the layout item; the pill is a child of m_legend and would stay
    // there if it were not deleted too.
    while (QLayoutItem* item = m_legendFlow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The legend lists each slice even when the total is below 1 and the ring is empty.
    for (const KanbanDonutSection& s : slices)
        m_legendFlow->addWidget(new KanbanDotPill(QStringLiteral("%1 %2").arg(s.label).arg(s.value), s.color, m_legend));
}

QStringList KanbanDonutCard::legendTexts() const
{
    QStringList out;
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
    // Without an animation this dot does not pulse.
    auto* dot = new KanbanPulseDot(nullptr, color, 4, this);
    header->addWidget(dot);
    header->addWidget(new PaintedText(title, 14, ColorRole::Text, QFont::DemiBold, this), 1);
    m_count = new PaintedText({}, 12, color, QFont::DemiBold, this);
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setObjectName(QStringLiteral("sectionCount"));
    header->addWidget(m_count);
    body()->addLayout(header);
    body()->addWidget(new KanbanFadeLine(color, this));
    m_entries = new QVBoxLayout;
    m_entries->setSpacing(6);
    body()->addLayout(m_entries);
    auto* empty = new PaintedText(QStringLiteral("暂无"), 12, PaletteColor(ColorRole::Text2, 0.6), 400, this);
    empty->setAlignment(Qt::AlignCenter);
    m_empty = empty;
    body()->addWidget(m_empty);
    setCount(count);
}

void KanbanSectionBlock::setCount(qint64 count)
{
    m_count->setText(QString::number(count));
    // Measured after the text is set, since the width follows it; the extra 14 leaves about 7 on
    // either side of the centred number.
    m_count->setMinimumWidth(m_count->sizeHint().width() + 14);
}

bool KanbanSectionBlock::showsEmptyText() const
{
    // isHidden() reads the widget's own flag, so the answer holds while the board is off screen,
    // when isVisible() would be false.
    return !m_empty->isHidden();
}

QString KanbanSectionBlock::countText() const
{
    return m_count->text();
}

void KanbanSectionBlock::setChildren(const QList<QWidget*>& children)
{
    // Entries found in both lists are kept. The others are deleted later from the event loop,
    // since one may be dropped while its own signal is still being handled.
    for (QWidget* w : std::as_const(m_children))
        if (!children.contains(w))
            w->deleteLater();
    // Deleting a layout item leaves its widget alive, so each is hidden here; a dropped entry thus
    // disappears before its delayed deletion, and kept ones can be added again in the new order.
    while (QLayoutItem* item = m_entries->takeAt(0)) {
        if (item->widget())
            item->widget()->hide();
        delete item;
    }
    m_children = children;
    for (QWidget* w : children) {
        // A change of parent hides a widget, and kept entries were hidden above, so each needs
        // show(). This shows all of them: a caller with a limit must hide the rest afterwards.
        w->setParent(this);
        m_entries->addWidget(w);
        w->show();
    }
    m_empty->setVisible(children.isEmpty());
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
    // With no entries yet and a limit of 0 or more, this first run hides the toggle.
    apply();
}

QString KanbanCollapsibleSection::title() const
{
    return m_block->title();
}

void KanbanCollapsibleSection::setEntries(const QList<QWidget*>& entries, std::optional<qint64> count)
{
    m_entries = entries;
    // A given count may differ from the rows: with 12 given and 5 entries, the header says 12
    // while the toggle speaks of 5.
    m_block->setCount(count.value_or(entries.size()));
    // setChildren() shows each entry, so apply() must follow to hide those past the limit.
    // m_expanded is left alone, so an opened section stays open with its new entries.
    m_block->setChildren(entries);
    apply();
}

void KanbanCollapsibleSection::setExpanded(bool expanded)
{
    m_expanded = expanded;
    apply();
}

int KanbanCollapsibleSection::shownEntryCount() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](QWidget* w) { return !w->isHidden(); }));
}

void KanbanCollapsibleSection::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        apply();
}

void KanbanCollapsibleSection::apply()
{
    // With a limit of 3 and 5 entries, the collapsed section shows indices 0 to 2 and offers all
    // 5; expanded, it shows the 5 and offers to fold. With 3 entries or fewer the toggle goes
    // away, whatever the flag.
    for (int i = 0; i < m_entries.size(); ++i)
        m_entries[i]->setVisible(m_expanded || i < m_limit);
    const bool more = m_entries.size() > m_limit;
    m_toggle->setVisible(more);
    const QString text = m_expanded ? QStringLiteral("收起") : QStringLiteral("展开全部 %1 条").arg(m_entries.size());
    m_toggle->setText(text);
    m_toggle->setAccessibleName(text);
    m_toggle->setIcon(AppIcons::icon(m_expanded ? QStringLiteral("keyboard_arrow_up")
                                                : QStringLiteral("keyboard_arrow_down"),
                                     16, m_color.resolve()));
    const QColor c = m_color.resolve();
    // HexArgb keeps the opacity in the colour's name; the plain name() used for the text leaves it
    // out.
    const QString sheet = QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                                         "border-radius: 8px; padding: 6px; }")
                              .arg(c.name(), kanbanAlpha(c, 0.08).name(QColor::HexArgb),
                                   kanbanAlpha(c, 0.20).name(QColor::HexArgb));
    // apply() runs at each click and each change of entries, and setting a sheet restyles the
    // button, so an unchanged one is skipped.
    if (m_toggle->styleSheet() != sheet)
        m_toggle->setStyleSheet(sheet);
}

#include "moc_kanban_cards.cpp"
