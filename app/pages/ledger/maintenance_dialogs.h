#pragma once
// The maintenance board's dialogs: recording a maintenance for one vehicle, and a vehicle's
// maintenance history.
#include "app_export.h"
#include "theme/color_constants.h"
#include "models/maintenance.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <optional>

class IconButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class Store;


// The loading state (also while a failure is fetched again) or the failure's message with 重试;
// true when the query holds data for the caller to show.
template<class T>
bool maintenanceQueryHasData(AsyncView* view, const QueryState<T>& q)
{
    if (q.isLoading() || (q.hasError() && q.isReloading())) {
        view->showLoading();
        return false;
    }
    if (q.hasError()) {
        view->showError(q.errorMessage());
        return false;
    }
    return true;
}

// "记录保养 — <plate>". 确认保存 stays disabled while the record is sent; the dialog closes only
// once the server took it, so a failure keeps every entry. A reading that is typed must be a
// number; an empty one is sent as 0.
class APP_EXPORT MaintenanceRecordDialog : public ModalDialog {
    Q_OBJECT
public:
    MaintenanceRecordDialog(Store& store, const MaintenanceStatus& status, QWidget* parent = nullptr);

    QLineEdit* dateField() const { return m_date; }
    QLineEdit* hoursField() const { return m_hours; }
    QLineEdit* kmField() const { return m_km; }
    QLineEdit* contentField() const { return m_content; }
    QLineEdit* operatorField() const { return m_operator; }
    QPushButton* typeChip() const { return m_type; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    bool isSaving() const { return m_saving; }

    // A reading's text: none when empty, else the number; nothing at all when it is no number.
    static std::optional<std::optional<double>> reading(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> pickDate();
    QCoro::Task<void> save();
    void setSaving(bool saving);

    Store* m_store;
    MaintenanceStatus m_status;
    QLineEdit* m_date;
    QLineEdit* m_hours;
    QLineEdit* m_km;
    QLineEdit* m_content;
    QLineEdit* m_operator;
    QPushButton* m_type;
    QPushButton* m_save;
    QPushButton* m_cancel;
    bool m_saving = false;
};

// "<plate> 保养历史": the vehicle's records in the server's order, at most 400 px high.
class APP_EXPORT MaintenanceHistoryDialog : public ModalDialog {
    Q_OBJECT
public:
    MaintenanceHistoryDialog(Store& store, qint64 vehicleId, const QString& plateNumber, QWidget* parent = nullptr);

    AsyncView* recordsView() const { return m_view; }
    QLabel* emptyLabel() const { return m_emptyLabel; }
    QWidget* listArea() const { return m_listArea; }
    IconButton* closeButton() const { return m_close; }
    // The entries on screen, each a column of its lines.
    QList<QWidget*> entries() const { return m_entries; }

protected:
    // The window's width less its margins.
    QRect panelGeometry(const QRect& area) const override;

private:
    void render();

    Store* m_store;
    qint64 m_vehicleId;
    AsyncView* m_view;
    QWidget* m_listArea;
    QVBoxLayout* m_list;
    QLabel* m_emptyLabel;
    IconButton* m_close;
    QList<QWidget*> m_entries;
};
