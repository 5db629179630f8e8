/*
 * Builds the dialogs that create a task and show an existing one, and runs their requests as
 * coroutines spawned on the dialog. Creation input lives in the widgets plus two optional dates,
 * which requestBody() folds into one TaskDraft at the moment of sending. Creating and deleting
 * share one path: disable the pressed button, obtain the change from the store's task actions, and
 * hand it to finishTaskChange. A status choice sends nothing here but goes to the caller's
 * callback. Since a dialog can vanish while a request is under way, coroutines hold a QPointer to
 * it and check it after waiting, before touching a member or child widget.
 */
#include "pages/task/task_dialogs.h"

#include "theme/app_theme.h"
#include "core/clock.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/task/task_board_parts.h"
#include "providers/auth_provider.h"
#include "providers/task_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/date_filter_button.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Usual limits of the date picker; pickerRange() passes them on together with the preselected day.
const QDate kTaskPickerFirst(2020, 1, 1);
const QDate kTaskPickerLast(2030, 1, 1);
// Shared by the constructor and loadAssignees(), which appends the failure note to this same text.
const char* const kAssigneeHint = "派发给（不选=个人任务）";

// `role` lands in the "fg" property as a colour role name, not as a colour value. lines() relies
// on body lines being made here, because it casts them back to QLabel.
QLabel* taskDialogLine(const QString& text, const char* role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(appFont(14));
    label->setProperty("fg", QString::fromLatin1(role));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A coloured dot for a label colour entry.
QIcon taskColorDot(const QString& hex)
{
    QPixmap dot(16, 16);
    // A fresh QPixmap has undefined content, so it is cleared before the circle is drawn; the
    // corners stay transparent.
    dot.fill(Qt::transparent);
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(hex));
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return QIcon(dot);
}

// An unset day becomes an empty string, which is how the draft and the date buttons express "no
// date". A set day is formatted as its midnight.
QString taskDateText(const std::optional<QDate>& day)
{
    return day ? TimeFmt::date(QDateTime(*day, QTime(0, 0))) : QString();
}

} // namespace

// Awaits a change whose button the caller disabled: the dialog closes once the server took it;
// a failure says why and leaves the dialog open, its button enabled again.
QCoro::Task<void> finishTaskChange(QPointer<ModalDialog> dialog, QPushButton* button, QCoro::Task<void> change)
{
    // Failure arrives as a message rather than an exception; an empty optional means success.
    const std::optional<QString> failure = co_await runDialogRequest(dialog.data(), std::move(change));
    // The button is a plain pointer to a child of the dialog, so it may be touched only after this
    // check.
    if (!dialogStillOpen(dialog))
        co_return;
    button->setEnabled(true);
    if (failure) {
        showDangerSnackBar(dialog, *failure);
        co_return;
    }
    dialog->finish(true);
}

// ---- creation -------------------------------------------------------------------------------

