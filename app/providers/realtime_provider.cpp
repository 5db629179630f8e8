/*
 * Follows the sign-in with a realtime channel and turns its events into store refreshes. The
 * service's callbacks all end in handleEvent, which checks the ids, runs the registered handlers
 * and then asks for the unread count or queues the vehicle. Those two follow-ups share one scheme:
 * a request is first noted as waiting, then runs at once if its pacer is idle, or else when the
 * pacer's timer fires. syncAuth decides when the channel starts and stops.
 */
#include "providers/realtime_provider.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "services/app_context.h"
#include "services/realtime_service.h"
#include "state/realtime_family_registry.h"
#include "state/store.h"

#include <QTimer>
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

const QString kOrderUpdated = QStringLiteral("order_updated");
const QString kPartsUpdated = QStringLiteral("parts_updated");
const QString kInspectionUpdated = QStringLiteral("inspection_updated");
const QString kMachineryUpdated = QStringLiteral("machinery_updated");

// The id an event names: none when absent; throws when it is not a number.
std::optional<qint64> eventId(const Json& data, std::string_view key)
{
    return jr::readIntTruncating(data, key);
}

} // namespace

// The credentials are asked for through the HTTP client at each call, not copied here, so the
// client must outlive the service. The service is a child of the controller.
RealtimeController::RealtimeController(Store& store, QObject* parent)
    : QObject(parent), m_store(store),
      m_service(new RealtimeService([http = &store.appContext().http()] { return http->channelCredentials(); }, this))
{
    // The inner lambda holds its own copy of the event name, since it outlives this constructor.
    auto forward = [this](const QString& event) {
        return [this, event](const Json& data) { handleEvent(event, data); };
    };
    m_service->onOrderUpdated = forward(kOrderUpdated);
    m_service->onPartsUpdated = forward(kPartsUpdated);
    m_service->onInspectionUpdated = forward(kInspectionUpdated);
    m_service->onMachineryUpdated = forward(kMachineryUpdated);
    m_service->onDispatchUpdated = forward(QStringLiteral("dispatch_updated"));
    m_service->onDutyUpdated = forward(QStringLiteral("duty_updated"));
    for (Pacer* pacer : {&m_unreadPacer, &m_inspectionPacer}) {
        pacer->timer = new QTimer(this);
        pacer->timer->setSingleShot(true);
    }
    connect(m_unreadPacer.timer, &QTimer::timeout, this, &RealtimeController::runUnreadCount);
    connect(m_inspectionPacer.timer, &QTimer::timeout, this, &RealtimeController::publishInspection);
}

RealtimeController::~RealtimeController()
{
    // The child service is deleted only by the QObject base destructor, after this class's members
    // are gone, so it is stopped while its callbacks still find them.
    m_service->stop();
}

void RealtimeController::syncAuth(bool isLoggedIn, quint64 session)
{
    if (isLoggedIn && m_service->hasCredentials()) {
        // A repeated call with the same number does nothing while the channel is wanted. Going
        // from session 4 to 5 starts again without a stop, and without a changed signal because
        // the status is already connecting.
        if (session != m_session || m_status == RealtimeStatus::disabled) {
            m_session = session;
            setStatus(RealtimeStatus::connecting);
            m_service->start(session);
        }
        return;
    }
    if (m_status != RealtimeStatus::disabled) {
        m_service->stop();
        setStatus(RealtimeStatus::disabled);
        m_session.reset();
    }
}

void RealtimeController::onResume()
{
    m_service->forceReconnect();
    // The user's own return: its refresh is not held back like the server's events.
    try {
        m_store.hooks().dispatchRealtime(kPartsUpdated, Json::object(), m_store);
    } catch (...) {
    }
    // Unlike the parts refresh above, the count is still paced: soon after another fetch it waits
    // for the timer.
    fetchUnreadCount();
}

