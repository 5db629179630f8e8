#pragma once
// The camera section's floating dock: a glass bar over the bottom of the shown branch with the
// four destinations and the scan action, a pill sliding to the highlighted slot, and the
// spacing pages keep free under it.
#include "app_export.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class GlassSurface;
class QVariantAnimation;

// The spacing around the dock. The bottom inset of the view (a phone's home indicator) is 0 on
// this desktop; `bottomInset` stands for it.
class APP_EXPORT FloatingDock {
public:
    FloatingDock() = delete;
    // From the dock's lower edge to the bottom of the view.
    static int bottomOf(const QWidget* context, int bottomInset = 0);
    // What a branch page keeps free at its bottom so its last content scrolls clear of the dock.
    static int reservedSpaceOf(const QWidget* context, int bottomInset = 0);
};

struct APP_EXPORT DockDestination {
    QString icon;
    QString selectedIcon;
    QString label;
    QString objectName; // of its slot
};

struct APP_EXPORT DockAction {
    QString icon;
    QString label;
    std::function<void()> onTap;
    QString objectName; // of its slot
};

// The four destinations in branch order: camera, photos, collage report, photo editing.
APP_EXPORT QList<DockDestination> cameraDockDestinations();

// One slot: the icon over the label; a button with its label and its selected (checked) state.
class APP_EXPORT DockItem : public QAbstractButton {
    Q_OBJECT
public:
    DockItem(QString icon, QString selectedIcon, const QString& label, QWidget* parent = nullptr);
    void setLook(bool selected, bool onCamera);
    bool isSelected() const { return isChecked(); }
    QString label() const { return text(); }
    // The icon and label colour now.
    QColor contentColor() const;
    QSize sizeHint() const override { return QSize(56, 60); }

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {} // only the bar decides what is selected

private:
    QString m_icon;
    QString m_selectedIcon;
    bool m_onCamera = false;
};

class APP_EXPORT FloatingDockBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 60;
    static constexpr qreal kRadius = 34;
    static constexpr int kSlideMs = 260;

    FloatingDockBar(QList<DockDestination> destinations, DockAction action, QWidget* parent = nullptr);

    // The shown branch, whether it is the camera, and whether scan mode is on.
    void setState(int currentIndex, bool onCamera, bool actionActive);
    int currentIndex() const { return m_currentIndex; }
    bool onCamera() const { return m_onCamera; }
    bool actionActive() const { return m_actionActive; }
    // The action's slot while actionActive, else currentIndex.
    int highlightedSlot() const;
    // Where the pill is now, in slots (fractional while it slides).
    qreal pillPosition() const { return m_pill; }
    QColor pillColor() const;
    // The four destinations' slots, then the action's.
    DockItem* slot(int index) const { return m_slots.value(index); }
    int slotCount() const { return int(m_slots.size()); }
    GlassSurface* glass() const { return m_glass; }

Q_SIGNALS:
    // A destination was tapped.
    void selected(int index);

private:
    friend class DockRow;
    void refresh();

    QList<DockDestination> m_destinations;
    DockAction m_action;
    QList<DockItem*> m_slots;
    GlassSurface* m_glass;
    QVariantAnimation* m_slide;
    int m_currentIndex = 0;
    bool m_onCamera = true;
    bool m_actionActive = false;
    qreal m_pill = 0;
};
