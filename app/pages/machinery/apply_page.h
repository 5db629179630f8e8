#pragma once
// The machinery application form, in its two modes:
// - "/machinery/apply" (ApplyPage): a signed-in department applies for a machine with its
//   driver. The applicant's name, phone and department come from the signed-in user once the
//   page is shown; the fleet's vehicle types are offered; the application goes through the
//   machinery actions, which refresh the applicant's own list. Nothing is kept as a draft.
// - "/machinery/public-apply" (PublicApplyPage): a visitor who is not signed in types the
//   contact details, chooses among the types the server publishes for this form, and keeps the
//   application number the success dialog shows. It reads no sign-in state and refreshes
//   nothing cached after a submit.
// Both share everything from "车辆需求" on; the modes differ in the applicant's fields, the
// vehicle-type choice, the checks' order and texts, the request and what follows a submit.
#include "app_export.h"
#include "navigation/router.h"
#include "models/machinery.h"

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
class NoticeBox;
class QLabel;
class QVBoxLayout;
class Store;

class APP_EXPORT ApplyPage : public QWidget {
    Q_OBJECT
public:
    // The signed-in applicant's form.
    explicit ApplyPage(const PageContext& ctx, QWidget* parent = nullptr);

    AppBar* appBar() const { return m_bar; }
    MachineryFormSections* sections() const { return m_sections; }
    MachineryChoiceField* vehicleTypeField() const { return m_vehicleType; }
    // The signed-in form's notice for an empty fleet; none on the public form.
    NoticeBox* noVehiclesNotice() const { return m_noVehicles; }
    CostCenterPicker* costCenterPicker() const { return m_costPicker; }
    FilledActionButton* submitButton() const { return m_submit; }
    QString costCenter() const { return m_costCenter; }
    bool isSubmitting() const { return m_submitting; }

    // As the submit button starts it; completes when the submit (and the public form's
    // dialog) is over.
    QCoro::Task<void> submit();

protected:
    // The form for visitors when `publicForm` is set.
    ApplyPage(const PageContext& ctx, bool publicForm, QWidget* parent);

    void paintEvent(QPaintEvent*) override;

private:
    void buildApplicantFields(QWidget* body, QVBoxLayout* col);
    void buildVehicleTypeChoice();
    QCoro::Task<void> send();
    QCoro::Task<void> sendApplication();
    QCoro::Task<void> sendPublicApplication();
    void prefillUser();
    void renderVehicleTypes();
    QCoro::Task<void> loadPublicVehicleTypes();
    QCoro::Task<void> showSubmitted(std::optional<QString> number);
    void updateSubmitButton();
    std::optional<QString> firstMissing() const;
    MachineryPublicApplication publicRequestBody() const;

    PageContext m_ctx;
    Store& m_store;
    const bool m_public;
    AppBar* m_bar;
    MachineryTextField* m_dept = nullptr;
    MachineryTextField* m_name = nullptr;
    MachineryTextField* m_phone = nullptr;
    CostCenterPicker* m_costPicker = nullptr;
    QLabel* m_vehicleTypeLabel = nullptr;
    MachineryChoiceField* m_vehicleType = nullptr;
    NoticeBox* m_noVehicles = nullptr;
    MachineryFormSections* m_sections;
    FilledActionButton* m_submit;

    QString m_costCenter;
    bool m_submitting = false;
    FormSubmit* m_formSubmit = nullptr;
};

// "/machinery/public-apply": the form in its public mode.
class APP_EXPORT PublicApplyPage : public ApplyPage {
    Q_OBJECT
public:
    explicit PublicApplyPage(const PageContext& ctx, QWidget* parent = nullptr);
};
