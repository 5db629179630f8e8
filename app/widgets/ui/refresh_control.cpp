#include "widgets/ui/refresh_control.h"

#include "theme/color_constants.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/overlay_host.h"

#include <QPainter>
#include <QShortcut>

RefreshButton::RefreshButton(QWidget* page, std::function<void()> refresh)
    : QToolButton(page), m_page(page), m_refresh(std::move(refresh))
{
    setAccessibleName(QStringLiteral("刷新"));
    setToolTip(QStringLiteral("刷新 (F5)"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(36, 36);
    connect(this, &QToolButton::clicked, this, &RefreshButton::trigger);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), page);
    f5->setContext(Qt::WindowShortcut);
    // With a refreshing sheet open over a refreshing page both shortcuts are live, and Qt then
    // hands F5 to either of them as ambiguous: both signals route it to the topmost layer.
    connect(f5, &QShortcut::activated, this, &RefreshButton::triggerTopmost);
    connect(f5, &QShortcut::activatedAmbiguously, this, &RefreshButton::triggerTopmost);
}

void RefreshButton::triggerTopmost()
{
    // A modal entry above the page takes the keyboard; the layers beneath stay as they are.
    const OverlayEntry* top = OverlayHost::of(m_page)->top();
    for (RefreshButton* b : m_page->window()->findChildren<RefreshButton*>()) {
        if (!b->m_page || !b->m_page->isVisible())
            continue;
        if (top && top != b->m_page && !top->isAncestorOf(b->m_page))
            continue;
        b->trigger();
        return;
    }
}

void RefreshButton::trigger()
{
    if (m_refresh)
        m_refresh();
}

void RefreshButton::paintEvent(QPaintEvent* e)
{
    QToolButton::paintEvent(e); // hover background from the stylesheet
    QPainter p(this);
    const QColor c = !isEnabled() ? AppColors::border() : m_iconColor ? m_iconColor->resolve() : AppColors::text2();
    AppIcons::paint(p, QRectF(rect()).adjusted(8, 8, -8, -8), QStringLiteral("refresh"), c);
}

#include "moc_refresh_control.cpp"
