#include "widgets/offline_banner.h"

#include "theme/app_styles.h"
#include "theme/color_constants.h"
#include "theme/app_theme.h"
#include "services/network_status.h"
#include "services/offline_queue.h"
#include "widgets/ui/app_icons.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>
#include <cmath>

namespace {

constexpr int kPadX = 12;
constexpr int kPadY = 8;
constexpr int kIcon = 16;
constexpr int kIconGap = 8;
constexpr qreal kTextPx = 11.5;
constexpr qreal kLineHeight = 1.25;
constexpr qreal kBannerRadius = 10;

BoxDecoration decoration()
{
    BoxDecoration d;
    d.color = AppStyles::isLightTheme() ? AppColors::surface() : QColor(0x1E, 0x21, 0x29, 0xF2);
    QColor border = AppColors::warning();
    border.setAlphaF(0.6);
    d.border = BoxBorder{border, 1};
    d.radius = kBannerRadius;
    d.shadows = {BoxShadow{QColor(0, 0, 0, 0x55), QPointF(0, 3), 10}};
    return d;
}

QMargins shadowRoom() { return decoration().shadowExtent(); }

// 11.5 px is not a whole pixel size: give it in points for the banner's own DPI.
QFont textFont(const QWidget* w)
{
    QFont f = appFont(12);
    f.setPointSizeF(kTextPx * 72.0 / std::max(1, w->logicalDpiY()));
    return f;
}

qreal lineHeight() { return kTextPx * kLineHeight; }

int textWidthFor(int boxWidth) { return std::max(1, boxWidth - 2 * kPadX - kIcon - kIconGap); }

// Lays the text out in lines of `width`; returns the number of lines.
int layOut(QTextLayout& layout, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, lines * lineHeight() + (lineHeight() - line.height()) / 2));
        ++lines;
    }
    layout.endLayout();
    return std::max(1, lines);
}

} // namespace

OfflineBanner::OfflineBanner(NetworkStatus* network, OfflineQueue* queue, QWidget* parent)
    : QWidget(parent), m_network(network), m_queue(queue), m_slideAnimation(new QVariantAnimation(this)),
      m_fadeAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("offlineBanner"));
    // Clicks and taps on the banner reach the page beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);

    // Both run from 0 (hidden) to 1 (in place); hiding runs them backwards.
    m_slideAnimation->setDuration(slideMs);
    m_fadeAnimation->setDuration(fadeMs);
    for (QVariantAnimation* a : {m_slideAnimation, m_fadeAnimation}) {
        a->setStartValue(0.0);
        a->setEndValue(1.0);
        connect(a, &QAbstractAnimation::finished, this, &OfflineBanner::settle);
    }
    connect(m_slideAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_slide = v.toReal();
        applyGeometry();
    });
    connect(m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toReal();
        update();
    });

    if (network)
        connect(network, &NetworkStatus::onlineChanged, this, &OfflineBanner::recompute);
    // The count follows the signed-in user, so a change of user arrives here as well.
    if (queue)
        connect(queue, &OfflineQueue::countChanged, this, &OfflineBanner::recompute);
    hide();
    recompute();
}

OfflineBanner::~OfflineBanner() = default;

bool OfflineBanner::isSettled() const
{
    return m_slideAnimation->state() != QAbstractAnimation::Running
        && m_fadeAnimation->state() != QAbstractAnimation::Running;
}

void OfflineBanner::recompute()
{
    const bool online = !m_network || m_network->isOnline();
    const int count = m_queue ? m_queue->count() : 0;
    if (count >= 1) {
        m_text = QStringLiteral("有 %1 条提交待补传，联网后自动提交").arg(count);
        m_icon = QStringLiteral("cloud_upload");
    } else {
        m_text = QStringLiteral("网络不稳定，正在自动重试；提交失败请先保留当前页面");
        m_icon = QStringLiteral("wifi_off");
    }
    setAccessibleName(m_text);
    // The height may change with the text.
    updateGeometry();
    applyGeometry();
    update();

    const bool wanted = !online || count >= 1;
    if (wanted == m_wanted)
        return;
    m_wanted = wanted;
    if (wanted && parentWidget())
        show();
    animate(m_slideAnimation, m_slide);
    animate(m_fadeAnimation, m_opacity);
    settle();
}

// Runs `animation` toward the wanted end from where it stands now.
void OfflineBanner::animate(QVariantAnimation* animation, qreal from)
{
    animation->stop();
    const qreal to = m_wanted ? 1.0 : 0.0;
    if (from == to)
        return;
    animation->setDirection(m_wanted ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    animation->start();
    animation->setCurrentTime(static_cast<int>(std::lround(from * animation->duration())));
}

void OfflineBanner::settle()
{
    if (!isSettled())
        return;
    m_slide = m_opacity = m_wanted ? 1.0 : 0.0;
    applyGeometry();
    update();
    if (!m_wanted)
        hide();
}

void OfflineBanner::placeBox(const QRect& box)
{
    m_box = box;
    applyGeometry();
}

void OfflineBanner::applyGeometry()
{
    if (m_box.isNull())
        return;
    QRect box = m_box;
    box.setHeight(heightForWidth(box.width()));
    // Hidden: 1.2 of its own height above its place.
    const qreal eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(m_slide);
    const int dy = static_cast<int>(std::lround(-1.2 * box.height() * (1.0 - eased)));
    setGeometry(box.translated(0, dy).marginsAdded(shadowRoom()));
}

int OfflineBanner::heightForWidth(int boxWidth) const
{
    QTextLayout layout(m_text, textFont(this));
    const int lines = layOut(layout, textWidthFor(boxWidth));
    const int content = std::max<int>(kIcon, static_cast<int>(std::ceil(lines * lineHeight())));
    return content + 2 * kPadY;
}

QSize OfflineBanner::sizeHint() const
{
    const int w = m_box.isNull() ? 360 : m_box.width();
    return {w, heightForWidth(w)};
}

bool OfflineBanner::event(QEvent* event)
{
    const bool done = QWidget::event(event);
    // Taken into a window (which hides a widget): show what is due there. Alone it stays
    // hidden rather than becoming a window of its own.
    if (event->type() == QEvent::ParentChange && parentWidget() && m_wanted && !isVisible())
        show();
    return done;
}

void OfflineBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    const QRect box = rect().marginsRemoved(shadowRoom());
    AppStyles::paint(p, QRectF(box), decoration());

    const QRect content = box.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    QTextLayout layout(m_text, textFont(this));
    const int lines = layOut(layout, textWidthFor(box.width()));
    const qreal textHeight = lines * lineHeight();
    // The icon stands by the first line; a one-line text is centred in the box.
    const qreal textTop = content.top() + (content.height() - textHeight) / 2;
    const qreal iconTop = textTop + (std::min<qreal>(textHeight, lineHeight()) - kIcon) / 2;
    AppIcons::paint(p, QRectF(content.left(), iconTop, kIcon, kIcon), m_icon, AppColors::warning());
    p.setPen(AppColors::text());
    layout.draw(&p, QPointF(content.left() + kIcon + kIconGap, textTop));
}

#include "moc_offline_banner.cpp"
