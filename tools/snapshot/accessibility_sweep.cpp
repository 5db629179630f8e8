#include "accessibility_sweep.h"

#include "widgets/row_buttons.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/pressable.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

QString AccessibilityFinding::line(const QString& shot) const
{
    return QStringLiteral("%1: %2: %3 \"%4\" at %5,%6 %7x%8")
        .arg(shot, problem, className, objectName)
        .arg(place.x())
        .arg(place.y())
        .arg(place.width())
        .arg(place.height());
}

QString accessibleNameProblem(const QString& name)
{
    const QString text = name.trimmed();
    if (text.isEmpty())
        return QStringLiteral("no accessible name");
    bool wordy = false;
    for (const QChar c : text)
        wordy = wordy || c.isLetterOrNumber();
    if (!wordy)
        return QStringLiteral("only the symbol \"%1\"").arg(text);
    // The icon font's names are lower-case words joined by "_" ("arrow_back", "refresh").
    static const QRegularExpression ligature(QStringLiteral("^[a-z][a-z0-9]*(_[a-z0-9]+)*$"));
    if (ligature.match(text).hasMatch() && (text.contains(u'_') || AppIcons::hasGlyph(text)))
        return QStringLiteral("icon name \"%1\"").arg(text);
    // A Latin word with lower-case letters is a placeholder or a stray English text in this
    // Chinese interface; upper-case abbreviations ("VIN") and codes with digits pass, and so do
    // the few English titles the program shows on purpose (the developers' icon page).
    static const QRegularExpression english(QStringLiteral("^(?=.*[a-z])[A-Za-z][A-Za-z .'_-]*$"));
    static const QStringList ownEnglish = {QStringLiteral("Export App Icon")};
    if (english.match(text).hasMatch() && !ownEnglish.contains(text))
        return QStringLiteral("English placeholder \"%1\"").arg(text);
    return {};
}

namespace {

QRect placeInWindow(const QRect& globalRect, const QWidget* root)
{
    return globalRect.translated(-root->window()->mapToGlobal(QPoint(0, 0)));
}

QRect placeInWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// Where the user meets `w` going down the window: a control scrolled out of a scroll area's view
// counts as lying at the view's edge it is beyond (the list of a dialog comes before its footer,
// however far the list runs below).
QRect placeAsMet(const QWidget* w)
{
    QRect place = placeInWindow(w);
    for (const QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(a->parentWidget());
        if (!area || area->viewport() != a)
            continue;
        const QRect view = placeInWindow(a);
        if (place.top() > view.bottom())
            place = QRect(place.left(), view.bottom(), place.width(), 1);
        else if (place.bottom() < view.top())
            place = QRect(place.left(), view.top(), place.width(), 1);
    }
    return place;
}

bool isItemRole(QAccessible::Role role)
{
    return role == QAccessible::ListItem || role == QAccessible::TreeItem || role == QAccessible::Cell;
}

bool isControlRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

bool pointsToClick(const QWidget* w)
{
    return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
}

// Rows of a view act when the view selects or opens them on a click.
bool activatable(const QAbstractItemView* view)
{
    return view->selectionMode() != QAbstractItemView::NoSelection || pointsToClick(view)
           || pointsToClick(view->viewport());
}

// A combo box reads its current value as its name on some platforms: its own name or its
// label is what says what it is.
QString comboName(QAccessibleInterface* iface, const QWidget* combo)
{
    if (!combo->accessibleName().isEmpty())
        return combo->accessibleName();
    for (const auto& [label, relation] : iface->relations(QAccessible::Label))
        if (label && !label->text(QAccessible::Name).isEmpty())
            return label->text(QAccessible::Name);
    return {};
}

void sweepNames(QAccessibleInterface* iface, const QWidget* root, QList<AccessibilityFinding>& out)
{
    if (!iface || !iface->isValid() || iface->state().invisible)
        return;
    const QAccessible::Role role = iface->role();
    auto* widget = qobject_cast<QWidget*>(iface->object());
    bool control = isControlRole(role);
    if (control && role == QAccessible::EditableText && iface->state().readOnly)
        control = false; // read-only text is read, not operated
    const QAbstractItemView* view = nullptr;
    if (isItemRole(role)) {
        if (QAccessibleInterface* parent = iface->parent())
            view = qobject_cast<QAbstractItemView*>(parent->object());
        control = view && activatable(view);
    }
    if (control) {
        const QString name = qobject_cast<QComboBox*>(widget) ? comboName(iface, widget) : iface->text(QAccessible::Name);
        const QString problem = accessibleNameProblem(name);
        if (!problem.isEmpty()) {
            AccessibilityFinding f;
            f.problem = problem;
            if (view) {
                f.className = QString::fromLatin1(view->metaObject()->className()) + QStringLiteral(" item");
                f.objectName = view->objectName();
            } else if (QObject* object = iface->object()) {
                f.className = QString::fromLatin1(object->metaObject()->className());
                f.objectName = object->objectName();
            }
            f.place = placeInWindow(iface->rect(), root);
            out << f;
        }
    }
    // A combo box's children are its closed popup; a control's parts are named by the control.
    if (role == QAccessible::ComboBox || role == QAccessible::SpinBox)
        return;
    for (int i = 0, n = iface->childCount(); i < n; ++i)
        sweepNames(iface->child(i), root, out);
}

// Controls a keyboard user must be able to reach.
bool actsOnClick(const QWidget* w)
{
    if (qobject_cast<const QScrollBar*>(w) || w->testAttribute(Qt::WA_TransparentForMouseEvents))
        return false;
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QTextEdit*>(w))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(w))
        return !edit->isReadOnly();
    if (qobject_cast<const QAbstractSpinBox*>(w) && w->parentWidget()
        && qobject_cast<const QComboBox*>(w->parentWidget()))
        return false;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractSlider*>(w)
           || qobject_cast<const QTabBar*>(w) || pointsToClick(w);
}

