#pragma once
// Shared by the dispatch tests: the page world with the dispatch feature and both pages, a
// fake server answering every dispatch read (tests replace the answers they look at), and
// small builders of matter records.
#include "pages/dispatch/dispatch_report_page.h"
#include "pages/dispatch/dispatch_workspace_page.h"
#include "providers/dispatch_provider.h"
#include "state/store.h"
#include "support/page_world.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/ui/painted_text.h"

#include <QLabel>

#include <QByteArray>
#include <QSet>
#include <QTest>
#include <QString>
#include <nlohmann/json.hpp>

namespace dispatchtest {

inline QString api(const QString& path)
{
    return QStringLiteral("/api") + path;
}

// {code 200, data}
inline QByteArray ok(const QByteArray& data)
{
    return R"({"code":200,"msg":"success","data":)" + data + "}";
}

inline FakeResponse okJson(const QByteArray& data)
{
    return FakeResponse::json(ok(data));
}

// A matter object: `extra` is appended inside the braces ("," and the keys).
inline QByteArray matter(qint64 id, const QByteArray& status, const QByteArray& extra = {})
{
    return "{\"id\":" + QByteArray::number(id) + R"(,"title":"事项)" + QByteArray::number(id) + R"(","status":")" + status
           + R"(","reporter_name":"张三","created_at":"2024-03-05 08:30:00")" + extra + "}";
}

inline void clickOn(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The texts a user sees under `root`: shown labels and painted texts, in creation order.
inline QStringList shownTexts(QWidget* root)
{
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            out << label->text();
        else if (auto* painted = qobject_cast<PaintedText*>(w))
            out << painted->text();
    }
    return out;
}

struct DispatchWorld : testsupport::PageWorld {
    // Signed in as `role` with the user id `userId`; nothing is opened yet.
    explicit DispatchWorld(const QString& role = QStringLiteral("dispatcher"), qint64 userId = 7)
    {
        server.on("GET", api("/dispatch/reports"), okJson("[]"));
        server.on("GET", api("/dispatch/my-reports"), okJson("[]"));
        server.on("GET", api("/dispatch/stats"), okJson("{}"));
        server.on("GET", api("/dispatch/assignees"), okJson(R"([{"id":3,"name":"调度员甲"},{"id":4,"name":"领导乙"}])"));
        server.on("GET", api("/dispatch/reports/*"), okJson(R"({"id":1})"));
        server.on("POST", api("/dispatch/*"), FakeResponse::json(R"({"code":200,"msg":"操作成功"})"));
        start({.role = role,
               .features = {registerDispatchFeature},
               .routes = {testsupport::pageRoute<DispatchReportPage>(QStringLiteral("/dispatch/report")),
                          testsupport::pageRoute<DispatchWorkspacePage>(QStringLiteral("/dispatch/workspace"))},
               .size = QSize(1100, 800),
               .user = {.id = userId}});
    }

    int gets(const QString& path) const { return server.count("GET", api(path)); }
    QList<FakeRequest> posts(const QString& path) const { return server.requests("POST", api(path)); }
    // Distinct submissions, told apart by their Idempotency-Key (a resend keeps the key).
    int submissions(const QString& path) const
    {
        QSet<QByteArray> keys;
        for (const FakeRequest& r : posts(path))
            keys.insert(r.header("Idempotency-Key"));
        return int(keys.size());
    }
    static Json bodyOf(const FakeRequest& request) { return jr::parse(request.body); }
};

} // namespace dispatchtest
