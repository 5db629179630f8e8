/*
 * Shows short messages at the bottom of a window, one at a time. showSnackBar passes text and
 * options to the window's queue, which builds a bar when none is up and otherwise lets the message
 * wait. A bar reports its end through finished, be it by timeout, action or close button; the
 * queue then hides it, deletes it later and takes the next message. m_current decides between
 * showing and waiting, so it has to be cleared before the next bar can appear.
 */
#include "widgets/ui/snack_bar.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/overlay_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr int kMaxWidth = 560;
constexpr int kMinWidth = 288;
constexpr int kBottomMargin = 16;

// Used for both the layout margins and the painting, so the two agree on the shadow's extent.
// Without a theme the active palette is read at each call, and a repaint picks up a changed one.
BoxDecoration barDecoration(const SnackBarOptions& o)
{
    const AppPalette& palette = o.theme ? o.theme->palette : AppColors::active();
    BoxDecoration d;
    d.color = o.background ? o.background->resolve(palette) : palette.surface();
    QColor side = palette.border();
    side.setAlphaF(0.6);
    d.border = BoxBorder{side, 1};
    d.radius = o.theme ? o.theme->snackBarRadius : 8;
    QColor shadow(Qt::black);
    shadow.setAlphaF(0.35);
    d.shadows = {BoxShadow{shadow, QPointF(0, 3), 6}};
    return d;
}
} // namespace

SnackBar::SnackBar(const QString& text, SnackBarOptions options, QWidget* parent)
    : QWidget(parent), m_textValue(text), m_options(std::move(options)), m_timer(new QTimer(this))
{
    installKitAccessibility();
    setAccessibleName(text);
    if (m_options.theme)
        applyScopedTheme(this, m_options.theme.get());
    // The widget is larger than the visible bar by the shadow's extent, as a widget cannot paint
    // outside itself. The text is inset by that much more, and paintEvent takes the same extent
    // off again.
    const QMargins shadow = barDecoration(m_options).shadowExtent();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(shadow.left() + 16, shadow.top() + 10, shadow.right() + 8,
                            shadow.bottom() + 10);
    row->setSpacing(8);
    m_text = new QLabel(text, this);
    m_text->setWordWrap(true);
    m_text->setFont(appFont(13));
    m_text->setProperty("fg", QStringLiteral("text"));
    if (m_options.textColor) {
        // Its own sheet: a themed bar's sheet would colour a label over its palette.
        m_text->setProperty("fg", QVariant());
        // The colour is resolved once and written into the sheet as text with its alpha, unlike
        // the background, which is resolved at every paint.
        m_text->setStyleSheet(QStringLiteral("color: %1;").arg(
            m_options.textColor->resolve(paletteOf(this)).name(QColor::HexArgb)));
    }
    m_text->setMinimumHeight(28);
    row->addWidget(m_text, 1);
    if (!m_options.actionText.isEmpty()) {
        m_action = new QPushButton(m_options.actionText, this);
        m_action->setProperty("variant", QStringLiteral("text"));
        m_action->setCursor(Qt::PointingHandCursor);
        row->addWidget(m_action, 0, Qt::AlignVCenter);
        connect(m_action, &QPushButton::clicked, this, [this] {
            // The action runs while the bar is still current, so a message it shows is queued and
            // follows once finished has removed this bar. Without a callback the button just
            // dismisses.
            if (m_options.onAction)
                m_options.onAction();
            Q_EMIT finished();
        });
    }
    if (m_options.staysUntilDismissed) {
        auto* close = new IconButton(QStringLiteral("close"), ColorRole::Text2,
                                     QStringLiteral("关闭"), 28, this);
        m_close = close;
        row->addWidget(close, 0, Qt::AlignVCenter);
        connect(close, &QAbstractButton::clicked, this, &SnackBar::finished);
    }
    m_timer->setSingleShot(true);
    // A negative duration becomes 0, which ends the bar as soon as the event loop gets to it.
    m_timer->setInterval(std::max(0, m_options.durationMs));
    connect(m_timer, &QTimer::timeout, this, &SnackBar::finished);
}