bool takesTab(const QWidget* w)
{
    const QWidget* target = w->focusProxy() ? w->focusProxy() : w;
    return (target->focusPolicy() & Qt::TabFocus) != 0;
}

// Enter on a focused clickable parent (a card, a row) does what a click on its parts does.
bool parentStandsIn(const QWidget* w, const QWidget* scope)
{
    for (const QWidget* p = w->parentWidget(); p && p != scope->parentWidget(); p = p->parentWidget()) {
        if (takesTab(p) && (pointsToClick(p) || qobject_cast<const QAbstractItemView*>(p)))
            return true;
        // The line edit inside an editable combo box or spin box is reached through its owner; a
        // field's clear button does what the keys do in the field.
        if ((qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)
             || qobject_cast<const QLineEdit*>(p))
            && takesTab(p))
            return true;
    }
    return false;
}

bool shownIn(const QWidget* w, const QWidget* scope)
{
    return w->isVisibleTo(scope) && scope->isVisible() && w->isEnabled();
}

// A choice in a group of which one is picked (chips, radio buttons) is reached the way Qt's
// radio groups are: Tab enters the group at its current choice, the arrow keys move the choice.
bool groupStandsIn(const QWidget* w, const QWidget* scope)
{
    // Qt moves the arrows only among auto-exclusive choices once Tab left the others.
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    // The kit's chips are a row of choices too, also where more than one may be chosen.
    if (!button || !button->isCheckable() || !(button->autoExclusive() || button->property("chip").toBool()))
        return false;
    QList<QAbstractButton*> members;
    if (button->group())
        members = button->group()->buttons();
    else if (button->parentWidget())
        members = button->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    for (const QAbstractButton* member : members) {
        if (member != button && member->isCheckable() && shownIn(member, scope) && takesTab(member))
            return true;
    }
    return false;
}

bool layoutHolds(const QLayout* layout, const QWidget* w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || (item->layout() && layoutHolds(item->layout(), w)))
            return true;
    }
    return false;
}

// A button floating over the page (placed by hand beside a laid-out parent's content, like the
// round bulletin button in a corner) is read after the page wherever it sits on screen.
bool floatsOverPage(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    return parent && parent->layout() && !layoutHolds(parent->layout(), w);
}

AccessibilityFinding keyboardFinding(const QWidget* w, const QString& problem)
{
    AccessibilityFinding f;
    f.kind = AccessibilityFinding::Kind::Keyboard;
    f.className = QString::fromLatin1(w->metaObject()->className());
    f.objectName = w->objectName();
    f.place = placeInWindow(w);
    f.problem = problem;
    return f;
}

} // namespace

QList<AccessibilityFinding> unnamedControls(QWidget* root)
{
    QList<AccessibilityFinding> out;
    if (root && root->isVisible())
        sweepNames(QAccessible::queryAccessibleInterface(root), root, out);
    return out;
}

QList<AccessibilityFinding> keyboardFindings(QWidget* scope)
{
    QList<AccessibilityFinding> out;
    if (!scope || !scope->isVisible())
        return out;
    for (QWidget* w : scope->findChildren<QWidget*>()) {
        if (!shownIn(w, scope) || !actsOnClick(w))
            continue;
        if (!takesTab(w) && !parentStandsIn(w, scope) && !groupStandsIn(w, scope))
            out << keyboardFinding(w, QStringLiteral("acts on a click but Tab never reaches it"));
        const auto* text = qobject_cast<const QTextEdit*>(w);
        const auto* plain = qobject_cast<const QPlainTextEdit*>(w);
        if ((text && !text->isReadOnly() && !text->tabChangesFocus())
            || (plain && !plain->isReadOnly() && !plain->tabChangesFocus()))
            out << keyboardFinding(w, QStringLiteral("keeps Tab, so the keyboard cannot leave it"));
    }
    // The order Tab walks: the focus chain through what the scope shows, as Qt moves on Tab.
    QList<QWidget*> order;
    for (QWidget* w = scope->nextInFocusChain(); w && w != scope; w = w->nextInFocusChain()) {
        if (!scope->isAncestorOf(w) || w->focusProxy() || !shownIn(w, scope)
            || !(w->focusPolicy() & Qt::TabFocus) || floatsOverPage(w))
            continue;
        if (order.contains(w))
            break;
        order << w;
    }
    // A step to a control that lies wholly above the one before it sends the user back up the
    // page; side by side and downwards are fine. So is a step up into a column wholly to the
    // right: a board's lanes read top to bottom, one lane after the other.
    for (qsizetype i = 1; i < order.size(); ++i) {
        const QRect before = placeAsMet(order[i - 1]);
        const QRect now = placeAsMet(order[i]);
        if (now.bottom() < before.top() && now.left() <= before.right())
            out << keyboardFinding(order[i], QStringLiteral("Tab comes to it from below (after %1 \"%2\")")
                                                 .arg(QString::fromLatin1(order[i - 1]->metaObject()->className()),
                                                      order[i - 1]->objectName()));
    }
    return out;
}

namespace {

// The text a button shows, as a reader sees it: without the "&" of a keyboard shortcut and
// with its lines joined.
QString shownText(const QAbstractButton* button)
{
    QString text = button->text();
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
    return text.simplified();
}

// What a listener takes in of a text: its letters and digits. Separators and decorations (the
// dashes of a date, the arrow after a link's text) are read over or not at all.
QString heard(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            out += c.toCaseFolded();
    return out;
}

// Text that says something: not empty, not only symbols ("...", "+"), not an icon's name.
bool tellsSomething(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QString problem = accessibleNameProblem(text);
    return problem.isEmpty() || problem.startsWith(QLatin1String("English"));
}

QString accessibleText(QAccessibleInterface* iface)
{
    return (iface->text(QAccessible::Name) + u' ' + iface->text(QAccessible::Description)).simplified();
}

QString describe(const QWidget* w)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

} // namespace

