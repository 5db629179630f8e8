#pragma once
// What the store's requisition history and a driver's own history share: the list model of
// their card views and the pieces their cards paint. Also the store's decision on a pending
// requisition, which the parts list and the requisition history both send.
#include "app_export.h"
#include "models/part.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QRect>
#include <QCoro/QCoroTask>
#include <functional>

class QPainter;
class QWidget;
class Store;

class APP_EXPORT RequisitionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // `spoken`: what a screen reader reads for a row (its card's texts in order).
    explicit RequisitionListModel(std::function<QString(const PartRequisition&)> spoken, QObject* parent = nullptr);

    void setRequisitions(const QList<PartRequisition>& requisitions);
    const QList<PartRequisition>& requisitions() const { return m_items; }
    const PartRequisition& requisition(int row) const { return m_items[row]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the part's name; accessible text: the whole card.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::function<QString(const PartRequisition&)> m_spoken;
    QList<PartRequisition> m_items;
};

// The quantity and its unit with no blank between them: "2个".
APP_EXPORT QString requisitionAmount(const PartRequisition& r);

// A status pill at the right end of `line`, vertically centred: the label in `color` on the
// colour at `fillAlpha`, with a border at `borderAlpha` (none at 0). Answers the pill's width.
APP_EXPORT int paintRequisitionStatus(QPainter& p, const QRect& line, const QString& label, const QColor& color,
                                      qreal fillAlpha, qreal borderAlpha);

// Issues (`issue`) or rejects the pending requisition `id`. Answers true when it went through and
// `page` is still open; on a failure `failed` gets the error's text (not once `page` is gone)
// and the answer is false.
APP_EXPORT QCoro::Task<bool> decideRequisition(QWidget* page, Store& store, qint64 id, bool issue,
                                               std::function<void(const QString&)> failed);
