/*
 * Builds one application form for two kinds of applicant and sends what was typed as a request.
 * The constructor lays out the applicant fields, the vehicle type choice and the shared sections,
 * then loads the types from the fleet provider or from the public service, depending on m_public.
 * Submitting runs through FormSubmit into send(), which stops at the first failed check or goes on
 * to the send routine of the mode. m_submitting is set for the length of a request and, with the
 * count of running uploads, decides whether the button is enabled. After each wait the coroutines
 * check that the page still exists before they touch a member.
 */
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
#include "widgets/ui/dialogs.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/section_header.h"
#include "widgets/ui/snack_bar.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

ApplyPage::ApplyPage(const PageContext& ctx, QWidget* parent) : ApplyPage(ctx, false, parent) {}

PublicApplyPage::PublicApplyPage(const PageContext& ctx, QWidget* parent) : ApplyPage(ctx, true, parent) {}

// Both modes are built here and differ by m_public alone. The order matters: the sections must
// exist before the vehicle type choice, which goes into one of their slots, and the submit button
// must exist before updateSubmitButton() runs.
ApplyPage::ApplyPage(const PageContext& ctx, bool publicForm, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store), m_public(publicForm)
{
    setObjectName(m_public ? QStringLiteral("publicApplyPage") : QStringLiteral("applyPage"));
    const MachineryFormFrame frame =
        machineryFormFrame(this, ctx.router, m_public ? QStringLiteral("publicApplyScroll") : QStringLiteral("applyScroll"));
    m_bar = frame.bar;
    QWidget* body = frame.body;
    QVBoxLayout* col = frame.column;

    if (!m_public) {
        col->addWidget(new NoticeBox(QStringLiteral("engineering"), QStringLiteral("请填写用车申请信息"),
                                     ColorRole::Gold, ColorRole::Text, body));
        col->addSpacing(8);
    }
    col->addWidget(new SectionHeader(QStringLiteral("申请人信息"), body));
    buildApplicantFields(body, col);

    // A visitor's fee provider starts at 甲供; the applicant chooses one.
    m_sections = new MachineryFormSections(m_store.appContext(), m_public ? QStringLiteral("party_a") : QString(), body);
    buildVehicleTypeChoice();
    col->addWidget(m_sections);
    // The button depends on the number of running uploads, so it is worked out again whenever that
    // number is reported as changed.
    connect(m_sections, &MachineryFormSections::uploadsChanged, this, &ApplyPage::updateSubmitButton);
    // The tab order set at construction covers just the widgets present then, so it is rebuilt
    // from the layout when the photos change.
    connect(m_sections, &MachineryFormSections::photosChanged, this, [this] { orderTabByLayout(this); });

    col->addSpacing(12);
    m_submit = machinerySubmitButton(body);
    // FormSubmit is given a function that starts a new send() for each run, and the button and
    // submit() share this one object.
    m_formSubmit = new FormSubmit(this, [this] { return send(); });
    m_formSubmit->bind(m_submit);
    col->addWidget(m_submit);
    col->addStretch(1);

    // The public form must not reach renderVehicleTypes(): that method uses the label and the
    // notice, which stay null in this mode.
    if (m_public) {
        updateSubmitButton();
        orderTabByLayout(this);
        spawn(this, loadPublicVehicleTypes());
        return;
    }
    m_store.watch(vehicleListProvider, this, [this] { renderVehicleTypes(); });
    // Rendering at once shows the types already known, without waiting for the provider's next
    // change.
    renderVehicleTypes();
    updateSubmitButton();
    orderTabByLayout(this);
    // Once, after the first frame; later sign-in changes leave the fields alone.
    QTimer::singleShot(0, this, &ApplyPage::prefillUser);
}

void ApplyPage::buildApplicantFields(QWidget* body, QVBoxLayout* col)
{
    // Both requests read m_costCenter, which stays empty until the picker reports a text.
    // firstMissing() does not ask for it.
    const auto pickCostCenter = [this](const QString& text) { m_costCenter = text; };
    if (m_public) {
        // A visitor has nothing to prefill from: the fields start empty and carry no icons.
        m_name = new MachineryTextField(QStringLiteral("姓名 *"), QString(), false, body);
        m_phone = new MachineryTextField(QStringLiteral("手机号 *"), QString(), false, body);
        // The hint picks the layout of an on-screen keyboard and checks nothing; other characters
        // can still be typed or pasted.
        m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        col->addWidget(m_name);
        col->addWidget(m_phone);
        m_costPicker = new CostCenterPicker(pickCostCenter, body);
        col->addWidget(m_costPicker);
        m_dept = new MachineryTextField(QStringLiteral("所属部门 *"), QStringLiteral("如：运输队、机电科"), false, body);
        col->addWidget(m_dept);
        return;
    }
    m_dept = new MachineryTextField(QStringLiteral("申请部门 *"), QStringLiteral("自动填入所属部门"), true, body);
    m_name = new MachineryTextField(QStringLiteral("申请人姓名 *"), QStringLiteral("自动填入登录账号"), true, body);
    m_phone = new MachineryTextField(QStringLiteral("申请人电话 *"), QStringLiteral("自动填入登录账号"), true, body);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    for (QWidget* field : {m_dept, m_name, m_phone})
        col->addWidget(field);
    m_costPicker = new CostCenterPicker(pickCostCenter, body);
    col->addWidget(m_costPicker);
}

