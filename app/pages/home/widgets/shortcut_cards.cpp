/*
 * Builds the shortcut cards from icon, title, subtitle and tap action. The base card lays out its
 * contents and keeps an optional count badge outside the layout, placing it on each resize; the
 * wide card adds a fixed width, recomputed when its window resizes or the card is shown. The two
 * role functions turn fixed table entries into these cards and route their taps through the
 * caller's `push`.
 */
#include "pages/home/widgets/shortcut_cards.h"

#include "theme/app_theme.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/flow_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

CountBadge::CountBadge(int count, QWidget* parent) : QWidget(parent), m_text(QString::number(count))
{
    setObjectName(QStringLiteral("countBadge"));
    setAccessibleName(m_text);
    // The badge lies over the card, so without this it would take the taps meant for the card
    // below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // No layout manages the badge, so it has to give itself its size.
    resize(sizeHint());
}

QSize CountBadge::sizeHint() const
{
    const QFontMetrics fm(appFont(10, QFont::Bold));
    // The width never falls below the height, so a single narrow digit still gets a round pill: a
    // text 6 wide in a font 12 high gives 18 by 16.
    return QSize(std::max(fm.horizontalAdvance(m_text) + 12, fm.height() + 4), fm.height() + 4);
}

void CountBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Capping at half the height keeps the ends round on a small badge: a height of 16 gives 8,
    // one of 24 gives 10.
    const qreal radius = std::min<qreal>(10, height() / 2.0);
    path.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(path, AppColors::danger());
    p.setPen(Qt::white);
    p.setFont(appFont(10, QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, m_text);
}
FeatureCard::FeatureCard(const QString& icon, const QString& title, const QString& subtitle, TapAction onTap,
                         std::optional<int> count, QWidget* parent)
    : FeatureCard(icon, title, subtitle, std::move(onTap), PaletteColor(ColorRole::Gold), count, parent)
{
}

