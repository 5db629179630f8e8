#pragma once
// KPI阈值配置: the global KPI thresholds ("__all__" rows) that award and deduct the ranking's
// points. Ledger managers edit the excellent and pass lines and their points in place; the
// table is built once per mode, so typing keeps every field's focus and text.
#include "app_export.h"
#include "navigation/router.h"
#include "models/ledger.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <array>

class AppBar;
class AsyncView;
class IconButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class APP_EXPORT ThresholdConfigPage : public QWidget {
    Q_OBJECT
public:
    // The four edited columns, left to right.
    enum class Column { UpperLimit, RewardPoints, LowerLimit, PenaltyPoints };

    explicit ThresholdConfigPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~ThresholdConfigPage() override;

    bool isEditing() const { return m_editing; }
    bool isSaving() const { return m_saving; }
    // The rows on screen: the "__all__" rows of the last load, kept as they were while editing.
    const QList<KpiThreshold>& rows() const { return m_rows; }
    const QList<KpiThreshold>& editList() const { return m_editList; }

    void startEditing();
    void cancelEditing();
    // Checks the fields, then sends the edit list; only ledger managers may.
    void startSave();

    AppBar* appBar() const { return m_bar; }
    IconButton* editButton() const { return m_edit; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }
    AsyncView* body() const { return m_body; }
    QLabel* emptyLabel() const { return m_empty; }
    // The field of a row and column while editing; null otherwise.
    QLineEdit* field(int row, Column column) const;
    // The error line under a field (hidden while the field reads as a number).
    QLabel* fieldError(int row, Column column) const;

private:
    struct FieldCell {
        QLineEdit* input = nullptr;
        QLabel* error = nullptr;
    };

    void render();
    void renderActions();
    void rebuildTable();
    QWidget* buildRow(int index, const KpiThreshold& row, QWidget* parent);
    QWidget* buildFieldCell(int index, Column column, const KpiThreshold& row, QWidget* parent);
    void fieldEdited(int index, Column column, const QString& text);
    void showFieldError(const FieldCell& cell, bool error);
    bool canEdit() const;

    QCoro::Task<void> save(QList<KpiThreshold> rows);

    PageContext m_ctx;
    bool m_editing = false;
    bool m_saving = false;
    QList<KpiThreshold> m_rows;
    QList<KpiThreshold> m_editList;
    // What the table shows now, so a reload with the same rows builds nothing.
    bool m_builtEditing = false;
    QList<KpiThreshold> m_builtRows;
    bool m_built = false;
    QList<std::array<FieldCell, 4>> m_fields;

    AppBar* m_bar;
    IconButton* m_edit;
    QPushButton* m_cancel;
    QPushButton* m_save;
    AsyncView* m_body;
    QStackedWidget* m_pages;
    QLabel* m_empty;
    QVBoxLayout* m_tableRows;
    QLabel* m_groupTitle;
};
