/*
 * Builds the site-check form on the shared check-form frame, offers a vehicle and submits the
 * answers. Two requests start with the page, the driver's vehicles and today's vehicle, and may
 * finish in either order; each stores its part and redraws the drop-down from m_vehicles,
 * m_vehicleId and m_plate. Once the driver has picked a vehicle, a late answer for today's no
 * longer replaces it. send() checks the fields from top to bottom, copies them into one input
 * object, awaits the post and leaves the outcome to finishSubmit().
 */
#include "pages/inspection/mid_check_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/inspection/answer_chips.h"
#include "pages/inspection/check_form_parts.h"
#include "services/api_response.h"
#include "providers/inspection_provider.h"
#include "services/inspection_service.h"
#include "state/store.h"
#include "widgets/media_section.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/card.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QDebug>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace {

// The text serves twice: as the row's label and, behind "请选择", as the message when the row is
// unanswered.
struct MidQuestion {
    const char16_t* text;
    const char* objectName;
};

// Indexed by MidCheckPage::Question, so the order has to match the enum. With two entries swapped,
// the driver would answer one question and send() would file the answer under the other.
const MidQuestion kMidQuestions[MidCheckPage::QuestionCount] = {
    {u"是否进行现场风险辨识", "riskIdentifyRow"}, {u"是否进行安全确认交底", "safetyBriefingRow"},
    {u"作业票是否齐全", "workPermitRow"},         {u"是否拉设警戒线", "warningLineRow"},
    {u"对讲机是否正常", "radioCheckRow"},         {u"是否涉及交叉作业", "crossOperationRow"},
};

// A drop-down that tells when the driver opens it.
class MidVehicleCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // May be left empty; opening the list then does nothing extra.
    std::function<void()> onOpen;

    void showPopup() override
    {
        // Runs before the list opens but is not waited for, so the popup shows the entries present
        // at that moment.
        if (onOpen)
            onOpen();
        QComboBox::showPopup();
    }
};

