#pragma once
// The machinery lists drawn by a delegate, one application a row: the model holds the
// applications as received, the view opens a row's application on a click, Enter or Space;
// the area shows the list, or its empty text while there is no row.
#include "app_export.h"
#include "models/machinery.h"

#include <QAbstractListModel>
#include <QListView>

class QLabel;
class QStackedLayout;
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

private:
    ApplicationListModel* m_model;
};

// A list and, in its stead while it has no row, a centred empty text.
class APP_EXPORT ApplicationListArea : public QWidget {
    Q_OBJECT
public:
    // Takes `list`, whose opened rows push their detail on `router`. The empty text is named
    // `emptyName`.
    ApplicationListArea(ApplicationListView* list, Router* router, const QString& emptyText, const QString& emptyName,
                        QWidget* parent = nullptr);
    QLabel* emptyLabel() const { return m_empty; }

    // Puts `applications` in the list (only when they differ from its rows) and shows the list,
    // or the empty text when there are none.
    void showApplications(const QList<MachineryApplication>& applications);

private:
    QStackedLayout* m_stack;
    ApplicationListView* m_list;
    QLabel* m_empty;
};
