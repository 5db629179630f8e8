#include "pages/home/home_dashboard.h"

#include "theme/app_theme.h"
#include "models/user.h"
#include "providers/admin_provider.h"
#include "providers/external_repair_provider.h"
#include "providers/hazard_provider.h"
#include "providers/inspection_provider.h"
#include "providers/repair_provider.h"
#include "providers/safety_provider.h"
#include "state/store.h"
#include "providers/machinery_provider.h"
#include "utils/money.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/snack_bar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

QString roleLabel(const QString& role)
{
    return User::labelOf(role);
}

HomeDashboard::HomeDashboard(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {}

void HomeDashboard::refreshOwn()
{
    if (m_ctx.store)
        runRefreshTargets(*m_ctx.store, ownRefreshTargets());
}

void HomeDashboard::push(const QString& location)
{
    if (m_ctx.router)
        m_ctx.router->push(location);
}

QScrollArea* HomeDashboard::addScrollArea(const QString& objectName)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    return scroll;
}

void HomeDashboard::place(QVBoxLayout* slot, QWidget* content)
{
    QString focused;
    if (QWidget* f = QApplication::focusWidget()) {
        for (int i = 0; i < slot->count(); ++i)
            if (QWidget* old = slot->itemAt(i)->widget(); old && old->isAncestorOf(f))
                focused = f->accessibleName() + QLatin1Char('\n') + f->accessibleDescription();
    }
    while (QLayoutItem* item = slot->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (!content)
        return;
    slot->addWidget(content);
    content->show();
    if (focused.isEmpty())
        return;
    for (QAbstractButton* b : content->findChildren<QAbstractButton*>())
        if (b->accessibleName() + QLatin1Char('\n') + b->accessibleDescription() == focused) {
            b->setFocus(Qt::OtherFocusReason);
            break;
        }
}

QVBoxLayout* HomeDashboard::addScrollColumn(const QString& scrollName)
{
    QScrollArea* scroll = addScrollArea(scrollName);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    const QMargins room = AppStyles::card().shadowExtent();
    column->setContentsMargins(std::max(0, 12 - room.left()), std::max(0, 12 - room.top()),
                               std::max(0, 12 - room.right()), 12);
    column->setSpacing(6);
    scroll->setWidget(content);
    return column;
}

const ValueDef<int> homeRefreshProvider{"homeRefreshProvider", 0};

const QList<HomeRefreshTarget>& homeRefreshTargets()
{
    static const QList<HomeRefreshTarget> targets{
        {"adminDashboardProvider", &invalidateAll<adminDashboardProvider>},
        {"shopOrdersProvider", &invalidateAll<shopOrdersProvider>},
        {"pendingAcceptProvider", &invalidateAll<pendingAcceptProvider>},
        {"hazardListProvider", &invalidateAll<hazardListProvider>},
        {"assessmentListProvider", &invalidateAll<assessmentListProvider>},
        {"approvedAssessmentsProvider", &invalidateAll<approvedAssessmentsProvider>},
        {"myVehiclesProvider", &invalidateAll<myVehiclesProvider>},
        {"myOrdersProvider", &invalidateAll<myOrdersProvider>},
        {"myRecordsProvider", &invalidateAll<myRecordsProvider>},
        {"machineryPendingListProvider", &invalidateAll<machineryPendingListProvider>},
        {"machineryAllApplicationsProvider", &invalidateAll<machineryAllApplicationsProvider>},
        {"machineryCostStatsProvider", &invalidateAll<machineryCostStatsProvider>},
        {"activeMachineryApplicationsProvider", &invalidateAll<activeMachineryApplicationsProvider>},
        {"externalMyRequestsProvider", &invalidateAll<externalMyRequestsProvider>},
    };
    return targets;
}

void runRefreshTargets(Store& store, const QList<HomeRefreshTarget>& targets, const QList<HomeRefreshTarget>& done)
{
    // Every invalidation of a watched query is a new request: the same one twice is one too many.
    QList<void (*)(Store&)> ran;
    for (const HomeRefreshTarget& d : done)
        ran << d.invalidate;
    for (const HomeRefreshTarget& target : targets) {
        if (!target.invalidate || ran.contains(target.invalidate))
            continue;
        ran << target.invalidate;
        target.invalidate(store);
    }
}

// ---- Dashboard blocks ----

namespace {

// The room every block card keeps around its box: its shadows.
QMargins dashShadowRoom()
{
    return AppStyles::card().shadowExtent();
}

QMargins dashWiderOf(QMargins a, QMargins b)
{
    return QMargins(std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
                    std::max(a.bottom(), b.bottom()));
}

Card::Style dashGoldCardStyle(int padding)
{
    Card::Style style;
    style.borderColor = PaletteColor(ColorRole::Gold);
    style.padding = padding;
    return style;
}

// The count pill of an alert: the count in the colour on the colour at 20 %.
class DashAlertCountPill : public QWidget {
public:
    DashAlertCountPill(const QString& text, PaletteColor color, QWidget* parent)
        : QWidget(parent), m_text(text), m_color(color)
    {
        setObjectName(QStringLiteral("alertCountPill"));
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(appFont(11, QFont::Bold));
        return QSize(fm.horizontalAdvance(m_text) + 12, fm.height() + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_color.resolve();
        fill.setAlphaF(fill.alphaF() * 0.2);
        QPainterPath path;
        const qreal radius = std::min<qreal>(10, height() / 2.0);
        path.addRoundedRect(QRectF(rect()), radius, radius);
        p.fillPath(path, fill);
        p.setPen(m_color.resolve());
        p.setFont(appFont(11, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    PaletteColor m_color;
};

// Runs `onTap` on a click; a copy, as the action may replace the widget that ran it.
void connectDashTap(QAbstractButton* button, const TapAction& onTap)
{
    QObject::connect(button, &QAbstractButton::clicked, button, [onTap] {
        if (onTap)
            onTap();
    });
}

// A block without a tap action is no tap target: no focus, no hand, its clicks go to the parent.
void makeDashPassive(QAbstractButton* button)
{
    button->setFocusPolicy(Qt::NoFocus);
    button->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void paintDashFocusRing(QPainter& p, const QRectF& box, qreal radius)
{
    p.setPen(QPen(AppColors::gold(), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
}

} // namespace

DashFill::DashFill(PaletteColor color, qreal radius, QWidget* parent) : QWidget(parent), m_color(color), m_radius(radius)
{
}

void DashFill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color.resolve());
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

DashText::DashText(const QString& text, int px, int weight, PaletteColor color, QWidget* parent)
    : QLabel(text, parent), m_color(color)
{
    setFont(appFont(px, weight));
}

void DashText::setColor(PaletteColor color)
{
    m_color = color;
    update();
}

void DashText::setElide(bool elide)
{
    m_elide = elide;
    updateGeometry();
    update();
}

QSize DashText::minimumSizeHint() const
{
    const QSize hint = QLabel::minimumSizeHint();
    return m_elide ? QSize(0, hint.height()) : hint;
}

void DashText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color.resolve());
    const QRect area = contentsRect();
    const QString shown = m_elide ? fontMetrics().elidedText(text(), Qt::ElideRight, area.width()) : text();
    p.drawText(area, int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0), shown);
}

DashCardButton::DashCardButton(TapAction onTap, QWidget* parent) : QAbstractButton(parent), m_onTap(std::move(onTap))
{
    installKitAccessibility();
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        connectDashTap(this, m_onTap);
    } else {
        makeDashPassive(this);
    }
}

void DashCardButton::setCardStyle(const CardStyle& roles, PaletteColor border, QMargins outer)
{
    m_roles = roles;
    m_border = border;
    m_outer = outer;
    update();
}

QRect DashCardButton::boxRect() const
{
    return rect().marginsRemoved(dashWiderOf(dashShadowRoom(), m_outer));
}

BoxDecoration DashCardButton::decoration() const
{
    CardStyle style = m_roles;
    style.borderColor = m_border.resolve();
    return AppStyles::card(style);
}

void DashCardButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const BoxDecoration d = decoration();
    AppStyles::paint(p, QRectF(boxRect()), d);
    if (hasFocus())
        paintDashFocusRing(p, QRectF(boxRect()), d.radius);
}

CountBadge::CountBadge(int count, QWidget* parent) : QWidget(parent), m_text(QString::number(count))
{
    setObjectName(QStringLiteral("countBadge"));
    setAccessibleName(m_text);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(sizeHint());
}

QSize CountBadge::sizeHint() const
{
    const QFontMetrics fm(appFont(10, QFont::Bold));
    return QSize(std::max(fm.horizontalAdvance(m_text) + 12, fm.height() + 4), fm.height() + 4);
}

void CountBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal radius = std::min<qreal>(10, height() / 2.0);
    path.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(path, AppColors::danger());
    p.setPen(Qt::white);
    p.setFont(appFont(10, QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

namespace {

// How far a badge reaches beyond the card's top and right edges.
constexpr int kDashBadgeReach = 6;

} // namespace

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
    return std::clamp((windowWidth - 24 - 10) / 2, 140, 200);
}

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
    setFixedWidth(cardWidthFor(win->width()) + room.left() + room.right());
}

bool FeatureCardWide::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        followWindow();
    return FeatureCard::eventFilter(watched, event);
}

void FeatureCardWide::showEvent(QShowEvent* e)
{
    FeatureCard::showEvent(e);
    followWindow(); // the card may have moved into its window since it was made
}

AlertCard::AlertCard(const QString& icon, const QString& title, const QString& message, PaletteColor color,
                     std::optional<int> count, TapAction onTap, QWidget* parent)
    : DashCardButton(std::move(onTap), parent), m_color(color)
{
    setObjectName(QStringLiteral("alertCard"));
    setAccessibleName(title);
    setAccessibleDescription(message);
    CardStyle roles;
    roles.radius = 8;
    setCardStyle(roles, PaletteColor(ColorRole::Gold, 0.5));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(dashShadowRoom() + QMargins(12, 12, 12, 12));
    row->setSpacing(0);
    // The accent bar: 4 by 36, corner radius 2.
    auto* bar = new DashFill(color, 2, this);
    bar->setFixedSize(4, 36);
    row->addWidget(bar, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    row->addWidget(new IconView(icon, 20, color, this), 0, Qt::AlignVCenter);
    row->addSpacing(10);
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    auto* titleText = new DashText(title, 13, QFont::DemiBold, ColorRole::Text, this);
    titleText->setObjectName(QStringLiteral("alertTitle"));
    titleText->setElide(true);
    titleRow->addWidget(titleText, 0);
    if (count && *count > 0) {
        m_countText = QString::number(*count);
        titleRow->addSpacing(8);
        titleRow->addWidget(new DashAlertCountPill(m_countText, color, this), 0, Qt::AlignVCenter);
    }
    titleRow->addStretch(1);
    col->addLayout(titleRow);
    col->addSpacing(2);
    m_message = new DashText(message, 12, QFont::Normal, color, this);
    m_message->setObjectName(QStringLiteral("alertMessage"));
    m_message->setWordWrap(true);
    col->addWidget(m_message);
    row->addLayout(col, 1);
    if (isTappable()) {
        m_chevron = true;
        row->addSpacing(4);
        row->addWidget(new IconView(QStringLiteral("chevron_right"), 18, ColorRole::Text2, this), 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString AlertCard::message() const
{
    return m_message->text();
}

StatValueItem::StatValueItem(const QString& value, const QString& label, const QString& icon,
                             std::optional<PaletteColor> color, TapAction onTap, QWidget* parent)
    : QAbstractButton(parent), m_label(label), m_color(color.value_or(PaletteColor(ColorRole::Text))),
      m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("statValueItem"));
    setAccessibleName(label);
    setAccessibleDescription(value);
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        connectDashTap(this, m_onTap);
    } else {
        makeDashPassive(this);
    }
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(2, 2, 2, 2);
    col->setSpacing(0);
    m_icon = new IconView(icon, 26, m_color, this);
    col->addWidget(m_icon, 0, Qt::AlignHCenter);
    col->addSpacing(4);
    m_value = new DashText(value, 16, QFont::Bold, m_color, this);
    m_value->setObjectName(QStringLiteral("statValue"));
    m_value->setAlignment(Qt::AlignCenter);
    m_value->setElide(true);
    m_value->setVisible(!value.isEmpty());
    col->addWidget(m_value);
    col->addSpacing(2);
    auto* labelText = new DashText(label, 11, QFont::Normal, ColorRole::Text2, this);
    labelText->setAlignment(Qt::AlignCenter);
    labelText->setElide(true);
    col->addWidget(labelText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QString StatValueItem::value() const
{
    return m_value->text();
}

void StatValueItem::setValuePixelSize(int px)
{
    m_value->setFont(appFont(px, QFont::Bold));
    updateGeometry();
}

void StatValueItem::setIconPixelSize(int px)
{
    m_icon->setPixelSize(px);
}

void StatValueItem::setIconColor(PaletteColor color)
{
    m_icon->setColor(color);
}

QSize StatValueItem::sizeHint() const
{
    return layout()->sizeHint();
}

QSize StatValueItem::minimumSizeHint() const
{
    return QSize(0, layout()->minimumSize().height());
}

void StatValueItem::paintEvent(QPaintEvent*)
{
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintDashFocusRing(p, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6);
}

StatsRow::StatsRow(const QList<QWidget*>& items, QWidget* parent) : Card(dashGoldCardStyle(0), parent)
{
    setObjectName(QStringLiteral("statsRow"));
    body()->setContentsMargins(dashShadowRoom() + QMargins(0, 10, 0, 10));
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    body()->addLayout(row);
    for (QWidget* item : items) {
        item->setParent(this);
        QSizePolicy policy = item->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        item->setSizePolicy(policy);
        row->addWidget(item, 1);
    }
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
    row->addStretch(1);
    row->addWidget(new IconView(QStringLiteral("chevron_right"), 18, ColorRole::Text2, this));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

SectionCard::SectionCard(const QString& icon, const QString& title, QWidget* child, QWidget* parent)
    : Card(dashGoldCardStyle(14), parent)
{
    setObjectName(QStringLiteral("sectionCard"));
    setAccessibleName(title);
    body()->setSpacing(0);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(0);
    heading->addWidget(new IconView(icon, 18, ColorRole::Gold, this));
    heading->addSpacing(8);
    heading->addWidget(new DashText(title, 14, QFont::DemiBold, ColorRole::Text, this));
    heading->addStretch(1);
    body()->addLayout(heading);
    body()->addSpacing(10);
    child->setParent(this);
    body()->addWidget(child);
}

DashTableLink::DashTableLink(const QString& text, const QString& icon, int px, int weight, PaletteColor color,
                             bool band, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_px(px), m_weight(weight), m_color(color), m_band(band)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(band ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DashTableLink::sizeHint() const
{
    const QFontMetrics fm(appFont(m_px, m_weight));
    const int iconPart = m_icon.isEmpty() ? 0 : 16 + 6;
    const int pad = m_band ? 10 : 2;
    return QSize(iconPart + fm.horizontalAdvance(text()) + 8, std::max(fm.height(), iconPart ? 16 : 0) + 2 * pad);
}

void DashTableLink::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_band) {
        QColor tint = AppColors::surface2();
        tint.setAlphaF(0.4);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(box, 6, 6);
    }
    if (hasFocus()) {
        p.setPen(QPen(AppColors::gold(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 6, 6);
    }
    const QFont font = appFont(m_px, m_weight);
    const QFontMetrics fm(font);
    const int textWidth = fm.horizontalAdvance(text());
    const int iconPart = m_icon.isEmpty() ? 0 : 16 + 6;
    const int used = iconPart + textWidth;
    int x = m_band ? (width() - used) / 2 : width() - used - 2;
    if (!m_icon.isEmpty()) {
        AppIcons::paint(p, QRectF(x, (height() - 16) / 2.0, 16, 16), m_icon, AppColors::gold());
        x += iconPart;
    }
    p.setFont(font);
    p.setPen(m_color.resolve());
    p.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

namespace {

constexpr QMargins kDashRowPadding(4, 6, 4, 6);
constexpr int kDashCellSpacing = 2;

QFont dashCellFont(const DashCell& cell)
{
    return appFont(cell.px, cell.pill ? QFont::DemiBold : cell.weight);
}

QList<DashCell> dashCellsOf(const QStringList& texts, bool header)
{
    QList<DashCell> cells;
    for (const QString& text : texts) {
        DashCell cell;
        cell.text = text;
        if (header) {
            cell.color = ColorRole::Text2;
            cell.weight = QFont::DemiBold;
        }
        cells << cell;
    }
    return cells;
}

} // namespace

DashTableRow::DashTableRow(const QStringList& cells, bool header, QWidget* parent)
    : DashTableRow(dashCellsOf(cells, header), {}, header, parent)
{
}

DashTableRow::DashTableRow(const QList<DashCell>& cells, const QList<int>& stretch, bool header, QWidget* parent)
    : QAbstractButton(parent), m_cells(cells), m_stretch(stretch), m_header(header)
{
    installKitAccessibility();
    setObjectName(header ? QStringLiteral("dashTableHeader") : QStringLiteral("dashTableRow"));
    setAccessibleName(this->cells().join(QLatin1Char(' ')));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (isTappable()) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        connect(this, &QAbstractButton::clicked, this, [this] { runTap(); });
    } else {
        makeDashPassive(this);
    }
}

QStringList DashTableRow::cells() const
{
    QStringList texts;
    for (const DashCell& cell : m_cells)
        texts << cell.text;
    return texts;
}

bool DashTableRow::isTappable() const
{
    return std::any_of(m_cells.begin(), m_cells.end(), [](const DashCell& c) { return bool(c.onTap); });
}

void DashTableRow::setStretch(const QList<int>& factors)
{
    m_stretch = factors;
    update();
}

void DashTableRow::setMinimumWidths(const QList<int>& widths)
{
    m_minimums = widths;
    update();
}

int DashTableRow::contentWidth(const DashCell& cell)
{
    return QFontMetrics(dashCellFont(cell)).horizontalAdvance(cell.text) + (cell.pill ? 16 : 0);
}

QRect DashTableRow::cellRect(int column) const
{
    if (column < 0 || column >= m_cells.size())
        return {};
    const QRect area = rect().marginsRemoved(kDashRowPadding);
    const int n = int(m_cells.size());
    const int room = std::max(0, area.width() - kDashCellSpacing * (n - 1));
    const auto factor = [&](int i) { return i < m_stretch.size() && m_stretch[i] > 0 ? m_stretch[i] : 1; };
    const auto minimum = [&](int i) { return i < m_minimums.size() ? std::max(0, m_minimums[i]) : 0; };
    // Shares by the factors; a column its share would squeeze below its minimum keeps the
    // minimum and the others share what is left, until every column has its width.
    QList<int> widths(n, -1);
    for (bool settled = false; !settled;) {
        settled = true;
        int left = room;
        qint64 total = 0;
        for (int i = 0; i < n; ++i) {
            if (widths[i] >= 0)
                left -= widths[i];
            else
                total += factor(i);
        }
        if (total == 0)
            break;
        for (int i = 0; i < n; ++i)
            if (widths[i] < 0 && qint64(std::max(0, left)) * factor(i) / total < minimum(i)) {
                widths[i] = minimum(i);
                settled = false;
            }
        if (!settled)
            continue;
        // Cumulative edges, so the shares add up to what is left exactly.
        qint64 before = 0;
        for (int i = 0; i < n; ++i) {
            if (widths[i] >= 0)
                continue;
            const int from = int(std::max(0, left) * before / total);
            before += factor(i);
            widths[i] = int(std::max(0, left) * before / total) - from;
        }
    }
    int x = area.left();
    for (int i = 0; i < column; ++i)
        x += std::max(0, widths[i]) + kDashCellSpacing;
    return QRect(x, area.top(), std::max(0, widths[column]), area.height());
}

int DashTableRow::columnAt(const QPoint& pos) const
{
    for (int i = 0; i < m_cells.size(); ++i) {
        const QRect box = cellRect(i);
        if (pos.x() >= box.left() && pos.x() <= box.right() + kDashCellSpacing)
            return i;
    }
    return -1;
}

QSize DashTableRow::sizeHint() const
{
    int width = kDashRowPadding.left() + kDashRowPadding.right();
    int height = 0;
    for (const DashCell& cell : m_cells) {
        const QFontMetrics fm(dashCellFont(cell));
        width += fm.horizontalAdvance(cell.text) + (cell.pill ? 16 : 0) + kDashCellSpacing;
        height = std::max(height, fm.height() + (cell.pill ? 4 : 0));
    }
    return QSize(width, height + kDashRowPadding.top() + kDashRowPadding.bottom());
}

QSize DashTableRow::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void DashTableRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_header)
        p.fillRect(rect(), AppColors::surface2());
    QColor rule = AppColors::border();
    rule.setAlphaF(rule.alphaF() * 0.5);
    p.fillRect(QRect(0, height() - 1, width(), 1), rule);
    for (int i = 0; i < m_cells.size(); ++i) {
        const DashCell& cell = m_cells[i];
        const QRect box = cellRect(i);
        const QFont font = dashCellFont(cell);
        const QFontMetrics fm(font);
        if (cell.pill) {
            // The pill keeps to its cell: a narrow column cuts its text, never the next cell.
            const int width = std::min(fm.horizontalAdvance(cell.text) + 16, box.width());
            const QString shown = fm.elidedText(cell.text, Qt::ElideRight, std::max(0, width - 8));
            const qreal h = fm.height() + 4;
            const QRectF pill(box.left(), box.center().y() + 0.5 - h / 2, width, h);
            const QColor c = cell.color.resolve();
            QColor fill = c, side = c;
            fill.setAlphaF(c.alphaF() * 0.10);
            side.setAlphaF(c.alphaF() * 0.25);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(side, 1));
            p.setBrush(fill);
            p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), h / 2, h / 2);
            p.setPen(c);
            p.setFont(font);
            p.drawText(pill, Qt::AlignCenter, shown);
            p.restore();
            continue;
        }
        p.setFont(font);
        p.setPen(cell.color.resolve());
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(cell.text, Qt::ElideRight, box.width()));
    }
    if (hasFocus())
        paintDashFocusRing(p, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 4);
}

void DashTableRow::mouseReleaseEvent(QMouseEvent* e)
{
    m_tapColumn = columnAt(e->position().toPoint());
    QAbstractButton::mouseReleaseEvent(e);
    m_tapColumn = -1;
}

bool DashTableRow::event(QEvent* e)
{
    // A cut cell shows its whole text on hover.
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        const int column = columnAt(help->pos());
        if (column >= 0) {
            const DashCell& cell = m_cells[column];
            const QFontMetrics fm(dashCellFont(cell));
            if (contentWidth(cell) > cellRect(column).width()) {
                QToolTip::showText(help->globalPos(), cell.text, this, cellRect(column));
                return true;
            }
        }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QAbstractButton::event(e);
}

void DashTableRow::runTap()
{
    int column = m_tapColumn;
    if (column < 0) {
        const auto first = std::find_if(m_cells.begin(), m_cells.end(), [](const DashCell& c) { return bool(c.onTap); });
        column = first == m_cells.end() ? -1 : int(first - m_cells.begin());
    }
    if (column < 0 || column >= m_cells.size())
        return;
    // A copy: the action may replace the row that ran it.
    const TapAction onTap = m_cells[column].onTap;
    if (onTap)
        onTap();
}

namespace {

// The frame's ring is this wide: the child sits inside it, so repainting the ring leaves the
// child alone.
constexpr int kDashPulseRing = 2;

} // namespace

PulsingWarningBorder::PulsingWarningBorder(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("pulsingWarningBorder"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(kDashPulseRing, kDashPulseRing, kDashPulseRing, kDashPulseRing);
    col->setSpacing(0);
    child->setParent(this);
    col->addWidget(child);
    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(0.0);
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setEndValue(0.0);
    m_pulse->setDuration(1800);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] {
        const QRegion outer(rect());
        update(outer.subtracted(QRegion(rect().marginsRemoved(QMargins(kDashPulseRing, kDashPulseRing, kDashPulseRing, kDashPulseRing)))));
    });
    // A covered frame or a sleeping window holds the swing where it is.
    m_frames = loopOnFrames(m_pulse, this);
}

