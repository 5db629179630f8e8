/*
 * Runs the modal layers that sit inside a window: each entry paints a panel, keeps keys and mouse
 * to itself and ends with at most one answer. push() shows an entry or hands it to the presenter.
 * finish(), dismiss() and destruction all lead to resolve(), which stores the answer in state
 * shared with the awaiting code; on closed() the host hides and deletes an entry it shows itself
 * and moves the focus. The host also watches the window's resizes and new children to place its
 * layers again and restore their order.
 */
#include "widgets/ui/overlay_host.h"

#include "theme/app_styles.h"
#include "theme/color_constants.h"
#include "widgets/ui/focus_keeper.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>

// ---- OverlayEntry -------------------------------------------------------------------------

OverlayEntry::OverlayEntry(QWidget* parent)
    : QWidget(parent), m_state(std::make_shared<overlay_detail::ResultState>())
{
    installKitAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("overlayPanel"));
    m_panel->installEventFilter(this);
}

OverlayEntry::~OverlayEntry()
{
    // Gone without an answer (window closed, owner deleted it): awaiters get nothing.
    resolve(std::nullopt, false);
}

void OverlayEntry::finish(const QVariant& value) { resolve(value, true); }

void OverlayEntry::dismiss() { resolve(std::nullopt, true); }

void OverlayEntry::resolve(std::optional<QVariant> value, bool announce)
{
    // The first call wins. done is set before closed() goes out, so a handler already sees
    // isClosed(), and the destructor's call after a normal answer ends here.
    if (m_state->done)
        return;
    m_state->done = true;
    m_state->value = std::move(value);
    if (announce)
        Q_EMIT closed();
    if (auto h = m_state->waiter) {
        m_state->waiter = nullptr;
        // Resumed from the event loop, never from inside the click or key handler that
        // answered, so the awaiting code may freely open the next dialog or delete widgets.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
}

// Runs the callback after finish() or dismiss(), but not when the entry is deleted unanswered,
// because the destructor resolves without the signal. Destroying context drops the connection.
void OverlayEntry::whenClosed(QObject* context, std::function<void()> closed)
{
    connect(this, &OverlayEntry::closed, context, std::move(closed));
}

void OverlayEntry::takeFocus()
{
    if (QWidget* w = initialFocus())
        w->setFocus(Qt::PopupFocusReason);
    else
        setFocus(Qt::PopupFocusReason);
}

QList<QWidget*> OverlayEntry::tabStops() const
{
    QList<QWidget*> stops;
    // The focus chain is a ring through the whole window, so the walk ends on coming back to the
    // entry and keeps just its own visible, enabled Tab stops.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && !w->focusProxy()
            && (w->focusPolicy() & Qt::TabFocus) && !stops.contains(w))
            stops << w;
    return stops;
}

bool OverlayEntry::isInputField(const QWidget* w)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QAbstractItemView*>(w);
}

QWidget* OverlayEntry::initialFocus() const
{
    const QList<QWidget*> stops = tabStops();
    for (QWidget* w : stops)
        if (isInputField(w))
            return w;
    if (QAbstractButton* enter = defaultButton(); enter && stops.contains(enter))
        return enter;
    // A scrolling panel is no control: a screen reader would name nothing until Tab.
    for (QWidget* w : stops)
        if (!qobject_cast<QScrollArea*>(w))
            return w;
    return nullptr;
}

void OverlayEntry::setScopedTheme(std::shared_ptr<const ScopedTheme> theme)
{
    if (!theme && !m_theme)
        return;
    m_theme = std::move(theme);
    applyScopedTheme(this, m_theme.get());
}

std::array<qreal, 4> OverlayEntry::panelRadii() const
{
    const qreal r = m_theme ? m_theme->dialogRadius : 14;
    return {r, r, r, r};
}

void OverlayEntry::setDefaultButton(QAbstractButton* button) { m_defaultButton = button; }

