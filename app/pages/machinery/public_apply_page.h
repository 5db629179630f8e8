#pragma once
// "/machinery/public-apply": the machinery application of a visitor who is not signed in. The
// visitor types the contact details, chooses among the types the server publishes for this
// form, and keeps the application number the success dialog shows. It talks to the server
// directly, so nothing cached is refreshed after a submit.
#include "app_export.h"
#include "navigation/router.h"
#include "services/machinery_service.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class FormSubmit;
class AppBar;
class CostCenterPicker;
class FilledActionButton;
class MachineryChoiceField;
class MachineryFormSections;
class MachineryTextField;

class APP_EXPORT PublicApplyPage : public QWidget {
    Q_OBJECT
public:
    explicit PublicApplyPage(const PageContext& ctx, QWidget* parent = nullptr);

    AppBar* appBar() const { return m_bar; }
    MachineryFormSections* sections() const { return m_sections; }
    MachineryChoiceField* vehicleTypeField() const { return m_vehicleType; }
    CostCenterPicker* costCenterPicker() const { return m_costPicker; }
    FilledActionButton* submitButton() const { return m_submit; }
    bool isSubmitting() const { return m_submitting; }

    // As the submit button starts it; completes when the submit (and its dialog) is over.
    QCoro::Task<void> submit();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> send();
    QCoro::Task<void> loadVehicleTypes();
    QCoro::Task<void> showSubmitted(std::optional<QString> number);
    void updateSubmitButton();
    std::optional<QString> firstMissing() const;
    Json requestBody() const;

    PageContext m_ctx;
    MachineryService m_service;
    AppBar* m_bar;
    MachineryTextField* m_name;
    MachineryTextField* m_phone;
    CostCenterPicker* m_costPicker;
    MachineryTextField* m_dept;
    MachineryChoiceField* m_vehicleType;
    MachineryFormSections* m_sections;
    FilledActionButton* m_submit;

    QString m_costCenter;
    bool m_submitting = false;
    FormSubmit* m_formSubmit = nullptr;
};
