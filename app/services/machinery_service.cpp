/*
 * Sends the machinery requests over HTTP and turns the JSON answers into models, lists or message
 * texts. Requests go out through machineryGet or machineryPost, which end a refused answer with an
 * exception, so the code after each co_await sees successful answers alone. The calls then differ
 * in how strict they are: some demand an object, some read null as empty, others hand the data
 * straight to the model's parser. Submitting an application takes several steps, since local files
 * are uploaded before the form is posted. The client pointer is the only state and must stay valid
 * until pending tasks finish.
 */
#include "services/machinery_service.h"

#include "core/app_error.h"
#include "models/application_analysis.h"
#include "services/http_client.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// Path, query and fallback come in by value so that the coroutine's frame owns them: the caller's
// temporaries may be gone once the request suspends, and `fallback` is read only after it resumes.
QCoro::Task<ApiResponse> machineryGet(HttpClient* client, QString path, QueryParams query, QString fallback)
{
    const ApiResponse res = co_await client->get(std::move(path), std::move(query));
    if (!res.isSuccess())
        throw AppError(res.msgOr(fallback));
    co_return res;
}

// The same contract as machineryGet, for posts. Calls with no fields to send pass a null Json as
// the body.
QCoro::Task<ApiResponse> machineryPost(HttpClient* client, QString path, Json body, QString fallback)
{
    const ApiResponse res = co_await client->post(std::move(path), std::move(body));
    if (!res.isSuccess())
        throw AppError(res.msgOr(fallback));
    co_return res;
}

// Awaits machineryGet rather than returning its task, because the answer still has to be parsed; a
// refusal thrown there passes through before any parsing starts.
QCoro::Task<QList<MachineryApplication>> machineryList(HttpClient* client, QString path, QueryParams query,
                                                       QString fallback)
{
    const ApiResponse res = co_await machineryGet(client, std::move(path), std::move(query), std::move(fallback));
    co_return MachineryApplication::listFromJson(res.data());
}

// Hands back the very reference it was given, so the answer owning the data must outlive the use
// of the result. Null is refused too; reads that take null as "nothing there" use
// machineryObjectOrEmpty.
const Json& requireMachineryData(const Json& data)
{
    if (!data.is_object())
        throw FormatError(QStringLiteral("数据格式错误: 应为对象"));
    return data;
}

// An object, or an empty one when the answer carries none.
Json machineryObjectOrEmpty(const Json& data)
{
    // One branch makes a new object and the other yields a reference, so the result is a copy
    // independent of the answer. Only null is forgiven: an array or a text still throws
    // FormatError.
    return data.is_null() ? Json::object() : requireMachineryData(data);
}

void addIfGiven(QueryParams& query, const char* key, const std::optional<QString>& value);

// Shared by both dispatched reads, so they send the same filters and differ only in what they
// parse. It is not a coroutine: the query is moved into machineryGet's own parameter, so the
// returned task refers to no local of this function.
QCoro::Task<ApiResponse> dispatchedAnswer(HttpClient* client, std::optional<QString> dateFrom,
                                          std::optional<QString> dateTo, std::optional<QString> period)
{
    // With only `period` given as "month", the query ends up holding the single pair period=month.
    QueryParams query;
    addIfGiven(query, "date_from", dateFrom);
    addIfGiven(query, "date_to", dateTo);
    addIfGiven(query, "period", period);
    return machineryGet(client, QStringLiteral("/machinery/dispatched-list"), std::move(query),
                        QStringLiteral("获取失败"));
}

// Tests for presence, not content: an empty text is still appended, while nullopt leaves the key
// out altogether.
void addIfGiven(QueryParams& query, const char* key, const std::optional<QString>& value)
{
    if (value)
        query.append({QString::fromLatin1(key), *value});
}

// The prefix must end in a slash, since nothing is put between it and the id: "/machinery/detail/"
// and 42 give "/machinery/detail/42".
QString machineryPath(const char* prefix, qint64 id)
{
    return QString::fromLatin1(prefix) + QString::number(id);
}

