#pragma once
// The last look at a check's readings before it is sent: a bottom sheet with one input per
// reading, checked when the driver confirms. The form writes the confirmed texts back into
// its own inputs and sends them.
//
//     const QList<InspectionConfirmField> fields{...}; // a named local: see the coroutine rules
//     std::optional<QStringList> values = co_await showInspectionConfirmSheet(this, fields, sub, title);
//     if (!values) co_return; // closed without confirming
#include "app_export.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class FilledActionButton;
class QAbstractButton;
class QLabel;
class QLineEdit;

// One reading to confirm. Callers set every flag.
struct APP_EXPORT InspectionConfirmField {
    // The warning for the input's current, untrimmed text, or none. It never blocks confirming.
    using LiveWarning = std::function<std::optional<QString>(const QString&)>;

    InspectionConfirmField(QString label, QString initial, bool numeric, bool integer, bool positive,
                           bool required, std::optional<QString> requiredMessage = std::nullopt,
                           std::optional<QString> hint = std::nullopt, LiveWarning liveWarning = nullptr);

    QString label; // also the start of the composed error texts, " *" included
    QString initial;
    bool numeric;  // only digits and "." can be typed
    bool integer;  // with numeric: only digits can be typed, and a whole number is required
    bool positive; // with numeric: the value must be greater than 0
    bool required;
    std::optional<QString> requiredMessage; // else "<label>不能为空"
    std::optional<QString> hint;
    LiveWarning liveWarning;
    // Checked last, on the trimmed text: the error that keeps the sheet open, or none.
    std::function<std::optional<QString>(const QString&)> validator;
};

class APP_EXPORT InspectionConfirmSheet : public BottomSheet {
    Q_OBJECT
public:
    InspectionConfirmSheet(QList<InspectionConfirmField> fields, QString subtitle, QString title,
                           QWidget* parent = nullptr);

    int fieldCount() const { return int(m_fields.size()); }
    QLineEdit* input(int i) const;
    // The error line under input i; hidden while the field has no error.
    QLabel* errorLine(int i) const;
    // The warning text under input i; null for a field without a warning function.
    QLabel* warningLine(int i) const;
    FilledActionButton* confirmButton() const { return m_confirm; }
    QAbstractButton* closeButton() const { return m_close; }

    // "确认提交": checks every field and closes with the trimmed texts when all are valid.
    void confirm();

private:
    struct Row {
        QLineEdit* input = nullptr;
        QLabel* error = nullptr;
        QWidget* warningRow = nullptr;
        QLabel* warning = nullptr;
    };

    QWidget* buildRow(int i, QWidget* parent);
    void showError(int i, const std::optional<QString>& error);
    void refreshWarnings();

    QList<InspectionConfirmField> m_fields;
    QList<Row> m_rows;
    FilledActionButton* m_confirm = nullptr;
    QAbstractButton* m_close = nullptr;
};

// The trimmed texts in field order; nothing when the sheet was closed or dismissed without
// confirming.
APP_EXPORT QCoro::Task<std::optional<QStringList>> showInspectionConfirmSheet(QWidget* context,
                                                                             QList<InspectionConfirmField> fields,
                                                                             QString subtitle, QString title);
