#pragma once
// The entries of the kanban board's sections: busy, idle, repairing and on-leave vehicles and
// drivers, and the application awaiting assignment. Only busy and pending entries react to taps.
#include "app_export.h"
#include "theme/color_constants.h"
#include "models/machinery.h"
#include "widgets/ui/painted_text.h"

#include <QAbstractButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QPushButton;
class Router;

// ---- entries ----

// A busy entry's card: icon badge, title over subtitle, the tag "忙碌", a chevron; the whole
// card is one button.
class APP_EXPORT KanbanEntryShell : public QAbstractButton {
    Q_OBJECT
public:
    KanbanEntryShell(QWidget* parent = nullptr);
    QString subtitle() const;

protected:
    // Builds the row; the title is `bold` followed by `small` in secondary type.
    void build(const QString& icon, PaletteColor color, const QString& bold, const QString& small,
               const QString& subtitle, std::function<void()> onTap);
    void paintEvent(QPaintEvent*) override;

private:
    PaletteColor m_color;
    PaintedText* m_subtitle = nullptr;
};

// "驾驶员 <name>  ·  地点 <place>  ·  <purpose>" and "车辆 <plate>  ·  ...", "—" for a missing name.
APP_EXPORT QString kanbanBusyVehicleSubtitle(const KanbanTask& task);
APP_EXPORT QString kanbanBusyDriverSubtitle(const KanbanTask& task);

// Nothing at all (zero size) for a vehicle or driver without a current task.
class APP_EXPORT KanbanBusyVehicleEntry : public KanbanEntryShell {
    Q_OBJECT
public:
    KanbanBusyVehicleEntry(const KanbanVehicle& vehicle, Router* router, QWidget* parent = nullptr);
};

class APP_EXPORT KanbanBusyDriverEntry : public KanbanEntryShell {
    Q_OBJECT
public:
    KanbanBusyDriverEntry(const KanbanDriver& driver, Router* router, QWidget* parent = nullptr);
};

// The avatar's gradient row (code-unit sum modulo 4) and letter ("?" for an empty name).
APP_EXPORT int nameAvatarRow(const QString& name);
APP_EXPORT QString nameAvatarLetter(const QString& name);

class APP_EXPORT NameAvatar : public QWidget {
    Q_OBJECT
public:
    explicit NameAvatar(const QString& name, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_name;
};

// A faint row card: leading piece, title over subtitle, a pill with a dot. No taps.
class APP_EXPORT KanbanIdleRow : public QWidget {
    Q_OBJECT
public:
    KanbanIdleRow(QWidget* leading, const QString& title, const QString& subtitle, const QString& pill,
                  PaletteColor pillColor, QWidget* parent = nullptr);
    QString subtitle() const { return m_subtitle; }
    QString pill() const { return m_pill; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_subtitle;
    QString m_pill;
};

class APP_EXPORT KanbanIdleVehicleEntry : public KanbanIdleRow {
    Q_OBJECT
public:
    explicit KanbanIdleVehicleEntry(const KanbanVehicle& vehicle, QWidget* parent = nullptr);
};

class APP_EXPORT KanbanIdleDriverEntry : public KanbanIdleRow {
    Q_OBJECT
public:
    explicit KanbanIdleDriverEntry(const KanbanDriver& driver, QWidget* parent = nullptr);
};

// Two columns of warning pills with a wrench; nothing for no texts.
class APP_EXPORT KanbanRepairingRow : public QWidget {
    Q_OBJECT
public:
    explicit KanbanRepairingRow(const QStringList& texts, QWidget* parent = nullptr);
};

// Small info-coloured texts flowing in lines; nothing for no texts.
class APP_EXPORT KanbanLeaveRow : public QWidget {
    Q_OBJECT
public:
    explicit KanbanLeaveRow(const QStringList& texts, QWidget* parent = nullptr);
};

// An application awaiting assignment; the card and "指派" open its assignment.
class APP_EXPORT KanbanPendingEntry : public QAbstractButton {
    Q_OBJECT
public:
    KanbanPendingEntry(const MachineryApplication& application, Router* router, QWidget* parent = nullptr);
    QPushButton* assignButton() const { return m_assign; }
    PaletteColor urgencyColor() const { return m_urgencyColor; }
    PaletteColor borderColor() const { return m_border; }
    bool glows() const { return m_glow; }
    QString urgencyTag() const { return m_tag; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void styleAssign();

    PaletteColor m_urgencyColor;
    PaletteColor m_border;
    bool m_glow = false;
    QString m_tag;
    QPushButton* m_assign;
};
