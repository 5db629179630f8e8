#pragma once
// The assessment pages routed over a fake server, signed in with a role (user 7). The notice
// list and the pending queue answer `notices` until a test serves otherwise; the decisions,
// issues and resubmissions are accepted. The pages a test does not look at (the form from the
// list, the detail from a card) are echo pages unless the world routes the real one.
#include "support/test_main.h"

#include "core/clock.h"
#include "pages/safety/assessment_approval_page.h"
#include "pages/safety/assessment_detail_page.h"
#include "pages/safety/assessment_list_page.h"
#include "providers/safety_provider.h"
#include "support/page_world.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/ui/overlay_host.h"

#include <QLabel>
#include <QTest>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace assessmenttest {

inline QByteArray ok(const QByteArray& data)
{
    return R"({"code":200,"msg":"success","data":)" + data + "}";
}

// Routes the detail page for real.
inline RouteDef detailRoute()
{
    return testsupport::pageRoute<AssessmentDetailPage>(QStringLiteral("/safety/assessment/detail/:assessmentId"));
}

inline QWidget* echoPage(const PageContext& ctx)
{
    auto* label = new QLabel(ctx.location);
    label->setObjectName(QStringLiteral("echo"));
    return label;
}

// Five notices, one of each kind the pages tell apart, in the server's order: pending with
// three photos and no assessed person's name, approved, rejected with a reason (issued by
// user 7), rejected without one (issued by user 9), and one of a status the client does not
// know.
inline const QByteArray kNotices = R"([
 {"id":31,"assess_no":"KH1","issuer_id":9,"issuer_name":"王安全","target_id":21,"title":"未设警戒","content":"作业面未设警戒","assess_type":"通报","photos":["/uploads/a.jpg","/uploads/b.jpg","/uploads/c.jpg"],"status":"pending","created_at":"2025-03-02 16:30:00"},
 {"id":32,"assess_no":"KH2","issuer_id":9,"issuer_name":"王安全","target_id":22,"target_name":"赵师傅","title":"超速","content":"","assess_type":"表扬","status":"approved","approver_name":"李处长","approved_at":"2025-03-03 09:15:00","created_at":"2025-03-01"},
 {"id":33,"assess_no":"KH3","issuer_id":7,"issuer_name":"测试用户","target_id":22,"target_name":"赵师傅","title":"举升机","content":"带病作业","status":"rejected","reject_reason":"依据不足","created_at":"2025-02-28 01:00:00"},
 {"id":34,"assess_no":"KH4","issuer_id":9,"issuer_name":"王安全","target_id":21,"target_name":"李师傅","title":"点检","status":"rejected","created_at":"2025-02-27 01:00:00"},
 {"id":35,"assess_no":"KH5","issuer_name":"王安全","target_name":"李师傅","title":"归档","status":"archived","created_at":"2025-02-26 01:00:00"}
])";

// One notice of kNotices by id, as the detail's data.
inline QByteArray noticeJson(qint64 id)
{
    for (const Json& n : jr::parse(kNotices))
        if (n["id"].get<qint64>() == id)
            return jr::dump(n);
    return "null";
}

struct AssessmentWorld : testsupport::PageWorld {
    struct Options {
        QString role = QStringLiteral("safety_officer");
        // The real pages routed besides the list and the queue; the detail and the form are
        // echo pages unless given here.
        QList<RouteDef> pages;
        QSize size = QSize(600, 900);
    };

    explicit AssessmentWorld(const Options& o) { begin(o); }
    AssessmentWorld() { begin(Options{}); }

    void begin(const Options& o)
    {
        server.on("GET", "/api/safety/assessments", FakeResponse::json(ok(kNotices)));
        server.on("GET", "/api/safety/pending-assessments", FakeResponse::json(ok(kNotices)));
        server.on("GET", "/api/repair/dispatcher-signature", FakeResponse::json(ok("null")));
        server.on("POST", "/api/safety/*", FakeResponse::json(R"({"code":200,"msg":"操作成功","data":null})"));
        server.on("PUT", "/api/safety/*", FakeResponse::json(R"({"code":200,"msg":"操作成功","data":null})"));
        for (qint64 id : {31, 32, 33, 34, 35})
            serveDetail(id, noticeJson(id));
        QList<RouteDef> routes{RouteDef::page(QStringLiteral("/start"), echoPage),
                               testsupport::pageRoute<AssessmentListPage>(QStringLiteral("/safety/assessment/list")),
                               testsupport::pageRoute<AssessmentApprovalPage>(QStringLiteral("/safety/assessment/pending"))};
        routes << o.pages;
        for (const char* pattern : {"/safety/assessment/detail/:assessmentId", "/safety/assessment/issue",
                                    "/safety/assessment/edit/:assessmentId"}) {
            const bool real = std::any_of(o.pages.begin(), o.pages.end(),
                                          [pattern](const RouteDef& r) { return r.pattern == QLatin1String(pattern); });
            if (!real)
                routes << RouteDef::page(QString::fromLatin1(pattern), echoPage);
        }
        start({.role = o.role,
               .features = {registerSafetyFeature},
               .routes = routes,
               .size = o.size,
               .now = QDateTime(QDate(2025, 3, 3), QTime(10, 0))});
    }

    void serveDetail(qint64 id, const QByteArray& data)
    {
        server.on("GET", QStringLiteral("/api/safety/assessment/%1").arg(id), FakeResponse::json(ok(data)));
    }

    QString echoed() const
    {
        auto* label = qobject_cast<QLabel*>(router->currentPage());
        return label && label->objectName() == u"echo" ? label->text() : QString();
    }
    int count(const QByteArray& method, const QString& path) const { return server.count(method, "/api" + path); }
};

// The texts of the labels named `name` under `root`, in order.
inline QStringList textsOf(QWidget* root, const char* name)
{
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>(QString::fromLatin1(name)))
        out << l->text();
    return out;
}

} // namespace assessmenttest