void RealtimeController::handleEvent(const QString& event, const Json& data)
{
    std::optional<qint64> vehicleId;
    try {
        // The order id is read only to check its type; handlers get the data and read it
        // themselves.
        if (event == kOrderUpdated)
            eventId(data, "orderId");
        else if (event == kInspectionUpdated)
            vehicleId = eventId(data, "vehicle_id");
    } catch (const AppError&) {
        return; // a wrongly typed id: the whole event is dropped
    }
    // Without a vehicle there is nothing to tell the pages, so the event ends here. An order event
    // without an id goes on and still refreshes the lists.
    if (event == kInspectionUpdated && !vehicleId)
        return;
    if (event == kPartsUpdated) {
        invalidatePartsData();
        return;
    }

    try {
        // The guard must be a named local: pacing covers the handlers' invalidations only while it
        // lives.
        const Store::PacedRefetches paced(m_store);
        m_store.hooks().dispatchRealtime(event, data, m_store);
    } catch (...) {
        // Refreshing never reports errors; a query that fails to reload shows its own.
    }
    if (event == kInspectionUpdated)
        recordInspection(*vehicleId);
    if (event == kOrderUpdated || event == kMachineryUpdated)
        fetchUnreadCount();
}

void RealtimeController::invalidatePartsData()
{
    try {
        const Store::PacedRefetches paced(m_store);
        m_store.hooks().dispatchRealtime(kPartsUpdated, Json::object(), m_store);
    } catch (...) {
    }
    fetchUnreadCount();
}

// With a pause of 500 ms and a run at 1000, a request at 1300 is refused (300 < 500), while one at
// 1600 is granted and starts the next pause, even if the timer has not fired yet.
bool RealtimeController::startPaced(Pacer& pacer)
{
    const int pauseMs = m_store.refetchPauseMs();
    // The test clock moving past the pause ends it too.
    if (pacer.timer->isActive() && Clock::nowMs() - pacer.startedMs < pauseMs)
        return false;
    pacer.startedMs = Clock::nowMs();
    pacer.timer->start(pauseMs);
    return true;
}

void RealtimeController::fetchUnreadCount()
{
    // Set before asking the pacer, so a refused request is left for the timeout. Any number of
    // requests within a pause become one fetch.
    m_unreadWaiting = true;
    if (startPaced(m_unreadPacer))
        runUnreadCount();
}

void RealtimeController::runUnreadCount()
{
    // A timeout with nothing waiting starts no new pause, so the next request runs at once.
    if (!m_unreadWaiting)
        return;
    if (!m_unreadPacer.timer->isActive())
        startPaced(m_unreadPacer); // the pause ended with one waiting: it runs and a new pause begins
    // Cleared before the fetch, so a request made during it counts as a new one.
    m_unreadWaiting = false;
    if (!m_fetchUnreadCount)
        return;
    try {
        m_fetchUnreadCount(m_store);
    } catch (...) {
    }
}

// A vehicle already waiting keeps its place: with 7 and 9 queued, another event for 7 changes
// nothing.
void RealtimeController::recordInspection(qint64 vehicleId)
{
    // Pages reload when their vehicle is named: each waiting vehicle is told in turn, one
    // per pause. A server naming endless vehicles loses the oldest, as the family keys do.
    if (!m_inspectionsWaiting.contains(vehicleId)) {
        if (m_inspectionsWaiting.size() >= RealtimeFamilyRegistry::kMaxKeys)
            m_inspectionsWaiting.removeFirst();
        m_inspectionsWaiting.append(vehicleId);
    }
    if (startPaced(m_inspectionPacer))
        publishInspection();
}

void RealtimeController::publishInspection()
{
    if (m_inspectionsWaiting.isEmpty())
        return;
    if (!m_inspectionPacer.timer->isActive())
        startPaced(m_inspectionPacer);
    // Only one leaves per call: three vehicles named together go out at once, after one pause and
    // after two.
    const qint64 vehicleId = m_inspectionsWaiting.takeFirst();
    m_store.set(lastInspectionUpdateProvider, std::optional<InspectionUpdateEvent>{{vehicleId, Clock::now()}});
}

void RealtimeController::setStatus(RealtimeStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT changed();
}

const ObjectDef<RealtimeController> realtimeControllerProvider{
    "realtimeControllerProvider", [](Deps& deps) { return std::make_unique<RealtimeController>(deps.store()); }};

const ValueDef<std::optional<InspectionUpdateEvent>> lastInspectionUpdateProvider{
    "lastInspectionUpdateProvider", std::optional<InspectionUpdateEvent>{}};

#include "moc_realtime_provider.cpp"