QList<AccessibilityFinding> silentShownValues(QWidget* root)
{
    QList<AccessibilityFinding> out;
    if (!root || !root->isVisible())
        return out;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || qobject_cast<QScrollBar*>(button->parentWidget()))
            continue;
        const QString shown = shownText(button);
        if (!tellsSomething(shown))
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        if (!iface || iface->state().invisible)
            continue;
        const QString spoken = accessibleText(iface);
        if (heard(spoken).contains(heard(shown)))
            continue;
        AccessibilityFinding f;
        f.className = QString::fromLatin1(button->metaObject()->className());
        f.objectName = button->objectName();
        f.place = placeInWindow(button);
        f.problem = QStringLiteral("shows \"%1\" but a screen reader hears \"%2\"").arg(shown, spoken);
        out << f;
    }
    return out;
}

QWidget* keyboardStop(QWidget* control)
{
    const auto stop = [](QWidget* w) { return w->focusProxy() ? w->focusProxy() : w; };
    if (takesTab(control))
        return stop(control);
    // As parentStandsIn: a focused card or row, or the field of a compound control.
    for (QWidget* p = control->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        const bool standsIn = pointsToClick(p) || qobject_cast<QAbstractItemView*>(p) || qobject_cast<QComboBox*>(p)
                              || qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QLineEdit*>(p);
        if (standsIn && takesTab(p))
            return stop(p);
    }
    return nullptr;
}

QList<AccessibilityFinding> focusReturnFindings(QWidget* opener, QWidget* entry,
                                                const std::function<void()>& pressEscape)
{
    QList<AccessibilityFinding> out;
    if (!opener || !entry)
        return out;
    const QPointer<QWidget> stop = keyboardStop(opener);
    const AccessibilityFinding about = keyboardFinding(opener, {});
    const auto finding = [&about](const QString& problem) {
        AccessibilityFinding f = about;
        f.problem = problem;
        return f;
    };
    const QString what = describe(entry);
    const QWidget* inside = QApplication::focusWidget();
    if (!inside || (inside != entry && !entry->isAncestorOf(inside)))
        out << finding(QStringLiteral("opens %1 but the keys stay outside it (on %2)")
                           .arg(what, inside ? describe(inside) : QStringLiteral("nothing")));
    const QPointer<QWidget> opened(entry);
    pressEscape();
    if (opened && opened->isVisible()) {
        out << finding(QStringLiteral("opens %1 that Esc does not close").arg(what));
        return out;
    }
    const QWidget* now = QApplication::focusWidget();
    if (!stop || now != stop)
        out << finding(QStringLiteral("the keys do not come back to it when %1 closes (they are on %2)")
                           .arg(what, now ? describe(now) : QStringLiteral("nothing")));
    return out;
}

// ---- buttons in rows, labels of combo boxes -----------------------------------------------------

namespace {

struct DrawnRowButton {
    QString name;
    QRect global;
};

// The buttons drawn over `view`'s rows in sight, each once.
QList<DrawnRowButton> drawnRowButtons(QAbstractItemView* view, const QWidget* root)
{
    QList<DrawnRowButton> out;
    const auto add = [&out](const QString& name, const QRect& global) {
        for (const DrawnRowButton& b : std::as_const(out))
            if (b.name == name && b.global.contains(global.center()))
                return;
        out << DrawnRowButton{name, global};
    };
    for (const QAbstractButton* b : view->viewport()->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(root))
            add(b->accessibleName().isEmpty() ? b->text() : b->accessibleName(),
                QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
    if (RowButtons* rows = RowButtons::of(view)) {
        const QRect seen = view->viewport()->rect();
        for (int row = 0, n = rows->rowCount(); row < n; ++row)
            for (const RowButton& b : rows->buttons(row))
                if (b.rect.intersects(seen))
                    add(b.name, QRect(view->viewport()->mapToGlobal(b.rect.topLeft()), b.rect.size()));
    }
    return out;
}

// Whether the row under the button has it as a child button or as an action, by its name.
bool rowCarries(QAccessibleInterface* viewIface, const DrawnRowButton& b)
{
    const QPoint centre = b.global.center();
    for (int i = 0, n = viewIface->childCount(); i < n; ++i) {
        QAccessibleInterface* row = viewIface->child(i);
        if (!row || !row->rect().contains(centre))
            continue;
        if (QAccessibleActionInterface* actions = row->actionInterface(); actions && actions->actionNames().contains(b.name))
            return true;
        for (int j = 0, m = row->childCount(); j < m; ++j) {
            QAccessibleInterface* child = row->child(j);
            QAccessibleActionInterface* press = child ? child->actionInterface() : nullptr;
            if (press && child->role() == QAccessible::Button && child->text(QAccessible::Name) == b.name
                && press->actionNames().contains(QAccessibleActionInterface::pressAction()))
                return true;
        }
    }
    return false;
}

} // namespace

QList<AccessibilityFinding> hiddenRowButtons(QWidget* root)
{
    QList<AccessibilityFinding> out;
    if (!root || !root->isVisible())
        return out;
    for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        if (!view->isVisibleTo(root))
            continue;
        QAccessibleInterface* viewIface = QAccessible::queryAccessibleInterface(view);
        if (!viewIface)
            continue;
        for (const DrawnRowButton& b : drawnRowButtons(view, root)) {
            if (rowCarries(viewIface, b))
                continue;
            AccessibilityFinding f;
            f.className = QString::fromLatin1(view->metaObject()->className()) + QStringLiteral(" item");
            f.objectName = view->objectName();
            f.place = placeInWindow(b.global, root);
            f.problem = QStringLiteral("button \"%1\" drawn in a row is neither a child nor an action of the row").arg(b.name);
            out << f;
        }
    }
    return out;
}

