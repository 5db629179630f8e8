// The safety feature's shared reference: the person list "/inspection/all-users" from which
// the assessment and hazard forms pick a person. It holds the people the user administration
// lists at start: the core's accounts, then the crews' drivers of admin.json's "staff" who
// never sign in, without passwords. And the assessment notices (assessments.json), newest
// first: pending, approved and rejected ones, kept in UTC; the administrator's dashboard counts
// the pending ones.
#include "demo_core.h"

#include <stdexcept>

using namespace demo;

namespace {

class DemoSafety final : public DemoFeature {
public:
    DJson people = DJson::array();
    DJson assessments = DJson::array();
};

// A notice the list's query keeps: "status" one status, "issuer"=me the caller's own,
// "my"=1 the ones about the caller.
bool demoNoticeListed(const DJson& notice, const DJson& user, const FakeRequest& req)
{
    if (req.query.hasQueryItem(QStringLiteral("status")) && text(notice, "status") != req.queryValue(QStringLiteral("status")))
        return false;
    if (req.queryValue(QStringLiteral("issuer")) == u"me" && integer(notice, "issuer_id") != integer(user, "id"))
        return false;
    return req.queryValue(QStringLiteral("my")) != u"1" || integer(notice, "target_id") == integer(user, "id");
}

} // namespace

std::shared_ptr<DemoFeature> makeSafetyDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoSafety>();
    const DJson admin = core.loadData(QStringLiteral("admin.json"));
    if (!admin.is_object())
        throw std::runtime_error("demo data: admin.json must hold an object");
    for (const DJson& u : core.users())
        feature->people.push_back(DemoCore::publicUser(u));
    for (const DJson& u : admin.value("staff", DJson::array()))
        feature->people.push_back(DemoCore::publicUser(u));
    const DJson notices = core.loadData(QStringLiteral("assessments.json"));
    if (!notices.is_object() || !notices.value("assessments", DJson()).is_array())
        throw std::runtime_error("demo data: assessments.json must hold an object with an \"assessments\" list");
    feature->assessments = notices["assessments"];

    std::weak_ptr<DemoSafety> weak = feature;
    core.route("GET", QStringLiteral("/inspection/all-users"), [weak](const DJson&, const FakeRequest&) {
        auto self = weak.lock();
        return self ? envelope(self->people) : envelope(nullptr, 500, QStringLiteral("服务不可用"));
    });
    core.route("GET", QStringLiteral("/safety/assessments"), [weak](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        DJson list = DJson::array();
        for (const DJson& notice : self->assessments)
            if (demoNoticeListed(notice, user, req))
                list.push_back(notice);
        return envelope(list);
    });
    core.addDashboardSource([weak](DJson& figures) {
        auto self = weak.lock();
        if (!self)
            return;
        qint64 pending = 0;
        for (const DJson& notice : self->assessments)
            pending += text(notice, "status") == u"pending";
        figures["pendingAssessmentCount"] = pending;
    });
    return feature;
}