qreal PulsingWarningBorder::borderOpacity() const
{
    return 0.25 + 0.55 * m_pulse->currentValue().toReal();
}

void PulsingWarningBorder::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = AppColors::danger();
    c.setAlphaF(c.alphaF() * borderOpacity());
    p.setPen(QPen(c, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 6, 6);
}

const QStringList& VehicleTable::headers()
{
    static const QStringList list{QStringLiteral("内部编号"), QStringLiteral("类型"), QStringLiteral("型号"),
                                  QStringLiteral("工时"),     QStringLiteral("保养"), QStringLiteral("状态")};
    return list;
}

std::optional<double> VehicleTable::hoursLeft(const Vehicle& vehicle)
{
    if (!vehicle.nextMaintenanceHours || !vehicle.latestEndHours)
        return std::nullopt;
    return double(*vehicle.nextMaintenanceHours) - *vehicle.latestEndHours;
}

bool VehicleTable::isDueByHours(const Vehicle& vehicle)
{
    const std::optional<double> left = hoursLeft(vehicle);
    return left && *left <= 0;
}

QString VehicleTable::statusLabel(const QString& status)
{
    if (status.isEmpty() || status == u"normal")
        return QStringLiteral("正常");
    if (status == u"repairing")
        return QStringLiteral("维修中");
    if (status == u"scrapped")
        return QStringLiteral("已报废");
    return status;
}