// The application as sent, every text in UTF-8; `files` are the briefing files, joined.
Json applicationBody(const MachineryApplicationRequest& request, const QString& files)
{
    const auto text = [](const QString& s) { return jr::utf8(s); };
    Json body = Json::object();
    body["applicant_dept"] = text(request.applicantDept);
    body["applicant_name"] = text(request.applicantName);
    body["applicant_phone"] = text(request.applicantPhone);
    body["vehicle_type"] = text(request.vehicleType);
    body["application_type"] = text(request.applicationType);
    body["scheduled_start"] = text(request.scheduledStart);
    body["scheduled_end"] = text(request.scheduledEnd);
    body["work_location"] = text(request.workLocation);
    body["work_altitude"] = text(request.workAltitude);
    body["work_purpose"] = text(request.workPurpose);
    body["site_supervisor"] = text(request.siteSupervisor);
    // Goes out as a JSON boolean; the other fields are all texts.
    body["is_hazardous"] = request.isHazardous;
    body["urgency"] = text(request.urgency);
    body["briefing_method"] = text(request.briefingMethod);
    body["briefing_files"] = text(files);
    body["cost_center"] = text(request.costCenter);
    body["fee_provider"] = text(request.feeProvider);
    body["fee_provider_name"] = text(request.feeProviderName);
    return body;
}

} // namespace

QCoro::Task<QList<MachineryApplication>> MachineryService::getMyApplications()
{
    return machineryList(m_client, QStringLiteral("/machinery/my-applications"), {},
                         QStringLiteral("获取申请列表失败"));
}

QCoro::Task<QList<MachineryApplication>> MachineryService::getActiveApplications()
{
    return machineryList(m_client, QStringLiteral("/machinery/active"), {}, QStringLiteral("获取失败"));
}

// Needs an object: a null answer throws FormatError here instead of reading as an empty list.
QCoro::Task<MachineryPendingList> MachineryService::getPendingList()
{
    const ApiResponse res =
        co_await machineryGet(m_client, QStringLiteral("/machinery/pending-list"), {}, QStringLiteral("获取失败"));
    co_return MachineryPendingList::fromJson(requireMachineryData(res.data()));
}

QCoro::Task<QList<MachineryApplication>> MachineryService::getDriverTasks()
{
    return machineryList(m_client, QStringLiteral("/machinery/driver-tasks"), {}, QStringLiteral("获取任务失败"));
}

QCoro::Task<QList<MachineryApplication>> MachineryService::getDriverHistory()
{
    return machineryList(m_client, QStringLiteral("/machinery/driver-history"), {}, QStringLiteral("获取历史失败"));
}

// The data goes to the parser unchecked, so DispatchKanban::fromJson alone decides what null or a
// wrong shape means.
QCoro::Task<DispatchKanban> MachineryService::getKanban()
{
    const ApiResponse res =
        co_await machineryGet(m_client, QStringLiteral("/machinery/kanban"), {}, QStringLiteral("获取看板数据失败"));
    co_return DispatchKanban::fromJson(res.data());
}

// The period is appended without a check, so an unknown or empty value reaches the server as it
// is.
QCoro::Task<ApplicationAnalysis> MachineryService::getApplicationAnalysis(QString period)
{
    QueryParams query;
    query.append({QStringLiteral("period"), period});
    const ApiResponse res = co_await machineryGet(m_client, QStringLiteral("/machinery/application-analysis"), query,
                                                  QStringLiteral("获取分析数据失败"));
    co_return ApplicationAnalysis::fromJson(machineryObjectOrEmpty(res.data()));
}

QCoro::Task<MachineryCostStats> MachineryService::getMyCostStats()
{
    const ApiResponse res = co_await machineryGet(m_client, QStringLiteral("/machinery/my-cost-stats"), {},
                                                  QStringLiteral("获取费用统计失败"));
    co_return MachineryCostStats::fromJson(res.data());
}

