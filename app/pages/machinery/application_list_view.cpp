/*
 * Keeps machinery applications as the rows of a model and turns an opened row into its
 * application's id. ApplicationListArea hands a new list to the model when it differs from the
 * rows held, then puts either the list or the empty text on top of its stack. A click and the
 * RowButtons hook both end in the opened signal, and pushDetailOnOpen() turns that into a route on
 * the router.
 */
#include "pages/machinery/application_list_view.h"

#include "navigation/router.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/role_label.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>

void ApplicationListModel::setApplications(const QList<MachineryApplication>& applications)
{
    // The swap happens inside a model reset, so attached views drop their indexes into the old
    // rows before they read the new ones.
    beginResetModel();
    m_applications = applications;
    endResetModel();
}

int ApplicationListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent means a row, and a row has no children.
    return parent.isValid() ? 0 : int(m_applications.size());
}

QVariant ApplicationListModel::data(const QModelIndex& index, int role) const
{
    // An index past the end, such as row 3 of three applications, yields an empty QVariant instead
    // of reading outside the list.
    if (!index.isValid() || index.row() >= m_applications.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_applications[index.row()].applicationNo;
    if (role == Qt::AccessibleTextRole)
        return accessibleText(m_applications[index.row()]);
    return {};
}

ApplicationListView::ApplicationListView(ApplicationListModel* model, const QString& objectName,
                                         const QString& accessibleName, QWidget* parent)
    : QListView(parent), m_model(model)
{
    // The view becomes the model's parent and deletes it, so a model must not be shared between
    // two views.
    m_model->setParent(this);
    setObjectName(objectName);
    setAccessibleName(accessibleName);
    setModel(m_model);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
    setProperty("transparentViewport", true);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT opened(m_model->applications().at(index.row()).id);
    });
    // Enter, Space and a row's accessibility action open it as a click does.
    RowButtons::Hooks hooks;
    hooks.click = [this](int row) { Q_EMIT opened(m_model->applications().at(row).id); };
    RowButtons::attach(this, std::move(hooks));
}

void ApplicationListView::pushDetailOnOpen(Router* router)
{
    // The QPointer makes opening a row do nothing once the router is gone. Id 42 pushes
    // "/machinery/detail/42".
    connect(this, &ApplicationListView::opened, this, [router = QPointer<Router>(router)](qint64 id) {
        if (router)
            router->push(QStringLiteral("/machinery/detail/%1").arg(id));
    });
}

ApplicationListArea::ApplicationListArea(ApplicationListView* list, Router* router, const QString& emptyText,
                                         const QString& emptyName, QWidget* parent)
    : QWidget(parent), m_list(list)
{
    m_stack = new QStackedLayout(this);
    m_list->pushDetailOnOpen(router);
    m_empty = roleLabel(emptyText, 15, "text2", this);
    m_empty->setObjectName(emptyName);
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
}

void ApplicationListArea::showApplications(const QList<MachineryApplication>& applications)
{
    // A reset costs the view its current row and makes it lay out again, so an equal list is not
    // put in a second time.
    if (applications != m_list->applicationModel()->applications())
        m_list->applicationModel()->setApplications(applications);
    // The cast gives both arms of the conditional one common pointer type.
    m_stack->setCurrentWidget(applications.isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
}

#include "moc_application_list_view.cpp"