QStringList VehicleTable::vehicleCells(const Vehicle& vehicle)
{
    const QString none = QStringLiteral("-");
    auto orNone = [&](const QString& text) { return text.isEmpty() ? none : text; };
    QString hours = none;
    if (vehicle.latestEndHours)
        hours = QString::number(*vehicle.latestEndHours, 'f', 1) + QLatin1Char('h');
    QString maintenance = none;
    if (const std::optional<double> left = hoursLeft(vehicle))
        maintenance = *left <= 0 ? QStringLiteral("已到期") : QString::number(std::llround(*left)) + QLatin1Char('h');
    return {orNone(vehicle.plateNumber), orNone(vehicle.vehicleType), orNone(vehicle.model.value_or(QString())),
            hours,                       maintenance,                 statusLabel(vehicle.status)};
}

VehicleTable::VehicleTable(const QList<Vehicle>& vehicles, std::function<void(const QString&)> navigate,
                           QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("vehicleTable"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new DashTableRow(headers(), true, this));
    if (vehicles.isEmpty()) {
        auto* none = new DashText(QStringLiteral("暂未绑定车辆"), 13, QFont::Normal, ColorRole::Text2, this);
        none->setObjectName(QStringLiteral("vehicleTableEmpty"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 16, 0, 16);
        col->addWidget(none);
        return;
    }
    col->addWidget(vehicleRow(vehicles.first()));
    const QString archive = QStringLiteral("/vehicle-archive/list");
    if (vehicles.size() >= 2) {
        col->addSpacing(4);
        auto* all = new DashTableLink(QStringLiteral("查看全部 %1 辆车 →").arg(vehicles.size()),
                                      QStringLiteral("unfold_more"), 13, QFont::DemiBold, ColorRole::Gold, true, this);
        all->setObjectName(QStringLiteral("vehicleTableAll"));
        connect(all, &QAbstractButton::clicked, this, [navigate, archive] { navigate(archive); });
        col->addWidget(all);
    }
    col->addSpacing(6);
    auto* library = new DashTableLink(QStringLiteral("在编车辆库 →"), QString(), 12, QFont::Normal,
                                      PaletteColor(ColorRole::Gold, 0.8), false, this);
    library->setObjectName(QStringLiteral("vehicleTableArchive"));
    connect(library, &QAbstractButton::clicked, this, [navigate, archive] { navigate(archive); });
    col->addWidget(library, 0, Qt::AlignRight);
}

QWidget* VehicleTable::vehicleRow(const Vehicle& vehicle)
{
    auto* row = new DashTableRow(vehicleCells(vehicle), false);
    if (isDueByHours(vehicle))
        return new PulsingWarningBorder(row, this);
    row->setParent(this);
    return row;
}

// ---- Frame of the management-side dashboards ----

std::optional<int> dashCount(qint64 n)
{
    return n > 0 ? std::optional<int>(int(n)) : std::nullopt;
}

ManagementDashboard::ManagementDashboard(const PageContext& ctx, QWidget* parent)
    : HomeDashboard(ctx, parent), m_scroll(addScrollArea(QStringLiteral("managementDashboardScroll")))
{
}

bool ManagementDashboard::windowIsWide() const
{
    return window()->width() >= kWideFrom;
}

void ManagementDashboard::followWindow()
{
    QWidget* win = window();
    if (win == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = win;
    if (win != this)
        win->installEventFilter(this);
}

void ManagementDashboard::showEvent(QShowEvent* event)
{
    HomeDashboard::showEvent(event);
    // Placed in its window only now: the layout may have been chosen by the wrong width.
    followWindow();
    if (!m_rendered || windowIsWide() != m_wide)
        render();
}

bool ManagementDashboard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize && m_rendered && windowIsWide() != m_wide)
        render();
    return HomeDashboard::eventFilter(watched, event);
}

