/*
 * Gives check forms their common frame, vehicle state, draft and end of submission. A derived page
 * lays out its fields between buildFrame() and finishFrame(), and submit() reaches its send()
 * through m_form. Order matters during construction: a page that wants a draft calls keepDraft()
 * before finishFrame(), which connects the media to the draft only if one exists, and
 * updateSubmitButton() needs the button made there. The chosen vehicle lives in m_vehicleId,
 * m_plate and m_vehicleType, which change together. finishSubmit() either drops the draft and
 * closes the page or hands the form back.
 */
#include "pages/inspection/check_form_page.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "models/vehicle.h"
#include "models/vehicle_archive.h"
#include "providers/auth_provider.h"
#include "providers/inspection_provider.h"
#include "services/app_context.h"
#include "services/form_draft.h"
#include "services/inspection_service.h"
#include "state/store.h"
#include "widgets/media_section.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/snack_bar.h"

#include <QDebug>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

CheckFormPage::CheckFormPage(const PageContext& ctx, QString name, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store), m_name(std::move(name))
{
    // send() is virtual and belongs to the derived page, so the lambda only defers the call;
    // nothing may submit before that page is fully constructed.
    m_form = new FormSubmit(this, [this] { return send(); });
}

QCoro::Task<void> CheckFormPage::submit()
{
    return m_form->submit();
}

bool CheckFormPage::isDraftSavePending() const
{
    return m_draft && m_draft->isPending();
}

bool CheckFormPage::isKmVehicle() const
{
    return VehicleArchive::isDateMaintenanceType(m_vehicleType);
}

void CheckFormPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

void CheckFormPage::keepDraft(const std::function<QString(std::optional<qint64>)>& draftKeyOf,
                              std::function<DraftFields()> fields)
{
    const AuthState& auth = m_store.read(authProvider).state();
    const std::optional<qint64> userId =
        auth.isLoggedIn && auth.user ? std::optional<qint64>(auth.user->id) : std::nullopt;
    // The key is worked out once, from the user signed in at this moment, and is not looked up
    // again when a save runs. With nobody signed in, draftKeyOf gets no id and decides on the key
    // itself.
    m_draft = new FormDraft(m_store.appContext().formDrafts(), draftKeyOf(userId), std::move(fields), this);
    connect(m_draft, &FormDraft::saved, this, &CheckFormPage::draftSaved);
}

void CheckFormPage::scheduleDraftSave()
{
    // Only for forms that called keepDraft(): m_draft must be set by the time any signal reaches
    // this slot.
    m_draft->schedule();
}

CheckFormFrame CheckFormPage::buildFrame()
{
    return buildCheckFormFrame(this, m_name, m_ctx.router);
}

void CheckFormPage::finishFrame(const CheckFormFrame& frame, bool vehiclesView)
{
    QWidget* content = frame.content;
    QVBoxLayout* body = frame.body;

    m_media = new MediaSection(m_store.appContext(), content);
    m_media->setTabRoot(this);
    if (m_draft)
        connect(m_media, &MediaSection::changed, this, &CheckFormPage::scheduleDraftSave);
    body->addWidget(m_media);

    body->addSpacing(4);
    m_submit = new FilledActionButton(QStringLiteral("提交") + m_name, ColorRole::Gold, 48, content);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_form->bind(m_submit);
    body->addWidget(m_submit);
    body->addStretch(1);

    if (vehiclesView) {
        m_view = new AsyncView(frame.scroll, this);
        m_view->setObjectName(QStringLiteral("vehiclesView"));
        frame.column->addWidget(m_view, 1);
    } else {
        frame.column->addWidget(frame.scroll, 1);
    }
}

void CheckFormPage::takeListedVehicle(qint64 vehicleId)
{
    std::optional<Vehicle> chosen;
    const auto& q = m_store.read(myVehiclesProvider);
    if (q.hasValue())
        for (const Vehicle& v : q.value())
            if (v.id == vehicleId)
                chosen = v;
    // The comparison needs the previous m_vehicleId, so that is assigned last. Say 7 is chosen and
    // the list lacks it: choosing 7 again keeps its plate and type, while choosing 9, also absent,
    // clears both, so 9 is not shown under 7's plate.
    if (chosen) {
        m_plate = chosen->plateNumber;
        m_vehicleType = chosen->vehicleType;
    } else if (vehicleId != m_vehicleId) {
        m_plate.reset();
        m_vehicleType.reset();
    } // else: the restored draft's own entry, as it was
    m_vehicleId = vehicleId;
}

void CheckFormPage::renderVehicleList()
{
    showVehicleList(m_store, m_view, m_vehicleCombo, m_vehicleId, m_plate, m_vehicleType);
}

QCoro::Task<std::optional<TodayVehicle>> CheckFormPage::fetchTodayVehicle(QString logTag, QString failure, QString notice)
{
    // The page can be closed while the answer is awaited. After the await it is touched only
    // through this guard, and the service is a local so that the call does not depend on a member.
    QPointer<CheckFormPage> self(this);
    InspectionService service = m_store.read(inspectionServiceProvider);
    TodayVehicle today;
    try {
        today = co_await service.getTodayVehicle();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("%1 %2: %3").arg(logTag, failure, errorText(e));
        if (self)
            message(notice);
        // Callers get the same empty result whether or not the page still exists, so they must
        // check their own guard before using members.
        co_return std::nullopt;
    }
    co_return today;
}

bool CheckFormPage::mayStartSubmit()
{
    if (m_submitting)
        return false;
    if (!m_vehicleId) {
        message(QStringLiteral("请选择车辆"));
        return false;
    }
    return true;
}

void CheckFormPage::updateSubmitButton()
{
    m_submit->setText(m_submitting ? QStringLiteral("提交中...") : QStringLiteral("提交") + m_name);
    // The accessible name keeps "提交<name>" while the visible text switches to "提交中...", so the
    // button can be found under one name throughout.
    m_submit->setAccessibleName(QStringLiteral("提交") + m_name);
    m_submit->setEnabled(!m_submitting);
}

void CheckFormPage::message(const QString& text)
{
    showSnackBar(this, text, SnackBarOptions{.durationMs = 4000});
}

void CheckFormPage::finishSubmit(const std::optional<QString>& said, const QString& failure)
{
    m_submitting = false;
    if (said) {
        // The draft is cleared before the pop, because closing the page leads to its destructor,
        // whose flush must find nothing left to write.
        if (m_draft)
            m_draft->clear();
        message(*said);
        if (m_ctx.router)
            m_ctx.router->pop();
        return;
    }
    message(failure);
    updateSubmitButton();
}

#include "moc_check_form_page.cpp"
