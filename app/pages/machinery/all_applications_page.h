#pragma once
// "/machinery/all": every machinery application, for dispatchers and leaders. Status and
// keyword are asked of the server (each change a new query), the vehicle type narrows on the
// client; the list refreshes itself silently while it shows rows.
#include "app_export.h"
#include "theme/color_constants.h"
#include "navigation/router.h"
#include "models/machinery.h"
#include "pages/machinery/application_list_view.h"
#include "providers/machinery_provider.h"

#include <optional>

class AsyncView;
class ChipRow;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class RefreshButton;
class SilentAutoRefresh;

// The colour of a row's status pill, by status code.
APP_EXPORT ColorRole allApplicationsStatusColor(const QString& status);

class APP_EXPORT AllApplicationsModel : public ApplicationListModel {
    Q_OBJECT
public:
    using ApplicationListModel::ApplicationListModel;
    // Foreground: the status colour.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    QString accessibleText(const MachineryApplication& a) const override;
};

class APP_EXPORT AllApplicationsView : public ApplicationListView {
    Q_OBJECT
public:
    explicit AllApplicationsView(QWidget* parent = nullptr);
    AllApplicationsModel* rowModel() const { return static_cast<AllApplicationsModel*>(applicationModel()); }
};

class APP_EXPORT AllApplicationsPage : public QWidget {
    Q_OBJECT
public:
    explicit AllApplicationsPage(const PageContext& ctx, QWidget* parent = nullptr);

    // The codes of the status chips, in their order.
    static const QStringList& statusCodes();

    QString status() const { return m_status; }
    QString keyword() const { return m_keyword; }
    QString vehicleType() const { return m_type; }
    const MachineryAllApplicationsKey& queryKey() const { return m_key; }

    RefreshButton* refreshButton() const { return m_refresh; }
    QPushButton* dispatchedButton() const { return m_dispatched; }
    QLineEdit* searchField() const { return m_search; }
    QAction* clearAction() const { return m_clear; }
    ChipRow* statusChips() const { return m_statusChips; }
    QWidget* typeBar() const { return m_typeBar; }
    ChipRow* typeChips() const { return m_typeChips; }
    AsyncView* body() const { return m_view; }
    AllApplicationsView* rowList() const { return m_list; }
    QLabel* emptyLabel() const { return m_empty; }
    SilentAutoRefresh* autoRefresh() const { return m_autoRefresh; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    void rebuildKey();
    void applyKeyword(const QString& keyword);
    void statusChosen(int index);
    void typeChosen(int index);
    void render();
    void renderTypes();
    void renderRows();

    PageContext m_ctx;
    QString m_status = QStringLiteral("all");
    QString m_type;
    QString m_keyword;
    MachineryAllApplicationsKey m_key;
    QStringList m_typeChoices;
    std::optional<QList<MachineryApplication>> m_shown;

    RefreshButton* m_refresh;
    QPushButton* m_dispatched;
    QLineEdit* m_search;
    QAction* m_clear;
    ChipRow* m_statusChips;
    QWidget* m_typeBar;
    ChipRow* m_typeChips;
    AsyncView* m_view;
    QStackedLayout* m_listStack;
    AllApplicationsView* m_list;
    QLabel* m_empty;
    SilentAutoRefresh* m_autoRefresh;
};