void ManagementDashboard::render()
{
    // Built once placed in its window, whose width decides the layout.
    if (!isVisible() && !m_rendered)
        return;
    followWindow();
    m_wide = windowIsWide();
    m_rendered = true;
    const int scrolled = m_scroll->verticalScrollBar()->value();
    auto* content = new QWidget;
    content->setObjectName(m_wide ? QStringLiteral("pcLayout") : QStringLiteral("mobileLayout"));
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    // The cards' boxes 12 from the edges; their shadows take the rest.
    const QMargins room = dashShadowRoom();
    column->setContentsMargins(std::max(0, 12 - room.left()), std::max(0, 12 - room.top()),
                               std::max(0, 12 - room.right()), std::max(0, 12 - room.bottom()));
    column->setSpacing(6);
    buildLayout(column, m_wide);
    // A keyboard user keeps the focus on the card of that name across the rebuild.
    QString focused;
    if (QWidget* f = QApplication::focusWidget(); f && m_scroll->widget() && m_scroll->widget()->isAncestorOf(f))
        focused = f->accessibleName();
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(content);
    content->show();
    if (!focused.isEmpty())
        for (QAbstractButton* b : content->findChildren<QAbstractButton*>())
            if (b->accessibleName() == focused) {
                b->setFocus(Qt::OtherFocusReason);
                break;
            }
    if (scrolled > 0) {
        QPointer<QScrollArea> scroll(m_scroll);
        QTimer::singleShot(0, m_scroll, [scroll, scrolled] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(scrolled);
        });
    }
    orderTabByLayout(this);
}

