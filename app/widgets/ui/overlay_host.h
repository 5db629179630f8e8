#pragma once
// The in-window overlay layer of a top-level window.
//
// Layers, bottom to top:
//   1. the window's content (pages);
//   2. the stack of entries: dialogs, bottom sheets, drawers, full-screen dialogs. Each entry
//      covers the window, blocks input to everything beneath it and closes with Esc;
//   3. the banner (offline banner) at the top edge and the snack bars at the bottom edge,
//      which take the mouse only on their own area;
//   4. one topmost widget (the assistant button), which places itself.
//
// Awaiting an entry: `std::optional<QVariant> r = co_await entry->result();` gives the
// entry's answer, or nothing when it was removed without one (Esc on a plain dialog, a click
// on the scrim, pop(), clear(), the window closing).
//
// A router takes the stack over with setEntryPresenter() (navigation/stack_entry.h): push() then hands every new entry to
// the presenter, which shows it among its pages (a page pushed from a dialog covers the
// dialog) and removes it when the entry emits closed(). The host keeps the layers 3 and 4
// above whatever the presenter shows.
#include "app_export.h"
#include "core/work_holder.h"
#include "navigation/stack_entry.h"
#include "theme/theme_scope.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <array>
#include <coroutine>
#include <memory>
#include <optional>

class QAbstractButton;
class SnackBarQueue;

namespace overlay_detail {
struct ResultState {
    bool done = false;
    std::optional<QVariant> value;
    std::coroutine_handle<> waiter;
};
} // namespace overlay_detail

// co_await-able answer of an entry; valid after the entry is gone.
class APP_EXPORT OverlayResult {
public:
    explicit OverlayResult(std::shared_ptr<overlay_detail::ResultState> state)
        : m_state(std::move(state))
    {
    }
    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { m_state->waiter = h; }
    std::optional<QVariant> await_resume() const { return m_state->value; }

private:
    std::shared_ptr<overlay_detail::ResultState> m_state;
};

// One entry of the stack: a full-window layer with a scrim (unless full-screen) and a panel.
// Subclasses build the panel's content and decide where the panel sits.
class APP_EXPORT OverlayEntry : public QWidget, public ThemeScope, public StackEntry, public WorkHolder {
    Q_OBJECT
public:
    explicit OverlayEntry(QWidget* parent = nullptr);
    ~OverlayEntry() override;

    // Answers and closes. Only the first answer or dismissal counts.
    void finish(const QVariant& value) override;
    // Closes without an answer.
    void dismiss() override;
    bool isClosed() const override { return m_state->done; }
    OverlayResult result() const { return OverlayResult(m_state); }

    // The panel that holds the content; the entry paints it (surface, per-corner radius).
    QWidget* panel() const { return m_panel; }
    QString title() const { return accessibleName(); }
    void setTitle(const QString& title) { setAccessibleName(title); }
    // A click on the scrim dismisses the entry (true by default).
    void setBarrierDismissible(bool on) { m_barrierDismissible = on; }
    // While set, the back action (OverlayHost::pop, Router::pop) leaves the entry open; only
    // its own answer, clear() or a navigation away removes it.
    void setBlocksBack(bool on) { m_blocksBack = on; }
    bool blocksBack() const override { return m_blocksBack || isBusy(); }
    // While busy the entry ignores Esc, the back action and clicks beside it, and its cancel
    // control is disabled: only its own answer, clear() or a navigation away removes it. A
    // dialog, sheet or drawer (an entry with a scrim) is busy by itself while work spawned from
    // it (or from anything inside it) after it was shown runs, whichever way that work sends
    // (see spawn.h); any entry is while a request of runDialogRequest runs. Counted: busy until
    // every one has ended.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy > 0 || m_held > 0; }
    // The control that dismisses the entry (取消, 关闭): disabled while the entry is busy.
    void setCancelButton(QAbstractButton* button);
    QAbstractButton* cancelButton() const;
    // Called by the presenter after the entry is shown: focus moves into the panel.
    void takeFocus() override;
    QWidget* entryWidget() override { return this; }
    void whenClosed(QObject* context, std::function<void()> closed) override;
    // The theme of the page the entry was opened from (showOverlay hands it over): the panel
    // and everything in it wear it. Null: the app-wide palette.
    void setScopedTheme(std::shared_ptr<const ScopedTheme> theme);
    std::shared_ptr<const ScopedTheme> scopedTheme() const override { return m_theme; }
    // What Enter does, declared where the entry is built: the confirming button is clicked by
    // Enter that no focused control takes (Enter in a one-line field, on a list's row) and by
    // Ctrl+Enter anywhere in the entry (a multi-line field keeps Enter for its lines). A button
    // made default the Qt way (QPushButton::setDefault) counts as declared. A destructive dialog
    // may declare its cancelling button instead: the keys then start there, and Enter undoes
    // nothing.
    void setDefaultButton(QAbstractButton* button);
    QAbstractButton* defaultButton() const;
    // An entry whose buttons confirm nothing (a viewer with 关闭, a list of choices) says so.
    void setNoDefaultButton() { m_noDefault = true; }
    // Whether the entry said what Enter does (the page check reports one with buttons that did not).
    bool declaresDefault() const { return m_noDefault || defaultButton(); }

Q_SIGNALS:
    // The answer is set; the presenter now removes the entry.
    void closed();

protected:
    // Where the panel sits inside the entry's rectangle.
    virtual QRect panelGeometry(const QRect& area) const = 0;
    // Where the keys start when the entry opens: its first field (or the list or grid it is for:
    // a picker opens on what it picks), else its default button, else its first control; null:
    // the entry itself.
    virtual QWidget* initialFocus() const;
    // The controls Tab reaches inside the entry, in order.
    QList<QWidget*> tabStops() const;
    // A field the user types or chooses in (not a button): a text field, a drop-down, a number
    // field, a list or grid of choices.
    static bool isInputField(const QWidget* w);
    // Esc or a click on the scrim: dismiss() unless a subclass answers otherwise.
    virtual void cancelRequested() { dismiss(); }
    virtual bool hasScrim() const { return true; }
    // Corner radii of the panel: top-left, top-right, bottom-right, bottom-left; a dialog's
    // (14, or the scoped theme's).
    virtual std::array<qreal, 4> panelRadii() const;

    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* e) override;

