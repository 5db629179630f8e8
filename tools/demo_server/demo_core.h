#pragma once
// The demo backend's core, and what a feature file (demo_<feature>.cpp) builds on: the
// accounts and sign-in, the reference lists the accounts point at (vehicles, repair shops),
// uploads, realtime pushes and the empty answer for whatever no feature scripts.
//
// A feature adds itself with one line in demo_features.inc: DEMO_FEATURE(Name) calls
// `std::shared_ptr<DemoFeature> makeNameDemo(DemoCore&)`, which loads the feature's data file
// (core.loadData) and registers its routes. Every handler runs on the server's thread under
// the core's lock, so a feature's data needs no lock of its own.
#include "demo_backend.h"
#include "support/fake_server/fake_server.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

using DJson = nlohmann::ordered_json;

namespace demo {

std::string utf8(const QString& s);
// A text or number field of a JSON object; "" / 0 when absent or of another type.
QString text(const DJson& j, const char* key);
qint64 integer(const DJson& j, const char* key);
// The strings of an array field; other entries are skipped.
DJson stringArray(const DJson& j, const char* key);
// The request's JSON body; an empty object when there is none or it does not parse.
DJson bodyOf(const FakeRequest& req);

// The date forms of the data set, replaced in every text of `value`, counted from `today`:
// "{d0}", "{d-3}", "{d+2}" a day (yyyy-MM-dd), "{m0}", "{m-1}" a month (yyyy-MM), "{y-1}" a
// year (yyyy). Right after a letter or "_", inside a number or name such as "WX{d-3}0004", a
// day is written yyyyMMdd and a month yyyyMM.
void resolveDates(DJson& value, const QDate& today);

// One page of a list as the paged reads answer it ({"list", "total", "page", "pageSize"}), by
// the request's "page" (from 1) and "pageSize" (20 when absent).
DJson pageOf(const DJson& all, const FakeRequest& req);

// The server's envelope {code, msg, data} with HTTP 200 (the code carries the refusal).
FakeResponse envelope(const DJson& data, int code = 200, const QString& msg = QStringLiteral("success"));

// An .xlsx file of one sheet holding `rows` as text cells, the first row as the header.
QByteArray workbook(const QString& sheetName, const QList<QStringList>& rows);
// The same with typed cells: a number (int, qint64, double) is a number cell, anything else text.
QByteArray workbook(const QString& sheetName, const QList<QVariantList>& rows);

// Why the "dims" of a rating cannot be taken; empty when they can.
QString ratingDimsError(const DJson& body);

} // namespace demo

// A feature whose records are rated through "/ratings" besides the repair orders: it lists
// what `user` owes and takes the ratings of its own business types.
struct DemoRatingSource {
    QStringList types;
    std::function<DJson(const DJson& user)> todo;                                 // an array
    std::function<FakeResponse(const DJson& user, const DJson& body)> submit;
};

// Who may send a write: the roles whose pages offer it, one row per write. A feature hands its
// rows to DemoCore::admitWrites; a signed-in call that a row matches reaches its handler only
// for those roles (or when `alsoAdmits` holds), everyone else gets the row's refusal. A call
// that no row matches is open to every signed-in caller.
struct DemoWriteRule {
    const char* method;
    // After "/api"; a "*" stands for one path segment, and at the end for the rest of the path.
    const char* path;
    const char* roles;   // role codes, separated by blanks
    const char* refusal; // the refusal's msg, code 403
    // Refused with HTTP 403 too: a download would take a 200 answer for its file.
    bool download = false;
    // Admits a caller outside `roles` as well: the one whose own record the call changes.
    std::function<bool(const DJson& user, const FakeRequest& req)> alsoAdmits = {};
};

class DemoCore : public std::enable_shared_from_this<DemoCore> {
public:
    // Reads users.json, vehicles.json and shops.json from dataDir and scripts the core routes.
    // Throws std::runtime_error when a file cannot be read. With `fixedNow` the demo's clock
    // stands still at that instant (tests fix "today" so); otherwise it is the wall clock.
    static std::shared_ptr<DemoCore> create(FakeServer& server, const QString& dataDir,
                                            const std::optional<QDateTime>& fixedNow = std::nullopt);
    // Takes every route off the server: a running handler keeps what it needs alive.
    void detach();

    // A signed-in call: `user` is the caller's account record. Without a valid token the
    // answer is 401 and the handler is not called.
    using Handler = std::function<FakeResponse(const DJson& user, const FakeRequest& req)>;
    // A public call (the forms anyone may send): `user` is null when no one is signed in.
    using PublicHandler = std::function<FakeResponse(const DJson* user, const FakeRequest& req)>;
    // `path` follows "/api"; one ending in "*" takes every path with that prefix.
    void route(const QByteArray& method, const QString& path, Handler handler);
    void publicRoute(const QByteArray& method, const QString& path, PublicHandler handler);
    // A feature's writes and the roles they admit (see DemoWriteRule). Rows are tried in
    // order, over every feature's rows: the first that matches a call decides.
    void admitWrites(const QList<DemoWriteRule>& rules);

    // From a handler: a realtime event {event, data} to every open socket, sent once the
    // handler has returned and the lock is released, before the answer.
    void push(const QString& event, const DJson& data);