void ApplyPage::buildVehicleTypeChoice()
{
    if (m_public) {
        // The types the server publishes; no notice when there are none.
        m_vehicleType = new MachineryChoiceField(QStringLiteral("所需车型 *"), QStringLiteral("请选择车型"), m_sections);
        m_sections->vehicleTypeSlot()->addWidget(m_vehicleType);
        return;
    }
    // The label and the notice stand in for the choice field while the fleet has no types;
    // renderVehicleTypes() switches between the two looks.
    m_vehicleTypeLabel = new QLabel(QStringLiteral("车辆类型 *"), m_sections);
    m_vehicleTypeLabel->setFont(appFont(13));
    m_vehicleTypeLabel->setProperty("fg", QStringLiteral("text2"));
    m_noVehicles = new NoticeBox(QStringLiteral("info_outline"), QStringLiteral("暂无车辆档案，请先到车辆档案录入"),
                                 ColorRole::Warning, ColorRole::Warning, m_sections);
    m_vehicleType = new MachineryChoiceField(QStringLiteral("车辆类型 *"), QStringLiteral("请选择"), m_sections);
    m_sections->vehicleTypeSlot()->addWidget(m_vehicleTypeLabel);
    m_sections->vehicleTypeSlot()->addWidget(m_noVehicles);
    m_sections->vehicleTypeSlot()->addWidget(m_vehicleType);
}

// Copies the signed-in user into the applicant fields. Without a user they stay as they are, and
// the department is written only when the account has a non-empty one, so an account without it
// does not wipe the field.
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
    // The type's text serves as both code and caption, so code() later gives the request the very
    // text that was shown.
    for (const QString& t : types)
        choices << MachineryChoice{t, t};
    m_vehicleType->setChoices(choices);
    m_vehicleType->setVisible(!types.isEmpty());
    // The choice field carries the same caption itself, so the separate label appears just with
    // the notice; otherwise the caption would stand there twice.
    m_vehicleTypeLabel->setVisible(types.isEmpty());
    m_noVehicles->setVisible(types.isEmpty());
}

// Fills the public form's choice once, in the background. Until the answer comes the choice is
// empty and firstMissing() asks for a vehicle type.
QCoro::Task<void> ApplyPage::loadPublicVehicleTypes()
{
    QPointer<ApplyPage> self(this);
    // A local copy lives in the coroutine frame, so the service object lasts as long as the
    // request, even when the page does not.
    MachineryService service = m_store.read(machineryServiceProvider);
    QStringList types;
    try {
        types = co_await service.getPublicVehicleTypes();
    } catch (...) {
        // Not reported: the choice stays empty and the submit says what is missing.
        co_return;
    }
    // The visitor may have left the form during the request, and m_vehicleType would have gone
    // with it.
    if (!self)
        co_return;
    QList<MachineryChoice> choices;
    for (const QString& t : types)
        choices << MachineryChoice{t, t};
    m_vehicleType->setChoices(choices);
}

// Derives the button from the present state and keeps none of its own, so it must be called after
// each change of m_submitting. With two uploads running and no submit the button is disabled but
// does not spin.
void ApplyPage::updateSubmitButton()
{
    // Uploads hold the submit back on both forms: a photo still uploading would be left out
    // unseen.
    m_submit->setEnabled(!m_submitting && m_sections->uploadsInProgress() == 0);
    m_submit->setSpinning(m_submitting);
}

// Returns the text of the first failed check, or nothing when the form can be sent. Texts are
// trimmed before the test, as they are for the request, so a field holding just blanks counts as
// missing. The public form asks for the vehicle type before the dates, the signed-in form after
// them.
std::optional<QString> ApplyPage::firstMissing() const
{
    if (m_public) {
        if (m_name->text().trimmed().isEmpty())
            return QStringLiteral("请填写申请人姓名");
        if (m_phone->text().trimmed().isEmpty())
            return QStringLiteral("请填写手机号");
        if (m_dept->text().trimmed().isEmpty())
            return QStringLiteral("请填写所属部门");
        if (m_vehicleType->code().isEmpty())
            return QStringLiteral("请选择所需车型");
        if (auto missing = m_sections->missingDate())
            return missing;
    } else {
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
    }
    if (auto missing = m_sections->missingWorkDetail())
        return missing;
    // The schedule is judged by the time of this submit, not by the time the form was opened. It
    // comes after the date checks, so a missing date is reported as such first.
    if (auto wrong = m_sections->scheduleError(Clock::now()))
        return wrong;
    return m_sections->missingPartyB();
}

