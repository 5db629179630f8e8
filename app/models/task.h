#pragma once
// Personal board tasks as the server sends them, with the due-date rules the board shows.
// The server decides which tasks each user sees and which status a new one gets; the client
// only reads them and changes a task's status.
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <optional>

struct APP_EXPORT TaskItem {
    qint64 id = 0;
    QString title;
    QString description;
    QString status = QStringLiteral("todo"); // "todo", "doing", "done"; others are kept as sent
    QString startDate;                       // "yyyy-MM-dd" as stored; "" without one
    QString dueDate;                         // the same; compared as text with today's date
    QString label;
    QString labelColor;                      // "#rrggbb" as chosen at creation; "" without one
    std::optional<QString> assignerRole;     // none on a task its owner created
    std::optional<QString> assigneeName;
    QString createdAt;                       // as the server writes it

    // Texts take the text form of whatever value stands under their key; "id", "assignee_id"
    // and "assigner_id" must be numbers or null, or the record fails to read.
    static TaskItem fromJson(const Json& json);
    // A server list in its order: null is the empty list; a value that is no list, an element
    // that is no object or one unreadable record fails it all.
    static QList<TaskItem> listFromJson(const Json& data);

    // "待办", "进行中", and "已完成" for every other code.
    static QString statusLabelOf(const QString& status);
    QString statusLabel() const { return statusLabelOf(status); }
    // Only "done" counts as done here: a task of an unknown status can still be due or late.
    bool isDueToday() const;
    bool isOverdue() const;
    // "今天", "明天", "昨天", "还有 n 天" (2 to 7), "已逾期 n 天", else the due date as sent; whatever
    // the status. Days count between local midnights of the date as written and of today.
    QString dueText() const;

    bool operator==(const TaskItem&) const = default;
};

// Someone a task can be handed to. The id takes any JSON number (a fraction is cut); one that is
// absent or of another type leaves the person without an id, who cannot be handed a task. The
// name is the text form of any value.
struct APP_EXPORT TaskAssignee {
    std::optional<qint64> id;
    QString name;

    static TaskAssignee fromJson(const Json& json);
    // Null is empty; a list element that is not an object, or anything but a list, fails.
    static QList<TaskAssignee> listFromJson(const Json& data);
    bool operator==(const TaskAssignee&) const = default;
};

// A new task as the create dialog sends it, every text as typed; nobody chosen sends no
// "assignee_id".
struct APP_EXPORT TaskDraft {
    QString title;
    QString description;
    QString startDate;
    QString dueDate;
    QString label;
    QString labelColor;
    std::optional<qint64> assigneeId;

    Json toJson() const;
};

// A task moved to another column: only its status is sent.
struct APP_EXPORT TaskStatusChange {
    QString status;

    Json toJson() const;
};