TaskCreateDialog::TaskCreateDialog(Store& store, bool canAssign, QWidget* parent)
    : ModalDialog(QStringLiteral("新建任务"), parent), m_store(&store)
{
    setObjectName(QStringLiteral("taskCreateDialog"));
    m_title = new QLineEdit(panel());
    m_title->setObjectName(QStringLiteral("taskTitleField"));
    m_title->setPlaceholderText(QStringLiteral("标题（必填）"));
    m_title->setAccessibleName(QStringLiteral("标题"));
    m_title->setFont(appFont(14));
    m_title->setMinimumWidth(400);
    body()->addWidget(m_title);

    m_description = new QPlainTextEdit(panel());
    m_description->setObjectName(QStringLiteral("taskDescriptionField"));
    m_description->setPlaceholderText(QStringLiteral("详情"));
    m_description->setAccessibleName(QStringLiteral("详情"));
    // Tab moves on to the next field instead of typing a tab character into the description.
    m_description->setTabChangesFocus(true);
    m_description->setFont(appFont(14));
    // Three text lines plus 16 pixels: a line spacing of 20 gives a height of 76.
    m_description->setFixedHeight(QFontMetrics(m_description->font()).lineSpacing() * 3 + 16);
    body()->addWidget(m_description);

    auto* dates = new QHBoxLayout;
    dates->setSpacing(10);
    m_start = new DateFilterButton(QStringLiteral("开始"), panel(), true);
    m_start->setObjectName(QStringLiteral("taskStartDate"));
    m_due = new DateFilterButton(QStringLiteral("截止"), panel(), true);
    m_due->setObjectName(QStringLiteral("taskDueDate"));
    dates->addWidget(m_start, 1);
    dates->addWidget(m_due, 1);
    body()->addLayout(dates);
    // The flag passed to pickDate() selects the date as well as the button: false is the start,
    // true the due date.
    connect(m_start, &QPushButton::clicked, this, [this] { spawn(this, pickDate(false)); });
    connect(m_due, &QPushButton::clicked, this, [this] { spawn(this, pickDate(true)); });

    auto* labelRow = new QHBoxLayout;
    labelRow->setSpacing(10);
    m_label = new QLineEdit(panel());
    m_label->setObjectName(QStringLiteral("taskLabelField"));
    m_label->setPlaceholderText(QStringLiteral("标签文字"));
    m_label->setAccessibleName(QStringLiteral("标签文字"));
    m_label->setFont(appFont(14));
    labelRow->addWidget(m_label, 1);
    m_color = new QComboBox(panel());
    m_color->setObjectName(QStringLiteral("taskLabelColor"));
    // The hex value travels as item data, and requestBody() reads it back from there; the name is
    // display text.
    for (const TaskLabelColor& c : taskLabelColors())
        m_color->addItem(taskColorDot(c.hex), c.name, c.hex);
    m_color->setCurrentIndex(0);
    m_color->setAccessibleName(QStringLiteral("标签颜色"));
    labelRow->addWidget(m_color);
    body()->addLayout(labelRow);
    addUnseenLabel(m_color, QStringLiteral("标签颜色"));

    // Without the right to assign, m_assignee stays null. loadAssignees() uses the box without a
    // null check, so it may be started only after the box exists.
    if (canAssign) {
        m_assignee = new QComboBox(panel());
        m_assignee->setObjectName(QStringLiteral("taskAssignee"));
        m_assignee->setPlaceholderText(QString::fromUtf8(kAssigneeHint));
        m_assignee->setAccessibleName(QStringLiteral("派发给"));
        m_assignee->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        body()->addWidget(m_assignee);
        addUnseenLabel(m_assignee, QStringLiteral("派发给"));
        spawn(this, loadAssignees());
    }

    // Cancelling carries false, while a completed change finishes the dialog with true, so the
    // caller can tell them apart.
    m_cancel = addButton(QStringLiteral("取消"), QVariant(false), DialogButton::Text);
    m_cancel->setObjectName(QStringLiteral("taskCreateCancel"));
    setCancelButton(m_cancel);
    m_create = addButton(QStringLiteral("创建"), [this] { spawn(this, create()); }, DialogButton::Filled);
    m_create->setObjectName(QStringLiteral("taskCreateButton"));
}

std::pair<QDate, QDate> TaskCreateDialog::pickerRange(QDate preselected)
{
    return pickerRangeHolding(kTaskPickerFirst, kTaskPickerLast, preselected);
}

TaskDraft TaskCreateDialog::requestBody() const
{
    TaskDraft draft;
    draft.title = m_title->text().trimmed();
    draft.description = m_description->toPlainText().trimmed();
    draft.startDate = taskDateText(m_startDate);
    draft.dueDate = taskDateText(m_dueDate);
    draft.label = m_label->text().trimmed();
    draft.labelColor = m_color->currentData().toString();
    // Index -1 means nobody was chosen, also while the people are loading or after that failed;
    // assigneeId is then left as TaskDraft initialises it.
    if (m_assignee && m_assignee->currentIndex() >= 0)
        draft.assigneeId = m_assignee->currentData().toLongLong();
    return draft;
}

QCoro::Task<void> TaskCreateDialog::pickDate(bool due)
{
    QPointer<TaskCreateDialog> self(this);
    // This refers to a member of the dialog, so it is valid only while the dialog lives. The check
    // after the wait must come before the write through it.
    std::optional<QDate>& picked = due ? m_dueDate : m_startDate;
    // The picker opens on the day chosen earlier, or on today when there is none.
    const QDate initial = picked.value_or(Clock::now().date());
    const auto [first, last] = pickerRange(initial);
    const std::optional<QDate> day = co_await showDatePicker(this, initial, first, last);
    // Leaving the picker without a day keeps the earlier choice.
    if (!self || !day)
        co_return;
    picked = *day;
    (due ? m_due : m_start)->setDate(taskDateText(picked));
}

QCoro::Task<void> TaskCreateDialog::loadAssignees()
{
    QPointer<TaskCreateDialog> self(this);
    // Held by value in the coroutine, so the call does not depend on the dialog outliving the
    // wait.
    TaskService service = m_store->read(taskServiceProvider);
    QList<TaskAssignee> people;
    bool failed = false;
    try {
        people = co_await service.getAssignees();
    } catch (...) {
        // Only noted here, so that failure and success both pass the check that the dialog still
        // exists before the box is touched.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        // The box stays empty and the create button is unaffected, so a personal task can still be
        // created.
        m_assignee->setPlaceholderText(QString::fromUtf8(kAssigneeHint) + QStringLiteral("，加载失败"));
        co_return;
    }
    for (const TaskAssignee& person : people) {
        // A person is chosen by id: one without a usable id cannot be handed a task.
        if (person.id)
            m_assignee->addItem(person.name, *person.id);
    }
    // Adding to an empty box picks the first entry: nobody is chosen until the user does.
    m_assignee->setCurrentIndex(-1);
}

