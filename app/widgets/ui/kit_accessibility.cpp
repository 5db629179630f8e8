#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/pressable.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QWidget>
#include <QFocusEvent>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {
// A chip of a single-choice row reads as a radio button, a tab of a tab row as a page tab: the
// checked state and a press action.
class ChipAccessible : public QAccessibleWidget {
public:
    explicit ChipAccessible(QWidget* w, QAccessible::Role role = QAccessible::RadioButton)
        : QAccessibleWidget(w, role)
    {
    }
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        if (role() == QAccessible::PageTab) {
            s.selectable = true;
            s.selected = s.checked;
        }
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

// A checkable button that is selected or not, with a press action.
class SelectableButtonAccessible : public QAccessibleWidget {
public:
    explicit SelectableButtonAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = static_cast<QAbstractButton*>(widget())->isChecked();
        return s;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            static_cast<QAbstractButton*>(widget())->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

// A folding tile's header: a button that says whether its tile is open.
class ExpansionAccessible : public QAccessibleWidget {
public:
    explicit ExpansionAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = widget()->property("expanded").toBool();
        s.collapsed = !s.expanded;
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            static_cast<QAbstractButton*>(widget())->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

// A widget declared pressable (a card, a fold row): a button whose Press action does what its
// click does. Unnamed, it is named by the texts it shows, as a reader would read them out.
class PressableAccessible : public QAccessibleWidget {
public:
    PressableAccessible(QWidget* w, Pressable* pressable) : QAccessibleWidget(w, QAccessible::Button), m_pressable(pressable) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            QStringList shown;
            for (const QLabel* label : widget()->findChildren<QLabel*>())
                if (label->isVisibleTo(widget()) && !label->text().trimmed().isEmpty()) {
                    const bool rich = label->textFormat() == Qt::RichText
                                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
                    shown << (rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text()).simplified();
                }
            if (!shown.isEmpty())
                return shown.join(u' ');
        }
        // A picker field that opens on a press says what it holds.
        if (t == QAccessible::Value)
            if (const auto* field = qobject_cast<const QLineEdit*>(widget()))
                return field->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled() && m_pressable->canPress())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction()) {
            if (widget()->isEnabled() && m_pressable->canPress())
                m_pressable->press();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

private:
    Pressable* m_pressable;
};

// A button as a screen reader works it: check box, radio button, switch, choice button or plain
// button. Qt's own toggle action flips a checkable button's state without a click, so the
// handlers a page wires to `clicked` or to its button group never run and a screen reader's
// choice is shown but not taken. Here both the toggle and the press action click, as the mouse
// does (at once, not after Qt's animated press).
class ClickingButtonAccessible : public QAccessibleWidget {
public:
    ClickingButtonAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            QString text = button()->text();
            text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
            if (!text.isEmpty())
                return text;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = button()->isCheckable();
        s.checked = button()->isChecked();
        if (const auto* box = qobject_cast<QCheckBox*>(button()); box && !s.checked)
            s.checkStateMixed = box->checkState() == Qt::PartiallyChecked;
        s.pressed = button()->isDown();
        if (const auto* push = qobject_cast<QPushButton*>(button()))
            s.defaultButton = push->isDefault();
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << (button()->isCheckable() ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == toggleAction() || name == pressAction()) {
            if (widget()->isEnabled())
                button()->click();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }
};

// Qt's own classes only: a subclass's name was offered to every factory first, so a control
// with an interface of its own keeps it. A button with a menu keeps Qt's, which opens it; a
// tool button keeps Qt's unless it is checkable.
QAccessibleInterface* clickingButtonAccessible(const QString& className, QWidget* widget)
{
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button)
        return nullptr;
    if (className == QLatin1String("QCheckBox"))
        return new ClickingButtonAccessible(widget, QAccessible::CheckBox);
    if (className == QLatin1String("QRadioButton"))
        return new ClickingButtonAccessible(widget, QAccessible::RadioButton);
    if (className == QLatin1String("QAbstractButton"))
        return new ClickingButtonAccessible(widget, QAccessible::Button);
    if (className == QLatin1String("QPushButton") && !static_cast<QPushButton*>(widget)->menu())
        return new ClickingButtonAccessible(widget, QAccessible::Button);
    if (className == QLatin1String("QToolButton") && button->isCheckable() && !static_cast<QToolButton*>(widget)->menu())
        return new ClickingButtonAccessible(widget, QAccessible::Button);
    return nullptr;
}

