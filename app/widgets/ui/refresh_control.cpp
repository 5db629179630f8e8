#include "widgets/ui/refresh_control.h"

#include "config/color_constants.h"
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
    connect(f5, &QShortcut::activated, this, [this] {
        // A modal entry above the page takes the keyboard; the page beneath stays as it is.
        const OverlayEntry* top = OverlayHost::of(m_page)->top();
        if (top && !top->isAncestorOf(m_page))
            return;
        trigger();
    });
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