StatValueItem* ManagementDashboard::figureCell(Figure figure, const AdminDashboard& summary)
{
    auto cell = [this](const QString& value, const QString& label, const char* icon, std::optional<PaletteColor> color,
                       const QString& route) {
        TapAction tap;
        if (!route.isEmpty())
            tap = [this, route] { push(route); };
        return new StatValueItem(value, label, QString::fromLatin1(icon), color, tap);
    };
    const QString allOrders = QStringLiteral("/repair/all-orders");
    switch (figure) {
    case Figure::TotalVehicles:
        return cell(QString::number(summary.totalVehicles), QStringLiteral("总车辆"), "directions_car", std::nullopt,
                    QStringLiteral("/vehicle-archive/list"));
    case Figure::NormalVehicles:
        return cell(QString::number(summary.normalVehicles), QStringLiteral("正常车辆"), "check_circle",
                    PaletteColor(ColorRole::Success), QString());
    case Figure::Repairing:
        return cell(QString::number(summary.repairingCount), QStringLiteral("维修中"), "build_circle",
                    PaletteColor(summary.repairingCount >= 1 ? ColorRole::Danger : ColorRole::Text), allOrders);
    case Figure::MonthCount:
        return cell(QString::number(summary.monthCount), QStringLiteral("本月报修"), "build", std::nullopt, allOrders);
    case Figure::MonthlyCost:
        return cell(Money::yuanShort(summary.monthlyCost), QStringLiteral("本月费用"), "monetization_on",
                    PaletteColor(ColorRole::Danger), QStringLiteral("/ledger"));
    }
    return nullptr;
}

