#pragma once
// 导入基准数据: each vehicle's total repair and parts cost of a base year, typed row by row;
// importing has the server calculate the current month's budgets at once and hands that month
// back to the page that opened this one.
#include "app_export.h"
#include "navigation/router.h"
#include "models/budget.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class AppBar;
class PickerChip;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class APP_EXPORT BudgetImportPage : public QWidget {
    Q_OBJECT
public:
    explicit BudgetImportPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~BudgetImportPage() override;

    QString baseYear() const { return m_baseYear; }
    int rowCount() const { return int(m_rows.size()); }
    QLineEdit* plateInput(int row) const { return m_rows[row].plate; }
    QLineEdit* totalInput(int row) const { return m_rows[row].total; }
    QToolButton* removeButton(int row) const { return m_rows[row].remove; }
    void addRow();
    void removeRow(int row);
    // Only ledger managers may.
    void startImport();

    AppBar* appBar() const { return m_bar; }
    QPushButton* importButton() const { return m_import; }
    PickerChip* yearChip() const { return m_yearChip; }
    QPushButton* addRowButton() const { return m_addRow; }

private:
    struct Row {
        QWidget* card;
        QLineEdit* plate;
        QLineEdit* total;
        QToolButton* remove;
    };

    bool canWrite() const;
    void renderAccess();
    void nameRows();
    QCoro::Task<void> pickYear();
    QCoro::Task<void> runImport(QString baseYear, QList<BaselineEntry> records);

    PageContext m_ctx;
    QString m_baseYear;
    QList<Row> m_rows;
    bool m_importing = false;

    AppBar* m_bar;
    QPushButton* m_import;
    PickerChip* m_yearChip;
    QVBoxLayout* m_rowColumn;
    QPushButton* m_addRow;
};
