#pragma once
// The machinery lists drawn by a delegate, one application a row: the model holds the
// applications as received, the view opens a row's application on a click, Enter or Space.
#include "app_export.h"
#include "models/machinery.h"

#include <QAbstractListModel>
#include <QListView>

class Router;

class APP_EXPORT ApplicationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setApplications(const QList<MachineryApplication>& applications);
    const QList<MachineryApplication>& applications() const { return m_applications; }

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the number; accessible text: accessibleText().
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    // What the row says to a screen reader: what it shows, line by line.
    virtual QString accessibleText(const MachineryApplication& a) const = 0;

private:
    QList<MachineryApplication> m_applications;
};

class APP_EXPORT ApplicationListView : public QListView {
    Q_OBJECT
public:
    // Takes `model`.
    ApplicationListView(ApplicationListModel* model, const QString& objectName, const QString& accessibleName,
                        QWidget* parent = nullptr);
    ApplicationListModel* applicationModel() const { return m_model; }
    // An opened row pushes its application's detail page on `router`.
    void pushDetailOnOpen(Router* router);

Q_SIGNALS:
    void opened(qint64 id);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    ApplicationListModel* m_model;
};