QList<AccessibilityFinding> unlabelledComboBoxes(QWidget* root)
{
    QList<AccessibilityFinding> out;
    if (!root || !root->isVisible())
        return out;
    for (QComboBox* combo : root->findChildren<QComboBox*>()) {
        if (!combo->isVisibleTo(root))
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(combo);
        bool labelled = false;
        for (const auto& [label, relation] : iface->relations(QAccessible::Label))
            labelled = labelled || (label && accessibleNameProblem(label->text(QAccessible::Name)).isEmpty());
        if (labelled)
            continue;
        AccessibilityFinding f;
        f.className = QString::fromLatin1(combo->metaObject()->className());
        f.objectName = combo->objectName();
        f.place = placeInWindow(combo);
        f.problem = QStringLiteral("no label relation, so a screen reader hears only its value");
        out << f;
    }
    return out;
}

// ---- outside text shown as markup ---------------------------------------------------------------

QStringList demoMarkupPieces()
{
    return {QStringLiteral("<b>演示标记</b>"), QStringLiteral("a<b 且 c>d"), QStringLiteral("<img src=\"https://demo.invalid/"),
            QStringLiteral("<a href=\"https://demo.invalid/")};
}

namespace {

AccessibilityFinding markupFinding(const QWidget* w, const QString& problem)
{
    AccessibilityFinding f;
    f.kind = AccessibilityFinding::Kind::Markup;
    f.className = QString::fromLatin1(w->metaObject()->className());
    f.objectName = w->objectName();
    f.place = placeInWindow(w);
    f.problem = problem;
    return f;
}

QString shortened(const QString& text)
{
    const QString flat = text.simplified();
    return flat.size() > 60 ? flat.left(59) + QChar(0x2026) : flat;
}

// Qt's tooltip label, while a tooltip is shown.
QLabel* shownTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* label = qobject_cast<QLabel*>(w); label && label->objectName() == u"qtooltip_label" && label->isVisible())
            return label;
    return nullptr;
}

// Shows `text` as `w`'s tooltip the way a hover does, and tells whether it came out as rich text.
bool tipRendersRich(QWidget* w, const QString& text)
{
    QToolTip::showText(w->mapToGlobal(w->rect().center()), text, w);
    const QLabel* tip = shownTip();
    const bool rich = tip
                      && (tip->textFormat() == Qt::RichText
                          || (tip->textFormat() == Qt::AutoText && Qt::mightBeRichText(tip->text())));
    QToolTip::hideText();
    return rich;
}

// The tooltips of the rows a view shows.
QStringList itemToolTips(const QAbstractItemView* view)
{
    QStringList out;
    const QAbstractItemModel* model = view->model();
    if (!model)
        return out;
    const QRect seen = view->viewport()->rect();
    for (int row = 0, rows = qMin(model->rowCount(), 500); row < rows; ++row) {
        for (int column = 0, columns = model->columnCount(); column < columns; ++column) {
            const QModelIndex index = model->index(row, column);
            if (!view->visualRect(index).intersects(seen))
                continue;
            const QString tip = index.data(Qt::ToolTipRole).toString();
            if (!tip.isEmpty())
                out << tip;
        }
    }
    return out;
}

} // namespace

QList<AccessibilityFinding> markupFindings(QWidget* root)
{
    QList<AccessibilityFinding> out;
    if (!root || !root->isVisible())
        return out;
    const QStringList demo = demoMarkupPieces();
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root))
            continue;
        const QString text = label->text();
        if (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))
            out << markupFinding(label, QStringLiteral("shows \"%1\" as rich text by Qt's guess").arg(shortened(text)));
        if (label->textFormat() == Qt::RichText) {
            for (const QString& piece : demo)
                if (text.contains(piece)) {
                    out << markupFinding(label, QStringLiteral("declares rich text and puts the demo's markup \"%1\" "
                                                               "in unescaped").arg(piece));
                    break;
                }
        }
    }
    QList<QPair<QWidget*, QString>> tips;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root))
            continue;
        if (Qt::mightBeRichText(w->toolTip()))
            tips.append({w, w->toolTip()});
        if (auto* view = qobject_cast<QAbstractItemView*>(w))
            for (const QString& tip : itemToolTips(view))
                if (Qt::mightBeRichText(tip))
                    tips.append({view->viewport(), tip});
    }
    for (const auto& [w, tip] : std::as_const(tips))
        if (tipRendersRich(w, tip))
            out << markupFinding(w, QStringLiteral("tooltip \"%1\" is shown as rich text").arg(shortened(tip)));
    return out;
}

// ---- checkable controls, item views, the focused control ----------------------------------------

namespace {

// The choice of an exclusive group that was checked before `button` was tried, so that it
// can be chosen again; null when the button stands alone.
QAbstractButton* formerChoice(const QAbstractButton* button)
{
    QList<QAbstractButton*> members;
    if (button->group() && button->group()->exclusive())
        members = button->group()->buttons();
    else if (button->autoExclusive() && button->parentWidget())
        members = button->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    for (QAbstractButton* member : std::as_const(members))
        if (member != button && member->isCheckable() && member->isChecked())
            return member;
    return nullptr;
}

// How long a control the try made busy may take to take clicks again.
constexpr int kBusyBoundMs = 5000;

// A try can leave the page busy with what it started (the scan review's switches redraw every
// page and are off until that is done). A click then would be lost, and the page's stored choice
// would stay changed for the next shot: wait for the control, within the bound.
bool waitUntilEnabled(const QPointer<QAbstractButton>& button)
{
    QElapsedTimer clock;
    clock.start();
    while (button && !button->isEnabled() && clock.elapsed() < kBusyBoundMs) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return button && button->isEnabled();
}

// Clicks what undoes the try: the group's former choice, or the button again.
void putBack(const QPointer<QAbstractButton>& button, bool wasChecked, const QPointer<QAbstractButton>& former)
{
    if (!button || button->isChecked() == wasChecked)
        return;
    if (!wasChecked && former && waitUntilEnabled(former)) {
        former->click();
        return;
    }
    if (waitUntilEnabled(button))
        button->click();
}

struct Try {
    int clicks = 0;
    bool checked = false;
    bool gone = false; // the click or action took the control away (the page changed)
};

Try tryOn(QAbstractButton* button, const std::function<void()>& act)
{
    Try t;
    QObject counter;
    QObject::connect(button, &QAbstractButton::clicked, &counter, [&t] { ++t.clicks; });
    const QPointer<QAbstractButton> alive(button);
    act();
    // A handler may settle the state a turn later (a choice the store confirms): read it then.
    for (int turn = 0; turn < 5 && alive; ++turn)
        QCoreApplication::processEvents();
    t.gone = !alive;
    if (alive)
        t.checked = alive->isChecked();
    return t;
}

QString checkedWord(bool checked) { return checked ? QStringLiteral("checked") : QStringLiteral("unchecked"); }

} // namespace