QSize SnackBar::sizeFor(int windowWidth) const
{
    const int available = std::max(0, windowWidth - 32);
    int w = std::min(kMaxWidth, available);
    const int natural = sizeHint().width();
    // The lower bound is capped too, since clamp needs it no greater than the upper. In a window
    // 1000 wide, a natural width of 200 becomes 288 and one of 700 becomes 560; in a window 300
    // wide, both become 268.
    w = std::clamp(natural, std::min(kMinWidth, w), w);
    // Wrapped text grows taller as it narrows, so the height is asked for at the width just
    // chosen.
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w)
                                                : sizeHint().height();
    return QSize(w, h);
}

void SnackBar::showEvent(QShowEvent*)
{
    // The time counts from the first showing, not from construction, and a second show event does
    // not restart it.
    if (!m_timer->isActive() && !m_options.staysUntilDismissed)
        m_timer->start();
}

void SnackBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const BoxDecoration d = barDecoration(m_options);
    AppStyles::paint(p, QRectF(rect().marginsRemoved(d.shadowExtent())), d);
}

SnackBarQueue::SnackBarQueue(QWidget* window, QObject* parent) : QObject(parent), m_window(window)
{
}

void SnackBarQueue::show(const QString& text, SnackBarOptions options)
{
    m_pending.enqueue({text, std::move(options)});
    if (!m_current)
        showNext();
}

QString SnackBarQueue::currentText() const { return m_current ? m_current->text() : QString(); }

void SnackBarQueue::hideCurrent()
{
    if (!m_current)
        return;
    SnackBar* bar = m_current;
    // Cleared before the signal, so a listener that calls show() gets its bar at once; the
    // showNext below then finds it current and does nothing.
    m_current = nullptr;
    const QString text = bar->text();
    bar->hide();
    bar->deleteLater();
    Q_EMIT hidden(text);
    showNext();
}

void SnackBarQueue::clear()
{
    // Emptied first, or hideCurrent would bring up the next waiting message.
    m_pending.clear();
    hideCurrent();
}

void SnackBarQueue::showNext()
{
    if (m_current || m_pending.isEmpty())
        return;
    auto [text, options] = m_pending.dequeue();
    auto* bar = new SnackBar(text, std::move(options), m_window);
    m_current = bar;
    connect(bar, &SnackBar::finished, this, [this, bar] {
        // A bar can report its end again between being hidden and being deleted; without this
        // test, that would dismiss its successor.
        if (m_current == bar)
            hideCurrent();
    });
    relayout();
    bar->show();
    bar->raise();
    // Raising the bar put it over everything in the window, so the topmost overlay is raised after
    // it and stays in front.
    if (auto* host = m_window->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly))
        if (QWidget* top = host->topmost())
            top->raise();
    Q_EMIT shown(text);
}

void SnackBarQueue::relayout()
{
    if (!m_current)
        return;
    const auto* host = m_window->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly);
    const QRect area = host ? host->pageArea() : m_window->rect();
    const QSize s = m_current->sizeFor(area.width());
    // Centred in the page area. QRect::bottom() is the last row inside, hence the + 1: with an
    // area from 0 to 599 and a bar 60 high, the top is at 600 - 16 - 60 = 524.
    m_current->setGeometry(area.x() + (area.width() - s.width()) / 2,
                           area.bottom() + 1 - kBottomMargin - s.height(), s.width(), s.height());
}

void showSnackBar(QWidget* context, const QString& text, SnackBarOptions options)
{
    if (!context)
        return;
    // The bar is a child of the window, not of the page: it is handed the page's look.
    if (!options.theme)
        options.theme = themeInForce(context);
    OverlayHost::of(context)->snackBars()->show(text, std::move(options));
}

void showDangerSnackBar(QWidget* context, const QString& text)
{
    showColoredSnackBar(context, text, PaletteColor(ColorRole::Danger));
}

void showColoredSnackBar(QWidget* context, const QString& text, std::optional<PaletteColor> background)
{
    SnackBarOptions options;
    if (background) {
        // White text goes with a given background; without one, both keep the defaults of the
        // theme.
        options.background = background;
        options.textColor = PaletteColor(Qt::white);
    }
    showSnackBar(context, text, options);
}

#include "moc_snack_bar.cpp"
