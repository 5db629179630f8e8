/*
 * Supplies requisition cards with a flat list model, an amount text and a painted status pill, and
 * sends the decision to issue or reject a requisition. The model keeps its own list and announces
 * a full reset whenever it is replaced. The decision does not touch the model; it reports back
 * through its result and the failure callback.
 */
#include "pages/inspection/requisition_list.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "providers/inspection_provider.h"
#include "state/store.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

RequisitionListModel::RequisitionListModel(std::function<QString(const PartRequisition&)> spoken, QObject* parent)
    : QAbstractListModel(parent), m_spoken(std::move(spoken))
{
}

void RequisitionListModel::setRequisitions(const QList<PartRequisition>& requisitions)
{
    // The assignment must stay between the two reset calls, or views would go on using indexes
    // into the old list.
    beginResetModel();
    m_items = requisitions;
    endResetModel();
}

int RequisitionListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant RequisitionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const PartRequisition& r = m_items[index.row()];
    if (role == Qt::DisplayRole)
        return r.partName.value_or(QString());
    // Calls m_spoken without testing it, so the constructor must be given a callable function.
    if (role == Qt::AccessibleTextRole)
        return m_spoken(r);
    return {};
}

QString requisitionAmount(const PartRequisition& r)
{
    return QString::number(r.quantity) + r.unit.value_or(QStringLiteral("个"));
}

int paintRequisitionStatus(QPainter& p, const QRect& line, const QString& label, const QColor& color, qreal fillAlpha,
                           qreal borderAlpha)
{
    const QFont font = appFont(11, QFont::DemiBold);
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(label) + 16;
    const int height = fm.height() + 6;
    // QRect::right() is one less than the true edge. For a line at 0 with width 100 and a pill 40
    // wide, 99 + 1 - 40 puts the box at 60, ending at 100.
    const QRectF box(line.right() + 1 - width, line.center().y() + 1 - height / 2.0, width, height);
    QColor fill = color, border = color;
    fill.setAlphaF(fillAlpha);
    border.setAlphaF(borderAlpha);
    QPainterPath path;
    // The half-pixel inset keeps the 1-pixel border inside the box.
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, fill);
    if (borderAlpha > 0)
        p.strokePath(path, QPen(border, 1));
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, label);
    p.restore();
    return width;
}

#include "moc_requisition_list.cpp"

QCoro::Task<bool> decideRequisition(QWidget* page, Store& store, qint64 id, bool issue,
                                    std::function<void(const QString&)> failed)
{
    // The page may be destroyed during the await; the QPointer then turns null, and neither
    // outcome is reported.
    QPointer<QWidget> open(page);
    InspectionActions& actions = store.read(inspectionActionsProvider);
    std::optional<QString> failure;
    try {
        if (issue)
            co_await actions.confirmRequisition(id);
        else
            co_await actions.rejectRequisition(id);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!open)
        co_return false;
    if (failure) {
        failed(*failure);
        co_return false;
    }
    co_return true;
}
