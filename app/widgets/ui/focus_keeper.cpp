#include "widgets/ui/focus_keeper.h"

#include "navigation/stack_entry.h"
#include "widgets/ui/overlay_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

FocusKeeper::FocusKeeper(OverlayHost* host) : QObject(host), m_host(host)
{
    setObjectName(QStringLiteral("focusKeeper"));
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &FocusKeeper::focusChanged);
}

bool FocusKeeper::inWindow(const QObject* o) const
{
    return o && o->isWidgetType() && static_cast<const QWidget*>(o)->window() == m_host->window();
}

bool FocusKeeper::onAssistant(const QWidget* w) const
{
    const QWidget* assistant = m_host->topmost();
    return w && assistant && (w == assistant || assistant->isAncestorOf(w));
}

namespace {

// The other choices of the one-of-many group `button` belongs to.
QList<QAbstractButton*> groupOf(const QAbstractButton* button)
{
    if (!button->isCheckable())
        return {};
    if (button->group() && button->group()->exclusive())
        return button->group()->buttons();
    if (button->autoExclusive() && button->parentWidget())
        return button->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    return {};
}

} // namespace

namespace {

bool usable(const QWidget* w)
{
    return w && w->isVisible() && w->isEnabled();
}

} // namespace

void FocusKeeper::focusChanged(QWidget* old, QWidget* now)
{
    m_current = now;
    if (m_displaced.active && (m_placing || (old && old == m_displaced.placed && !m_tabbing && (!now || !usable(old))))) {
        // The kit placed the keys, or the place Qt found went too (the rest of a card torn
        // down): still the first control that went is waited for.
        m_displaced.placed = now;
    } else if (old && old->window() == m_host->window() && !m_tabbing && !m_placing
               && (!now || !old->isVisible() || !old->isEnabled())) {
        // Qt hands the keys of a control that hid or was disabled to the next one, and a deleted
        // one leaves them nowhere: a redraw may bring the control (or its successor) back.
        displaced(old);
        m_displaced.placed = now;
        // Still shown and enabled: deleted, or the program took its keys (Tab goes on from it).
        m_displaced.tookKeys = !now && old->isVisible() && old->isEnabled();
    } else if (m_displaced.active) {
        // Moved by the user or by the page: that is where the keys belong now.
        m_displaced = {};
    }
    if (now || !old || old->window() != m_host->window())
        return;
    // Checked once things settle: a dialog that opens or a page that returns takes the keys
    // itself, and a window that was left keeps its focus for when it comes back.
    m_lost = old;
    if (m_checkPending)
        return;
    m_checkPending = true;
    QTimer::singleShot(0, this, [this] {
        m_checkPending = false;
        checkLost();
    });
}

void FocusKeeper::checkLost()
{
    if (QApplication::focusWidget() || QApplication::activeWindow() != m_host->window())
        return;
    // Taken by the program from a control still there: Tab goes on from it (see below).
    if (m_lost && m_lost->isVisible() && m_lost->isEnabled())
        return;
    refocus();
}

void FocusKeeper::refocus()
{
    const bool placing = m_placing;
    m_placing = true;
    if (EntryPresenter* presenter = m_host->entryPresenter())
        presenter->focusTopEntry();
    else if (OverlayEntry* top = m_host->top())
        top->takeFocus();
    m_placing = placing;
}

void FocusKeeper::placeKeys(QWidget* w, Qt::FocusReason reason)
{
    const bool placing = m_placing;
    m_placing = true;
    w->setFocus(reason);
    m_placing = placing;
}

void FocusKeeper::displaced(QWidget* old)
{
    // The page it was in: the entry of the router (or the dialog) that holds it.
    auto* stack = dynamic_cast<QWidget*>(m_host->entryPresenter());
    QWidget* page = nullptr;
    for (QWidget* p = old; p && !p->isWindow(); p = p->parentWidget())
        if (p->parentWidget() == stack || dynamic_cast<OverlayEntry*>(p)) {
            page = p;
            break;
        }
    m_displaced = {};
    m_displaced.control = old;
    m_displaced.name = old->objectName();
    m_displaced.parentName = old->parentWidget() ? old->parentWidget()->objectName() : QString();
    m_displaced.page = page ? page : old->window();
    m_displaced.active = true;
    QTimer::singleShot(0, this, [this] {
        if (!m_displaced.active)
            return;
        if (m_displaced.control && m_displaced.tookKeys) {
            m_displaced = {};
            return;
        }
        // Back already, or deleted and made anew before this turn ended.
        if (usable(m_displaced.control)) {
            offerBack(m_displaced.control);
            return;
        }
        if (m_displaced.name.isEmpty() || !m_displaced.page)
            return;
        for (QWidget* w : m_displaced.page->findChildren<QWidget*>(m_displaced.name))
            if (w != m_displaced.control && usable(w)) {
                offerBack(w);
                return;
            }
    });
}