constexpr char kFieldPicture[] = "vardeloFieldPicture";

QToolButton* fieldButtonOf(QLineEdit* field, const QAction* action)
{
    for (QToolButton* b : field->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (b->defaultAction() == action)
            return b;
    return nullptr;
}

QAccessibleInterface* kitFactory(const QString& className, QObject* object)
{
    static const QHash<QString, QAccessible::Role> roles{
        {QStringLiteral("Card"), QAccessible::Grouping},
        {QStringLiteral("Pill"), QAccessible::StaticText},
        {QStringLiteral("IconView"), QAccessible::Graphic},
        {QStringLiteral("BusyIndicator"), QAccessible::ProgressBar},
        {QStringLiteral("OverlayEntry"), QAccessible::Dialog},
        {QStringLiteral("SnackBar"), QAccessible::AlertMessage},
        {QStringLiteral("OfflineBanner"), QAccessible::AlertMessage},
        {QStringLiteral("ChipRow"), QAccessible::Grouping},
        {QStringLiteral("EmptyState"), QAccessible::Grouping},
    };
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // Asked first with the widget's own class: a declared press wins over its base's role.
    if (className == QLatin1String(object->metaObject()->className()))
        if (Pressable* pressable = Pressable::of(object))
            return new PressableAccessible(widget, pressable);
    if (className == QLatin1String("ChipButton"))
        return new ChipAccessible(widget);
    if (className == QLatin1String("ExpansionHeader"))
        return new ExpansionAccessible(widget);
    if (className == QLatin1String("TabButton"))
        return new ChipAccessible(widget, QAccessible::PageTab);
    if (className == QLatin1String("QLineEditIconButton")) {
        const auto* button = qobject_cast<QToolButton*>(widget);
        if (button && button->defaultAction() && button->defaultAction()->property(kFieldPicture).toBool())
            return new QAccessibleWidget(widget, QAccessible::Graphic);
        return nullptr;
    }
    if (QAccessibleInterface* checkable = clickingButtonAccessible(className, widget))
        return checkable;
    const auto it = roles.constFind(className);
    if (it == roles.constEnd())
        return nullptr;
    return new QAccessibleWidget(widget, *it);
}

// A chip: one of a row of choices (the kit's chips, and any button Qt would group as such).
bool isChip(const QAbstractButton* button)
{
    if (qobject_cast<const QRadioButton*>(button))
        return false;
    return button->property("chip").toBool() || (button->isCheckable() && button->autoExclusive());
}

// The chips of `chip`'s row in reading order, those a user can reach now.
QList<QAbstractButton*> chipRowOf(QAbstractButton* chip)
{
    QList<QAbstractButton*> members;
    if (chip->group())
        members = chip->group()->buttons();
    else if (chip->parentWidget())
        members = chip->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    QList<QAbstractButton*> row;
    for (QAbstractButton* b : std::as_const(members))
        if (b == chip || (isChip(b) && b->isVisibleTo(b->window()) && b->isEnabled() && b->focusPolicy() != Qt::NoFocus))
            row << b;
    std::stable_sort(row.begin(), row.end(), [](const QAbstractButton* a, const QAbstractButton* b) {
        const QPoint pa = a->mapTo(a->window(), QPoint(0, 0));
        const QPoint pb = b->mapTo(b->window(), QPoint(0, 0));
        // Chips of one line differ in height by a pixel or two; a wrapped line lies a chip lower.
        if (std::abs(pa.y() - pb.y()) >= std::min(a->height(), b->height()) / 2)
            return pa.y() < pb.y();
        return a->layoutDirection() == Qt::RightToLeft ? pa.x() > pb.x() : pa.x() < pb.x();
    });
    return row;
}

// The arrows move the focus along a row of chips and choose nothing: a filter is applied, a
// picker opened, only when Space or Enter chooses the chip (Qt's own arrows click each chip they
// pass, so every filter on the way ran and a date chip opened its dialog under the arrow).
bool moveAlongChips(QAbstractButton* chip, int key)
{
    const QList<QAbstractButton*> row = chipRowOf(chip);
    const qsizetype at = row.indexOf(chip);
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
    const qsizetype to = back ? at - 1 : at + 1;
    if (at >= 0 && to >= 0 && to < row.size())
        row[to]->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

// Qt gives the Tab stop of a row of chips to the chip that took the focus: once the arrows
// have left the keys elsewhere than on the chosen chip, Tab would come back to that one. The
// chosen chip keeps it (the next chip to take the focus takes it for that moment).
void keepTabOnChosen(QAbstractButton* chip)
{
    QAbstractButton* chosen = nullptr;
    const QList<QAbstractButton*> row = chipRowOf(chip);
    for (QAbstractButton* b : row)
        if (b->isChecked())
            chosen = b;
    if (!chosen)
        return;
    for (QAbstractButton* b : row)
        b->setFocusPolicy(b == chosen ? Qt::FocusPolicy(b->focusPolicy() | Qt::TabFocus)
                                      : Qt::FocusPolicy(b->focusPolicy() & ~Qt::TabFocus));
}

bool holdsTabStop(const QScrollArea* area)
{
    const QWidget* content = area->widget();
    if (!content)
        return false;
    if (content->focusPolicy() & Qt::TabFocus)
        return true;
    const QList<QWidget*> inside = content->findChildren<QWidget*>();
    return std::any_of(inside.cbegin(), inside.cend(), [](const QWidget* w) {
        return (w->focusPolicy() & Qt::TabFocus) && !w->isWindow() && !w->isHidden();
    });
}

// `w` shown in or moved into a scroll area that takes Tab: the area stops taking it once it holds
// a control (`w`, or one inside it).
void dropPanelStops(QWidget* w)
{
    if (auto* area = qobject_cast<QScrollArea*>(w); area && (area->focusPolicy() & Qt::TabFocus) && holdsTabStop(area)) {
        area->setFocusPolicy(Qt::ClickFocus);
        return;
    }
    if (w->isWindow())
        return;
    std::optional<bool> control; // looked into only when an area around it takes Tab
    for (QWidget* a = w->parentWidget(); a && !a->isWindow(); a = a->parentWidget()) {
        auto* around = qobject_cast<QScrollArea*>(a);
        // In what it scrolls (its viewport holds the content, also while setWidget() moves it in).
        if (!around || !(around->focusPolicy() & Qt::TabFocus) || !around->viewport()->isAncestorOf(w))
            continue;
        if (!control) {
            const QList<QWidget*> inside = w->findChildren<QWidget*>();
            control = (w->focusPolicy() & Qt::TabFocus)
                      || std::any_of(inside.cbegin(), inside.cend(), [](const QWidget* c) {
                             return (c->focusPolicy() & Qt::TabFocus) && !c->isWindow();
                         });
        }
        if (*control)
            around->setFocusPolicy(Qt::ClickFocus);
    }
}

// Qt's buttons act on Space only (Enter only for a dialog's default); keyboard and screen-reader
// users press either, so a focused button takes Enter as a click. Held Enter clicks once.
// Also the arrows of a focused chip (see moveAlongChips).
class EnterActivatesButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange) {
            // A scrolling panel is no control: Tab goes to what it holds (and the area scrolls to
            // it), never to the panel with a ring round the page. One that holds no control keeps
            // its stop, so that the keys can still scroll it. Looked at when the area shows and
            // whenever something comes into it (a page fills its column after loading).
            if (auto* w = qobject_cast<QWidget*>(watched))
                dropPanelStops(w);
            return false;
        }
        if (event->type() == QEvent::FocusIn) {
            // Whatever made it a stop again: Tab passes on into what it holds.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            auto* area = qobject_cast<QScrollArea*>(watched);
            if (area && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && holdsTabStop(area)) {
                area->setFocusPolicy(Qt::ClickFocus);
                const QPointer<QScrollArea> from(area);
                QTimer::singleShot(0, area, [from, reason] {
                    if (!from || !from->hasFocus())
                        return;
                    const bool next = reason == Qt::TabFocusReason;
                    for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
                         w = next ? w->nextInFocusChain() : w->previousInFocusChain())
                        if (w->window() == from->window() && w->isVisible() && w->isEnabled() && !w->focusProxy()
                            && (w->focusPolicy() & Qt::TabFocus)) {
                            w->setFocus(reason);
                            return;
                        }
                });
            }
        }
        if (event->type() == QEvent::FocusOut) {
            if (auto* chip = qobject_cast<QAbstractButton*>(watched); chip && isChip(chip) && chip->autoExclusive())
                keepTabOnChosen(chip);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Up
            || key->key() == Qt::Key_Down) {
            auto* chip = qobject_cast<QAbstractButton*>(watched);
            if (!chip || chip != QApplication::focusWidget() || !isChip(chip)
                || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
                return false;
            return moveAlongChips(chip, key->key());
        }
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // The event also travels up to the parents of a field that passed it on: only the
        // focused button itself acts.
        if (!button || button != QApplication::focusWidget() || !button->isEnabled()
            || qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            return false;
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};
} // namespace