QCoro::Task<void> ApplyPage::submit()
{
    // Takes the same path as the button, through FormSubmit to send().
    return m_formSubmit->submit();
}

QCoro::Task<void> ApplyPage::send()
{
    // A second start during a running request ends here without a message.
    if (m_submitting)
        co_return;
    // A failed check leaves the form untouched and sends nothing, so the applicant can correct it
    // and submit again.
    if (const std::optional<QString> missing = firstMissing()) {
        showSnackBar(this, *missing);
        co_return;
    }
    if (m_public)
        co_await sendPublicApplication();
    else
        co_await sendApplication();
}

QCoro::Task<void> ApplyPage::sendApplication()
{
    // The request is filled before the first wait, so edits made while it is under way do not
    // change what is sent.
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
    // Set before the wait, because the event loop runs during it and a second click would
    // otherwise send the application twice.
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
    // The actions finish the request without the page. From here on members are used, so a page
    // that has gone ends the coroutine.
    if (!self)
        co_return;
    // Cleared after failure as well as success, so that a failed form can be sent again.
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

// Gathers the same fields as sendApplication(), in the type the public service takes. It reads the
// widgets and changes nothing.
MachineryPublicApplication ApplyPage::publicRequestBody() const
{
    MachineryPublicApplication a;
    a.applicantName = m_name->text().trimmed();
    a.applicantPhone = m_phone->text().trimmed();
    a.applicantDept = m_dept->text().trimmed();
    a.vehicleType = m_vehicleType->code();
    a.costCenter = m_costCenter;
    a.applicationType = m_sections->applicationType();
    a.workPurpose = m_sections->workPurpose();
    a.workLocation = m_sections->workLocation();
    a.workAltitude = m_sections->workAltitude();
    a.siteSupervisor = m_sections->siteSupervisor();
    a.scheduledStart = m_sections->scheduledStart();
    a.scheduledEnd = m_sections->scheduledEnd();
    a.urgency = m_sections->urgency();
    a.isHazardous = m_sections->isHazardous();
    a.briefingMethod = m_sections->briefingMethod();
    a.briefingFiles = m_sections->photos();
    a.feeProvider = m_sections->feeProvider();
    a.feeProviderName = m_sections->partyBName();
    return a;
}

QCoro::Task<void> ApplyPage::sendPublicApplication()
{
    // Held in the coroutine frame, so the application outlives the wait whatever happens to the
    // form.
    const MachineryPublicApplication application = publicRequestBody();
    QPointer<ApplyPage> self(this);
    m_submitting = true;
    updateSubmitButton();
    // Straight to the service, not through the actions: a visitor has no list to refresh.
    MachineryService service = m_store.read(machineryServiceProvider);
    // Success is told by the absence of a failure, not by the number: a submit that brings back no
    // number still counts as done.
    std::optional<QString> number;
    std::optional<QString> failure;
    try {
        number = co_await service.submitPublicApplication(application);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        m_submitting = false;
        updateSubmitButton();
        showSnackBar(this, prefixedFailure(QStringLiteral("提交失败: "), *failure));
        co_return;
    }
    // m_submitting stays set while the dialog is open, which keeps the button disabled and stops
    // the same application from being sent again.
    co_await showSubmitted(number);
    // The dialog adds a second wait, during which the page can go too, so the earlier check is not
    // enough.
    if (!self)
        co_return;
    m_submitting = false;
    updateSubmitButton();
    // The visitor may have moved to another page while the dialog was open; popping then would
    // close that page instead of this form.
    if (m_ctx.router && m_ctx.router->currentPage() == this)
        m_ctx.router->pop();
}

QCoro::Task<void> ApplyPage::showSubmitted(std::optional<QString> number)
{
    auto* dialog = new ModalDialog(QStringLiteral("申请已提交"));
    dialog->setObjectName(QStringLiteral("publicApplySubmittedDialog"));
    dialog->setMaximumPanelWidth(400);
    dialog->addMessage(QStringLiteral("调度室将尽快处理。"));
    // Without a number there is nothing to keep, so the advice to take a screenshot is left out
    // together with the number line.
    if (number && !number->isEmpty()) {
        dialog->body()->addSpacing(8);
        QLabel* line = roleLabel(QStringLiteral("申请编号：") + *number, 15, "text", dialog->panel(), QFont::Bold);
        line->setObjectName(QStringLiteral("applicationNumber"));
        // Lets the visitor select and copy the number.
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dialog->body()->addWidget(line);
        dialog->body()->addSpacing(4);
        QLabel* hint = roleLabel(QStringLiteral("请截图保存，便于后续查询。"), 12, "text2", dialog->panel());
        hint->setObjectName(QStringLiteral("screenshotHint"));
        dialog->body()->addWidget(hint);
    }
    dialog->addButton(QStringLiteral("知道了"), QVariant(true), DialogButton::Filled);
    // Either the button or a click beside the dialog closes it; the form closes after both.
    co_await showOverlay(this, dialog);
}

void ApplyPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_apply_page.cpp"
