/*
 * Draws the dock bar and keeps its highlighted slot in step with the state its owner passes in.
 * Input goes one way: a click on a destination leaves as selected(index), a click on the last slot
 * runs the action's callback, and neither moves the highlight. The highlight changes when the
 * owner calls setState, which aims the slide animation at the new slot and lets refresh hand every
 * DockItem its look. The pill is not part of the slots: DockRow paints it behind them from m_pill,
 * the fractional position that the animation writes.
 */
#include "features/camera/shell/floating_dock.h"

#include "theme/app_styles.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/glass_surface.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/kit_accessibility.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {
// A slot reads as a button that is selected or not (not as a check box), with a press action.
QAccessibleInterface* dockItemFactory(const QString& className, QObject* object)
{
    // Qt offers a factory the class names along an object's inheritance chain, so the exact name
    // has to match; null passes the object on to the next factory.
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && className == QLatin1String("DockItem"))
        return selectableButtonAccessible(widget);
    return nullptr;
}
} // namespace

// Neither spacing depends on the widget passed in; the inset is simply added, so an inset of 20
// gives 32 here.
int FloatingDock::bottomOf(const QWidget*, int bottomInset) { return bottomInset + 12; }

// Must stay above bottomOf plus the bar's height: with no inset 12 + 60 = 72 is covered by the
// dock, and 28 of the 100 remain as air above it.
int FloatingDock::reservedSpaceOf(const QWidget*, int bottomInset) { return bottomInset + 100; }

// The position in this list is the index that selected() emits and setState() expects, so
// reordering the entries changes what each index means to the bar's owner.
QList<DockDestination> cameraDockDestinations()
{
    return {
        {QStringLiteral("photo_camera_outlined"), QStringLiteral("photo_camera"), QStringLiteral("相机"),
         QStringLiteral("dockCamera")},
        {QStringLiteral("photo_library_outlined"), QStringLiteral("photo_library"), QStringLiteral("照片"),
         QStringLiteral("dockPhotos")},
        {QStringLiteral("grid_view_outlined"), QStringLiteral("grid_view"), QStringLiteral("拼图汇报"),
         QStringLiteral("dockCollage")},
        {QStringLiteral("tune_outlined"), QStringLiteral("tune"), QStringLiteral("照片编辑"),
         QStringLiteral("dockEdit")},
    };
}

// ---- DockItem ------------------------------------------------------------------------------

DockItem::DockItem(QString icon, QString selectedIcon, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_selectedIcon(std::move(selectedIcon))
{
    // A function-local static runs its initialiser once, so the factory is installed with the
    // first slot and not again for the later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(dockItemFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setText(label);
    setAccessibleName(label);
    // Needed for setChecked to have an effect. With nextCheckState emptied in the header, a click
    // still emits clicked() but leaves the checked state alone.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void DockItem::setLook(bool selected, bool onCamera)
{
    // refresh calls this for every slot on each state change; a slot whose look stays the same
    // stops here and asks for no repaint.
    if (selected == isChecked() && onCamera == m_onCamera)
        return;
    setChecked(selected);
    m_onCamera = onCamera;
    update();
}

QColor DockItem::contentColor() const
{
    // Over the camera picture the colours are fixed whites, independent of the scheme: full for
    // the selected slot, 62 % for the others.
    if (m_onCamera)
        return isChecked() ? QColor(Qt::white) : withAlphaF(Qt::white, 0.62);
    const ColorScheme scheme = colorSchemeOf(this);
    // The container roles may be unset in a scheme; an invalid colour falls back to the plain
    // role.
    if (isChecked())
        return scheme.onPrimaryContainer.isValid() ? scheme.onPrimaryContainer : scheme.onPrimary;
    return scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
}

// Paints the focus ring, icon and label but no background, so that the pill drawn by the parent
// row shows through.
void DockItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    if (hasFocus()) {
        // Where the keys are: a ring inside the slot, in the content colour.
        p.setPen(QPen(withAlphaF(contentColor(), 0.7), 1.5));
        p.setBrush(Qt::NoBrush);
        // The radius of 34 exceeds half of a slot's usual height, and Qt caps it at half of each
        // side, so the ends come out fully round.
        p.drawRoundedRect(box.adjusted(5, 4, -5, -4), FloatingDockBar::kRadius, FloatingDockBar::kRadius);
    }
    const QColor colour = contentColor();
    const QFont font = cameraFont(this, 10.5, isChecked() ? QFont::DemiBold : QFont::Normal);
    const QFontMetricsF metrics(font);
    const qreal iconSize = 21;
    const qreal gap = 2;
    // Centres icon, gap and text as one block. In a slot 60 high with text 13 high: (60 - 21 - 2 -
    // 13) / 2 = 12, so the icon spans 12 to 33 and the text starts at 35.
    const qreal top = (box.height() - iconSize - gap - metrics.height()) / 2;
    AppIcons::paint(p, QRectF((box.width() - iconSize) / 2, top, iconSize, iconSize),
                    isChecked() ? m_selectedIcon : m_icon, colour);
    p.setFont(font);
    p.setPen(colour);
    const QRectF textBox(2, top + iconSize + gap, box.width() - 4, metrics.height());
    // A label wider than the slot less 2 on each side ends in an ellipsis rather than running into
    // its neighbour.
    p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop,
               metrics.elidedText(text(), Qt::ElideRight, textBox.width()));
}

