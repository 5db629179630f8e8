/*
 * Builds three tool buttons that let QToolButton paint its background first and then draw their
 * icon on top. The mail button also changes its width with its badge: setUnreadCount() turns a
 * count into text, setBadge() stores it and resizes, and paintEvent() lays out icon and pill from
 * the same constants. The profile button navigates by itself through the router, while the other
 * two leave their clicks to whoever connects them.
 */
#include "widgets/home_bar_buttons.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "navigation/router.h"
#include "widgets/ui/app_icons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>

namespace {

constexpr int mailKIconLeft = 5;
constexpr int mailKBadgeHeight = 14;

QFont mailBadgeFont()
{
    return appFont(9, QFont::Bold);
}

} // namespace

MailButton::MailButton(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("homeMailButton"));
    setAccessibleName(QStringLiteral("消息通知"));
    setToolTip(QStringLiteral("消息通知"));
    setCursor(Qt::PointingHandCursor);
    // Runs setBadge() once, which gives the button its first fixed size.
    setUnreadCount(std::nullopt);
}

void MailButton::setUnreadCount(std::optional<int> count)
{
    setBadge(count ? badgeTextFor(*count) : QString());
}

QString MailButton::badgeTextFor(int count)
{
    if (count <= 0)
        return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

void MailButton::setBadge(const QString& text)
{
    // Must be stored before the resize below, because badgeWidth() measures m_badge.
    m_badge = text;
    setAccessibleDescription(text.isEmpty() ? QString() : QStringLiteral("%1条未读").arg(text));
    // Left margin, icon, gap, pill, right margin: for a text 10 px wide the pill is 18, so the
    // width is 5 + 18 + 2 + 18 + 4 = 47. Change these terms together with the positions in
    // paintEvent().
    setFixedSize(text.isEmpty() ? 32 : mailKIconLeft + 18 + 2 + badgeWidth() + 4, 32);
    update();
}

int MailButton::badgeWidth() const
{
    // At least as wide as it is high, so a single narrow digit does not squeeze the pill: a 5 px
    // text gives 13, raised to 14.
    return std::max(mailKBadgeHeight, QFontMetrics(mailBadgeFont()).horizontalAdvance(m_badge) + 8);
}

void MailButton::paintEvent(QPaintEvent* e)
{
    QToolButton::paintEvent(e); // hover background from the stylesheet
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without a badge the icon is centred: (32 - 18) / 2 = 7.
    const qreal iconLeft = m_badge.isEmpty() ? (width() - 18) / 2.0 : mailKIconLeft;
    AppIcons::paint(p, QRectF(iconLeft, (height() - 18) / 2.0, 18, 18), QStringLiteral("mail_outline"),
                    AppColors::text());
    if (m_badge.isEmpty())
        return;
    const QRectF pill(iconLeft + 18 + 2, (height() - mailKBadgeHeight) / 2.0, badgeWidth(), mailKBadgeHeight);
    QPainterPath path;
    path.addRoundedRect(pill, 8, 8);
    p.fillPath(path, AppColors::danger());
    p.setPen(Qt::white);
    p.setFont(mailBadgeFont());
    p.drawText(pill, Qt::AlignCenter, m_badge);
}

DrawerMenuButton::DrawerMenuButton(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("homeDrawerButton"));
    setAccessibleName(QStringLiteral("菜单"));
    setToolTip(QStringLiteral("菜单"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(36, 36);
}

void DrawerMenuButton::paintEvent(QPaintEvent* e)
{
    QToolButton::paintEvent(e);
    QPainter p(this);
    AppIcons::paint(p, QRectF((width() - 22) / 2.0, (height() - 22) / 2.0, 22, 22), QStringLiteral("menu"),
                    AppColors::text());
}

ProfileButton::ProfileButton(Router* router, QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("homeProfileButton"));
    setAccessibleName(QStringLiteral("我的"));
    setToolTip(QStringLiteral("我的"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(32, 32);
    // The button does not own the router; once the router is destroyed the guarded pointer is null
    // and a click does nothing.
    QPointer<Router> target(router);
    connect(this, &QToolButton::clicked, this, [target] {
        if (target)
            target->push(QStringLiteral("/profile"));
    });
}

void ProfileButton::paintEvent(QPaintEvent* e)
{
    QToolButton::paintEvent(e);
    QPainter p(this);
    AppIcons::paint(p, QRectF((width() - 18) / 2.0, (height() - 18) / 2.0, 18, 18), QStringLiteral("person_outline"),
                    AppColors::text());
}

#include "moc_home_bar_buttons.cpp"