QList<AccessibilityFinding> checkableActionFindings(QWidget* scope)
{
    QList<AccessibilityFinding> out;
    if (!scope || !scope->isVisible())
        return out;
    QList<QPointer<QAbstractButton>> buttons;
    for (QAbstractButton* b : scope->findChildren<QAbstractButton*>())
        if (b->isCheckable())
            buttons << b;
    for (const QPointer<QAbstractButton>& button : std::as_const(buttons)) {
        if (!button || !shownIn(button, scope) || !button->isVisible())
            continue;
        AccessibilityFinding about;
        about.className = QString::fromLatin1(button->metaObject()->className());
        about.objectName = button->objectName();
        about.place = placeInWindow(button);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
        const QStringList names = actions ? actions->actionNames() : QStringList();
        QString action;
        if (names.contains(QAccessibleActionInterface::toggleAction()))
            action = QAccessibleActionInterface::toggleAction();
        else if (names.contains(QAccessibleActionInterface::pressAction()))
            action = QAccessibleActionInterface::pressAction();
        if (action.isEmpty()) {
            about.problem = QStringLiteral("a checkable control without an accessibility action");
            out << about;
            continue;
        }
        const bool before = button->isChecked();
        const QPointer<QAbstractButton> former = formerChoice(button);
        const Try byAction = tryOn(button, [actions, action] { actions->doAction(action); });
        if (byAction.gone)
            continue;
        putBack(button, before, former);
        if (!button || button->isChecked() != before)
            continue; // cannot be put back to compare: the click would start elsewhere
        if (!waitUntilEnabled(button))
            continue; // still busy with what the put-back started: a click would not reach it
        const Try byClick = tryOn(button, [&button] { button->click(); });
        if (!byClick.gone)
            putBack(button, before, former);
        if (byAction.clicks != 1) {
            about.problem = QStringLiteral("its accessibility action \"%1\" skips its click handlers").arg(action);
            out << about;
        } else if (!byClick.gone && byAction.checked != byClick.checked) {
            about.problem = QStringLiteral("its accessibility action \"%1\" leaves it %2 where a click leaves it %3")
                                .arg(action, checkedWord(byAction.checked), checkedWord(byClick.checked));
            out << about;
        }
    }
    return out;
}

QList<AccessibilityFinding> itemViewsWithoutActions(QWidget* root)
{
    QList<AccessibilityFinding> out;
    if (!root || !root->isVisible())
        return out;
    for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || !view->isEnabled() || !(pointsToClick(view) || pointsToClick(view->viewport())))
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view);
        if (!iface)
            continue;
        int silent = 0;
        for (int i = 0, n = iface->childCount(); i < n; ++i) {
            QAccessibleInterface* item = iface->child(i);
            if (!item || !isItemRole(item->role()) || item->state().invisible || item->state().disabled)
                continue;
            QAccessibleActionInterface* actions = item->actionInterface();
            // Qt's own "Toggle" of a cell selects it; it does not do what the click does.
            if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
                ++silent;
        }
        if (!silent)
            continue;
        AccessibilityFinding f;
        f.className = QString::fromLatin1(view->metaObject()->className()) + QStringLiteral(" item");
        f.objectName = view->objectName();
        f.place = placeInWindow(view);
        f.problem = QStringLiteral("%1 items a click activates offer a screen reader no press action").arg(silent);
        out << f;
    }
    return out;
}

QList<AccessibilityFinding> unnamedFocus(QWidget* root)
{
    QList<AccessibilityFinding> out;
    QWidget* focused = QApplication::focusWidget();
    if (!root || !focused || !focused->isVisible() || (focused != root && !root->isAncestorOf(focused)))
        return out;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focused);
    if (!iface)
        return out;
    const QString name = qobject_cast<QComboBox*>(focused) ? comboName(iface, focused) : iface->text(QAccessible::Name);
    const QString problem = accessibleNameProblem(name);
    if (problem.isEmpty())
        return out;
    AccessibilityFinding f = keyboardFinding(focused, QStringLiteral("has the keys but %1").arg(problem));
    f.kind = AccessibilityFinding::Kind::Unnamed;
    out << f;
    return out;
}

namespace {

// Where `w` shows inside the window: its rectangle cut by every ancestor's (a control scrolled
// out of a view covers nothing).
QRect shownPart(const QWidget* w)
{
    QRect shown = placeInWindow(w);
    for (const QWidget* a = w->parentWidget(); a && !a->isWindow(); a = a->parentWidget())
        shown &= placeInWindow(a);
    return shown;
}

// Where a label's text lies within it, by its alignment.
QRect labelTextPlace(const QLabel* label)
{
    const QRect box = label->contentsRect();
    const QRect text = label->fontMetrics().boundingRect(box, int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0),
                                                         label->text());
    return QRect(label->mapTo(label->window(), (text & box).topLeft()), (text & box).size());
}

AccessibilityFinding covering(const QString& className, const QString& objectName, const QRect& place,
                              const QString& what)
{
    AccessibilityFinding f;
    f.kind = AccessibilityFinding::Kind::Keyboard;
    f.className = className;
    f.objectName = objectName;
    f.place = place;
    f.problem = QStringLiteral("the assistant's mascot lies on %1").arg(what);
    return f;
}

} // namespace

