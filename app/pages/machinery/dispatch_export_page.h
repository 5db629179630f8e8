#pragma once
// "/machinery/dispatch-export": the dispatched applications of a date range, narrowed on the
// client to a vehicle number and type, previewed as a table and downloaded as a spreadsheet
// of the same filters.
#include "app_export.h"
#include "navigation/router.h"
#include "models/machinery.h"

#include <QAbstractTableModel>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QHeaderView>
#include <QTableView>
#include <optional>

class DateFilterButton;
class FilledActionButton;
class MachineryTextField;
class QComboBox;
class QLabel;
class QPushButton;

// The "作业时长" of a row without its "h": the settled hours with one decimal, else the
// planned span in whole minutes over 60 (negative when the end lies before the start), else
// "-" when either time is no date-time.
APP_EXPORT QString dispatchExportDuration(const MachineryApplication& a);

// The rows the query keeps, in the server's order: an assigned plate, then the plate holding
// the trimmed number (case-sensitive), then exactly the type; an empty number or type keeps all.
APP_EXPORT QList<MachineryApplication> dispatchExportRows(const QList<MachineryApplication>& received,
                                                          const QString& number, const QString& type);

class APP_EXPORT DispatchExportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    static const QStringList& headings();
    void setApplications(const QList<MachineryApplication>& applications);
    const QList<MachineryApplication>& applications() const { return m_applications; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Display and accessible text: the cell; foreground: its colour (the cost in danger).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<MachineryApplication> m_applications;
};

// The result table: every row on screen (the page scrolls), sideways scrolling when narrow.
class APP_EXPORT DispatchExportTable : public QTableView {
    Q_OBJECT
public:
    explicit DispatchExportTable(QWidget* parent = nullptr);
    DispatchExportModel* rowModel() const { return m_model; }
    // Height for the header and every row.
    void fitRows();

private:
    DispatchExportModel* m_model;
};

class APP_EXPORT DispatchExportPage : public QWidget {
    Q_OBJECT
public:
    explicit DispatchExportPage(const PageContext& ctx, QWidget* parent = nullptr);

    std::optional<QDate> startDate() const { return m_start; }
    std::optional<QDate> endDate() const { return m_end; }
    QString vehicleType() const { return m_type; }
    bool isLoading() const { return m_loading; }
    // None until a query succeeded.
    const std::optional<QList<MachineryApplication>>& results() const { return m_results; }

    // The user's actions, as the buttons start them; each completes when its work is over.
    QCoro::Task<void> pickDate(bool start);
    QCoro::Task<void> query();
    QCoro::Task<void> exportXlsx();
    // What a picked date does (the picker's answer).
    void setDate(bool start, std::optional<QDate> date);

    DateFilterButton* dateButton(bool start) const { return start ? m_startButton : m_endButton; }
    MachineryTextField* numberField() const { return m_number; }
    QComboBox* typeBox() const { return m_typeBox; }
    FilledActionButton* queryButton() const { return m_queryButton; }
    QWidget* resultArea() const { return m_resultArea; }
    QLabel* resultHeading() const { return m_resultHeading; }
    QPushButton* exportButton() const { return m_exportButton; }
    DispatchExportTable* table() const { return m_table; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void renderTypes();
    void renderResults();

    PageContext m_ctx;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    QString m_type;
    QStringList m_typeChoices;
    std::optional<QList<MachineryApplication>> m_results;
    bool m_loading = false;

    DateFilterButton* m_startButton;
    DateFilterButton* m_endButton;
    MachineryTextField* m_number;
    QComboBox* m_typeBox;
    FilledActionButton* m_queryButton;
    QWidget* m_resultArea;
    QLabel* m_resultHeading;
    QPushButton* m_exportButton;
    DispatchExportTable* m_table;
};