private:
    friend class OverlayHost;
    bool holdWork() final;
    void releaseWork() final;
    void busyChanged();

    void resolve(std::optional<QVariant> value, bool announce);
    void placePanel();

    std::shared_ptr<overlay_detail::ResultState> m_state;
    QWidget* m_panel;
    QPointer<QAbstractButton> m_defaultButton;
    std::shared_ptr<const ScopedTheme> m_theme;
    bool m_barrierDismissible = true;
    bool m_blocksBack = false;
    bool m_noDefault = false;
    int m_busy = 0;
    int m_held = 0;
    bool m_pushed = false;
    QPointer<QAbstractButton> m_cancelButton;
};

// A banner that places itself (it draws a shadow beyond its box, slides in and out, and shows
// and hides itself): the host hands it the box's place instead of setting its geometry.
class APP_EXPORT SelfPlacingBanner {
public:
    virtual ~SelfPlacingBanner() = default;
    // The box's place in window coordinates; its height from heightForWidth/sizeHint.
    virtual void placeBox(const QRect& box) = 0;
};

class APP_EXPORT OverlayHost : public QObject, public EntryHost {
    Q_OBJECT
public:
    // Usually reached through of(); one host per top-level window.
    explicit OverlayHost(QWidget* window);
    ~OverlayHost() override;

    // The host of `widget`'s top-level window, created on first use.
    static OverlayHost* of(QWidget* widget);
    QWidget* window() const { return m_window; }

    // Shows `entry` on top of the stack and takes ownership (the entry is deleted once
    // closed). Returns the entry's result.
    OverlayResult push(OverlayEntry* entry);
    QList<OverlayEntry*> entries() const;
    OverlayEntry* top() const;
    // The back action: dismisses the top entry; false when there is none or it blocks back.
    bool pop();
    // Dismisses every entry, top first.
    void clear();
    void setEntryPresenter(EntryPresenter* presenter) override;
    EntryPresenter* entryPresenter() const { return m_presenter; }

    SnackBarQueue* snackBars() const { return m_snackBars; }
    // A non-modal widget along the top edge (12 px in from the sides, 6 from the top), its
    // height from heightForWidth/sizeHint. The host takes ownership; null removes it. A
    // SelfPlacingBanner is given its place and shows itself.
    void setBanner(QWidget* banner);
    QWidget* banner() const { return m_banner; }
    // Always above everything else; it places itself. The host takes ownership.
    void setTopmost(QWidget* widget);
    QWidget* topmost() const { return m_topmost; }

    // Places the layers again (the window resized, or a layer's size changed).
    void relayout();
    // Room along the window's edges that belongs to no page (the assistant's rail): entries,
    // the banner and snack bars keep to the rest, the page area.
    void setPageMargins(const QMargins& margins);
    QRect pageArea() const;

Q_SIGNALS:
    void entriesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restack();
    void scheduleRestack();
    void onEntryClosed(OverlayEntry* entry);

    QWidget* m_window;
    QList<QPointer<OverlayEntry>> m_entries;
    QHash<OverlayEntry*, QPointer<QWidget>> m_focusBefore;
    EntryPresenter* m_presenter = nullptr;
    SnackBarQueue* m_snackBars;
    QPointer<QWidget> m_banner;
    QPointer<QWidget> m_topmost;
    QMargins m_pageMargins;
    bool m_restackPending = false;
    bool m_restacking = false;
};
