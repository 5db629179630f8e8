#include "pages/repair/my_orders_page.h"

#include "config/color_constants.h"
#include "widgets/repair/order_status_chips.h"
#include "widgets/ui/app_icons.h"

#include <QPainter>
#include <QToolButton>

namespace {

// A small round accent button floating over the list's bottom-right corner.
class FloatingAddButton : public QToolButton {
public:
    explicit FloatingAddButton(QWidget* parent) : QToolButton(parent)
    {
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        QColor shadow(0, 0, 0, 70);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawEllipse(r.translated(0, 1.5));
        QColor fill = AppColors::gold();
        if (isDown())
            fill = fill.darker(112);
        else if (underMouse())
            fill = fill.lighter(108);
        p.setBrush(fill);
        p.drawEllipse(r);
        AppIcons::paint(p, r.adjusted(10, 10, -10, -10), QStringLiteral("add"), AppColors::bg());
    }
};

} // namespace

MyOrdersPage::MyOrdersPage(const PageContext& ctx, QWidget* parent)
    : StatusOrderListPage(ctx, {QStringLiteral("我的报修"), &myOrdersProvider, ownOrderStatusChips(), QStringLiteral("driver")},
                          parent)
{
    setObjectName(QStringLiteral("myOrdersPage"));
    m_report = new FloatingAddButton(this);
    m_report->setObjectName(QStringLiteral("reportFaultButton"));
    m_report->setAccessibleName(QStringLiteral("故障报修"));
    m_report->setToolTip(QStringLiteral("故障报修"));
    connect(m_report, &QToolButton::clicked, this, [this] {
        if (m_ctx.router)
            m_ctx.router->push(QStringLiteral("/repair/report"));
    });
    m_report->raise();
}

void MyOrdersPage::resizeEvent(QResizeEvent* e)
{
    StatusOrderListPage::resizeEvent(e);
    m_report->move(width() - m_report->width() - 20, height() - m_report->height() - 20);
    m_report->raise();
}

#include "moc_my_orders_page.cpp"