QAbstractButton* OverlayEntry::defaultButton() const
{
    if (m_defaultButton)
        return m_defaultButton;
    // Declared the Qt way, which does nothing outside a QDialog by itself.
    for (QPushButton* b : m_panel->findChildren<QPushButton*>())
        if (b->isDefault())
            return b;
    return nullptr;
}

void OverlayEntry::setBusy(bool busy)
{
    // Counts instead of switching: two setBusy(true) and one setBusy(false) leave 1, still busy.
    // Surplus releases stop at 0, so they cannot cancel a later hold.
    m_busy = qMax(0, m_busy + (busy ? 1 : -1));
    busyChanged();
}

bool OverlayEntry::holdWork()
{
    // Work started while it is built (a list it loads) is not the user's to wait for, and a
    // full-screen entry is a page of its own (a photo viewer loading the next photo).
    if (!m_pushed || isClosed() || !hasScrim())
        return false;
    ++m_held;
    busyChanged();
    return true;
}

void OverlayEntry::releaseWork()
{
    m_held = qMax(0, m_held - 1);
    busyChanged();
}

void OverlayEntry::busyChanged()
{
    if (m_cancelButton)
        m_cancelButton->setEnabled(!isBusy());
}

void OverlayEntry::setCancelButton(QAbstractButton* button)
{
    m_cancelButton = button;
    if (button && isBusy())
        button->setEnabled(false);
}

QAbstractButton* OverlayEntry::cancelButton() const { return m_cancelButton; }

bool OverlayEntry::focusNextPrevChild(bool next)
{
    // Tab cycles inside the entry; the page beneath is out of reach while it is open.
    QList<QWidget*> chain;
    // A widget that hands its focus to a proxy (a calendar to its days) is not a stop of its
    // own: stopping there would send Tab back to the proxy and skip what lies between.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && !w->focusProxy()
            && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    if (chain.isEmpty()) {
        setFocus();
        return true;
    }
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    // Adding size - 1 steps back without going negative: with 3 stops, Backtab from 0 gives (0 +
    // 2) % 3 = 2. With the focus on none of the stops, Tab starts at the first and Backtab at the
    // last.
    qsizetype target = 0;
    if (at >= 0)
        target = (at + (next ? 1 : chain.size() - 1)) % chain.size();
    else if (!next)
        target = chain.size() - 1;
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool OverlayEntry::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // Esc belongs to the entry even when some shortcut elsewhere claims it.
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier) {
            // Accepting the override makes Qt deliver Esc as an ordinary key press, which
            // keyPressEvent() handles.
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void OverlayEntry::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        if (!isBusy())
            cancelRequested();
        e->accept();
        return;
    }
    // Enter reaches the entry when the focused control passed it on (a field after its text);
    // Ctrl+Enter also from a multi-line field.
    const Qt::KeyboardModifiers modifiers = e->modifiers() & ~Qt::KeypadModifier;
    // The keypad's Enter carries KeypadModifier, masked out above so that it counts as plain
    // Enter; Shift or Alt with Enter confirms nothing.
    const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
                       && (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier);
    QAbstractButton* button = defaultButton();
    // Auto-repeat is left out so that holding down the Enter that opened the entry does not also
    // confirm it.
    if (enter && !e->isAutoRepeat() && button && button->isVisibleTo(this) && button->isEnabled())
        button->click();
    e->accept(); // nothing reaches the page beneath
}

void OverlayEntry::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    // Presses on the panel's blank parts can propagate up to the entry, hence the test that the
    // point lies outside the panel.
    if (!isBusy() && m_barrierDismissible && !m_panel->geometry().contains(e->position().toPoint()))
        cancelRequested();
}

void OverlayEntry::wheelEvent(QWheelEvent* e) { e->accept(); }

bool OverlayEntry::eventFilter(QObject* watched, QEvent* event)
{
    // The panel's content may need another size. Placement waits for the event loop, so the
    // request itself is handled first; an entry deleted meanwhile drops the call.
    if (watched == m_panel && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { placePanel(); });
    return QWidget::eventFilter(watched, event);
}