QCoro::Task<void> TaskCreateDialog::create()
{
    // A title of blanks counts as empty, matching the trimming in requestBody().
    if (m_title->text().trimmed().isEmpty() || !m_create->isEnabled())
        co_return;
    // Disabled before the request leaves: a second press sends nothing.
    m_create->setEnabled(false);
    QPointer<ModalDialog> self(this);
    TaskActions& actions = m_store->read(taskActionsProvider);
    // The draft is taken from the fields now, so edits made while the request is under way do not
    // reach it.
    QCoro::Task<void> change = actions.create(requestBody());
    co_await finishTaskChange(self, m_create, std::move(change));
}

// ---- detail ---------------------------------------------------------------------------------

TaskDetailDialog::TaskDetailDialog(Store& store, const TaskItem& task,
                                   std::function<void(const QString& status)> onStatus, QWidget* parent)
    : ModalDialog(task.title, parent), m_store(&store), m_task(task)
{
    setObjectName(QStringLiteral("taskDetailDialog"));
    // Lines for absent data are left out entirely; the status line is there for any task.
    if (!task.description.isEmpty())
        m_lines << taskDialogLine(task.description, "text2", panel());
    m_lines << taskDialogLine(QStringLiteral("状态：") + task.statusLabel(), "text", panel());
    // One date is enough for the line, and the other side stays blank: a start without a due date
    // reads "2024-05-01 ~ ".
    if (!task.startDate.isEmpty() || !task.dueDate.isEmpty())
        m_lines << taskDialogLine(QStringLiteral("时间段：%1 ~ %2").arg(task.startDate, task.dueDate), "text2", panel());
    if (const std::optional<TaskBadge> badge = taskAssignerBadge(task.assignerRole))
        m_lines << taskDialogLine(QStringLiteral("来源：") + badge->text, "gold", panel());
    for (QWidget* line : std::as_const(m_lines))
        body()->addWidget(line);

    // One press sends and closes, the task's own status too: the entries are actions, the
    // checked one says where the task stands.
    auto* choice = new QHBoxLayout;
    choice->setSpacing(8);
    for (const TaskColumnSpec& spec : taskColumns()) {
        auto* entry = new QPushButton(spec.title, panel());
        // statusButton() finds the entry by this name, so both places must build it the same way.
        entry->setObjectName(QStringLiteral("taskStatus_") + spec.status);
        entry->setProperty("chip", true);
        entry->setCheckable(true);
        entry->setChecked(spec.status == task.status);
        entry->setAccessibleName(QStringLiteral("改为") + spec.title);
        if (entry->isChecked())
            entry->setAccessibleDescription(QStringLiteral("当前状态"));
        entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Copied because the handler runs long after the loop variable is gone.
        const QString status = spec.status;
        connect(entry, &QPushButton::clicked, this, [this, entry, status, onStatus] {
            // Qt toggles a checkable button before emitting clicked, so the mark is put back to
            // the task's real status. With a task in "doing", pressing "done" unchecks "done"
            // again, and pressing "doing" checks it again.
            entry->setChecked(status == m_task.status);
            onStatus(status);
            finish(status);
        });
        choice->addWidget(entry);
        m_statusButtons << entry;
    }
    body()->addLayout(choice);

    m_delete = addButton(QStringLiteral("删除"), [this] { spawn(this, deleteTask()); }, DialogButton::Danger);
    m_delete->setObjectName(QStringLiteral("taskDeleteButton"));
    m_close = addButton(QStringLiteral("关闭"), QVariant(false), DialogButton::Text);
    m_close->setObjectName(QStringLiteral("taskDetailClose"));
    setCancelButton(m_close);
    setDefaultButton(m_close); // beside 删除, Enter only closes
}

// Looks the entry up by object name and returns null for a status that has no column.
QPushButton* TaskDetailDialog::statusButton(const QString& status) const
{
    for (QPushButton* b : m_statusButtons)
        if (b->objectName() == QStringLiteral("taskStatus_") + status)
            return b;
    return nullptr;
}

QStringList TaskDetailDialog::lines() const
{
    QStringList out;
    // The cast holds because m_lines is filled solely from taskDialogLine().
    for (QWidget* line : m_lines)
        out << static_cast<QLabel*>(line)->text();
    return out;
}

QCoro::Task<void> TaskDetailDialog::deleteTask()
{
    // A disabled button means a deletion is already under way. finishTaskChange enables it again
    // if the request fails.
    if (!m_delete->isEnabled())
        co_return;
    m_delete->setEnabled(false);
    QPointer<ModalDialog> self(this);
    TaskActions& actions = m_store->read(taskActionsProvider);
    QCoro::Task<void> change = actions.deleteTask(m_task.id);
    co_await finishTaskChange(self, m_delete, std::move(change));
}

#include "moc_task_dialogs.cpp"
