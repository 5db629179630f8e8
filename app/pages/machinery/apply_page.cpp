#include "pages/machinery/apply_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/machinery/machinery_form_parts.h"
#include "providers/auth_provider.h"
#include "providers/machinery_provider.h"
#include "providers/repair_provider.h"
#include "services/machinery_service.h"
#include "state/store.h"
#include "widgets/cost_center_picker.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/section_header.h"
#include "widgets/ui/snack_bar.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

ApplyPage::ApplyPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store)
{
    setObjectName(QStringLiteral("applyPage"));
    const MachineryFormFrame frame = machineryFormFrame(this, ctx.router, QStringLiteral("applyScroll"));
    m_bar = frame.bar;
    QWidget* body = frame.body;
    QVBoxLayout* col = frame.column;

    col->addWidget(new NoticeBox(QStringLiteral("engineering"), QStringLiteral("请填写用车申请信息"), ColorRole::Gold,
                                 ColorRole::Text, body));

    col->addSpacing(8);
    col->addWidget(new SectionHeader(QStringLiteral("申请人信息"), body));
    m_dept = new MachineryTextField(QStringLiteral("申请部门 *"), QStringLiteral("自动填入所属部门"), true, body);
    m_name = new MachineryTextField(QStringLiteral("申请人姓名 *"), QStringLiteral("自动填入登录账号"), true, body);
    m_phone = new MachineryTextField(QStringLiteral("申请人电话 *"), QStringLiteral("自动填入登录账号"), true, body);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    for (QWidget* field : {m_dept, m_name, m_phone})
        col->addWidget(field);
    m_costPicker = new CostCenterPicker([this](const QString& text) { m_costCenter = text; }, body);
    col->addWidget(m_costPicker);

    m_sections = new MachineryFormSections(m_store.appContext(), QString(), body);
    m_vehicleTypeLabel = new QLabel(QStringLiteral("车辆类型 *"), m_sections);
    m_vehicleTypeLabel->setFont(appFont(13));
    m_vehicleTypeLabel->setProperty("fg", QStringLiteral("text2"));
    m_noVehicles = new NoticeBox(QStringLiteral("info_outline"), QStringLiteral("暂无车辆档案，请先到车辆档案录入"),
                                 ColorRole::Warning, ColorRole::Warning, m_sections);
    m_vehicleType = new MachineryChoiceField(QStringLiteral("车辆类型 *"), QStringLiteral("请选择"), m_sections);
    m_sections->vehicleTypeSlot()->addWidget(m_vehicleTypeLabel);
    m_sections->vehicleTypeSlot()->addWidget(m_noVehicles);
    m_sections->vehicleTypeSlot()->addWidget(m_vehicleType);
    col->addWidget(m_sections);
    connect(m_sections, &MachineryFormSections::uploadsChanged, this, &ApplyPage::updateSubmitButton);
    connect(m_sections, &MachineryFormSections::photosChanged, this, [this] { orderTabByLayout(this); });

    col->addSpacing(12);
    m_submit = machinerySubmitButton(body);
    m_formSubmit = new FormSubmit(this, [this] { return send(); });
    m_formSubmit->bind(m_submit);
    col->addWidget(m_submit);
    col->addStretch(1);

    m_store.watch(vehicleListProvider, this, [this] { renderVehicleTypes(); });
    renderVehicleTypes();
    updateSubmitButton();
    orderTabByLayout(this);
    // Once, after the first frame; later sign-in changes leave the fields alone.
    QTimer::singleShot(0, this, &ApplyPage::prefillUser);
}

void ApplyPage::prefillUser()
{
    const AuthState& auth = m_store.read(authProvider).state();
    if (!auth.isLoggedIn || !auth.user)
        return;
    m_name->setText(auth.user->name);
    m_phone->setText(auth.user->phone);
    if (auth.user->deptName && !auth.user->deptName->isEmpty())
        m_dept->setText(*auth.user->deptName);
}

void ApplyPage::renderVehicleTypes()
{
    const QStringList types = fleetVehicleTypes(m_store);
    QList<MachineryChoice> choices;
    for (const QString& t : types)
        choices << MachineryChoice{t, t};
    m_vehicleType->setChoices(choices);
    m_vehicleType->setVisible(!types.isEmpty());
    m_vehicleTypeLabel->setVisible(types.isEmpty());
    m_noVehicles->setVisible(types.isEmpty());
}

void ApplyPage::updateSubmitButton()
{
    m_submit->setEnabled(!m_submitting && m_sections->uploadsInProgress() == 0);
    m_submit->setSpinning(m_submitting);
}

std::optional<QString> ApplyPage::firstMissing() const
{
    if (m_dept->text().trimmed().isEmpty())
        return QStringLiteral("请填写申请部门");
    if (m_name->text().trimmed().isEmpty())
        return QStringLiteral("请填写申请人姓名");
    if (m_phone->text().trimmed().isEmpty())
        return QStringLiteral("请填写申请人电话");
    if (auto missing = m_sections->missingDate())
        return missing;
    if (m_vehicleType->code().isEmpty())
        return QStringLiteral("请选择车辆类型");
    if (auto missing = m_sections->missingWorkDetail())
        return missing;
    if (auto wrong = m_sections->scheduleError(Clock::now()))
        return wrong;
    return m_sections->missingPartyB();
}

QCoro::Task<void> ApplyPage::submit()
{
    return m_formSubmit->submit();
}

QCoro::Task<void> ApplyPage::send()
{
    if (m_submitting)
        co_return;
    if (const std::optional<QString> missing = firstMissing()) {
        showSnackBar(this, *missing);
        co_return;
    }
    MachineryApplicationRequest request;
    request.applicantDept = m_dept->text().trimmed();
    request.applicantName = m_name->text().trimmed();
    request.applicantPhone = m_phone->text().trimmed();
    request.vehicleType = m_vehicleType->code();
    request.applicationType = m_sections->applicationType();
    request.scheduledStart = m_sections->scheduledStart();
    request.scheduledEnd = m_sections->scheduledEnd();
    request.workLocation = m_sections->workLocation();
    request.workAltitude = m_sections->workAltitude();
    request.workPurpose = m_sections->workPurpose();
    request.siteSupervisor = m_sections->siteSupervisor();
    request.isHazardous = m_sections->isHazardous();
    request.urgency = m_sections->urgency();
    request.briefingMethod = m_sections->briefingMethod();
    request.briefingFiles = m_sections->photos();
    request.costCenter = m_costCenter;
    request.feeProvider = m_sections->feeProvider();
    request.feeProviderName = m_sections->partyBName();

    QPointer<ApplyPage> self(this);
    m_submitting = true;
    updateSubmitButton();
    QString failure;
    bool sent = false;
    try {
        MachineryActions& actions = m_store.read(machineryActionsProvider);
        co_await actions.submitApplication(std::move(request));
        sent = true;
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    m_submitting = false;
    updateSubmitButton();
    if (!sent) {
        showSnackBar(this, failure);
        co_return;
    }
    // The server's own text is not shown.
    showSnackBar(this, QStringLiteral("申请已提交"));
    if (m_ctx.router)
        m_ctx.router->pop();
}

void ApplyPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_apply_page.cpp"
