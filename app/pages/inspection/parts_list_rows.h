#pragma once
// The rows of "配件库存": the parts model behind the catalogue and its suggestions, the
// catalogue's painted rows with their buttons, and the suggestions' painted rows.
#include "app_export.h"
#include "models/part.h"

#include <QAbstractListModel>
#include <QListView>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class QPushButton;
class QStyledItemDelegate;

// The parts of a list view; the accessible text of a row is what its row shows.
class APP_EXPORT PartsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PartsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    void setParts(const QList<PartItem>& parts);
    const QList<PartItem>& parts() const { return m_parts; }
    const PartItem& part(int row) const { return m_parts[row]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The query the rows highlight (suggestions only).
    void setQuery(const QString& query) { m_query = query; }
    const QString& query() const { return m_query; }
    bool forSuggestions = false;

private:
    QList<PartItem> m_parts;
    QString m_query;
};

// The catalogue's rows, painted; their action buttons are real buttons laid over the rows in
// sight, and reach screen readers and the keyboard as the rows' buttons (RowButtons). Low
// rows' warning icons follow `pulse`.
class APP_EXPORT PartRowsView : public QListView {
    Q_OBJECT
public:
    enum class Role { None, Driver, Manager };
    explicit PartRowsView(QWidget* parent = nullptr);

    PartsModel* partsModel() const { return m_model; }
    void setParts(const QList<PartItem>& parts, Role role);
    Role role() const { return m_role; }
    // "领用", "入库" or "编辑" over `row`; null while out of sight or not offered.
    QPushButton* actionButton(int row, const QString& text) const;
    qreal pulse() const { return m_pulse; }
    void setPulse(qreal opacity);
    // Whether `row` carries the warning (low, not disabled).
    bool warns(int row) const;
    // "领用" for drivers; "入库" (not on a disabled part) and "编辑" for managers.
    QStringList actionsFor(const PartItem& part) const;
    // The room the row's buttons take at its right end.
    int actionsWidth(const PartItem& part) const;
    // The row's buttons and where they sit, in the viewport's coordinates.
    QList<std::pair<QString, QRect>> buttonRects(int row) const;

Q_SIGNALS:
    void actionRequested(qint64 partId, const QString& action);

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void placeButtons();

    PartsModel* m_model;
    Role m_role = Role::None;
    qreal m_pulse = 1.0;
    QList<QPushButton*> m_pool;
};

// One suggestion row's height, and the delegate that paints the suggestions of `model` in `view`
// (the name's match in bold, its initials, code and stock).
inline constexpr int kPartSuggestionRow = 52;
QStyledItemDelegate* newPartSuggestionDelegate(QListView* view, PartsModel* model);