// Returns machineryList's task directly, with the query moved into it. All three filters left out
// means a request without query parameters.
QCoro::Task<QList<MachineryApplication>> MachineryService::getAllApplications(std::optional<QString> status,
                                                                              std::optional<QString> urgency,
                                                                              std::optional<QString> keyword)
{
    QueryParams query;
    addIfGiven(query, "status", status);
    addIfGiven(query, "urgency", urgency);
    addIfGiven(query, "keyword", keyword);
    return machineryList(m_client, QStringLiteral("/machinery/list-all"), std::move(query), QStringLiteral("获取失败"));
}

// Parses the whole object, stats included, so it is stricter than getDispatchedApplications on the
// same answer.
QCoro::Task<DispatchedList> MachineryService::getDispatchedList(std::optional<QString> dateFrom,
                                                                std::optional<QString> dateTo,
                                                                std::optional<QString> period)
{
    const ApiResponse res = co_await dispatchedAnswer(m_client, std::move(dateFrom), std::move(dateTo), std::move(period));
    co_return DispatchedList::fromJson(requireMachineryData(res.data()));
}

// Still requires the outer data to be an object; only what lies beside the applications is left
// unread.
QCoro::Task<QList<MachineryApplication>> MachineryService::getDispatchedApplications(std::optional<QString> dateFrom,
                                                                                     std::optional<QString> dateTo,
                                                                                     std::optional<QString> period)
{
    const ApiResponse res = co_await dispatchedAnswer(m_client, std::move(dateFrom), std::move(dateTo), std::move(period));
    co_return DispatchedList::applicationsOf(requireMachineryData(res.data()));
}

QCoro::Task<MachineryApplication> MachineryService::getDetail(qint64 id)
{
    const ApiResponse res = co_await machineryGet(m_client, machineryPath("/machinery/detail/", id), {},
                                                  QStringLiteral("获取详情失败"));
    co_return MachineryApplication::fromJson(res.data());
}

QCoro::Task<BusyResources> MachineryService::getBusyResources()
{
    const ApiResponse res = co_await machineryGet(m_client, QStringLiteral("/machinery/busy-resources"), {},
                                                  QStringLiteral("获取繁忙资源失败"));
    co_return BusyResources::fromJson(machineryObjectOrEmpty(res.data()));
}

// Null gives an empty list, any other non-array throws, and each element becomes text through
// jr::textForm, in the server's order and with duplicates kept.
QCoro::Task<QStringList> MachineryService::getPublicVehicleTypes()
{
    const ApiResponse res = co_await machineryGet(m_client, QStringLiteral("/machinery/public-vehicle-types"), {},
                                                  QStringLiteral("加载车型失败"));
    // A reference into `res`, which lives in the coroutine frame until the function ends.
    const Json& data = res.data();
    QStringList types;
    if (data.is_null())
        co_return types;
    if (!data.is_array())
        throw FormatError(QStringLiteral("数据格式错误: 车型应为列表"));
    for (const Json& e : data)
        types << jr::textForm(e);
    co_return types;
}

// The path lies under "/inspection", not "/machinery", though the error handling is the same.
QCoro::Task<QList<MachineryDriver>> MachineryService::getDriverList()
{
    const ApiResponse res = co_await machineryGet(m_client, QStringLiteral("/inspection/driver-list"), {},
                                                  QStringLiteral("获取驾驶员列表失败"));
    co_return MachineryDriver::listFromJson(res.data());
}

// Null is answered here, before Vehicle::listFromJson is asked to read it.
QCoro::Task<QList<Vehicle>> MachineryService::getAvailableVehicles()
{
    const ApiResponse res =
        co_await machineryGet(m_client, QStringLiteral("/vehicles"), {}, QStringLiteral("获取车辆列表失败"));
    if (res.data().is_null())
        co_return QList<Vehicle>();
    co_return Vehicle::listFromJson(res.data());
}