QList<AccessibilityFinding> mascotCoverings(QWidget* root)
{
    QList<AccessibilityFinding> out;
    if (!root || !root->isVisible())
        return out;
    QWidget* mascot = root->findChild<QWidget*>(QStringLiteral("aiAssistantButton"));
    if (!mascot || !mascot->isVisible())
        return out;
    const QRect square = placeInWindow(mascot);
    const QWidget* canvas = root->findChild<QWidget*>(QStringLiteral("aiAssistantCanvas"));
    auto mascotOwn = [&](const QWidget* w) { return w == mascot || w == canvas || mascot->isAncestorOf(w); };
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (mascotOwn(w) || !w->isVisible() || !w->isEnabled())
            continue;
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)
                             || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w)
                             || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QTabBar*>(w)
                             || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
        const QString className = QString::fromLatin1(w->metaObject()->className());
        if (control && !qobject_cast<QScrollBar*>(w) && shownPart(w).intersects(square)) {
            out << covering(className, w->objectName(), shownPart(w), QStringLiteral("a control"));
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().trimmed().isEmpty()) {
            if ((labelTextPlace(label) & shownPart(label)).intersects(square))
                out << covering(className, w->objectName(), labelTextPlace(label), QStringLiteral("text"));
            continue;
        }
        auto* view = qobject_cast<QAbstractItemView*>(w);
        if (!view || !view->model() || !shownPart(view->viewport()).intersects(square))
            continue;
        // The items under the square whose text reaches it (the text from its alignment side).
        QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                const QModelIndex index = model->index(row, column, view->rootIndex());
                const QRect cell(view->viewport()->mapTo(view->window(), view->visualRect(index).topLeft()),
                                 view->visualRect(index).size());
                if (!(cell & shownPart(view->viewport())).intersects(square))
                    continue;
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.trimmed().isEmpty())
                    continue;
                const QRect textBox = view->fontMetrics().boundingRect(
                    cell, index.data(Qt::TextAlignmentRole).toInt() | Qt::AlignVCenter, text);
                if (textBox.intersects(square))
                    out << covering(className, view->objectName(), textBox & cell, QStringLiteral("an item's text"));
            }
        }
    }
    return out;
}

namespace {

bool tabStop(const QWidget* w)
{
    return !w->isWindow() && w->isVisible() && w->isEnabled() && !w->focusProxy() && (w->focusPolicy() & Qt::TabFocus)
           && !w->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// The window around `w` as it shows now, the layouts a change of the keys asked for done.
QImage windowAround(QWidget* w)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRect shown = shownPart(w);
    if (shown.isEmpty())
        return {};
    const QRect box = shown.adjusted(-4, -4, 4, 4) & w->window()->rect();
    return w->window()->grab(box).toImage();
}

} // namespace

QList<AccessibilityFinding> unseenFocus(QWidget* scope, QWidget* rest)
{
    QList<AccessibilityFinding> out;
    if (!scope || !rest || !scope->isVisible())
        return out;
    const QPointer<QWidget> before = QApplication::focusWidget();
    QList<QWidget*> candidates{scope};
    candidates += scope->findChildren<QWidget*>();
    for (QWidget* w : std::as_const(candidates)) {
        const QPointer<QWidget> control = w;
        if (!tabStop(w) || w == rest)
            continue;
        if (shownPart(w).isEmpty()) {
            // Tab scrolls a control into view: one that still shows nothing takes the keys unseen.
            // The areas are put back as they were, for the checks and shots after this one.
            QList<std::pair<QPointer<QScrollBar>, int>> scrolled;
            bool inView = false; // laid over a list's rows: the list decides what shows
            for (QWidget* a = w->parentWidget(); a && !a->isWindow(); a = a->parentWidget()) {
                if (auto* view = qobject_cast<QAbstractItemView*>(a->parentWidget()); view && view->viewport() == a)
                    inView = true;
                if (auto* area = qobject_cast<QScrollArea*>(a)) {
                    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
                        scrolled.append({bar, bar->value()});
                    area->ensureWidgetVisible(w, 0, 0);
                }
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const bool unseen = control && !inView && shownPart(w).isEmpty();
            for (const auto& [bar, value] : std::as_const(scrolled))
                if (bar)
                    bar->setValue(value);
            if (unseen)
                out << keyboardFinding(w, QStringLiteral("Tab stops on it but nothing of it shows"));
            continue;
        }
        rest->setFocus(Qt::OtherFocusReason);
        const QImage without = windowAround(w);
        if (!control || without.isNull())
            continue;
        control->setFocus(Qt::TabFocusReason);
        if (!control || !control->hasFocus())
            continue;
        const QImage with = windowAround(control);
        if (control && with == without)
            out << keyboardFinding(control, QStringLiteral("looks the same with the keys as without"));
    }
    if (before)
        before->setFocus(Qt::OtherFocusReason);
    else
        rest->setFocus(Qt::OtherFocusReason);
    return out;
}

QList<AccessibilityFinding> restlessTimers(QWidget* root)
{
    QList<AccessibilityFinding> out;
    if (!root)
        return out;
    // The nearest widget that owns `o`: where the finding shows.
    auto ownerOf = [](QObject* o) {
        QObject* owner = o->parent();
        while (owner && !owner->isWidgetType())
            owner = owner->parent();
        return static_cast<QWidget*>(owner);
    };
    auto finding = [&ownerOf](QObject* o, const QString& problem) {
        QWidget* owner = ownerOf(o);
        AccessibilityFinding f;
        f.kind = AccessibilityFinding::Kind::Restless;
        f.className = QString::fromLatin1(o->metaObject()->className());
        f.objectName = o->objectName().isEmpty() && owner ? owner->objectName() : o->objectName();
        if (owner)
            f.place = placeInWindow(owner);
        f.problem = problem;
        return f;
    };
    for (QAbstractAnimation* a : root->findChildren<QAbstractAnimation*>()) {
        // Groups run their members: the group is the one reported.
        // One held on a shown widget only because the window is not the active one runs again
        // when it is (held on a covered page, it is seen when that page is on top).
        QWidget* owner = ownerOf(a);
        const bool running = a->state() == QAbstractAnimation::Running
                             || (a->state() == QAbstractAnimation::Paused && a->property("pausedByWindow").toBool()
                                 && owner && owner->isVisible());
        if (a->group() || !running || a->loopCount() != -1)
            continue;
        out << finding(a, QStringLiteral("an endless animation runs sixty frames a second"));
    }
    for (QTimer* t : root->findChildren<QTimer*>()) {
        if (!t->isActive() || t->isSingleShot() || t->interval() >= 1000)
            continue;
        out << finding(t, QStringLiteral("a timer repeats every %1 ms").arg(t->interval()));
    }
    // The interface's own tickers stop with the window, but an untouched active window still
    // wakes for one left ticking on a settled page (a spinner that was never hidden).
    for (InterfaceTimer* t : root->findChildren<InterfaceTimer*>()) {
        if (!t->isTicking() || t->isOnFrameClock() || t->isSingleShot() || t->interval() >= 1000)
            continue;
        out << finding(t, QStringLiteral("an interface timer ticks every %1 ms").arg(t->interval()));
    }
    return out;
}

// ---- what the keys press ------------------------------------------------------------------------

namespace {

// Classes whose own interfaces say how they are worked (typing, choosing, scrolling).
bool workedOtherwise(const QWidget* w)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return !edit->isReadOnly();
    return qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w)
           || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractSlider*>(w)
           || qobject_cast<const QTabBar*>(w) || qobject_cast<const QScrollBar*>(w);
}

