// The digital staff's reports (digital_staff_reports.json): daily, weekly and monthly reports and
// anomaly reminders the server wrote by itself. Drivers receive the published ones only; the
// leading roles approve or reject a report awaiting approval and regenerate a rejected one.
// Everything lives in memory.
#include "demo_core.h"

#include <stdexcept>

using namespace demo;

namespace {

// Holds the reports in the order of the data file. The route handlers keep only a weak pointer to
// this object, so the reports live as long as someone holds the pointer that makeDigitalStaffDemo
// returns.
class DemoDigitalStaff final : public DemoFeature {
public:
    DJson reports = DJson::array();

    // The pointer leads into the array itself, so a handler changes the stored report through it;
    // it would dangle if reports were added or removed while it is held. Null when no report has
    // the id.
    DJson* report(qint64 id)
    {
        for (DJson& r : reports)
            if (integer(r, "id") == id)
                return &r;
        return nullptr;
    }
};

// A report as the server sends it: its figures as the text "data_json".
DJson demoReportOut(const DJson& r)
{
    DJson out = DJson::object();
    // The id is required, at() throws without it. The text fields below may be absent and are then
    // sent as "", but a null or a number in their place would make value() throw.
    out["id"] = r.at("id");
    for (const char* key : {"report_type", "title", "period", "content", "status", "reject_reason", "approved_at",
                            "created_at"})
        out[key] = r.value(key, "");
    // The figures travel as a string holding JSON, not as a nested object; a report without
    // figures sends an empty text.
    out["data_json"] = r.contains("data") ? r.at("data").dump() : std::string();
    return out;
}

// The id in "/digital-staff/reports/<id>" or "/digital-staff/reports/<id>/<action>".
std::optional<qint64> demoReportId(const FakeRequest& req)
{
    bool ok = false;
    // The path keeps its "/api" and starts with a slash, so "/api/digital-staff/reports/7/approve"
    // splits into "", "api", "digital-staff", "reports", "7", "approve": section 4 is the id and
    // section 5 the action. An empty or non-numeric section gives no id.
    const qint64 id = req.path.section(u'/', 4, 4).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

std::shared_ptr<DemoFeature> makeDigitalStaffDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoDigitalStaff>();
    const DJson data = core.loadData(QStringLiteral("digital_staff_reports.json"));
    // The object test comes first because value() throws on anything else. The null default lets
    // one array test refuse both an absent key and one of another type.
    if (!data.is_object() || !data.value("reports", DJson()).is_array())
        throw std::runtime_error("demo data: digital_staff_reports.json must hold the array reports");
    feature->reports = data["reports"];

    // The handler below checks only a report's state for these actions, not the roles, so a
    // further action needs a row of its own here.
    core.admitWrites({
        {"POST", "/digital-staff/reports/*/approve", "leader dept_leader admin ops", "无权审批报告"},
        {"POST", "/digital-staff/reports/*/reject", "leader dept_leader admin ops", "无权审批报告"},
        {"POST", "/digital-staff/reports/*/regenerate", "leader dept_leader admin ops", "无权审批报告"},
    });

    std::weak_ptr<DemoDigitalStaff> weak = feature;
    core.route("GET", QStringLiteral("/digital-staff/reports"), [weak](const DJson& user, const FakeRequest&) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        const bool published = text(user, "role") == u"driver";
        DJson out = DJson::array();
        for (const DJson& r : self->reports)
            if (!published || r.value("status", "") == "approved")
                out.push_back(demoReportOut(r));
        return envelope(out);
    });

    // One handler for the report and its three actions.
    const DemoCore::Handler reportCall = [weak, &core](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        const std::optional<qint64> id = demoReportId(req);
        DJson* r = id ? self->report(*id) : nullptr;
        const bool published = r && r->value("status", "") == "approved";
        // A driver gets the same answer for an unpublished report as for one that does not exist.
        // An id that is no number ends here too.
        if (!r || (text(user, "role") == u"driver" && !published))
            return envelope(nullptr, 404, QStringLiteral("报告不存在"));
        const QString action = req.path.section(u'/', 5, 5);
        if (req.method == "GET" && action.isEmpty())
            return envelope(demoReportOut(*r));
        if (req.method != "POST")
            return envelope(nullptr, 404, QStringLiteral("接口不存在"));
        const std::string status = r->value("status", "");
        if (action == u"approve" || action == u"reject") {
            // Approving or rejecting moves a report out of "draft", so repeating either call is
            // refused.
            if (status != "draft")
                return envelope(nullptr, 400, QStringLiteral("只能审批待审批的报告"));
            if (action == u"approve") {
                (*r)["status"] = "approved";
                (*r)["approved_at"] = utf8(core.stamp());
                return envelope(nullptr);
            }
            // The reason is trimmed and tested before anything is written, so a blank one leaves
            // the report a draft.
            const QString reason = text(bodyOf(req), "reason").trimmed();
            if (reason.isEmpty())
                return envelope(nullptr, 400, QStringLiteral("请填写驳回原因"));
            (*r)["status"] = "rejected";
            (*r)["reject_reason"] = utf8(reason);
            return envelope(nullptr);
        }
        if (action == u"regenerate") {
            // The way back from "rejected" to "draft", after which the report can be judged again.
            // Title, content and figures stay as they were; an approved report has no way back.
            if (status != "rejected")
                return envelope(nullptr, 400, QStringLiteral("只能重新生成已驳回的报告"));
            (*r)["status"] = "draft";
            (*r)["reject_reason"] = "";
            (*r)["created_at"] = utf8(core.stamp());
            return envelope(nullptr);
        }
        return envelope(nullptr, 404, QStringLiteral("接口不存在"));
    };
    core.route("GET", QStringLiteral("/digital-staff/reports/*"), reportCall);
    core.route("POST", QStringLiteral("/digital-staff/reports/*"), reportCall);
    return feature;
}