QCoro::Task<QString> MachineryService::submitApplication(MachineryApplicationRequest request)
{
    // The client replaces only a text that is wholly a "local://" reference, and the files
    // travel as one joined text: each kept photo is uploaded here first, in its place, as the
    // user who submits, and the post goes under the key of the attempt it began in.
    const SignInStamp signIn = m_client->currentSignIn();
    // Taken before the first co_await, like the sign-in: while an upload is suspended, other code
    // runs and the current attempt may change.
    const std::shared_ptr<SubmitAttempt> attempt = SubmitAttemptScope::current();
    QStringList files;
    // `request` is a by-value parameter kept in the coroutine frame, so `ref` stays valid while an
    // upload suspends the loop.
    for (const QString& ref : request.briefingFiles) {
        if (isLocalReference(ref)) {
            // Uploads run one after another, which keeps the files in the applicant's order. An
            // exception here leaves the function before the application is posted.
            const QString uploaded = co_await m_client->uploadLocal(ref, signIn);
            files << uploaded;
        } else {
            files << ref;
        }
    }
    // Built only once the list is complete: "a" and "b" are sent as "a,b", and no files as the
    // empty text.
    Json body = applicationBody(request, files.join(QLatin1Char(',')));
    // The lambda moves `body` into the post, so it can be run only once; a second run would send a
    // moved-from body.
    QCoro::Task<ApiResponse> posting = resumeAttempt(attempt, [&] {
        return machineryPost(m_client, QStringLiteral("/machinery/apply"), std::move(body), QStringLiteral("提交失败"));
    });
    const ApiResponse res = co_await std::move(posting);
    co_return res.msgOr(QStringLiteral("申请已提交"));
}

// A missing number is not a failure: the application was accepted, and nullopt only says that the
// answer named none.
QCoro::Task<std::optional<QString>> MachineryService::submitPublicApplication(Json data)
{
    const ApiResponse res = co_await machineryPost(m_client, QStringLiteral("/machinery/public-apply"),
                                                   std::move(data), QStringLiteral("提交失败"));
    if (!jr::has(res.data(), "application_no"))
        co_return std::nullopt;
    // The check above has to come first, because operator[] on a const Json is undefined for a
    // missing key.
    co_return jr::textForm(res.data()["application_no"]);
}

// The application's id goes into the path, the vehicle's and driver's ids into the body as JSON
// integers.
QCoro::Task<QString> MachineryService::assign(qint64 id, qint64 vehicleId, qint64 driverId)
{
    Json body = Json::object();
    body["assigned_vehicle_id"] = vehicleId;
    body["assigned_driver_id"] = driverId;
    const ApiResponse res = co_await machineryPost(m_client, machineryPath("/machinery/assign/", id),
                                                   std::move(body), QStringLiteral("指派失败"));
    co_return res.msgOr(QStringLiteral("派车成功"));
}

// The id in the path says everything, so the body is a null Json.
QCoro::Task<QString> MachineryService::revokeAssign(qint64 id)
{
    const ApiResponse res = co_await machineryPost(m_client, machineryPath("/machinery/revoke/", id), Json(),
                                                   QStringLiteral("撤销指派失败"));
    co_return res.msgOr(QStringLiteral("指派已撤销"));
}

// Returns the parsed result instead of a message, so the server's msg is dropped on success.
QCoro::Task<EarlyEndResult> MachineryService::earlyEnd(qint64 id)
{
    const ApiResponse res = co_await machineryPost(m_client, machineryPath("/machinery/early-end/", id), Json(),
                                                   QStringLiteral("操作失败"));
    co_return EarlyEndResult::fromJson(res.data());
}

QCoro::Task<QString> MachineryService::cancelApplication(qint64 id)
{
    const ApiResponse res = co_await machineryPost(m_client, machineryPath("/machinery/cancel/", id), Json(),
                                                   QStringLiteral("取消失败"));
    co_return res.msgOr(QStringLiteral("已取消"));
}

// The JSON is made before the task is returned and moves into it, so `application` need not
// outlive this call.
QCoro::Task<std::optional<QString>> MachineryService::submitPublicApplication(const MachineryPublicApplication& application)
{
    return submitPublicApplication(application.toJson());
}