// Turns an empty text into "no value", so an unanswered question is not passed on as an empty
// string.
std::optional<QString> midAnswer(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

MidCheckPage::MidCheckPage(const PageContext& ctx, QWidget* parent)
    : CheckFormPage(ctx, QStringLiteral("中检"), parent)
{
    setObjectName(QStringLiteral("midCheckPage"));
    // The widgets must exist before the calls below: both loads end in renderVehicles(), which
    // fills the drop-down made here.
    buildSkeleton();
    updateSubmitButton();
    spawn(this, loadVehicles());
    spawn(this, loadTodayVehicle());
}

QString MidCheckPage::answer(Question row) const
{
    return m_rows[row]->value();
}

void MidCheckPage::buildSkeleton()
{
    const CheckFormFrame frame = buildFrame();
    QWidget* content = frame.content;
    QVBoxLayout* body = frame.body;

    // 1. The vehicle.
    auto* combo = new MidVehicleCombo;
    // This is the retry after a failed load. Once the list is in, opening the drop-down asks for
    // nothing.
    combo->onOpen = [this] {
        if (!m_vehiclesLoaded)
            spawn(this, loadVehicles());
    };
    m_vehicleCombo = addVehicleCard(body, content, combo);
    // QComboBox emits activated for a choice by the user, not for changes made in code. Refilling
    // the list in renderVehicles() therefore does not pass for a choice of the driver.
    connect(m_vehicleCombo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            chooseVehicle(m_vehicleCombo->itemData(index).toLongLong());
    });

    // 2. The reminder of the four steps.
    auto* notice = new NoticeBox(QStringLiteral("info_outline"), QStringLiteral("提示：到达现场请执行工程机械四步骤！"),
                                 ColorRole::Gold, ColorRole::Gold, content);
    notice->setObjectName(QStringLiteral("stepsNotice"));
    for (QLabel* label : notice->findChildren<QLabel*>())
        label->setFont(appFont(14, QFont::Bold));
    body->addWidget(notice);

    // 3. The work.
    auto* workCard = new Card(content);
    workCard->setObjectName(QStringLiteral("workCard"));
    workCard->setTitle(QStringLiteral("作业信息"));
    workCard->body()->setSpacing(6);
    // Adds a caption and its text field to the work card. The name becomes the field's object name
    // and, with "Label" added, the caption's: "workLocation" and "workLocationLabel".
    auto addLine = [&](const QString& label, const QString& hint, const char* name) {
        QLabel* caption = checkCaption(label, workCard);
        caption->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
        workCard->body()->addWidget(caption);
        auto* edit = new QLineEdit(workCard);
        edit->setObjectName(QLatin1String(name));
        edit->setAccessibleName(checkFieldName(label));
        edit->setPlaceholderText(hint);
        edit->setMinimumHeight(38);
        caption->setBuddy(edit);
        workCard->body()->addWidget(edit);
        return edit;
    };
    m_workLocation = addLine(QStringLiteral("作业地点（必填）"), QString(), "workLocation");
    m_supervisor = addLine(QStringLiteral("现场监护人（必填）"), QStringLiteral("填现场负责监护的人员姓名"), "siteSupervisor");
    QLabel* notesCaption = checkCaption(QStringLiteral("备注"), workCard);
    notesCaption->setObjectName(QStringLiteral("notesLabel"));
    workCard->body()->addWidget(notesCaption);
    m_notes = new QPlainTextEdit(workCard);
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setAccessibleName(QStringLiteral("备注"));
    m_notes->setPlaceholderText(
        QStringLiteral("如：已到达作业现场，现场环境具备作业条件，无明显影响作业安全源，作业票齐全，可以作业。"));
    // Tab moves on to the next field instead of typing a tab into the notes.
    m_notes->setTabChangesFocus(true);
    m_notes->setFont(appFont(14));
    // Room for four lines of the font set just above plus 22 px for frame and margins, so the font
    // has to be set first. A line spacing of 20 gives 102 px.
    m_notes->setFixedHeight(4 * QFontMetrics(m_notes->font()).lineSpacing() + 22);
    workCard->body()->addWidget(m_notes);
    body->addWidget(workCard);

    // 4. The safety answers.
    auto* safetyCard = new Card(content);
    safetyCard->setObjectName(QStringLiteral("safetyCard"));
    safetyCard->setTitle(QStringLiteral("现场安全检查"));
    safetyCard->body()->setSpacing(10);
    for (int row = 0; row < QuestionCount; ++row) {
        m_rows[row] = new YesNoRow(QString::fromUtf16(kMidQuestions[row].text), safetyCard);
        m_rows[row]->setObjectName(QLatin1String(kMidQuestions[row].objectName));
        safetyCard->body()->addWidget(m_rows[row]);
    }
    body->addWidget(safetyCard);

    // 5. and 6. Photos and videos, and submit.
    finishFrame(frame, false);
}

// ---- the vehicle ----------------------------------------------------------------------------

QCoro::Task<void> MidCheckPage::loadVehicles()
{
    // Both the constructor and the drop-down can get here. The loading flag is set before the
    // first wait, so a second call during the request returns at once.
    if (m_vehiclesLoading || m_vehiclesLoaded)
        co_return;
    m_vehiclesLoading = true;
    // The page may be closed while the request runs; after the wait no member is touched until
    // this pointer has been tested.
    QPointer<MidCheckPage> self(this);
    InspectionService service = m_store.read(inspectionServiceProvider);
    std::optional<QList<Vehicle>> vehicles;
    try {
        vehicles = co_await service.getMyVehicles();
    } catch (const std::exception& e) {
        // The drop-down stays as it is; opening it asks again.
        qDebug().noquote() << QStringLiteral("[MidCheck] 车辆列表读取失败: %1").arg(errorText(e));
    }
    if (!self)
        co_return;
    // Cleared after a failure too. With m_vehiclesLoaded still false, that is what lets the next
    // opening of the drop-down try again.
    m_vehiclesLoading = false;
    if (!vehicles)
        co_return;
    m_vehicles = *vehicles;
    m_vehiclesLoaded = true;
    // Today's vehicle may have arrived first and without a plate; the list then supplies it by id.
    if (m_vehicleId && !m_plate)
        for (const Vehicle& v : std::as_const(m_vehicles))
            if (v.id == *m_vehicleId)
                m_plate = v.plateNumber;
    renderVehicles();
}

