#pragma once
// "/machinery/apply": a signed-in department applies for a machine with its driver. The
// applicant's name, phone and department come from the signed-in user once the page is shown;
// nothing is kept as a draft.
#include "app_export.h"
#include "navigation/router.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class FormSubmit;
class AppBar;
class CostCenterPicker;
class FilledActionButton;
class MachineryChoiceField;
class MachineryFormSections;
class MachineryTextField;
class NoticeBox;
class QLabel;
class Store;

class APP_EXPORT ApplyPage : public QWidget {
    Q_OBJECT
public:
    explicit ApplyPage(const PageContext& ctx, QWidget* parent = nullptr);

    AppBar* appBar() const { return m_bar; }
    MachineryFormSections* sections() const { return m_sections; }
    MachineryChoiceField* vehicleTypeField() const { return m_vehicleType; }
    NoticeBox* noVehiclesNotice() const { return m_noVehicles; }
    CostCenterPicker* costCenterPicker() const { return m_costPicker; }
    FilledActionButton* submitButton() const { return m_submit; }
    QString costCenter() const { return m_costCenter; }
    bool isSubmitting() const { return m_submitting; }

    // As the submit button starts it; completes when the submit is over.
    QCoro::Task<void> submit();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> send();
    void prefillUser();
    void renderVehicleTypes();
    void updateSubmitButton();
    std::optional<QString> firstMissing() const;

    PageContext m_ctx;
    Store& m_store;
    AppBar* m_bar;
    MachineryTextField* m_dept;
    MachineryTextField* m_name;
    MachineryTextField* m_phone;
    CostCenterPicker* m_costPicker;
    QLabel* m_vehicleTypeLabel;
    MachineryChoiceField* m_vehicleType;
    NoticeBox* m_noVehicles;
    MachineryFormSections* m_sections;
    FilledActionButton* m_submit;

    QString m_costCenter;
    bool m_submitting = false;
    FormSubmit* m_formSubmit = nullptr;
};
