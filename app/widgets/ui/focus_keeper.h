#pragma once
// Keeps the keyboard focus where the user can use it, for one window's overlay host:
// - the control that had the keys went away or was disabled, and the keys fell on the
//   assistant button or on nothing: they go back into the top page or dialog (its first
//   control);
// - the program took the keys from a control that is still there (a field after a choice):
//   Tab and Shift+Tab go on from that control, not from the top of the window;
// - Esc on the assistant button or where no control has the keys goes back as on a page.
// - Tab into a group of choices of which one is chosen (a QButtonGroup or auto-exclusive
//   buttons) lands on the chosen one, as it does in Qt's radio groups.
// - a control that lost the keys to a redraw of its page (hidden while its card was rebuilt,
//   disabled while its request ran, deleted and made anew under the same objectName) takes
//   them back when it, or its successor, shows again, as long as they still lie where the
//   kit put them meanwhile: every redraw keeps the keys, not only a reload.
// - the window left for another (a file picker) and come back to: the keys are where they
//   were when it was left, not wherever Qt guesses on its return.
// The assistant keeps itself last in the Tab order.
#include "app_export.h"

#include <QObject>
#include <QPointer>
#include <QString>

class OverlayHost;
class QWidget;

class APP_EXPORT FocusKeeper : public QObject {
    Q_OBJECT
public:
    explicit FocusKeeper(OverlayHost* host);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged(QWidget* old, QWidget* now);
    void checkLost();
    void refocus();
    bool onAssistant(const QWidget* w) const;
    bool inWindow(const QObject* o) const;
    // The next (or previous) control Tab would reach from `from` in the top page or dialog.
    QWidget* stopAfter(QWidget* from, bool next) const;
    // The keys left `old` because it went (hidden, disabled, deleted), not by the user.
    void displaced(QWidget* old);
    // `w` (shown or enabled again) is the displaced control or its successor: it gets the keys
    // back once things settle, if nobody moved them meanwhile.
    void offerBack(QWidget* w);
    void giveBack();
    // Moves the keys as the kit, not as the user: the displaced control is still waited for.
    void placeKeys(QWidget* w, Qt::FocusReason reason);

    OverlayHost* m_host;
    QPointer<QWidget> m_lost;     // the control that had the keys before nothing had them
    QPointer<QWidget> m_current;  // the control that has the keys, until focusChanged says otherwise
    bool m_tabbing = false;       // a Tab key of the user's is being handled
    bool m_checkPending = false;

    // The control that lost the keys to a redraw, its name, the page it was in, and where the
    // keys went meanwhile (null: nowhere yet).
    struct Displaced {
        QPointer<QWidget> control;
        QString name;
        QString parentName; // a successor sits in a parent of the same name (one row of chips, not another)
        QPointer<QWidget> page;
        QPointer<QWidget> placed;
        bool tookKeys = false;
        bool active = false;
    } m_displaced;
    QPointer<QWidget> m_offered;
    QPointer<QWidget> m_leftOn; // the control that had the keys when the window was left
    bool m_placing = false; // the kit itself moves the keys
};