void ManagementDashboard::addQueryPlaceholder(QVBoxLayout* column, const QString& failure)
{
    QWidget* shown;
    if (failure.isEmpty()) {
        shown = new BusyIndicator(32);
        shown->setObjectName(QStringLiteral("dashboardBusy"));
        shown->setAccessibleName(QStringLiteral("加载中"));
    } else {
        auto* text = new DashText(failure, 14, QFont::Normal, ColorRole::Danger);
        text->setObjectName(QStringLiteral("dashboardFailure"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        text->setAccessibleName(failure);
        shown = text;
    }
    column->addStretch(1);
    column->addWidget(shown, 0, failure.isEmpty() ? Qt::AlignHCenter : Qt::Alignment());
    column->addStretch(1);
}

const AdminDashboard* ManagementDashboard::summaryOrPlaceholder(QVBoxLayout* column)
{
    if (!m_ctx.store)
        return nullptr;
    const QueryState<AdminDashboard>& query = m_ctx.store->read(adminDashboardProvider);
    if (!query.hasValue())
        addQueryPlaceholder(column, query.hasError() ? query.errorMessage() : QString());
    return query.valueOrNull();
}

std::function<std::optional<int>(int)> ManagementDashboard::summaryBadges(const AdminDashboard& summary, int maintTotal)
{
    return [summary, maintTotal](int badge) -> std::optional<int> {
        switch (badge) {
        case MaintenanceBadge: return dashCount(maintTotal);
        case PartsLowStockBadge: return dashCount(summary.partsLowStock);
        case HazardOverdueBadge: return dashCount(summary.hazardOverdue);
        default: return std::nullopt;
        }
    };
}

QWidget* ManagementDashboard::wideShortcuts(const QList<DashShortcut>& items)
{
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("wideShortcuts"));
    // The cards keep room for their shadows and badge; the boxes stand 10 apart.
    const QMargins room = dashWiderOf(dashShadowRoom(), QMargins(0, kDashBadgeReach, kDashBadgeReach, 0));
    auto* flow = new FlowLayout(host, std::max(0, 10 - room.left() - room.right()),
                                std::max(0, 10 - room.top() - room.bottom()));
    flow->setContentsMargins(0, 0, 0, 0);
    for (const DashShortcut& item : items) {
        const QString route = item.route;
        flow->addWidget(new FeatureCardWide(item.icon, item.title, item.subtitle, [this, route] { push(route); },
                                            PaletteColor(ColorRole::Gold), item.count, host));
    }
    return host;
}

QWidget* ManagementDashboard::shortcutRow(const QList<DashShortcut>& items)
{
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("shortcutRow"));
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const DashShortcut& item : items) {
        const QString route = item.route;
        auto* card = new FeatureCard(item.icon, item.title, item.subtitle, [this, route] { push(route); }, item.count,
                                     host);
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(card, 1);
    }
    return host;
}

