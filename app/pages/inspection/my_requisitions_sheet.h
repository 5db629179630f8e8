#pragma once
// "我的领用记录": a driver's own requisitions and how the store settled each, in a sheet over
// the parts list. It only reads; "parts_updated" keeps it current while it is open.
#include "app_export.h"
#include "providers/inspection_provider.h"
#include "widgets/ui/dialogs.h"

#include <QListView>

class AsyncView;
class EmptyState;
class QToolButton;
class RefreshButton;
class RequisitionListModel;
class Store;

class APP_EXPORT MyRequisitionsSheet : public BottomSheet {
    Q_OBJECT
public:
    static constexpr qreal kStartShare = 0.65;

    MyRequisitionsSheet(Store& store, qint64 userId, QWidget* parent = nullptr);

    qint64 userId() const { return m_userId; }
    // This user's requisitions of every date.
    RequisitionParams key() const { return RequisitionParams{std::nullopt, std::nullopt, m_userId}; }

    AsyncView* listArea() const { return m_view; }
    QListView* list() const { return m_list; }
    RequisitionListModel* listModel() const { return m_model; }
    EmptyState* emptyState() const { return m_empty; }
    RefreshButton* refreshButton() const { return m_refresh; }
    QToolButton* closeButton() const { return m_close; }

private:
    void render();

    Store& m_store;
    qint64 m_userId;
    AsyncView* m_view;
    QListView* m_list;
    RequisitionListModel* m_model;
    EmptyState* m_empty;
    RefreshButton* m_refresh;
    QToolButton* m_close;
};

// Opens the signed-in user's history over `context`'s window: the sheet, or null when nobody
// is signed in (then nothing opens).
APP_EXPORT MyRequisitionsSheet* showMyHistory(QWidget* context, Store& store);
