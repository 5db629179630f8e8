#pragma once
// 绑定驾驶员到车辆: a fleet vehicle and a driver chosen from the administration's lists, bound
// through AdminActions. A successful binding runs `onBound`, then closes; a failure is told
// and the dialog stays open.
#include "app_export.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <functional>

class QComboBox;
class QStackedLayout;
class Store;

class APP_EXPORT BindDriverDialog : public ModalDialog {
    Q_OBJECT
public:
    BindDriverDialog(Store* store, std::function<void()> onBound, QWidget* parent = nullptr);

    QComboBox* vehicleBox() const { return m_vehicle; }
    QComboBox* driverBox() const { return m_driver; }
    QPushButton* bindButton() const { return m_bindButton; }
    bool isLoading() const { return m_loading; }

private:
    QCoro::Task<void> loadData();
    QCoro::Task<void> bind();
    void setBinding(bool binding);

    Store* m_store;
    std::function<void()> m_onBound;
    QStackedLayout* m_stack;
    QComboBox* m_vehicle;
    QComboBox* m_driver;
    QPushButton* m_bindButton;
    bool m_loading = true;
    bool m_binding = false;
};
