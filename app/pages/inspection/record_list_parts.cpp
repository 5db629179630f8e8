#include "pages/inspection/record_list_parts.h"

#include "config/app_theme.h"
#include "config/color_constants.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/snack_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

RecordFilterChip::RecordFilterChip(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(34);
}

void RecordFilterChip::setLook(const QString& text, bool active, bool tappable)
{
    setText(text);
    setAccessibleName(text);
    m_active = active;
    setEnabled(tappable);
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QSize RecordFilterChip::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(text()) + 48, 34);
}

void RecordFilterChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = AppColors::gold();
    QColor fill = m_active ? accent : AppColors::surface2();
    if (m_active)
        fill.setAlphaF(0.1);
    const QColor edge = m_active ? accent : AppColors::border();
    const QColor fg = m_active ? accent : AppColors::text2();
    p.setPen(QPen(edge, hasFocus() ? 2 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setFont(appFont(13, m_active ? QFont::DemiBold : QFont::Normal));
    p.setPen(fg);
    const QRect textBox = rect().adjusted(12, 0, -30, 0);
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
    AppIcons::paint(p, QRectF(width() - 26, (height() - 18) / 2.0, 18, 18),
                    m_active ? QStringLiteral("close") : QStringLiteral("arrow_drop_down"), fg);
}

RecordFilterMenu::RecordFilterMenu(QWidget* anchor, const QStringList& choices, QWidget* parent)
    : OverlayEntry(parent), m_anchor(anchor)
{
    setObjectName(QStringLiteral("recordFilterMenu"));
    auto* column = new QVBoxLayout(panel());
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    for (qsizetype i = 0; i < choices.size(); ++i) {
        auto* b = new QPushButton(choices[i], panel());
        b->setProperty("variant", QStringLiteral("text"));
        b->setProperty("fg", QStringLiteral("text"));
        b->setFont(appFont(14));
        b->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 16px; border-radius: 0;"));
        b->setAccessibleName(choices[i]);
        connect(b, &QPushButton::clicked, this, [this, i] { finish(int(i)); });
        column->addWidget(b);
        m_buttons << b;
    }
}

QRect RecordFilterMenu::panelGeometry(const QRect& area) const
{
    const int h = std::min(panel()->sizeHint().height(), std::max(0, area.height() - 16));
    if (!m_anchor)
        return QRect(area.x() + 16, area.y() + 16, std::min(240, area.width() - 32), h);
    const QPoint below = mapFromGlobal(m_anchor->mapToGlobal(QPoint(0, m_anchor->height() + 4)));
    const int w = std::min(std::max(m_anchor->width(), 160), area.width() - 16);
    const int x = std::clamp(below.x(), area.x() + 8, area.right() - 8 - w);
    const int y = std::clamp(below.y(), area.y() + 8, std::max(area.y() + 8, area.bottom() - 8 - h));
    return QRect(x, y, w, h);
}

void RecordFilterMenu::paintEvent(QPaintEvent* e)
{
    OverlayEntry::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::border(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(panel()->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5), 14, 14);
}

QCoro::Task<std::optional<int>> pickRecordFilter(QWidget* chip, QStringList choices)
{
    auto* menu = new RecordFilterMenu(chip, choices);
    const std::optional<QVariant> answer = co_await showOverlay(chip, menu);
    if (!answer)
        co_return std::nullopt;
    co_return answer->toInt();
}

RecordListCard::RecordListCard(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void RecordListCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor edge = hasFocus() ? AppColors::gold() : AppColors::border();
    if (!hasFocus())
        edge.setAlphaF(0.5);
    p.setPen(QPen(edge, 1));
    p.setBrush(AppColors::surface());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    AppIcons::paint(p, QRectF(width() - 32, (height() - 20) / 2.0, 20, 20), QStringLiteral("chevron_right"),
                    AppColors::text2());
}

void RecordListCard::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Q_EMIT activated();
}

void RecordListCard::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        Q_EMIT activated();
        return;
    }
    QWidget::keyPressEvent(e);
}

void showRecordFailure(QWidget* page, const QString& prefix, const QString& message)
{
    SnackBarOptions options;
    options.background = PaletteColor(ColorRole::Danger);
    options.textColor = PaletteColor(Qt::white);
    showSnackBar(page, AsyncView::prefixed(prefix, message), options);
}

#include "moc_record_list_parts.cpp"
