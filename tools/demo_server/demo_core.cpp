/*
 * Answers a FakeServer's calls from JSON lists held in memory, with bearer tokens for sign-in, a
 * store of uploads and event frames for the WebSocket. A call to a registered API route passes the
 * check that the core still lives and the write hold, then serve() takes the lock, the token is
 * resolved to a user and the handler runs; signed-in routes consult the write rules in between.
 * Frames queued by a handler leave only after the lock is released. The server's callbacks hold
 * weak pointers, so the core must be owned by a shared_ptr before its routes are installed.
 */
#include "demo_core.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace demo {

std::string utf8(const QString& s) { return s.toStdString(); }

// A missing key, a value of another type and a j that is no object all read as an empty string, so
// callers need no checks of their own.
QString text(const DJson& j, const char* key)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

// 0 stands for a missing key or a non-number, so a record's id of 0 cannot be told from no id. A
// fraction is cut: 3.7 reads as 3.
qint64 integer(const DJson& j, const char* key)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<qint64>() : 0;
}

DJson stringArray(const DJson& j, const char* key)
{
    DJson out = DJson::array();
    const auto it = j.find(key);
    if (it != j.end() && it->is_array())
        for (const DJson& e : *it)
            if (e.is_string())
                out.push_back(e);
    return out;
}

// An empty, malformed or non-object body becomes {}, so handlers can look up keys at once. The
// last argument of parse makes bad JSON a discarded value instead of an exception.
DJson bodyOf(const FakeRequest& req)
{
    if (req.body.isEmpty())
        return DJson::object();
    DJson j = DJson::parse(req.body.toStdString(), nullptr, false);
    return j.is_discarded() || !j.is_object() ? DJson::object() : j;
}

void resolveDates(DJson& value, const QDate& today)
{
    // Matches {d-1}, {m+2} or {y0}: a unit and an offset from today. The digits are required, so
    // {d} alone stays as written.
    static const QRegularExpression form(QStringLiteral("\\{([dmy])([+-]?[0-9]+)\\}"));
    if (value.is_string()) {
        QString s = QString::fromStdString(value.get<std::string>());
        if (!s.contains(QLatin1Char('{')))
            return;
        QRegularExpressionMatch m;
        qsizetype from = 0;
        bool changed = false;
        while ((m = form.match(s, from)).hasMatch()) {
            const int offset = m.captured(2).toInt();
            // The character before the placeholder picks the form: after a letter or underscore
            // the date is part of a code and has no dashes. On 5 March 2024 "AB{d0}" becomes
            // AB20240305, but "{d0} 08:00" becomes "2024-03-05 08:00".
            const QChar before = m.capturedStart() > 0 ? s.at(m.capturedStart() - 1) : QChar();
            const bool compact = before.isLetter() || before == u'_';
            QString date;
            switch (m.captured(1).at(0).unicode()) {
            case 'd':
                date = today.addDays(offset).toString(compact ? QStringLiteral("yyyyMMdd") : QStringLiteral("yyyy-MM-dd"));
                break;
            case 'm':
                // addMonths moves a day the target month lacks to that month's last day, so 31
                // March with -1 still gives February.
                date = today.addMonths(offset).toString(compact ? QStringLiteral("yyyyMM") : QStringLiteral("yyyy-MM"));
                break;
            default:
                date = QString::number(today.year() + offset);
            }
            s.replace(m.capturedStart(), m.capturedLength(), date);
            // The search goes on behind the inserted date, whose length differs from the
            // placeholder's: {y-1} has five characters, 2023 has four.
            from = m.capturedStart() + date.size();
            changed = true;
        }
        if (changed)
            value = utf8(s);
    } else if (value.is_object() || value.is_array()) {
        // Only values are visited; a placeholder in an object's key is not replaced.
        for (DJson& e : value)
            resolveDates(e, today);
    }
}

// The code goes into the body only. An answer that needs an HTTP error status must pass it to
// FakeResponse::json itself, as expired() does.
FakeResponse envelope(const DJson& data, int code, const QString& msg)
{
    const DJson body{{"code", code}, {"msg", utf8(msg)}, {"data", data}};
    return FakeResponse::json(QByteArray::fromStdString(body.dump()));
}

