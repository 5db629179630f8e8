#pragma once
// What the two record lists of the managers share: the filter chip with its drop-down menu,
// the tappable list card, and the danger snack of a failed load.
#include "app_export.h"
#include "widgets/ui/overlay_host.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <optional>

class QPushButton;

// A filter chip: inactive (surface2, outline, drop-down arrow) or active (gold tint, gold
// outline, close mark). A plain chip takes no taps.
class APP_EXPORT RecordFilterChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit RecordFilterChip(const QString& text, QWidget* parent = nullptr);
    void setLook(const QString& text, bool active, bool tappable);
    bool isActive() const { return m_active; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_active = false;
};

// The menu a chip drops: one row per choice; answers the chosen index.
class APP_EXPORT RecordFilterMenu : public OverlayEntry {
    Q_OBJECT
public:
    RecordFilterMenu(QWidget* anchor, const QStringList& choices, QWidget* parent = nullptr);
    QList<QPushButton*> choiceButtons() const { return m_buttons; }

protected:
    QRect panelGeometry(const QRect& area) const override;
    bool hasScrim() const override { return false; }
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<QWidget> m_anchor;
    QList<QPushButton*> m_buttons;
};

// Drops the menu under `chip`; the chosen index, or none.
APP_EXPORT QCoro::Task<std::optional<int>> pickRecordFilter(QWidget* chip, QStringList choices);

// A list card (surface fill, border at 50 %, a chevron at the right end) that a click or
// Enter opens.
class APP_EXPORT RecordListCard : public QWidget {
    Q_OBJECT
public:
    explicit RecordListCard(QWidget* parent = nullptr);

Q_SIGNALS:
    void activated();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
};

// "<prefix><message>" on the danger colour.
APP_EXPORT void showRecordFailure(QWidget* page, const QString& prefix, const QString& message);