void installKeyboardActivation()
{
    static QPointer<QObject> installed;
    if (installed || !qApp)
        return;
    installed = new EnterActivatesButtons(qApp);
    qApp->installEventFilter(installed);
}

QAccessibleInterface* selectableButtonAccessible(QWidget* button)
{
    return new SelectableButtonAccessible(button);
}

void installKitAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(kitFactory);
}

QString nameWithValue(const QString& caption, const QString& value)
{
    if (value.isEmpty())
        return caption;
    if (caption.isEmpty())
        return value;
    return caption + QLatin1Char(' ') + value;
}

QAction* addFieldPicture(QLineEdit* field, const QIcon& icon)
{
    installKitAccessibility();
    QAction* action = field->addAction(icon, QLineEdit::LeadingPosition);
    action->setProperty(kFieldPicture, true);
    // A click on the picture lands in the field, as on the rest of it.
    if (QToolButton* button = fieldButtonOf(field, action))
        button->setAttribute(Qt::WA_TransparentForMouseEvents);
    return action;
}

void enableClearButton(QLineEdit* field)
{
    // The field owns the clear action without listing it among its actions.
    const QList<QAction*> before = field->findChildren<QAction*>(Qt::FindDirectChildrenOnly);
    field->setClearButtonEnabled(true);
    for (QAction* action : field->findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        if (!before.contains(action))
            action->setText(QStringLiteral("清除"));
}

QLabel* addUnseenLabel(QWidget* field, const QString& text)
{
    Q_ASSERT(field->parentWidget());
    auto* label = new QLabel(text, field->parentWidget());
    label->setObjectName(field->objectName() + QStringLiteral("Label"));
    label->setBuddy(field);
    label->hide();
    return label;
}

namespace {

// The widgets under `w` as its layouts list them, then any children no layout holds.
void collectTabStops(QWidget* w, QList<QWidget*>& out);

void collectFromLayout(QLayout* layout, QList<QWidget*>& ordered)
{
    for (int i = 0, n = layout->count(); i < n; ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* child = item->widget())
            ordered << child;
        else if (QLayout* inner = item->layout())
            collectFromLayout(inner, ordered);
    }
}

void collectTabStops(QWidget* w, QList<QWidget*>& out)
{
    QList<QWidget*> children;
    if (QLayout* layout = w->layout())
        collectFromLayout(layout, children);
    for (QObject* o : w->children())
        if (auto* child = qobject_cast<QWidget*>(o); child && !children.contains(child))
            children << child;
    for (QWidget* child : std::as_const(children)) {
        if (child->isWindow() || child->parentWidget() != w)
            continue;
        if (child->focusPolicy() & Qt::TabFocus)
            out << child;
        // A compound control (a spin box, an editable combo box) keeps its own inner order.
        const QWidget* proxy = child->focusProxy();
        if (!proxy || !child->isAncestorOf(proxy))
            collectTabStops(child, out);
    }
}

} // namespace

void orderTabByLayout(QWidget* root)
{
    QList<QWidget*> stops;
    collectTabStops(root, stops);
    if (stops.isEmpty())
        return;
    // Qt moves a widget only back towards the one it should follow, never forward past others.
    // So the first stop goes right behind the root (which leads its children in the chain; it
    // takes Tab for that moment only), and every next stop then comes from further on.
    const Qt::FocusPolicy rootPolicy = root->focusPolicy();
    root->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(root, stops.first());
    root->setFocusPolicy(rootPolicy);
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}