void OverlayEntry::placePanel()
{
    m_panel->setGeometry(panelGeometry(rect()));
    update();
}

void OverlayEntry::resizeEvent(QResizeEvent*) { placePanel(); }

void OverlayEntry::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hasScrim())
        p.fillRect(rect(), QColor(0, 0, 0, 138));
    const QRectF box = m_panel->geometry();
    const auto radii = panelRadii();
    if (hasScrim()) {
        // A soft shadow lifts the panel off the scrim.
        for (int i = 1; i <= 6; ++i) {
            // Six faint layers overlap, so the shadow is darkest near the panel. g grows from 1.5
            // to 9 px; with the 2 px shift down, the last layer reaches 7 px above the box and 11
            // px below it.
            const qreal g = i * 1.5;
            QColor c(0, 0, 0, 14);
            std::array<qreal, 4> r = radii;
            for (qreal& v : r)
                v = v > 0 ? v + g : 0;
            p.fillPath(AppStyles::cornerPath(box.adjusted(-g, -g + 2, g, g + 2), r), c);
        }
    }
    p.fillPath(AppStyles::cornerPath(box, radii), paletteOf(this).surface());
}

// ---- OverlayHost ---------------------------------------------------------------------------

OverlayHost::OverlayHost(QWidget* window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("overlayHost"));
    m_snackBars = new SnackBarQueue(window, this);
    window->installEventFilter(this);
    new FocusKeeper(this);
}

OverlayHost::~OverlayHost() = default;