QWidget* ManagementDashboard::slimEntry(const DashShortcut& item)
{
    const QString route = item.route;
    return new SlimEntryRow(item.icon, item.title, [this, route] { push(route); });
}

DashShortcut ManagementDashboard::shortcutOf(const DashShortcutEntry& e, bool wide,
                                             const std::function<std::optional<int>(int badge)>& countOf)
{
    const char16_t* subtitle = !wide && e.mobileSubtitle ? e.mobileSubtitle : e.subtitle;
    return DashShortcut{QString::fromLatin1(e.icon), QString::fromUtf16(e.title), QString::fromUtf16(subtitle),
                        QString::fromLatin1(e.route), e.badge ? countOf(e.badge) : std::nullopt};
}

void ManagementDashboard::addShortcuts(QVBoxLayout* column, bool wide, const QList<DashShortcutEntry>& entries,
                                       const std::function<std::optional<int>(int badge)>& countOf)
{
    if (wide) {
        QList<DashShortcut> all;
        for (const DashShortcutEntry& e : entries)
            all << shortcutOf(e, wide, countOf);
        column->addWidget(wideShortcuts(all));
        return;
    }
    QList<DashShortcutEntry> placed = entries;
    std::stable_sort(placed.begin(), placed.end(),
                     [](const DashShortcutEntry& a, const DashShortcutEntry& b) { return a.mobileSlot < b.mobileSlot; });
    QList<DashShortcut> row;
    int rowNo = 0;
    auto flush = [&] {
        if (!row.isEmpty())
            column->addWidget(shortcutRow(row));
        row.clear();
    };
    for (const DashShortcutEntry& e : placed) {
        if (e.mobileSlot >= 100) {
            flush();
            column->addWidget(slimEntry(shortcutOf(e, wide, countOf)));
            continue;
        }
        if (e.mobileSlot / 10 != rowNo) {
            flush();
            rowNo = e.mobileSlot / 10;
        }
        row << shortcutOf(e, wide, countOf);
    }
    flush();
}

#include "moc_home_dashboard.cpp"

FeatureCard* roleShortcutCard(const RoleShortcut& entry, const std::function<void(const QString&)>& push,
                              QWidget* parent)
{
    const QString route = QString::fromLatin1(entry.route);
    auto* card = new FeatureCard(QString::fromLatin1(entry.icon), QString::fromUtf16(entry.title),
                                 QString::fromUtf16(entry.subtitle), [push, route] { push(route); }, std::nullopt,
                                 parent);
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return card;
}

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