void FocusKeeper::offerBack(QWidget* w)
{
    if (!m_displaced.active || !w || w->window() != m_host->window())
        return;
    const bool same = w == m_displaced.control;
    // Another control of that name stands in for one that went: the rebuilt row, the new button.
    const bool successor = !same && !m_displaced.name.isEmpty() && w->objectName() == m_displaced.name
                           && !usable(m_displaced.control) && m_displaced.page && m_displaced.page->isAncestorOf(w)
                           && w->parentWidget() && w->parentWidget()->objectName() == m_displaced.parentName;
    if (!same && !successor)
        return;
    m_offered = w;
    QTimer::singleShot(0, this, [this] { giveBack(); });
}

void FocusKeeper::giveBack()
{
    const QPointer<QWidget> w = m_offered;
    m_offered = nullptr;
    if (!m_displaced.active || !usable(w) || !(w->focusPolicy() & Qt::TabFocus))
        return;
    // Only keys that still lie where Qt or the kit left them, not where the user took them.
    if (QApplication::focusWidget() != m_displaced.placed.data())
        return;
    if (QApplication::activeWindow() && QApplication::activeWindow() != m_host->window())
        return;
    m_displaced = {};
    placeKeys(w, Qt::OtherFocusReason);
}

QWidget* FocusKeeper::stopAfter(QWidget* from, bool next) const
{
    // The top dialog's controls, else the page's: everything in the window but the assistant.
    QWidget* scope = m_host->top();
    auto reachable = [&](QWidget* w) {
        return w != from && w->isVisible() && w->isEnabled() && !w->focusProxy() && (w->focusPolicy() & Qt::TabFocus)
               && !onAssistant(w) && (!scope || scope->isAncestorOf(w));
    };
    for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain())
        if (reachable(w))
            return w;
    return nullptr;
}

bool FocusKeeper::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        if (watched == m_host->window()) {
            QWidget* focused = QApplication::focusWidget();
            m_leftOn = focused && inWindow(focused) ? focused : nullptr;
        }
        break;
    case QEvent::Show:
    case QEvent::EnabledChange:
        if (m_displaced.active && watched->isWidgetType())
            offerBack(static_cast<QWidget*>(watched));
        break;
    case QEvent::KeyPress: {
        if (!inWindow(watched))
            break;
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* focused = QApplication::focusWidget();
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                break;
            if (!focused && m_lost && inWindow(m_lost)) {
                const bool next = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
                if (QWidget* target = stopAfter(m_lost, next)) {
                    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                    return true;
                }
            }
            // The focus the user moves lands where Tab sends it, the assistant included.
            m_tabbing = true;
            QTimer::singleShot(0, this, [this] { m_tabbing = false; });
            break;
        }
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && (!focused || onAssistant(focused))
            && watched == (focused ? focused : m_host->window())) {
            if (OverlayEntry* top = m_host->top()) {
                if (!top->blocksBack())
                    top->dismiss();
                return true;
            }
            if (EntryPresenter* presenter = m_host->entryPresenter(); presenter && presenter->goBack())
                return true;
        }
        break;
    }
    case QEvent::FocusIn: {
        const auto tabReason = static_cast<QFocusEvent*>(event)->reason();
        if (tabReason == Qt::ActiveWindowFocusReason && inWindow(watched)) {
            // Back from another window: Qt gives the keys to what it finds, which is not always
            // what had them (a picker's answer redrew the form meanwhile).
            const QPointer<QWidget> found = static_cast<QWidget*>(watched);
            const QPointer<QWidget> left = m_leftOn;
            if (left && left != found && usable(left) && (left->focusPolicy() & Qt::TabFocus))
                QTimer::singleShot(0, this, [this, found, left] {
                    if (found && left && QApplication::focusWidget() == found && usable(left))
                        placeKeys(left, Qt::ActiveWindowFocusReason);
                });
        } else if (inWindow(watched)) {
            m_leftOn = nullptr;
        }
        auto* choice = qobject_cast<QAbstractButton*>(watched);
        if (choice && m_tabbing && (tabReason == Qt::TabFocusReason || tabReason == Qt::BacktabFocusReason)
            && !choice->isChecked()) {
            const QList<QAbstractButton*> group = groupOf(choice);
            if (!group.contains(qobject_cast<QAbstractButton*>(m_current.data()))) {
                for (QAbstractButton* chosen : group) {
                    if (chosen != choice && chosen->isCheckable() && chosen->isChecked() && chosen->isVisible()
                        && chosen->isEnabled()) {
                        QPointer<QAbstractButton> from(choice), to(chosen);
                        QTimer::singleShot(0, this, [from, to, tabReason] {
                            if (from && to && from->hasFocus())
                                to->setFocus(tabReason);
                        });
                        break;
                    }
                }
            }
        }
        // Qt hands the keys of a control that hid or was disabled to the next one in the
        // window's chain: when that is the assistant, they go back into the page instead.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (!m_tabbing && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && inWindow(watched)
            && onAssistant(static_cast<QWidget*>(watched)))
            QTimer::singleShot(0, this, [this] {
                if (onAssistant(QApplication::focusWidget()))
                    refocus();
            });
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_focus_keeper.cpp"