QCoro::Task<void> MidCheckPage::loadTodayVehicle()
{
    QPointer<MidCheckPage> self(this);
    const std::optional<TodayVehicle> today = co_await fetchTodayVehicle(
        QStringLiteral("[MidCheck]"), QStringLiteral("今日车辆预填失败"), QStringLiteral("今日车辆预填失败，请手动选择车辆"));
    // The driver may have chosen during the wait, so the flag is tested here, after the answer,
    // and not before the request.
    if (!self || !today || m_driverPicked)
        co_return;
    if (!today->vehicleId)
        co_return;
    m_vehicleId = today->vehicleId;
    m_plate = today->plateNumber;
    renderVehicles();
}

// Also records that the choice is the driver's own, which shuts out a prefill still on its way.
void MidCheckPage::chooseVehicle(qint64 vehicleId)
{
    m_driverPicked = true;
    m_vehicleId = vehicleId;
    // Cleared before the search, so an id that is not in the list cannot keep the previous
    // vehicle's plate.
    m_plate.reset();
    for (const Vehicle& v : std::as_const(m_vehicles))
        if (v.id == vehicleId)
            m_plate = v.plateNumber;
    renderVehicles();
}

void MidCheckPage::renderVehicles()
{
    fillVehicleCombo(m_vehicleCombo, m_vehicles, m_vehicleId, m_plate, std::nullopt, QStringLiteral("-"));
}

// ---- submitting -----------------------------------------------------------------------------

QCoro::Task<void> MidCheckPage::send()
{
    // The vehicle id is read further down without another test, so a chosen vehicle is a
    // precondition from here on.
    if (!mayStartSubmit())
        co_return;
    // Blanks alone count as empty. Each failed test shows its message and stops, so the driver
    // sees one message at a time, for the topmost gap.
    if (m_workLocation->text().trimmed().isEmpty()) {
        message(QStringLiteral("请填写作业地点"));
        co_return;
    }
    if (m_supervisor->text().trimmed().isEmpty()) {
        message(QStringLiteral("请填写现场监护人"));
        co_return;
    }
    for (int row = 0; row < QuestionCount; ++row) {
        if (m_rows[row]->value().isEmpty()) {
            message(QStringLiteral("请选择") + QString::fromUtf16(kMidQuestions[row].text));
            co_return;
        }
    }

    // Everything is copied before the wait, so edits made while the post runs do not change what
    // is sent.
    MidCheckInput check;
    check.vehicleId = *m_vehicleId;
    check.riskIdentify = midAnswer(answer(RiskIdentify));
    check.safetyBriefing = midAnswer(answer(SafetyBriefing));
    check.workPermit = midAnswer(answer(WorkPermit));
    check.warningLine = midAnswer(answer(WarningLine));
    check.radioCheck = midAnswer(answer(RadioCheck));
    check.crossOperation = midAnswer(answer(CrossOperation));
    check.workLocation = m_workLocation->text().trimmed();
    check.siteSupervisor = m_supervisor->text().trimmed();
    check.notes = m_notes->toPlainText().trimmed();
    check.photos = m_media->photos();
    check.videos = m_media->videos();

    QPointer<MidCheckPage> self(this);
    // Set before the wait, so the button shows the running submit from the moment it starts.
    m_submitting = true;
    updateSubmitButton();
    InspectionActions& actions = m_store.read(inspectionActionsProvider);
    std::optional<CheckSubmitResult> result;
    QString failure;
    try {
        result = co_await actions.submitMidCheck(std::move(check));
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    // A page closed meanwhile gets no message; the post itself has already had its outcome.
    if (!self)
        co_return;
    std::optional<QString> said;
    // A check the offline queue keeps has not reached the office yet: say so.
    if (result)
        said = result->queued ? ApiResponse::queuedText() : QStringLiteral("中检提交成功");
    // One of the two carries the outcome: after an exception the first is empty and the second
    // holds the error text.
    finishSubmit(said, failure);
}
#include "moc_mid_check_page.cpp"
