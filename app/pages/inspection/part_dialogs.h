#pragma once
// The store managers' dialogs over the parts list: the part form (add or edit), the stock-take
// adjustment, the restock and the low-stock thresholds. The page runs the writes the first
// three ask for; the threshold dialog saves its rows itself.
#include "app_export.h"
#include "models/part.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <optional>

class NoticeBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Store;

class APP_EXPORT PartFormDialog : public ModalDialog {
    Q_OBJECT
public:
    // Add mode without a part (the code field starts with `codeHint`), edit mode with one.
    PartFormDialog(std::optional<PartItem> part, const QString& codeHint, QWidget* parent = nullptr);

    bool isEdit() const { return m_part.has_value(); }
    const std::optional<PartItem>& part() const { return m_part; }

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* codeField() const { return m_code; }
    QLineEdit* quantityField() const { return m_quantity; } // null in edit mode
    QLineEdit* unitField() const { return m_unit; }
    QLineEdit* priceField() const { return m_price; }
    QLineEdit* remarkField() const { return m_remark; }
    QLabel* stockLine() const { return m_stock; } // null in add mode
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Edit mode only; they stay enabled while a save runs.
    QPushButton* statusButton() const { return m_status; }
    QPushButton* adjustButton() const { return m_adjust; }
    QPushButton* deleteButton() const { return m_delete; }

    // The save button while the page's request runs (the entry itself is busy meanwhile).
    void setSaving(bool saving);
    // None hides the box.
    void setError(const std::optional<QString>& text);
    std::optional<QString> error() const;

private:
    std::optional<PartItem> m_part;
    QLineEdit* m_name;
    QLineEdit* m_code;
    QLineEdit* m_quantity = nullptr;
    QLineEdit* m_unit;
    QLineEdit* m_price;
    QLineEdit* m_remark;
    QLabel* m_stock = nullptr;
    NoticeBox* m_error;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QPushButton* m_status = nullptr;
    QPushButton* m_adjust = nullptr;
    QPushButton* m_delete = nullptr;
};

class APP_EXPORT PartAdjustDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit PartAdjustDialog(const PartItem& part, QWidget* parent = nullptr);

    const PartItem& part() const { return m_part; }
    bool isGain() const;
    QPushButton* lossChip() const { return m_loss; }
    QLineEdit* amountField() const { return m_amount; }
    QLineEdit* reasonField() const { return m_reason; }
    QPushButton* confirmButton() const { return m_confirm; }

private:
    PartItem m_part;
    QPushButton* m_gain;
    QPushButton* m_loss;
    QLineEdit* m_amount;
    QLineEdit* m_reason;
    QPushButton* m_confirm;
};

class APP_EXPORT PartRestockDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit PartRestockDialog(const PartItem& part, QWidget* parent = nullptr);

    const PartItem& part() const { return m_part; }
    QLineEdit* quantityField() const { return m_quantity; }
    QLineEdit* unitField() const { return m_unit; }
    QLineEdit* priceField() const { return m_price; }
    QPushButton* confirmButton() const { return m_confirm; }

private:
    PartItem m_part;
    QLineEdit* m_quantity;
    QLineEdit* m_unit;
    QLineEdit* m_price;
    QPushButton* m_confirm;
};

// One row per part visible when it opened. Each row saves alone; a saved value marks the row
// at once. Closing it is the page's cue to reload the list and the totals.
class APP_EXPORT PartThresholdDialog : public ModalDialog {
    Q_OBJECT
public:
    PartThresholdDialog(Store& store, QList<PartItem> parts, QWidget* parent = nullptr);

    int rowCount() const { return int(m_parts.size()); }
    QLineEdit* field(qint64 partId) const { return m_fields.value(partId); }
    QPushButton* saveButton(qint64 partId) const { return m_saves.value(partId); }
    QLabel* fieldError(qint64 partId) const { return m_errors.value(partId); }
    QWidget* row(qint64 partId) const { return m_rows.value(partId); }
    // The row's marking: the saved value, else the part's own threshold.
    bool isLow(qint64 partId) const;
    std::optional<qint64> savedThreshold(qint64 partId) const;
    QPushButton* closeButton() const { return m_close; }

    QCoro::Task<void> save(qint64 partId);

private:
    void markRow(const PartItem& part);

    Store* m_store;
    QList<PartItem> m_parts;
    QHash<qint64, QLineEdit*> m_fields;
    QHash<qint64, QPushButton*> m_saves;
    QHash<qint64, QLabel*> m_errors;
    QHash<qint64, QLabel*> m_stockLines;
    QHash<qint64, QWidget*> m_rows;
    QHash<qint64, qint64> m_saved;
    QPushButton* m_close;
};
