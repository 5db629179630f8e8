#include "pages/machinery/public_apply_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/machinery/machinery_form_parts.h"
#include "state/store.h"
#include "utils/json_read.h"
#include "widgets/cost_center_picker.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/section_header.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

PublicApplyPage::PublicApplyPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_service(ctx.store->appContext().http())
{
    setObjectName(QStringLiteral("publicApplyPage"));
    const MachineryFormFrame frame = machineryFormFrame(this, ctx.router, QStringLiteral("publicApplyScroll"));
    m_bar = frame.bar;
    QWidget* body = frame.body;
    QVBoxLayout* col = frame.column;

    // A visitor has nothing to prefill from: the fields start empty and carry no icons.
    col->addWidget(new SectionHeader(QStringLiteral("申请人信息"), body));
    m_name = new MachineryTextField(QStringLiteral("姓名 *"), QString(), false, body);
    m_phone = new MachineryTextField(QStringLiteral("手机号 *"), QString(), false, body);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    col->addWidget(m_name);
    col->addWidget(m_phone);
    m_costPicker = new CostCenterPicker([this](const QString& text) { m_costCenter = text; }, body);
    col->addWidget(m_costPicker);
    m_dept = new MachineryTextField(QStringLiteral("所属部门 *"), QStringLiteral("如：运输队、机电科"), false, body);
    col->addWidget(m_dept);

    m_sections = new MachineryFormSections(m_ctx.store->appContext(), QStringLiteral("party_a"), body);
    m_vehicleType = new MachineryChoiceField(QStringLiteral("所需车型 *"), QStringLiteral("请选择车型"), m_sections);
    m_sections->vehicleTypeSlot()->addWidget(m_vehicleType);
    col->addWidget(m_sections);
    connect(m_sections, &MachineryFormSections::uploadsChanged, this, &PublicApplyPage::updateSubmitButton);
    connect(m_sections, &MachineryFormSections::photosChanged, this, [this] { orderTabByLayout(this); });

    col->addSpacing(12);
    m_submit = machinerySubmitButton(body);
    m_formSubmit = new FormSubmit(this, [this] { return send(); });
    m_formSubmit->bind(m_submit);
    col->addWidget(m_submit);
    col->addStretch(1);

    updateSubmitButton();
    orderTabByLayout(this);
    spawn(this, loadVehicleTypes());
}

QCoro::Task<void> PublicApplyPage::loadVehicleTypes()
{
    QPointer<PublicApplyPage> self(this);
    QStringList types;
    try {
        types = co_await m_service.getPublicVehicleTypes();
    } catch (...) {
        // Not reported: the choice stays empty and the submit says what is missing.
        co_return;
    }
    if (!self)
        co_return;
    QList<MachineryChoice> choices;
    for (const QString& t : types)
        choices << MachineryChoice{t, t};
    m_vehicleType->setChoices(choices);
}

void PublicApplyPage::updateSubmitButton()
{
    // Uploads hold the submit back too: a photo still uploading would be left out unseen.
    m_submit->setEnabled(!m_submitting && m_sections->uploadsInProgress() == 0);
    m_submit->setSpinning(m_submitting);
}

std::optional<QString> PublicApplyPage::firstMissing() const
{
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
    if (auto missing = m_sections->missingWorkDetail())
        return missing;
    if (auto wrong = m_sections->scheduleError(Clock::now()))
        return wrong;
    return m_sections->missingPartyB();
}

Json PublicApplyPage::requestBody() const
{
    // The public endpoint takes the flag as "1"/"0" and the photos as a list.
    Json files = Json::array();
    for (const QString& f : m_sections->photos())
        files.push_back(jr::utf8(f));
    Json body = Json::object();
    body["applicant_name"] = jr::utf8(m_name->text().trimmed());
    body["applicant_phone"] = jr::utf8(m_phone->text().trimmed());
    body["applicant_dept"] = jr::utf8(m_dept->text().trimmed());
    body["vehicle_type"] = jr::utf8(m_vehicleType->code());
    body["cost_center"] = jr::utf8(m_costCenter);
    body["application_type"] = jr::utf8(m_sections->applicationType());
    body["work_purpose"] = jr::utf8(m_sections->workPurpose());
    body["work_location"] = jr::utf8(m_sections->workLocation());
    body["work_altitude"] = jr::utf8(m_sections->workAltitude());
    body["site_supervisor"] = jr::utf8(m_sections->siteSupervisor());
    body["scheduled_start"] = jr::utf8(m_sections->scheduledStart());
    body["scheduled_end"] = jr::utf8(m_sections->scheduledEnd());
    body["urgency"] = jr::utf8(m_sections->urgency());
    body["is_hazardous"] = m_sections->isHazardous() ? "1" : "0";
    body["briefing_method"] = jr::utf8(m_sections->briefingMethod());
    body["briefing_files"] = std::move(files);
    body["fee_provider"] = jr::utf8(m_sections->feeProvider());
    body["fee_provider_name"] = jr::utf8(m_sections->partyBName());
    return body;
}

QCoro::Task<void> PublicApplyPage::submit()
{
    return m_formSubmit->submit();
}

QCoro::Task<void> PublicApplyPage::send()
{
    if (m_submitting)
        co_return;
    if (const std::optional<QString> missing = firstMissing()) {
        showSnackBar(this, *missing);
        co_return;
    }
    Json body = requestBody();
    QPointer<PublicApplyPage> self(this);
    m_submitting = true;
    updateSubmitButton();
    std::optional<QString> number;
    std::optional<QString> failure;
    try {
        number = co_await m_service.submitPublicApplication(std::move(body));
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
    co_await showSubmitted(number);
    if (!self)
        co_return;
    m_submitting = false;
    updateSubmitButton();
    if (m_ctx.router && m_ctx.router->currentPage() == this)
        m_ctx.router->pop();
}

QCoro::Task<void> PublicApplyPage::showSubmitted(std::optional<QString> number)
{
    auto* dialog = new ModalDialog(QStringLiteral("申请已提交"));
    dialog->setObjectName(QStringLiteral("publicApplySubmittedDialog"));
    dialog->setMaximumPanelWidth(400);
    dialog->addMessage(QStringLiteral("调度室将尽快处理。"));
    if (number && !number->isEmpty()) {
        dialog->body()->addSpacing(8);
        QLabel* line = roleLabel(QStringLiteral("申请编号：") + *number, 15, "text", dialog->panel(), QFont::Bold);
        line->setObjectName(QStringLiteral("applicationNumber"));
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

void PublicApplyPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_public_apply_page.cpp"
