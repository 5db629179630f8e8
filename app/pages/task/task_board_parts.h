#pragma once
// The pieces of the task board: its fixed tables (columns, assigner badges, label colours),
// the card with its check control and its drag, the ghost that follows the pointer, the
// columns with their drop areas, and the rows of the assigned list. Built from their inputs;
// they read the active palette when they paint.
#include "app_export.h"
#include "theme/color_constants.h"
#include "models/task.h"

#include <QAbstractButton>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <optional>

class ElidedLabel;
class Pill;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
struct User;

// ---- tables ----

struct TaskColumnSpec {
    QString status;
    QString title;
    QString icon;
    ColorRole color;
};
// "待办", "进行中", "已完成", left to right.
APP_EXPORT const QList<TaskColumnSpec>& taskColumns();

struct TaskBadge {
    QString text;
    PaletteColor color;
};
// The badge of the role that handed the task over; none for any other role and for none.
APP_EXPORT std::optional<TaskBadge> taskAssignerBadge(const std::optional<QString>& role);

struct TaskLabelColor {
    QString name;
    QString hex;
};
// The six colours the creation dialog offers, "红" first.
APP_EXPORT const QList<TaskLabelColor>& taskLabelColors();

// A label colour: the text after its first character read as one hexadecimal number, taken as
// red, green and blue at full opacity ("#fff" is 0x000fff, a dark blue). An empty text is the
// accent; a text that is not hexadecimal too, with a debug line saying so.
APP_EXPORT PaletteColor taskHexColor(const QString& labelColor);

// Leaders, department leaders, administrators and operators hand tasks to others.
APP_EXPORT bool canAssignTasks(const std::optional<User>& user);

// ---- card ----

// The card's round check control: a filled check for a done task, an empty circle otherwise.
// Checked while the task is done; a click does not change that (the board shows the server's
// status after its refetch).
class APP_EXPORT TaskCheckButton : public QAbstractButton {
    Q_OBJECT
public:
    TaskCheckButton(const TaskItem& task, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {}
};

// One task of "我的任务". A click opens the task; pressing and moving the pointer drags it at
// once (no long press): the card stays in place at 30 % while the page moves a ghost with the
// pointer, and a release ends the drag instead of clicking.
class APP_EXPORT TaskCard : public QAbstractButton {
    Q_OBJECT
public:
    TaskCard(const TaskItem& task, QWidget* parent = nullptr);

    const TaskItem& task() const { return m_task; }
    TaskCheckButton* checkButton() const { return m_check; }
    ElidedLabel* titleLabel() const { return m_title; }
    // The alert strip's colour; none without one.
    std::optional<ColorRole> stripColor() const;
    // Present only when the task has that line.
    QWidget* dueLine() const { return m_due; }
    // The due line's colour: danger when late, warning when due today, text otherwise.
    ColorRole dueColor() const;
    Pill* badge() const { return m_badge; }
    Pill* labelChip() const { return m_labelChip; }
    QWidget* labelDot() const { return m_dot; }
    bool isDragged() const { return m_dragging; }

    // How far the pointer moves before a press becomes a drag: a trembling click stays a click.
    static constexpr int kDragSlop = 2;

Q_SIGNALS:
    // `grab`: where the card was pressed, in its own coordinates.
    void dragStarted(QPoint grab);
    void dragMoved(QPoint globalPos);
    void dragEnded(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void endDrag();

    TaskItem m_task;
    TaskCheckButton* m_check;
    ElidedLabel* m_title;
    QWidget* m_due = nullptr;
    Pill* m_badge = nullptr;
    Pill* m_labelChip = nullptr;
    QWidget* m_dot = nullptr;
    QPoint m_pressPos;
    bool m_pressing = false;
    bool m_dragging = false;
};

// What follows the pointer during a drag: the title alone on a 210 px card with a shadow.
// Takes no mouse events.
class APP_EXPORT TaskDragGhost : public QWidget {
    Q_OBJECT
public:
    TaskDragGhost(const QString& title, QWidget* parent);
    QString title() const;
    // The card inside the room its shadow takes.
    QRect cardRect() const;

    static constexpr int kCardWidth = 210;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ElidedLabel* m_title;
};

// ---- columns ----

// A column's list of cards under its header, outlined; lit in the accent while a dragged card
// hovers over its column.
class APP_EXPORT TaskDropArea : public QWidget {
    Q_OBJECT
public:
    explicit TaskDropArea(QWidget* parent = nullptr);
    QVBoxLayout* cardColumn() const { return m_cards; }
    QScrollArea* scrollArea() const { return m_scroll; }
    void setHovered(bool hovered);
    bool isHovered() const { return m_hovered; }
    // The inbox hint in place of the cards.
    void setEmpty(bool empty);
    bool showsEmptyHint() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QScrollArea* m_scroll;
    QVBoxLayout* m_cards;
    QStackedLayout* m_stack;
    QWidget* m_hint;
    bool m_hovered = false;
    bool m_empty = true;
};

// A board column: the header (icon, title, count) over its drop area. A column with a limit
// shows that many cards until it is expanded, with "展开全部 <n> 条" below them; once expanded
// it stays so for the column's life.
class APP_EXPORT TaskColumn : public QWidget {
    Q_OBJECT
public:
    TaskColumn(const TaskColumnSpec& spec, std::optional<int> limit, QWidget* parent = nullptr);

    const TaskColumnSpec& spec() const { return m_spec; }
    TaskDropArea* dropArea() const { return m_drop; }
    // Replaces the cards (the column takes them); the header counts all of them.
    void setCards(const QList<TaskCard*>& cards);
    QList<TaskCard*> cards() const { return m_cardList; }
    QList<TaskCard*> shownCards() const;
    QString countText() const;
    QPushButton* expandButton() const { return m_expand; }
    bool isExpanded() const { return m_expanded; }
    void setDropHeight(int height);

    static constexpr int kWidth = 230;

private:
    void apply();

    TaskColumnSpec m_spec;
    std::optional<int> m_limit;
    Pill* m_count;
    TaskDropArea* m_drop;
    QPushButton* m_expand;
    QList<TaskCard*> m_cardList;
    bool m_expanded = false;
};

// ---- assigned list ----

// One task handed to somebody else: its status mark, title and label dot, "派给：<name> · <status>"
// and the due text at the right. Reacts to no tap.
class APP_EXPORT TaskAssignedRow : public QWidget {
    Q_OBJECT
public:
    explicit TaskAssignedRow(const TaskItem& task, QWidget* parent = nullptr);
    const TaskItem& task() const { return m_task; }
    QString assigneeLine() const;
    // Danger when late, warning when due today, secondary text otherwise.
    ColorRole dueColor() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TaskItem m_task;
    QWidget* m_due;
};