bool offersPress(QAccessibleInterface* iface)
{
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    if (!actions)
        return false;
    const QStringList names = actions->actionNames();
    return names.contains(QAccessibleActionInterface::pressAction())
           || names.contains(QAccessibleActionInterface::toggleAction())
           || names.contains(QAccessibleActionInterface::showMenuAction());
}

// Whether `act` clicks `button`: it is made checkable for the moment, with its signals held, so
// that a click only flips its state and none of its handlers runs.
bool clicksIt(QAbstractButton* button, const std::function<void()>& act)
{
    const QPointer<QAbstractButton> alive(button);
    const bool blocked = button->blockSignals(true);
    button->setCheckable(true);
    button->setChecked(false);
    act();
    if (!alive)
        return false;
    const bool clicked = button->isChecked();
    button->setChecked(false);
    button->setCheckable(false);
    button->setDown(false);
    button->blockSignals(blocked);
    return clicked;
}

// A button a key press can be tried on without running what it does: a plain button whose click
// is all it does (no menu, no action of a tool button, no group that would hear the click).
bool triable(const QAbstractButton* button)
{
    if (button->isCheckable() || button->group())
        return false;
    if (const auto* push = qobject_cast<const QPushButton*>(button); push && push->menu())
        return false;
    if (const auto* tool = qobject_cast<const QToolButton*>(button); tool && (tool->menu() || tool->defaultAction()))
        return false;
    return true;
}

// The row of a view with drawn buttons that lists `button` (laid over it) in its menu.
bool inRowMenu(const QAbstractButton* button)
{
    const QString name = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
    for (const QWidget* p = button->parentWidget(); p; p = p->parentWidget()) {
        const auto* view = qobject_cast<const QAbstractItemView*>(p->parentWidget());
        if (!view || view->viewport() != p)
            continue;
        const RowButtons* rows = RowButtons::of(view);
        if (!rows)
            return false;
        const QModelIndex index = view->indexAt(button->mapTo(p, button->rect().center()));
        if (!index.isValid())
            return false;
        for (const RowButton& b : rows->buttons(index.row()))
            if (b.name == name)
                return true;
        return false;
    }
    return false;
}

} // namespace

QList<AccessibilityFinding> pressablesWithoutPress(QWidget* root)
{
    QList<AccessibilityFinding> out;
    if (!root || !root->isVisible())
        return out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || w->focusProxy() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        // What the keys press: a button, a widget declared pressable, and a focusable widget
        // under a pointing hand (a card or tile that opens something).
        const bool pressable = qobject_cast<QAbstractButton*>(w) || Pressable::of(w) || pointsToClick(w);
        if (!pressable || workedOtherwise(w))
            continue;
        if (const Pressable* declared = Pressable::of(w); declared && !declared->canPress())
            continue; // nothing to press now: the keys do nothing either
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        if (!iface || iface->state().invisible || offersPress(iface))
            continue;
        // A grid or list painted in one widget is worked through its cells.
        const QAccessible::Role role = iface->role();
        if (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree)
            continue;
        AccessibilityFinding f = keyboardFinding(w, QStringLiteral("Enter or Space presses it but a screen reader finds no action"));
        out << f;
    }
    return out;
}

QList<AccessibilityFinding> returnUnlikeSpace(QWidget* scope)
{
    QList<AccessibilityFinding> out;
    if (!scope || !scope->isVisible())
        return out;
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    QList<QPointer<QAbstractButton>> buttons;
    for (QAbstractButton* b : scope->findChildren<QAbstractButton*>())
        buttons << b;
    for (const QPointer<QAbstractButton>& button : std::as_const(buttons)) {
        if (!button || !shownIn(button, scope) || !button->isVisible() || !takesTab(button) || !triable(button))
            continue;
        button->setFocus(Qt::TabFocusReason);
        if (!button || !button->hasFocus())
            continue;
        const bool bySpace = clicksIt(button, [&button] { QTest::keyClick(button, Qt::Key_Space); });
        if (!button)
            continue;
        const bool byReturn = clicksIt(button, [&button] { QTest::keyClick(button, Qt::Key_Return); });
        if (!button)
            continue;
        if (bySpace != byReturn)
            out << keyboardFinding(button, bySpace ? QStringLiteral("Space presses it but Return does not")
                                                   : QStringLiteral("Return presses it but Space does not"));
    }
    if (focusBefore)
        focusBefore->setFocus(Qt::OtherFocusReason);
    else if (QWidget* focused = QApplication::focusWidget(); focused && scope->isAncestorOf(focused))
        focused->clearFocus();
    return out;
}

