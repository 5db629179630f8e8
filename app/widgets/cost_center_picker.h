#pragma once
// A text field with a drop-down list of the cost centres: the user types part of a code or a
// unit name and picks an entry; the form receives "<code> <name>" (or "" when the field is
// cleared with its clear button). Typing alone never reports anything.
#include "app_export.h"
#include "settings/cost_centers.h"

#include <QAbstractListModel>
#include <QLineEdit>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QListView;

// The entries the filter let through, in table order.
class APP_EXPORT CostCenterListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { CodeRole = Qt::UserRole + 1, NameRole };

    explicit CostCenterListModel(QObject* parent = nullptr);
    void setEntries(QList<CostCenter> entries);
    const QList<CostCenter>& entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<CostCenter> m_entries;
};

class APP_EXPORT CostCenterPicker : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(const QString&)>;

    // The table of this run (CostCenters::table()).
    explicit CostCenterPicker(Callback onSelected, QWidget* parent = nullptr);
    CostCenterPicker(Callback onSelected, QList<CostCenter> table, QWidget* parent = nullptr);

    // The entries of `table` that `query` finds, in table order: all for an empty query, else
    // those whose code contains the lowered query or whose lowered name does.
    static QList<CostCenter> filter(const QList<CostCenter>& table, const QString& query);
    static QString choiceText(const CostCenter& entry); // "<code> <name>"

    QLineEdit* field() const { return m_field; }
    QListView* list() const { return m_list; }
    QAction* clearAction() const { return m_clear; }
    const QList<CostCenter>& filtered() const { return m_model->entries(); }
    // The drop-down is on screen: the field has the focus and something matches.
    bool isListShown() const;

    // Chooses the entry at `row` of the filtered list, as a click on it does.
    void choose(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refilter();
    void updateList();
    void clearChoice();

    Callback m_onSelected;
    QList<CostCenter> m_table;
    QLabel* m_label;
    QLineEdit* m_field;
    QAction* m_clear;
    QWidget* m_listBox;
    QListView* m_list;
    CostCenterListModel* m_model;
    bool m_showList = false;
};