OverlayHost* OverlayHost::of(QWidget* widget)
{
    Q_ASSERT(widget);
    QWidget* w = widget->window();
    if (auto* host = w->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new OverlayHost(w);
}

OverlayResult OverlayHost::push(OverlayEntry* entry)
{
    OverlayResult result = entry->result();
    entry->m_pushed = true;
    // With a presenter the host tracks neither the entry nor the earlier focus; it just puts its
    // own layers back on top once control returns to the event loop.
    if (m_presenter) {
        m_presenter->present(entry);
        scheduleRestack();
        Q_EMIT entriesChanged();
        return result;
    }
    // Noted before the entry takes the focus, for onEntryClosed() to give back. The guarded
    // pointer covers an opener deleted meanwhile.
    m_focusBefore.insert(entry, QApplication::focusWidget());
    connect(entry, &OverlayEntry::closed, this, [this, entry] { onEntryClosed(entry); });
    // Covers an entry deleted without closed(). Its guarded pointer is already null by now, so
    // removing nulls drops it from the stack; the raw pointer serves just as a hash key.
    connect(entry, &QObject::destroyed, this, [this, entry] {
        m_focusBefore.remove(entry);
        m_entries.removeAll(nullptr);
        Q_EMIT entriesChanged();
    });
    entry->setParent(m_window);
    entry->setGeometry(m_window->rect());
    m_entries.append(entry);
    // setParent() leaves the widget hidden, so it has to be shown, and before takeFocus(), because
    // a hidden widget does not get the keyboard focus.
    entry->show();
    restack();
    entry->takeFocus();
    Q_EMIT entriesChanged();
    return result;
}

void OverlayHost::onEntryClosed(OverlayEntry* entry)
{
    m_entries.removeAll(entry);
    const QPointer<QWidget> before = m_focusBefore.take(entry);
    entry->hide();
    entry->deleteLater();
    // The closed entry is off the list by now. If another is open, the top one starts again at its
    // initial focus; the widget noted in push() gets the focus back when no entry is left.
    if (OverlayEntry* next = top())
        next->takeFocus();
    else if (before && before->isVisible())
        before->setFocus(Qt::PopupFocusReason);
    Q_EMIT entriesChanged();
}

QList<OverlayEntry*> OverlayHost::entries() const
{
    QList<OverlayEntry*> list;
    if (m_presenter) {
        for (StackEntry* entry : m_presenter->presentedEntries())
            if (auto* overlay = dynamic_cast<OverlayEntry*>(entry))
                list << overlay;
        return list;
    }
    for (const auto& e : m_entries)
        if (e && !e->isClosed())
            list << e.data();
    return list;
}

OverlayEntry* OverlayHost::top() const
{
    const auto list = entries();
    return list.isEmpty() ? nullptr : list.last();
}

bool OverlayHost::pop()
{
    OverlayEntry* e = top();
    // A busy entry blocks back too; pop() then leaves it open and does not reach for the one
    // below.
    if (!e || e->blocksBack())
        return false;
    e->dismiss();
    return true;
}

void OverlayHost::clear()
{
    // Works on a copy, since a dismissal can take its entry off m_entries at once. Unlike pop() it
    // does not ask blocksBack(), so busy entries close too.
    auto list = entries();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        (*it)->dismiss();
}

void OverlayHost::setEntryPresenter(EntryPresenter* presenter) { m_presenter = presenter; }

void OverlayHost::setBanner(QWidget* banner)
{
    if (m_banner && m_banner != banner)
        m_banner->deleteLater();
    m_banner = banner;
    if (banner) {
        banner->setParent(m_window);
        banner->installEventFilter(this);
        if (!dynamic_cast<SelfPlacingBanner*>(banner))
            banner->show();
    }
    relayout();
    restack();
}

void OverlayHost::setTopmost(QWidget* widget)
{
    if (m_topmost && m_topmost != widget)
        m_topmost->deleteLater();
    m_topmost = widget;
    if (widget) {
        widget->setParent(m_window);
        widget->show();
    }
    restack();
}

void OverlayHost::setPageMargins(const QMargins& margins)
{
    if (margins == m_pageMargins)
        return;
    m_pageMargins = margins;
    relayout();
}

QRect OverlayHost::pageArea() const { return m_window->rect().marginsRemoved(m_pageMargins); }

void OverlayHost::relayout()
{
    // A 1000 x 700 window with a right margin of 300 leaves a 700 x 700 page area; the banner then
    // starts at x 12 and is 700 - 24 = 676 wide. Widths below 24 give 0, not a negative size.
    const QRect area = pageArea();
    for (const auto& e : m_entries)
        if (e)
            e->setGeometry(area);
    if (m_banner) {
        const int w = std::max(0, area.width() - 24);
        const int h = m_banner->hasHeightForWidth() ? m_banner->heightForWidth(w)
                                                   : m_banner->sizeHint().height();
        const QRect box(area.x() + 12, area.y() + 6, w, std::max(0, h));
        if (auto* self = dynamic_cast<SelfPlacingBanner*>(m_banner.data()))
            self->placeBox(box);
        else
            m_banner->setGeometry(box);
    }
    m_snackBars->relayout();
}

void OverlayHost::restack()
{
    // raise() puts a widget above its siblings, so the order of the calls is the layer order, the
    // last on top. ChildAdded events arriving while the flag is set schedule no further pass.
    m_restacking = true;
    if (!m_presenter)
        for (const auto& e : m_entries)
            if (e)
                e->raise();
    if (m_banner)
        m_banner->raise();
    if (QWidget* bar = m_snackBars->current())
        bar->raise();
    if (m_topmost)
        m_topmost->raise();
    m_restacking = false;
}

void OverlayHost::scheduleRestack()
{
    if (m_restackPending)
        return;
    // Requests made before the timer fires collapse into one restack. The flag clears before
    // restack() runs, so a later request can schedule a new pass.
    m_restackPending = true;
    QTimer::singleShot(0, this, [this] {
        m_restackPending = false;
        restack();
    });
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
            relayout();
            break;
        case QEvent::ChildAdded:
            // Pages and central widgets added later must not cover the overlay layers.
            if (!m_restacking)
                scheduleRestack();
            break;
        default:
            break;
        }
    } else if (watched == m_banner && event->type() == QEvent::LayoutRequest) {
        // Deferred so that the banner's own layout handles the request before relayout() asks for
        // its height.
        QTimer::singleShot(0, this, [this] { relayout(); });
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_overlay_host.cpp"
