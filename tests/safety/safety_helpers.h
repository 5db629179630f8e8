#pragma once
// Shared by the safety tests: the fixtures of tests/fixtures/safety, the query of a recorded
// request as "key=value" pairs, and a program over the fake server with the assessment and
// hazard features registered, whose every read is answered from those fixtures.
#include "providers/hazard_provider.h"
#include "providers/safety_provider.h"
#include "repair/repair_helpers.h"
#include "services/file_saver_io.h"
#include "state/store.h"
#include "support/page_world.h"
#include "support/service_world.h"
#include "support/test_main.h"

#include <QFile>
#include <QStringList>
#include <QUrlQuery>
#include <algorithm>
#include <functional>

namespace safetytest {

// Saved files stay where the test put them: no file manager opens.
class QuietRevealer : public FileRevealer {
public:
    QCoro::Task<bool> reveal(QString) override { co_return true; }
};

inline QByteArray fixture(const QString& name)
{
    QFile file(testsupport::fixturePath(QStringLiteral("safety/") + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray okEnvelope(const QByteArray& data)
{
    return R"({"code":200,"msg":"success","data":)" + data + "}";
}

inline QStringList queryPairs(const FakeRequest& r)
{
    QStringList pairs;
    for (const auto& [k, v] : r.query.queryItems(QUrl::FullyDecoded))
        pairs << k + "=" + v;
    return pairs;
}

// The failure's text; empty when the task succeeded.
inline QString failureOf(QCoro::Task<void> task)
{
    return repairtest::run(std::move(task)).error.value_or(QString());
}

// What one operation did against a server that gives every request the same answer.
struct AnsweredOp {
    QList<FakeRequest> sent;
    QString failure; // empty: it succeeded
    bool formatError = false;
};

// Runs the operation `name` of a service made over a fresh program; the service lives while its
// call runs.
template<class Service>
AnsweredOp runAnswered(const FakeResponse& answer, Service (*make)(testsupport::ServiceContext&),
                       QCoro::Task<void> (*op)(Service&, const QString&), const QString& name)
{
    testsupport::ServiceWorld w;
    w.server.setFallback([answer](const FakeRequest&) { return answer; });
    Service service = make(w.env);
    const auto out = repairtest::run(op(service, name));
    return {w.server.requests(), out.error.value_or(QString()), out.formatError};
}

// A request on one line: method, path, query pairs and the body in canonical form.
inline QString requestLine(const FakeRequest& r)
{
    return QStringList{QString::fromLatin1(r.method), r.path, queryPairs(r).join(QLatin1Char('&')),
                       repairtest::canonical(r.body)}
        .join(QLatin1Char(' '));
}

// Serves every safety and hazard read from the fixtures and accepts every change.
inline void serveSafetyReads(FakeServer& server)
{
    const QByteArray assessments = okEnvelope(fixture("assessments.json"));
    const QByteArray hazards = okEnvelope(fixture("hazards.json"));
    const QByteArray done = R"({"code":200,"msg":"操作成功","data":null})";
    server.on("GET", "/api/inspection/all-users", FakeResponse::json(okEnvelope(fixture("persons.json"))));
    server.on("GET", "/api/safety/assessments", FakeResponse::json(assessments));
    server.on("GET", "/api/safety/pending-assessments", FakeResponse::json(assessments));
    server.on("GET", "/api/safety/assessment/*", FakeResponse::json(okEnvelope(R"({"id":31,"status":"pending"})")));
    server.on("GET", "/api/hazards/list", FakeResponse::json(hazards));
    server.on("GET", "/api/hazards/detail/*", FakeResponse::json(okEnvelope(R"({"id":48,"status":"completed"})")));
    server.on("GET", "/api/hazards/alerts", FakeResponse::json(okEnvelope(R"({"overdue":2,"pending":3})")));
    server.on("POST", "/api/safety/*", FakeResponse::json(done));
    server.on("PUT", "/api/safety/*", FakeResponse::json(done));
    server.on("POST", "/api/hazards/*", FakeResponse::json(done));
}

// The program with both features, a safety officer signed in.
struct SafetyWorld : testsupport::AppWorld {
    QObject watcher; // the watchers' context

    SafetyWorld()
    {
        serveSafetyReads(server);
        start({.role = QStringLiteral("safety_officer"), .features = {registerSafetyFeature, registerHazardFeature}});
    }

    int count(const QByteArray& method, const QString& path) const { return server.count(method, "/api" + path); }
};

// Watches queries and family members and notes, by name, the order in which they start
// fetching again.
class FetchLog {
public:
    explicit FetchLog(SafetyWorld& world) : m_world(world) {}

    template<class T>
    void track(const QueryDef<T>& def, const QString& name)
    {
        const QueryDef<T>* d = &def; // definitions are global constants
        watch([d](Store& store) { return store.read(*d).isFetching(); },
              [d](Store& store, QObject* context, std::function<void()> heard) { store.watch(*d, context, heard); },
              name);
    }
    template<class K, class T>
    void track(const FamilyMember<K, T>& member, const QString& name)
    {
        watch([member](Store& store) { return store.read(member).isFetching(); },
              [member](Store& store, QObject* context, std::function<void()> heard) {
                  store.watch(member, context, heard);
              },
              name);
    }

    bool settled()
    {
        return m_world.waitUntil([this] {
            return std::none_of(m_fetching.begin(), m_fetching.end(), [this](const auto& f) { return f(*m_world.store); });
        });
    }
    // Loaded, and every watcher has heard so: what starts from here is logged afresh.
    bool ready()
    {
        const bool ok = settled() && m_world.settle();
        started.clear();
        return ok;
    }

    QStringList started;

private:
    using Fetching = std::function<bool(Store&)>;
    using Watch = std::function<void(Store&, QObject*, std::function<void()>)>;

    void watch(Fetching fetching, const Watch& subscribe, const QString& name)
    {
        m_fetching << fetching;
        subscribe(*m_world.store, &m_world.watcher, [this, fetching, name] {
            if (fetching(*m_world.store) && !started.contains(name))
                started << name;
        });
    }

    SafetyWorld& m_world;
    QList<Fetching> m_fetching;
};

} // namespace safetytest