    // From a handler: the notification the server leaves a user when work reaches them
    // (unread, the next id, stamped now in UTC), about the record `recordId` ("order_id": an
    // order, application, assessment; none when 0). Users without an account get none.
    void notify(qint64 userId, const QString& type, const QString& title, const QString& content,
                qint64 recordId = 0);
    // The same to every account holding one of `roles` (role codes separated by blanks),
    // but not to `except` (the one who acted).
    void notifyRoles(const QString& roles, const QString& type, const QString& title, const QString& content,
                     qint64 recordId = 0, qint64 except = 0);
    // Where notify() puts them: set by the notifications feature, which keeps the lists.
    using NotificationSink = std::function<void(DJson notification)>;
    void setNotificationSink(NotificationSink sink) { m_notificationSink = std::move(sink); }

    // The demo's clock. The data set's dates count from today(); what the demo writes is
    // stamped in local time (stamp()), or in UTC (stampUtc()) where the server keeps UTC and
    // the program converts: repair progress, notifications, applications, requisitions.
    QDateTime now() const;
    QDate today() const { return now().date(); }
    QString stamp() const;    // "yyyy-MM-dd HH:mm:ss"
    QString stampUtc() const; // the same instant in UTC

    // A data file of the demo data set (parsed JSON, its date forms resolved against today(),
    // see resolveDates); throws std::runtime_error when it cannot be read or parsed. Every
    // feature reads its data through here.
    DJson loadData(const QString& fileName) const;
    // A file of the demo data set as it is stored; throws std::runtime_error when unreadable.
    QByteArray loadFile(const QString& fileName) const;
    // A stored file served at "/uploads/<name>", as if someone had uploaded it.
    void addUpload(const QString& name, const QByteArray& bytes, const QByteArray& contentType);
    // A page of the static file host at `path` (outside "/api"), open to anyone.
    void addStaticFile(const QString& path, const QByteArray& bytes, const QByteArray& contentType);

    // Under the lock (from a handler, or through locked()):
    const DJson& users() const { return m_users; }
    const DJson* user(qint64 id) const;
    DJson& vehicles() { return m_vehicles; } // the fleet
    const DJson& vehicles() const { return m_vehicles; }
    // Vehicles hired with their crew: checked like the fleet's, not part of it (no archive,
    // schedule or ledger). Filled by the feature whose data names them.
    DJson& hiredVehicles() { return m_hired; }
    const DJson& hiredVehicles() const { return m_hired; }
    // A fleet or hired vehicle by id; null when there is none.
    DJson* vehicle(qint64 id);
    DJson& shops() { return m_shops; }
    static DJson publicUser(const DJson& user); // without the password
    // Set up while the features are made; read by the "/ratings" routes.
    void addRatingSource(DemoRatingSource source) { m_ratingSources.append(std::move(source)); }
    const QList<DemoRatingSource>& ratingSources() const { return m_ratingSources; }
    // A feature's figures on the administrator's dashboard ("/admin/dashboard" keys), counted
    // from the lists they open when asked for. Set up while the features are made.
    using DashboardSource = std::function<void(DJson& figures)>;
    void addDashboardSource(DashboardSource source) { m_dashboardSources.append(std::move(source)); }
    const QList<DashboardSource>& dashboardSources() const { return m_dashboardSources; }
    // Another feature's orders that wait for the dispatcher (an array for `user`), listed by
    // "/repair/pending-dispatcher" after the repair orders. Set up while the features are made.
    using DispatcherQueueSource = std::function<DJson(const DJson& user)>;
    void addDispatcherQueueSource(DispatcherQueueSource source) { m_dispatcherSources.append(std::move(source)); }
    const QList<DispatcherQueueSource>& dispatcherQueueSources() const { return m_dispatcherSources; }
    // The vehicles a driver is bound to, fleet then hired: every list of the driver's (fault
    // report, checks, the home table) is this one.
    DJson vehiclesOf(qint64 driverId) const;

    // While held, every call but a read is refused: a tool that tries the program's controls
    // (the snapshot's accessibility sweep) leaves the demo's data as it found it.
    void holdWrites(bool held) { m_writesHeld.store(held); }

    // Runs `read` under the lock: how tests and tools read a feature's live state.
    template<class F>
    auto locked(F&& read) const
    {
        QMutexLocker lock(&m_mutex);
        return read();
    }

private:
    DemoCore(FakeServer& server, const QString& dataDir, const std::optional<QDateTime>& fixedNow);
    void install();
    const DJson* signedIn(const FakeRequest& req) const;
    // Under the lock: the answer for a caller whom the write's row does not admit.
    std::optional<FakeResponse> refusalFor(const DJson& user, const FakeRequest& req) const;
    // Runs a handler under the lock, then sends the pushes it made.
    FakeResponse serve(const std::function<FakeResponse()>& handler);

    mutable QMutex m_mutex;
    std::atomic<bool> m_writesHeld{false};
    FakeServer& m_server;
    QString m_dataDir;
    std::optional<QDateTime> m_fixedNow;
    DJson m_users = DJson::array(); // with passwords
    DJson m_vehicles = DJson::array();
    DJson m_hired = DJson::array();
    DJson m_shops = DJson::array();
    QHash<QString, qint64> m_tokens;
    QHash<QString, QPair<QByteArray, QByteArray>> m_uploads; // name -> bytes, content type
    qint64 m_nextUpload = 1;
    bool m_inHandler = false;
    QList<QString> m_pendingPushes;
    QList<DemoRatingSource> m_ratingSources;
    struct WriteRule;
    QList<std::shared_ptr<const WriteRule>> m_writeRules;
    QList<DashboardSource> m_dashboardSources;
    QList<DispatcherQueueSource> m_dispatcherSources;
    NotificationSink m_notificationSink;
};