QList<AccessibilityFinding> unreachableButtons(QWidget* scope)
{
    QList<AccessibilityFinding> out;
    if (!scope || !scope->isVisible())
        return out;
    for (QAbstractButton* b : scope->findChildren<QAbstractButton*>()) {
        if (!shownIn(b, scope) || !b->isVisible() || !actsOnClick(b) || takesTab(b) || groupStandsIn(b, scope))
            continue;
        // Those with nothing standing in for them are the Tab check's; here: buttons on a card or
        // row that takes the keys itself, which Enter on the card does not press.
        if (!parentStandsIn(b, scope) || inRowMenu(b))
            continue;
        bool compound = false;
        for (const QWidget* p = b->parentWidget(); p && p != scope; p = p->parentWidget())
            compound = compound || qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)
                       || qobject_cast<const QLineEdit*>(p);
        if (!compound)
            out << keyboardFinding(b, QStringLiteral("a button that neither Tab nor its row's menu reaches"));
    }
    return out;
}

// ---- what Enter presses, frames in the Tab order, the keys after a redraw ------------------------

QList<AccessibilityFinding> dialogsWithoutDefault(QWidget* root)
{
    QList<AccessibilityFinding> out;
    if (!root)
        return out;
    for (OverlayEntry* entry : root->findChildren<OverlayEntry*>()) {
        if (!entry->isVisible() || entry->isClosed() || entry->declaresDefault())
            continue;
        const QList<QPushButton*> buttons = entry->panel()->findChildren<QPushButton*>();
        if (std::any_of(buttons.cbegin(), buttons.cend(), [](const QPushButton* b) { return b->isVisible(); }))
            out << keyboardFinding(entry, QStringLiteral("a dialog with buttons that never says what Enter presses"));
    }
    return out;
}

namespace {

bool holdsStop(const QWidget* w)
{
    const QList<QWidget*> inside = w->findChildren<QWidget*>();
    return std::any_of(inside.cbegin(), inside.cend(), [](const QWidget* c) { return tabStop(c); });
}

// A widget that only holds others: a plain panel, frame or stack. A class of its own may work the
// keys itself (a viewer's arrows, a crop frame), and cards and rows that open on Enter are
// pressable.
bool isFrame(QWidget* w)
{
    if (Pressable::of(w) || pointsToClick(w))
        return false;
    const QMetaObject* type = w->metaObject();
    return type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject
           || type == &QStackedWidget::staticMetaObject;
}

} // namespace

QList<AccessibilityFinding> frameTabStops(QWidget* scope)
{
    QList<AccessibilityFinding> out;
    if (!scope || !scope->isVisible())
        return out;
    QList<QWidget*> candidates{scope};
    candidates += scope->findChildren<QWidget*>();
    for (QWidget* w : std::as_const(candidates)) {
        if (!tabStop(w))
            continue;
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            if (area->widget() && holdsStop(area->widget()))
                out << keyboardFinding(w, QStringLiteral("a scroll area that holds controls is a Tab stop of its own"));
            continue;
        }
        if (qobject_cast<QAbstractScrollArea*>(w))
            continue; // lists, tables and text areas are worked with the keys
        if (isFrame(w))
            out << keyboardFinding(w, QStringLiteral("a frame that is no control is a Tab stop"));
    }
    return out;
}

QList<AccessibilityFinding> focusAfterRedraw(QWidget* scope, const std::function<void()>& redraw)
{
    QList<AccessibilityFinding> out;
    if (!scope || !scope->isVisible())
        return out;
    // The Tab stops as they are now: a redraw makes some of them anew.
    const auto stopsNow = [scope] {
        QList<QWidget*> stops;
        for (QWidget* w = scope->nextInFocusChain(); w && w != scope; w = w->nextInFocusChain()) {
            if (!scope->isAncestorOf(w) || !tabStop(w) || shownPart(w).isEmpty())
                continue;
            if (stops.contains(w))
                break;
            stops << w;
        }
        return stops;
    };
    const QPointer<QWidget> before = QApplication::focusWidget();
    // The first stop (the header's), one in the middle and the last: a spread over the page.
    for (int part = 0; part < 3; ++part) {
        const QList<QWidget*> stops = stopsNow();
        if (stops.isEmpty())
            break;
        const qsizetype at = part == 0 ? 0 : part == 1 ? stops.size() / 2 : stops.size() - 1;
        if (part > 0 && (at == 0 || (part == 2 && at == stops.size() / 2)))
            continue; // tried already
        const QPointer<QWidget> control = stops[at];
        if (!control->isVisible() || !control->isEnabled())
            continue;
        const QString name = control->objectName();
        const AccessibilityFinding about = keyboardFinding(control, {});
        control->setFocus(Qt::TabFocusReason);
        if (!control->hasFocus())
            continue;
        redraw();
        QWidget* now = QApplication::focusWidget();
        if (control && now == control)
            continue;
        const bool successor = now && !name.isEmpty() && now->objectName() == name && scope->isAncestorOf(now);
        if (successor)
            continue;
        AccessibilityFinding f = about;
        f.problem = QStringLiteral("after the page redraws, the keys are on %1, not on it%2")
                        .arg(now ? describe(now) : QStringLiteral("nothing"),
                             name.isEmpty() && !control ? QStringLiteral(" (drawn anew without an objectName, "
                                                                         "nothing tells its successor)")
                                                        : QString());
        out << f;
    }
    if (before)
        before->setFocus(Qt::OtherFocusReason);
    return out;
}