// Pages count from 1; a missing or unreadable page means 1, a missing or non-positive pageSize 20.
// With 45 records, page 3 of 20 holds indexes 40 to 44, and page 4 is an empty list with total
// still 45.
DJson pageOf(const DJson& all, const FakeRequest& req)
{
    const qint64 page = std::max<qint64>(1, req.queryValue(QStringLiteral("page")).toLongLong());
    qint64 pageSize = req.queryValue(QStringLiteral("pageSize")).toLongLong();
    if (pageSize <= 0)
        pageSize = 20;
    DJson list = DJson::array();
    for (qint64 i = (page - 1) * pageSize; i < qint64(all.size()) && i < page * pageSize; ++i)
        list.push_back(all[size_t(i)]);
    return DJson{{"list", list}, {"total", all.size()}, {"page", page}, {"pageSize", pageSize}};
}

} // namespace demo

using namespace demo;

namespace {

FakeResponse expired()
{
    const DJson body{{"code", 401}, {"msg", utf8(QStringLiteral("登录已过期，请重新登录"))}, {"data", nullptr}};
    return FakeResponse::json(QByteArray::fromStdString(body.dump()), 401);
}

QString newToken()
{
    // Hex only: the token also travels as a WebSocket subprotocol.
    QString out;
    // number() drops leading zeros, so each part is padded to 16 digits and the token is 64
    // characters long whatever the values.
    for (int i = 0; i < 4; ++i)
        out += QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, QLatin1Char('0'));
    return out;
}

DJson readList(const DemoCore& core, const char* fileName)
{
    DJson list = core.loadData(QString::fromLatin1(fileName));
    if (!list.is_array())
        throw std::runtime_error(std::string("demo data: ") + fileName + " must hold a list");
    return list;
}

} // namespace

DemoCore::DemoCore(FakeServer& server, const QString& dataDir, const std::optional<QDateTime>& fixedNow)
    : m_server(server), m_dataDir(dataDir), m_fixedNow(fixedNow)
{
}

// The lists are read before install(), so a data file that fails to load throws with no route set.
// install() cannot move into the constructor: weak_from_this() is empty until the shared_ptr owns
// the object, and the routes would then answer 503.
std::shared_ptr<DemoCore> DemoCore::create(FakeServer& server, const QString& dataDir,
                                           const std::optional<QDateTime>& fixedNow)
{
    std::shared_ptr<DemoCore> core(new DemoCore(server, dataDir, fixedNow));
    core->m_users = readList(*core, "users.json");
    core->m_vehicles = readList(*core, "vehicles.json");
    core->m_shops = readList(*core, "shops.json");
    core->install();
    return core;
}

// The handlers of static files check no weak pointer, so the core's end alone would not stop them;
// the routes have to be cleared.
void DemoCore::detach()
{
    m_server.clearRoutes();
    m_server.setFallback({});
    m_server.setWebSocketCheck({});
}

// Set directly on the server: the path gets no /api prefix, and neither sign-in nor the write hold
// applies.
void DemoCore::addStaticFile(const QString& path, const QByteArray& bytes, const QByteArray& contentType)
{
    m_server.onHandler("GET", path,
                       [bytes, contentType](const FakeRequest&) { return FakeResponse::bytes(bytes, contentType); });
}