FeatureCard::FeatureCard(const QString& icon, const QString& title, const QString& subtitle, TapAction onTap,
                         PaletteColor border, std::optional<int> count, QWidget* parent)
    : DashCardButton(std::move(onTap), parent)
{
    setObjectName(QStringLiteral("featureCard"));
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    // Every card keeps the badge's room, so cards with and without one line up.
    setCardStyle({}, border, QMargins(0, kDashBadgeReach, kDashBadgeReach, 0));
    // The contents start 14 inside the outer room. followWindow() computes that room with the same
    // expression, so the two must stay in step.
    const QMargins room = dashWiderOf(dashShadowRoom(), outerMargins()) + QMargins(14, 14, 14, 14);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(room);
    col->setSpacing(0);
    m_icon = new IconView(icon, 28, ColorRole::Gold, this);
    col->addWidget(m_icon, 0, Qt::AlignHCenter);
    col->addSpacing(8);
    auto* titleText = new DashText(title, 13, QFont::DemiBold, ColorRole::Text, this);
    titleText->setAlignment(Qt::AlignCenter);
    titleText->setElide(true);
    col->addWidget(titleText);
    col->addSpacing(2);
    m_subtitle = new DashText(subtitle, 10, QFont::Normal, ColorRole::Text2, this);
    m_subtitle->setObjectName(QStringLiteral("featureCardSubtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setElide(true);
    col->addWidget(m_subtitle);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // An absent, zero or negative count leaves m_badge null, which resizeEvent() checks. The badge
    // is made after the contents and raised, so it paints over them.
    if (count && *count > 0) {
        m_badge = new CountBadge(*count, this);
        m_badge->raise();
    }
}

void FeatureCard::setIconPixelSize(int px)
{
    m_icon->setPixelSize(px);
}

void FeatureCard::setSubtitlePixelSize(int px)
{
    m_subtitle->setFont(appFont(px));
}

void FeatureCard::resizeEvent(QResizeEvent* e)
{
    DashCardButton::resizeEvent(e);
    if (m_badge) {
        const QRect box = boxRect();
        // x() + width() is the true right edge, one more than right(). With a box at (8, 6), 100
        // wide, and a badge 18 wide, the badge goes to (96, 0) and ends at 114, 6 beyond the box.
        m_badge->move(box.x() + box.width() + kDashBadgeReach - m_badge->width(), box.y() - kDashBadgeReach);
    }
}

FeatureCardWide::FeatureCardWide(const QString& icon, const QString& title, const QString& subtitle, TapAction onTap,
                                 PaletteColor border, std::optional<int> count, QWidget* parent)
    : FeatureCard(icon, title, subtitle, std::move(onTap), border, count, parent)
{
    setObjectName(QStringLiteral("featureCardWide"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followWindow();
}

int FeatureCardWide::cardWidthFor(int windowWidth)
{
    // A window of 360 gives 163; one of 300 gives 133, raised to 140; one of 480 gives 223,
    // lowered to 200.
    return std::clamp((windowWidth - 24 - 10) / 2, 140, 200);
}

// Moves the event filter along when the card lands in another window, so the old one no longer
// drives its width. m_window is a QPointer and turns null if that window is destroyed, which skips
// the removal. A card that is its own window gets no filter, so its own setFixedWidth() cannot
// call back into this method.
void FeatureCardWide::followWindow()
{
    QWidget* win = window();
    if (win != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = win;
        if (win != this)
            win->installEventFilter(this);
    }
    const QMargins room = dashWiderOf(dashShadowRoom(), outerMargins());
    // cardWidthFor() counts the card without its outer room, so the room is added on both sides.
    setFixedWidth(cardWidthFor(win->width()) + room.left() + room.right());
}

bool FeatureCardWide::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is only observed: the event still goes to the base class and on to the window.
    if (watched == m_window && event->type() == QEvent::Resize)
        followWindow();
    return FeatureCard::eventFilter(watched, event);
}

void FeatureCardWide::showEvent(QShowEvent* e)
{
    FeatureCard::showEvent(e);
    followWindow(); // the card may have moved into its window since it was made
}
SlimEntryRow::SlimEntryRow(const QString& icon, const QString& title, TapAction onTap, QWidget* parent)
    : DashCardButton(std::move(onTap), parent)
{
    setObjectName(QStringLiteral("slimEntryRow"));
    setAccessibleName(title);
    setCardStyle({}, PaletteColor(ColorRole::Gold));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(dashShadowRoom() + QMargins(14, 11, 14, 11));
    row->setSpacing(0);
    row->addWidget(new IconView(icon, 18, ColorRole::Gold, this));
    row->addSpacing(10);
    row->addWidget(new DashText(title, 13, QFont::Medium, ColorRole::Text, this));
    // The stretch takes the spare width and pushes the chevron to the right edge.
    row->addStretch(1);
    row->addWidget(new IconView(QStringLiteral("chevron_right"), 18, ColorRole::Text2, this));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}
std::optional<int> dashCount(qint64 n)
{
    return n > 0 ? std::optional<int>(int(n)) : std::nullopt;
}
FeatureCard* roleShortcutCard(const RoleShortcut& entry, const std::function<void(const QString&)>& push,
                              QWidget* parent)
{
    // The route and `push` are copied into the tap action, so the card needs neither the entry nor
    // the caller's function object after this call.
    const QString route = QString::fromLatin1(entry.route);
    auto* card = new FeatureCard(QString::fromLatin1(entry.icon), QString::fromUtf16(entry.title),
                                 QString::fromUtf16(entry.subtitle), [push, route] { push(route); }, std::nullopt,
                                 parent);
    // With its own width hint ignored, the card takes the width its layout gives it, however long
    // the title is.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return card;
}

// The cards are children of the returned box, and the box is a child of `parent`, so deleting the
// box deletes them. An empty table still gives a named, empty box.
QWidget* roleWideShortcuts(std::span<const RoleShortcut> table, const QString& objectName,
                           const std::function<void(const QString&)>& push, QWidget* parent)
{
    auto* host = new QWidget(parent);
    host->setObjectName(objectName);
    auto* flow = new FlowLayout(host, 0, 0);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const RoleShortcut& entry : table) {
        const QString route = QString::fromLatin1(entry.route);
        flow->addWidget(new FeatureCardWide(QString::fromLatin1(entry.icon), QString::fromUtf16(entry.title),
                                            QString::fromUtf16(entry.subtitle), [push, route] { push(route); },
                                            ColorRole::Gold, std::nullopt, host));
    }
    return host;
}


#include "moc_shortcut_cards.cpp"
