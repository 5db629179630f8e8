// The safety feature's shared reference: the person list "/inspection/all-users" from which
// the assessment and hazard forms pick a person. It holds the people the user administration
// lists at start: the core's accounts, then the crews' drivers of admin.json's "staff" who
// never sign in, without passwords. And the assessment notices (assessments.json), newest
// first: pending, approved and rejected ones, kept in UTC; the administrator's dashboard counts
// the pending ones. A safety officer issues a notice and resubmits a rejected one of their own,
// both pending again; a department leader (or ops) approves or rejects a pending one; an
// approved one is a small PDF.
#include "demo_core.h"

#include <QSet>
#include <algorithm>
#include <stdexcept>

using namespace demo;

namespace {

class DemoSafety final : public DemoFeature {
public:
    DJson people = DJson::array();
    DJson assessments = DJson::array();

    DJson* notice(qint64 id)
    {
        for (DJson& n : assessments)
            if (integer(n, "id") == id)
                return &n;
        return nullptr;
    }
    const DJson* person(qint64 id) const
    {
        for (const DJson& p : people)
            if (integer(p, "id") == id)
                return &p;
        return nullptr;
    }
};

// The id a notice path names ("/api/safety/assessment/<id>[/...]"); 0 for none.
qint64 demoNoticeId(const FakeRequest& req)
{
    return req.path.section(QLatin1Char('/'), 4, 4).toLongLong();
}

// What the issue and the resubmission take from the form; empty when the body is complete.
QString demoNoticeFieldsError(const DJson& body)
{
    if (!body.value("target_id", DJson()).is_number_integer())
        return QStringLiteral("请选择被考核人");
    if (text(body, "title").trimmed().isEmpty())
        return QStringLiteral("请填写标题");
    return {};
}

void demoTakeNoticeFields(DJson& notice, const DJson& body, const DemoSafety& safety)
{
    const qint64 target = integer(body, "target_id");
    notice["target_id"] = target;
    const DJson* person = safety.person(target);
    notice["target_name"] = person ? DJson(text(*person, "name").toStdString()) : DJson(nullptr);
    notice["title"] = utf8(text(body, "title"));
    notice["content"] = utf8(text(body, "content"));
    notice["assess_type"] = utf8(body.contains("assess_type") ? text(body, "assess_type") : QStringLiteral("通报"));
    notice["photos"] = stringArray(body, "photos");
    notice["assess_date"] = utf8(text(body, "assess_date"));
    notice["status"] = "pending";
    notice["approver_name"] = "";
    notice["approved_at"] = "";
    notice["reject_reason"] = "";
}

// A one-page PDF naming the notice, enough for a viewer to open and print.
QByteArray demoNoticePdf(const QString& number)
{
    const QByteArray line = "(Assessment notice " + number.toLatin1() + ") Tj";
    const QByteArray stream = "BT /F1 18 Tf 72 720 Td " + line + " ET";
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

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
    QSet<QString> served;
    for (DJson& notice : feature->assessments) {
        // The data file writes its days as days; the server keeps eight digits.
        notice["assess_date"] = utf8(text(notice, "assess_date").remove(QLatin1Char('-')));
        for (const DJson& photo : notice.value("photos", DJson::array())) {
            const QString url = photo.is_string() ? QString::fromStdString(photo.get<std::string>()) : QString();
            if (url.startsWith(QLatin1String("/uploads/")) && !served.contains(url)) {
                served.insert(url);
                core.addUpload(url.mid(9), core.loadFile(QStringLiteral("uploads/") + url.mid(9)), "image/jpeg");
            }
        }
    }
    core.admitWrites({
        {"POST", "/safety/assessment", "safety_officer admin ops dept_leader", "无权下发考核通报"},
        {"PUT", "/safety/assessment/*", "safety_officer admin ops dept_leader", "无权修改考核通报"},
        {"POST", "/safety/assessment/*", "dept_leader ops", "无权审批考核通报"},
    });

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
    core.route("GET", QStringLiteral("/safety/pending-assessments"), [weak](const DJson&, const FakeRequest&) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        DJson list = DJson::array();
        for (const DJson& notice : self->assessments)
            if (text(notice, "status") == u"pending")
                list.push_back(notice);
        return envelope(list);
    });
    // The record, or its PDF once approved.
    core.route("GET", QStringLiteral("/safety/assessment/*"), [weak](const DJson&, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        const DJson* notice = self->notice(demoNoticeId(req));
        if (!req.path.endsWith(QLatin1String("/pdf")))
            return envelope(notice ? *notice : DJson(nullptr));
        if (!notice || text(*notice, "status") != u"approved")
            return FakeResponse::json(R"({"code":404,"msg":"通报单尚未生成","data":null})", 404);
        return FakeResponse::bytes(demoNoticePdf(text(*notice, "assess_no")), "application/pdf");
    });
    // The core outlives the routes: it takes them off the server before it goes.
    core.route("POST", QStringLiteral("/safety/assessment"), [weak, &core](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        const DJson body = bodyOf(req);
        if (const QString error = demoNoticeFieldsError(body); !error.isEmpty())
            return envelope(nullptr, 400, error);
        qint64 id = 0;
        for (const DJson& n : self->assessments)
            id = std::max(id, integer(n, "id"));
        ++id;
        DJson notice = DJson::object();
        notice["id"] = id;
        notice["assess_no"] = utf8(QStringLiteral("KH") + core.today().toString(QStringLiteral("yyyyMMdd"))
                                   + QStringLiteral("%1").arg(id % 10000, 4, 10, QLatin1Char('0')));
        notice["issuer_id"] = integer(user, "id");
        notice["issuer_name"] = utf8(text(user, "name"));
        demoTakeNoticeFields(notice, body, *self);
        notice["created_at"] = utf8(core.stampUtc());
        self->assessments.insert(self->assessments.begin(), notice);
        return envelope(DJson{{"id", id}}, 200, QStringLiteral("已提交"));
    });
    // Only the issuer resubmits, and only a rejected notice.
    core.route("PUT", QStringLiteral("/safety/assessment/*"), [weak](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        DJson* notice = self->notice(demoNoticeId(req));
        if (!notice)
            return envelope(nullptr, 404, QStringLiteral("通报不存在"));
        if (integer(*notice, "issuer_id") != integer(user, "id"))
            return envelope(nullptr, 403, QStringLiteral("只能修改自己下发的通报"));
        if (text(*notice, "status") != u"rejected")
            return envelope(nullptr, 400, QStringLiteral("只有被驳回的通报可以重新提交"));
        const DJson body = bodyOf(req);
        if (const QString error = demoNoticeFieldsError(body); !error.isEmpty())
            return envelope(nullptr, 400, error);
        demoTakeNoticeFields(*notice, body, *self);
        return envelope(nullptr, 200, QStringLiteral("已重新提交"));
    });
    core.route("POST", QStringLiteral("/safety/assessment/*"), [weak, &core](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self || !req.path.endsWith(QLatin1String("/approve")))
            return envelope(nullptr, 404, QStringLiteral("接口不存在"));
        DJson* notice = self->notice(demoNoticeId(req));
        if (!notice)
            return envelope(nullptr, 404, QStringLiteral("通报不存在"));
        if (text(*notice, "status") != u"pending")
            return envelope(nullptr, 400, QStringLiteral("该通报已审批"));
        const DJson body = bodyOf(req);
        const bool approved = body.value("approved", false) == true;
        if (approved && text(body, "signature").isEmpty())
            return envelope(nullptr, 400, QStringLiteral("请先签字"));
        if (!approved && text(body, "reject_reason").trimmed().isEmpty())
            return envelope(nullptr, 400, QStringLiteral("请填写驳回原因"));
        (*notice)["status"] = approved ? "approved" : "rejected";
        (*notice)["reject_reason"] = approved ? std::string() : utf8(text(body, "reject_reason"));
        (*notice)["approver_name"] = utf8(text(user, "name"));
        (*notice)["approved_at"] = utf8(core.stamp());
        return envelope(nullptr, 200, approved ? QStringLiteral("已通过") : QStringLiteral("已驳回"));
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