QByteArray DemoCore::loadFile(const QString& fileName) const
{
    const QString path = QDir(m_dataDir).filePath(fileName);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

// Takes the lock itself, unlike the upload route, which already runs under it and inserts
// directly. An existing name is replaced.
void DemoCore::addUpload(const QString& name, const QByteArray& bytes, const QByteArray& contentType)
{
    QMutexLocker lock(&m_mutex);
    m_uploads.insert(name, {bytes, contentType});
}

// An empty result means the ratings pass. Scores must be JSON integers: 1 and 5 pass, while 0, 6,
// "4" and 4.0 are refused.
QString demo::ratingDimsError(const DJson& body)
{
    const auto dims = body.find("dims");
    if (dims == body.end() || !dims->is_array() || dims->empty())
        return QStringLiteral("请完成评分");
    for (const DJson& d : *dims)
        if (!d.is_number_integer() || d.get<int>() < 1 || d.get<int>() > 5)
            return QStringLiteral("评分须为1到5星");
    return {};
}

QDateTime DemoCore::now() const
{
    return m_fixedNow ? m_fixedNow->toLocalTime() : QDateTime::currentDateTime();
}

QString DemoCore::stamp() const
{
    return now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The text carries no zone mark, so it looks just like stamp(): 09:00 local time at UTC+8 is
// written here as 01:00.
QString DemoCore::stampUtc() const
{
    return now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Placeholders are resolved once, at loading; the dates do not move on if the backend runs past
// midnight.
DJson DemoCore::loadData(const QString& fileName) const
{
    const QByteArray bytes = loadFile(fileName);
    const QString path = QDir(m_dataDir).filePath(fileName);
    DJson data;
    try {
        data = DJson::parse(bytes.toStdString());
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot parse " + path.toStdString() + ": " + e.what());
    }
    resolveDates(data, today());
    return data;
}

// Returns copies, so a change to them does not reach the stored vehicles. One without a driver
// reads as driver 0.
DJson DemoCore::vehiclesOf(qint64 driverId) const
{
    DJson out = DJson::array();
    for (const DJson* list : {&m_vehicles, &m_hired})
        for (const DJson& v : *list)
            if (integer(v, "current_driver_id") == driverId)
                out.push_back(v);
    return out;
}

// Points into the stored list: changes through it are kept, but it goes stale once that list gains
// or loses an element.
DJson* DemoCore::vehicle(qint64 id)
{
    for (DJson* list : {&m_vehicles, &m_hired})
        for (DJson& v : *list)
            if (integer(v, "id") == id)
                return &v;
    return nullptr;
}

const DJson* DemoCore::user(qint64 id) const
{
    for (const DJson& u : m_users)
        if (integer(u, "id") == id)
            return &u;
    return nullptr;
}

// Strips a copy, since sign-in still needs the password in the stored record.
DJson DemoCore::publicUser(const DJson& user)
{
    DJson out = user;
    out.erase("password");
    return out;
}

// Reads m_tokens without locking, so the caller must hold the lock. The result points into m_users
// and is null for a missing, malformed or unknown token.
const DJson* DemoCore::signedIn(const FakeRequest& req) const
{
    const QByteArray auth = req.header("Authorization");
    if (!auth.startsWith("Bearer "))
        return nullptr;
    const auto it = m_tokens.constFind(QString::fromLatin1(auth.mid(7)).trimmed());
    return it == m_tokens.constEnd() ? nullptr : user(*it);
}

FakeResponse DemoCore::serve(const std::function<FakeResponse()>& handler)
{
    FakeResponse answer;
    QList<QString> pushes;
    {
        QMutexLocker lock(&m_mutex);
        // A handler that throws (the server answers 500) sends none of its pushes.
        struct Reset {
            DemoCore& core;
            // Declared after the lock, so destroyed before it: flag and queue are reset while the
            // lock is still held, whether the handler returns or throws.
            ~Reset() { core.m_inHandler = false; core.m_pendingPushes.clear(); }
        } reset{*this};
        m_inHandler = true;
        answer = handler();
        // Takes the frames out before Reset empties the queue; left there, they would never be
        // sent.
        pushes.swap(m_pendingPushes);
    }
    // Outside the lock: a push from another thread waits for the server's thread, which may
    // be waiting for this lock.
    for (const QString& frame : pushes)
        m_server.sendText(frame);
    return answer;
}

// Only queues the frame; serve() sends the queue in this order once the handler has returned.
void DemoCore::push(const QString& event, const DJson& data)
{
    Q_ASSERT(m_inHandler); // only handlers push; the lock is held
    m_pendingPushes.append(QString::fromStdString(DJson{{"event", utf8(event)}, {"data", data}}.dump()));
}

// Does nothing without a sink or for an unknown user. The sink is called at once, inside the
// running handler, and a recordId of 0 or less is stored as null.
void DemoCore::notify(qint64 userId, const QString& type, const QString& title, const QString& content, qint64 recordId)
{
    Q_ASSERT(m_inHandler);
    if (!m_notificationSink || !user(userId))
        return;
    m_notificationSink(DJson{{"user_id", userId},
                             {"type", utf8(type)},
                             {"title", utf8(title)},
                             {"content", utf8(content)},
                             {"order_id", recordId > 0 ? DJson(recordId) : DJson(nullptr)},
                             {"is_read", 0},
                             {"created_at", utf8(stampUtc())}});
}

// Roles are separated by spaces: "admin driver" with except 7 reaches every user of either role
// but user 7.
void DemoCore::notifyRoles(const QString& roles, const QString& type, const QString& title, const QString& content,
                           qint64 recordId, qint64 except)
{
    const QStringList wanted = roles.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const DJson& u : m_users)
        if (wanted.contains(text(u, "role")) && integer(u, "id") != except)
            notify(integer(u, "id"), type, title, content, recordId);
}

// A DemoWriteRule with its path compiled to a pattern and its roles split, so that neither is
// repeated for each request.
struct DemoCore::WriteRule {
    QByteArray method;
    QRegularExpression path;
    QStringList roles;
    QString refusal;
    bool download = false;
    // Can only widen the rule: it is asked when the user's role is not listed, and cannot refuse a
    // listed one.
    std::function<bool(const DJson& user, const FakeRequest& req)> alsoAdmits;
};

// Checks in order: sign-in, write rules, handler. The rules are looked up at each request, so they
// may be added after the route.
void DemoCore::route(const QByteArray& method, const QString& path, Handler handler)
{
    // publicRoute runs a handler only while the core lives, so `this` is safe there.
    publicRoute(method, path, [this, handler](const DJson* user, const FakeRequest& req) {
        if (!user)
            return expired();
        if (std::optional<FakeResponse> refusal = refusalFor(*user, req))
            return *refusal;
        return handler(*user, req);
    });
}

void DemoCore::admitWrites(const QList<DemoWriteRule>& rules)
{
    QMutexLocker lock(&m_mutex);
    for (const DemoWriteRule& r : rules) {
        auto rule = std::make_shared<WriteRule>();
        rule->method = r.method;
        QString pattern = QRegularExpression::escape(QStringLiteral("/api") + QString::fromUtf8(r.path));
        const QString star = QStringLiteral("\\*");
        if (pattern.endsWith(star))
            pattern.replace(pattern.size() - star.size(), star.size(), QStringLiteral(".*"));
        pattern.replace(star, QStringLiteral("[^/]+"));
        rule->path.setPattern(QRegularExpression::anchoredPattern(pattern));
        rule->roles = QString::fromLatin1(r.roles).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        rule->refusal = QString::fromUtf8(r.refusal);
        rule->download = r.download;
        rule->alsoAdmits = r.alsoAdmits;
        m_writeRules.append(std::move(rule));
    }
}

// The first rule matching method and path decides alone, so a narrow path must be listed before a
// wider one covering it. A request that matches no rule is admitted.
std::optional<FakeResponse> DemoCore::refusalFor(const DJson& user, const FakeRequest& req) const
{
    for (const auto& rule : m_writeRules) {
        if (rule->method != req.method || !rule->path.match(req.path).hasMatch())
            continue;
        if (rule->roles.contains(text(user, "role")) || (rule->alsoAdmits && rule->alsoAdmits(user, req)))
            return std::nullopt;
        if (!rule->download)
            return envelope(nullptr, 403, rule->refusal);
        // A download's caller takes a successful body for the file, so this refusal also carries
        // HTTP status 403.
        const DJson body{{"code", 403}, {"msg", utf8(rule->refusal)}};
        return FakeResponse::json(QByteArray::fromStdString(body.dump()), 403);
    }
    return std::nullopt;
}

void DemoCore::publicRoute(const QByteArray& method, const QString& path, PublicHandler handler)
{
    std::weak_ptr<DemoCore> weak = weak_from_this();
    m_server.onHandler(method, QStringLiteral("/api") + path, [weak, handler](const FakeRequest& req) {
        const std::shared_ptr<DemoCore> core = weak.lock();
        if (!core)
            return FakeResponse::empty(503);
        // Decided before the lock is taken, and by method alone: while writes are held, sign-in is
        // refused too, being a POST.
        if (core->m_writesHeld.load() && req.method != "GET")
            return envelope(nullptr, 503, QStringLiteral("演示数据暂不改动"));
        // signedIn() is called inside the lambda so that the tokens are read under the lock, which
        // also covers the handler's use of the user pointer.
        return core->serve([&] { return handler(core->signedIn(req), req); });
    });
}

void DemoCore::install()
{
    std::weak_ptr<DemoCore> weak = weak_from_this();
    m_server.setWebSocketCheck([weak](const QStringList& offered) {
        const std::shared_ptr<DemoCore> core = weak.lock();
        if (!core)
            return 503;
        QMutexLocker lock(&core->m_mutex);
        // The token is what follows the six characters of "token."; one known token among the
        // offered protocols is enough for 101.
        for (const QString& p : offered)
            if (p.startsWith(QLatin1String("token.")) && core->m_tokens.contains(p.mid(6)))
                return 101;
        return 401;
    });

    // ---- sign-in ----
    publicRoute("POST", QStringLiteral("/auth/login"), [this](const DJson*, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        for (const DJson& u : m_users) {
            if (text(u, "phone") != text(body, "phone"))
                continue;
            // Missing passwords read as empty on both sides and would match, hence the check for
            // an empty one. A wrong password ends the search with the same answer as an unknown
            // phone.
            if (text(u, "password") != text(body, "password") || text(body, "password").isEmpty())
                break;
            const QString token = newToken();
            m_tokens.insert(token, integer(u, "id"));
            return envelope(DJson{{"token", utf8(token)}, {"user", publicUser(u)}, {"bindings", DJson::array()}});
        }
        return envelope(nullptr, 400, QStringLiteral("手机号或密码错误"));
    });
    route("GET", QStringLiteral("/auth/userinfo"),
          [](const DJson& user, const FakeRequest&) { return envelope(publicUser(user)); });

    // ---- uploads ----
    // Open to visitors too: the public application form uploads its photos signed out.
    publicRoute("POST", QStringLiteral("/upload/single"), [this](const DJson*, const FakeRequest& req) {
        // One multipart part named "file": its bytes are kept as they came.
        const QByteArray ct = req.header("Content-Type");
        const qsizetype b = ct.indexOf("boundary=");
        if (b < 0)
            return envelope(nullptr, 400, QStringLiteral("请选择文件"));
        const QByteArray boundary = "--" + ct.mid(b + 9).trimmed();
        const qsizetype start = req.body.indexOf("\r\n\r\n");
        // The last delimiter closes the part, so the same bytes inside the file do not cut it
        // short.
        const qsizetype end = req.body.lastIndexOf("\r\n" + boundary);
        if (start < 0 || end <= start)
            return envelope(nullptr, 400, QStringLiteral("请选择文件"));
        const QByteArray head = req.body.left(start);
        QString ext;
        // Keeps only the final extension: "a.tar.gz" gives .gz, "photo.JPG" gives .jpg. Without a
        // match the stored name has none.
        static const QRegularExpression fileName(QStringLiteral("filename=\"[^\"]*?(\\.[A-Za-z0-9]{1,5})\""));
        if (const auto m = fileName.match(QString::fromUtf8(head)); m.hasMatch())
            ext = m.captured(1).toLower();
        // The blank line takes 4 bytes: with start 100 and end 350 the file is the 246 bytes from
        // 104 to 349.
        const QByteArray bytes = req.body.mid(start + 4, end - start - 4);
        const QString name = QStringLiteral("demo-%1%2").arg(m_nextUpload++).arg(ext);
        const QByteArray type = QMimeDatabase().mimeTypeForFileNameAndData(name, bytes).name().toLatin1();
        m_uploads.insert(name, {bytes, type});
        const QString url = QStringLiteral("/uploads/") + name;
        return envelope(DJson{{"url", utf8(url)}, {"filename", utf8(name)}});
    });
    // Bypasses publicRoute, as the path lies outside /api, so it checks the core and locks on its
    // own. No token is needed to fetch a file.
    m_server.onHandler("GET", QStringLiteral("/uploads/*"), [weak](const FakeRequest& req) {
        const std::shared_ptr<DemoCore> core = weak.lock();
        if (!core)
            return FakeResponse::empty(404);
        QMutexLocker lock(&core->m_mutex);
        const auto it = core->m_uploads.constFind(req.path.mid(9));
        if (it == core->m_uploads.constEnd())
            return FakeResponse::empty(404);
        return FakeResponse::bytes(it->first, it->second);
    });

    // ---- reference lists ----
    // A driver is offered the vehicles bound to them, as in the checks; everyone else the fleet.
    route("GET", QStringLiteral("/vehicles"), [this](const DJson& user, const FakeRequest&) {
        // The fleet is m_vehicles alone, whereas a driver's list can also hold vehicles from
        // m_hired.
        return envelope(text(user, "role") == u"driver" ? vehiclesOf(integer(user, "id")) : m_vehicles);
    });
    // Public: the external repair request is sent without signing in too.
    publicRoute("GET", QStringLiteral("/external-repair/shops"),
                [this](const DJson*, const FakeRequest&) { return envelope(m_shops); });

    // Everything else the program may poll: an empty success for a signed-in caller.
    m_server.setFallback([weak](const FakeRequest& req) {
        // A mistyped or unscripted /api path thus looks like a success with null data when signed
        // in; only paths outside /api get 404.
        const std::shared_ptr<DemoCore> core = weak.lock();
        if (!core || !req.path.startsWith(QLatin1String("/api/")))
            return FakeResponse::empty(404);
        QMutexLocker lock(&core->m_mutex);
        return core->signedIn(req) ? envelope(nullptr) : expired();
    });
}
