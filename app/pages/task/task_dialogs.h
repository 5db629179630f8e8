#pragma once
// The task board's dialogs: creating a task, and a task's detail with its status choice and
// deletion. A change that fails shows its message in a snack bar and leaves the dialog open.
#include "app_export.h"
#include "models/task.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <functional>
#include <optional>

class DateFilterButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Store;

// "新建任务". The title has the keys when the dialog opens; "创建" does nothing while the trimmed
// title is empty and is disabled while the task is sent, so one press creates one task. The
// assignee choice is there only for users who may assign; its people are asked for as the
// dialog opens.
class APP_EXPORT TaskCreateDialog : public ModalDialog {
    Q_OBJECT
public:
    TaskCreateDialog(Store& store, bool canAssign, QWidget* parent = nullptr);

    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* descriptionField() const { return m_description; }
    DateFilterButton* startButton() const { return m_start; }
    DateFilterButton* dueButton() const { return m_due; }
    QLineEdit* labelField() const { return m_label; }
    QComboBox* colorChoice() const { return m_color; }
    // Null for users who may not assign.
    QComboBox* assigneeChoice() const { return m_assignee; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }

    // What "创建" sends now: dates as "yyyy-MM-dd" or "", "assignee_id" only once somebody is
    // chosen.
    TaskDraft requestBody() const;
    // The range the picker offers for a preselected day: 2020-01-01 to 2030-01-01, widened to
    // hold the day.
    static std::pair<QDate, QDate> pickerRange(QDate preselected);

private:
    QCoro::Task<void> pickDate(bool due);
    QCoro::Task<void> loadAssignees();
    QCoro::Task<void> create();

    Store* m_store;
    QLineEdit* m_title;
    QPlainTextEdit* m_description;
    DateFilterButton* m_start;
    DateFilterButton* m_due;
    QLineEdit* m_label;
    QComboBox* m_color;
    QComboBox* m_assignee = nullptr;
    QPushButton* m_create;
    QPushButton* m_cancel;
    std::optional<QDate> m_startDate;
    std::optional<QDate> m_dueDate;
};

// A task's title, description, status, dates and source; every status entry (the current one
// too) hands its code to `onStatus` and closes the dialog; "删除" deletes at once, without
// asking, and closes once the server took it.
class APP_EXPORT TaskDetailDialog : public ModalDialog {
    Q_OBJECT
public:
    TaskDetailDialog(Store& store, const TaskItem& task, std::function<void(const QString& status)> onStatus,
                     QWidget* parent = nullptr);

    // The entry of "todo", "doing" or "done"; checked for the task's own status.
    QPushButton* statusButton(const QString& status) const;
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* closeButton() const { return m_close; }
    // The body's lines as shown, top to bottom.
    QStringList lines() const;

private:
    QCoro::Task<void> deleteTask();

    Store* m_store;
    TaskItem m_task;
    QList<QPushButton*> m_statusButtons;
    QPushButton* m_delete;
    QPushButton* m_close;
    QList<QWidget*> m_lines;
};