// ---- FloatingDockBar -----------------------------------------------------------------------

// The row of slots on the glass, with the pill painted behind them.
class DockRow : public QWidget {
public:
    explicit DockRow(FloatingDockBar* bar) : QWidget(bar), m_bar(bar) {}

protected:
    // A parent paints before its children, which is what puts the pill under the icons and labels.
    void paintEvent(QPaintEvent*) override
    {
        if (m_bar->m_slots.isEmpty())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal slotWidth = qreal(width()) / m_bar->m_slots.size();
        // The pill is inset by 4 on each side of a slot. With a row 400 wide and five slots of 80,
        // a position of 1.5 gives a left edge of 1.5 * 80 + 4 = 124 and a width of 72, halfway
        // between slots 1 and 2.
        const QRectF pill(m_bar->m_pill * slotWidth + 4, 0, slotWidth - 8, height());
        p.setPen(Qt::NoPen);
        p.setBrush(m_bar->pillColor());
        p.drawRoundedRect(pill, FloatingDockBar::kRadius, FloatingDockBar::kRadius);
    }

private:
    FloatingDockBar* m_bar;
};

FloatingDockBar::FloatingDockBar(QList<DockDestination> destinations, DockAction action, QWidget* parent)
    : QWidget(parent), m_destinations(std::move(destinations)), m_action(std::move(action))
{
    setObjectName(QStringLiteral("floatingDock"));
    setFixedHeight(kHeight);
    auto* row = new DockRow(this);
    auto* slots = new QHBoxLayout(row);
    slots->setContentsMargins(0, 0, 0, 0);
    slots->setSpacing(0);
    // Runs over the member, because the parameter has already been moved from.
    for (int i = 0; i < m_destinations.size(); ++i) {
        const DockDestination& d = m_destinations[i];
        auto* item = new DockItem(d.icon, d.selectedIcon, d.label, row);
        item->setObjectName(d.objectName);
        // The index is captured by value and just reported; the slot lights up once the owner
        // answers with setState.
        connect(item, &QAbstractButton::clicked, this, [this, i] { Q_EMIT selected(i); });
        slots->addWidget(item, 1);
        m_slots << item;
    }
    // The action has a single icon, so it serves for both looks.
    auto* act = new DockItem(m_action.icon, m_action.icon, m_action.label, row);
    act->setObjectName(m_action.objectName);
    connect(act, &QAbstractButton::clicked, this, [this] {
        if (m_action.onTap)
            m_action.onTap();
    });
    slots->addWidget(act, 1);
    // The action must be appended last: highlightedSlot and refresh both take the index
    // m_destinations.size() to be its slot.
    m_slots << act;

    GlassSurface::Options glass;
    // Matches the initial m_onCamera, which is true until the first setState.
    glass.tone = GlassTone::onCamera;
    glass.radius = kRadius;
    m_glass = new GlassSurface(row, glass, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_glass);

    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step moves the pill and repaints the row; the slots' checked states were
    // already set when the slide began.
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this, row](const QVariant& v) {
        m_pill = v.toReal();
        row->update();
    });
    refresh();
}

int FloatingDockBar::highlightedSlot() const
{
    return m_actionActive ? int(m_destinations.size()) : m_currentIndex;
}

QColor FloatingDockBar::pillColor() const
{
    if (m_onCamera)
        return withAlphaF(Qt::white, 0.22);
    const ColorScheme scheme = colorSchemeOf(this);
    return withAlphaF(scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary, 0.55);
}

void FloatingDockBar::setState(int currentIndex, bool onCamera, bool actionActive)
{
    // Read before the members are overwritten, otherwise the comparison below would never see a
    // change.
    const int before = highlightedSlot();
    m_currentIndex = currentIndex;
    m_onCamera = onCamera;
    m_actionActive = actionActive;
    m_glass->setTone(onCamera ? GlassTone::onCamera : GlassTone::surface);
    const int target = highlightedSlot();
    // A repeated call with the same highlight, for instance one that changes just the tone, lets a
    // running slide finish undisturbed.
    if (target != before) {
        m_slide->stop();
        // Starts from where the pill is now, not from the old slot. If a slide from 0 to 3 is
        // redirected to 1 at position 1.4, the pill turns back from 1.4 without a jump.
        m_slide->setStartValue(m_pill);
        m_slide->setEndValue(qreal(target));
        m_slide->start();
    }
    // Has to follow start(): refresh snaps the pill to its target unless it finds the animation
    // running.
    refresh();
}

void FloatingDockBar::refresh()
{
    const int lit = highlightedSlot();
    for (int i = 0; i < m_slots.size(); ++i) {
        // The action's slot is selected only in scan mode; a destination only when it is lit,
        // so in scan mode the camera is not.
        const bool selectedSlot = i == m_destinations.size() ? m_actionActive : i == lit;
        m_slots[i]->setLook(selectedSlot, m_onCamera);
    }
    // With no slide under way, as in the constructor, the pill is put straight on the highlighted
    // slot.
    if (m_slide->state() != QAbstractAnimation::Running)
        m_pill = lit;
    update();
    for (QWidget* w : findChildren<QWidget*>())
        w->update();
}

#include "moc_floating_dock.cpp"
