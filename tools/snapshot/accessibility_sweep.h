#pragma once
// Checks a rendered page for what a screen reader or a keyboard user cannot use: interactive
// controls without a usable accessible name, and controls that Tab never reaches. The snapshot
// tool runs it after each shot; a demo and test tool, never part of the program.
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

struct AccessibilityFinding {
    enum class Kind { Unnamed, Keyboard, Markup, Restless };
    Kind kind = Kind::Unnamed;
    QString className;  // the control's class (an item: its view's class and "item")
    QString objectName; // the control's, or for an item its view's
    QRect place;        // in the window's coordinates
    QString problem;    // what is wrong, e.g. `icon name "arrow_back"`

    // One line of the findings file: shot, problem, class, objectName, place.
    QString line(const QString& shot) const;
};

// Why `name` does not tell a listener what a control is (empty, an icon font's ligature word,
// a lone symbol, an English placeholder); empty when it does.
QString accessibleNameProblem(const QString& name);

// Every visible interactive control under `root` (buttons, check and radio boxes, combo boxes,
// text fields, sliders, spin boxes, tabs, list and table items that can be activated) whose
// accessible name is missing or says nothing.
QList<AccessibilityFinding> unnamedControls(QWidget* root);

// The keyboard check of `scope` (the top page or dialog): controls that act on a click but take
// no Tab focus (unless a focusable clickable parent stands for them), text areas that keep Tab
// for themselves, and Tab steps that jump back above the control before. The choices of a
// one-of-many group count as reached when Tab reaches the group (the arrows move within it); a
// button floating over the page outside its parent's layout is left out of the order check.
QList<AccessibilityFinding> keyboardFindings(QWidget* scope);

// Every visible button or chip under `root` whose accessible name and description leave out
// the text it shows: a chosen date, time, month or choice ("2026-12-18" on a button a screen
// reader calls "开始日期"). Reported as unnamed: the name does not say what the control holds.
QList<AccessibilityFinding> silentShownValues(QWidget* root);

// Where Tab brings a keyboard user to reach `control`: the control, the widget it hands its
// focus to, or the focused row or card that stands in for it; null when nothing does.
QWidget* keyboardStop(QWidget* control);

// The focus check of a shot whose last click, on `opener`, opened `entry` above the page (a
// dialog, sheet or drawer): the keys must have gone into the entry, and once `pressEscape` has
// pressed Esc where they are (and let the program settle) the entry must be gone and the keys
// back on the opener's keyboard stop.
QList<AccessibilityFinding> focusReturnFindings(QWidget* opener, QWidget* entry,
                                                const std::function<void()>& pressEscape);
// Buttons drawn in the rows of a list or table that screen readers cannot reach: real buttons
// laid over a view's rows, and the drawn buttons a view declares through RowButtons, each of
// which must be a child or an action of its row in the accessibility tree.
QList<AccessibilityFinding> hiddenRowButtons(QWidget* root);

// Visible combo boxes that no label names through the labelled-by relation (a label whose buddy
// is the box): on some platforms a combo box reads its current value as its name, and that
// relation is all that says what it is for.
QList<AccessibilityFinding> unlabelledComboBoxes(QWidget* root);

// The markup the demo writes into its free-text fields (a suggestion, a comment, a
// notification, a notice, order and hazard descriptions): bold, a bare "a<b 且 c>d", a huge
// picture and a link, each of which must reach the screen as the characters typed.
QStringList demoMarkupPieces();

// Visible labels and tooltips under `root` that would show outside text as markup: a label
// whose text Qt guesses to be rich while its format is left automatic, a label declared rich
// whose text holds the demo's markup unescaped, and a tooltip that Qt's tooltip label would
// render as rich text. The tooltips are shown and hidden again to see how they come out.
QList<AccessibilityFinding> markupFindings(QWidget* root);
// The screen-reader check of the checkable controls (check boxes, radio buttons, switches,
// chips) shown under `scope`: each one's accessibility action (Toggle, or else Press) must do
// what a click does: run its click handlers and leave it checked or not as the click leaves
// it. Each is tried both ways and put back as it was after each (clicked again, or its group's
// former choice clicked). The caller keeps the demo's data as it was (its writes held) and
// lets the program settle afterwards.
QList<AccessibilityFinding> checkableActionFindings(QWidget* scope);

// Item views whose items the mouse activates (a pointing hand over them) while a screen
// reader finds no action to press on their items.
QList<AccessibilityFinding> itemViewsWithoutActions(QWidget* root);

// The control that has the keys, when it has no name a screen reader could say (a panel that
// took the focus instead of its first control).
QList<AccessibilityFinding> unnamedFocus(QWidget* root);
// The controls under `scope` (and `scope` itself) that Tab reaches and that look the same with
// the keys as without: each is grabbed as the window shows it around the control, once with
// the keys on `rest` and once with them on the control, and the two pictures compared. The keys
// end where they were.
QList<AccessibilityFinding> unseenFocus(QWidget* scope, QWidget* rest);

// What the AI assistant's mascot, floating over every page, lies on: visible enabled controls
// and visible text (a label's, an item's) of the page beneath its square. A click meant for
// them would open the chat instead, and the text cannot be read.
QList<AccessibilityFinding> mascotCoverings(QWidget* root);

// What would keep a window that nobody touches awake, under `root`: endless animations that
// run on their own timer, sixty frames a second, rather than on the interface's frame clock,
// repeating timers shorter than a second (the program's work polls slower), and interface
// timers ticking faster than a second off the frame clock (a spinner left on a settled page).
// Reported as restless.
QList<AccessibilityFinding> restlessTimers(QWidget* root);

// Focusable controls that the keys press (buttons, widgets declared pressable, cards and tiles
// under a pointing hand) while a screen reader finds no Press, Toggle or menu action on them.
QList<AccessibilityFinding> pressablesWithoutPress(QWidget* root);

// Every plain button of `scope` that Tab reaches, pressed once with Space and once with Return
// where it has the focus: both must click it. It is made checkable with its signals held for
// the try, so nothing it does runs; the focus goes back where it was.
QList<AccessibilityFinding> returnUnlikeSpace(QWidget* scope);

// Visible, enabled buttons of `scope` that are no Tab stop and sit on a card or row that takes
// the keys in their place, unless that row lists them in its menu (Enter on a card opens the
// card; it does not press the card's buttons).
QList<AccessibilityFinding> unreachableButtons(QWidget* scope);

// The dialogs, sheets and drawers shown under `root` that have buttons but never said what Enter
// presses (OverlayEntry::setDefaultButton, or setNoDefaultButton for one that confirms nothing).
QList<AccessibilityFinding> dialogsWithoutDefault(QWidget* root);

// Tab stops of `scope` that are no control: a frame, a panel, a scroll area that holds controls
// of its own (Tab reaches those, and the area scrolls to them).
QList<AccessibilityFinding> frameTabStops(QWidget* scope);

// Where the keys are after the page redraws: the keys are put on each of (a spread of) the Tab
// stops of `scope` in turn, `redraw` redraws the page and lets it settle, and the keys must then
// be on that control or on its successor (a shown control of the same objectName in `scope`).
QList<AccessibilityFinding> focusAfterRedraw(QWidget* scope, const std::function<void()>& redraw);
