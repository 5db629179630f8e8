#include "demo_backend.h"

#include "support/fake_server/fake_server.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <map>
#include <stdexcept>

using DJson = nlohmann::ordered_json;

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }
QString qs(const DJson& j, const char* key)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}
qint64 qi(const DJson& j, const char* key)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<qint64>() : 0;
}

DJson readJsonFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    try {
        return DJson::parse(f.readAll().toStdString());
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot parse " + path.toStdString() + ": " + e.what());
    }
}

QString now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

FakeResponse envelope(const DJson& data, int code = 200, const QString& msg = QStringLiteral("success"))
{
    const DJson body{{"code", code}, {"msg", utf8(msg)}, {"data", data}};
    return FakeResponse::json(QByteArray::fromStdString(body.dump()));
}

FakeResponse failure(int status, const QString& msg)
{
    const DJson body{{"code", status}, {"msg", utf8(msg)}, {"data", nullptr}};
    return FakeResponse::json(QByteArray::fromStdString(body.dump()), status);
}

DJson bodyOf(const FakeRequest& req)
{
    if (req.body.isEmpty())
        return DJson::object();
    DJson j = DJson::parse(req.body.toStdString(), nullptr, false);
    return j.is_discarded() ? DJson::object() : j;
}

} // namespace

struct DemoBackend::State {
    mutable QMutex mutex;
    FakeServer* server = nullptr;
    DJson users = DJson::array(); // with passwords
    DJson vehicles = DJson::array();
    DJson shops = DJson::array();
    std::map<qint64, DJson> orders;
    std::map<qint64, DJson> progress; // order id -> array
    QHash<QString, qint64> tokens;
    QHash<QString, QPair<QByteArray, QByteArray>> uploads; // name -> bytes, content type
    QHash<qint64, QString> signatures;                      // dispatcher id -> saved signature
    QSet<qint64> rated;                                     // order ids rated by their driver
    qint64 nextOrderId = 1;
    qint64 nextProgressId = 1;
    qint64 nextUpload = 1;

    const DJson* user(qint64 id) const
    {
        for (const DJson& u : users)
            if (qi(u, "id") == id)
                return &u;
        return nullptr;
    }
    const DJson* find(const DJson& list, qint64 id) const
    {
        for (const DJson& e : list)
            if (qi(e, "id") == id)
                return &e;
        return nullptr;
    }
    static DJson publicUser(const DJson& u)
    {
        DJson out = u;
        out.erase("password");
        return out;
    }
    void addProgress(qint64 orderId, const DJson& user, const QString& action, const QString& content,
                     DJson images = DJson::array())
    {
        progress[orderId].push_back(DJson{{"id", nextProgressId++},
                                          {"action", utf8(action)},
                                          {"content", utf8(content)},
                                          {"created_at", utf8(now())},
                                          {"user_name", user.value("name", "")},
                                          {"images", std::move(images)}});
    }
    DJson detail(qint64 id) const
    {
        const auto it = orders.find(id);
        if (it == orders.end())
            return nullptr;
        const auto p = progress.find(id);
        return DJson{{"order", it->second}, {"progress", p == progress.end() ? DJson::array() : p->second}};
    }
};

namespace {

using State = DemoBackend::State;

// What a signed-in call sees: the user, or the 401 answer.
const DJson* signedIn(const State& s, const FakeRequest& req)
{
    const QByteArray auth = req.header("Authorization");
    if (!auth.startsWith("Bearer "))
        return nullptr;
    const QString token = QString::fromLatin1(auth.mid(7)).trimmed();
    const auto it = s.tokens.constFind(token);
    return it == s.tokens.constEnd() ? nullptr : s.user(*it);
}

QString newToken()
{
    // Hex only: the token also travels as a WebSocket subprotocol.
    QString out;
    for (int i = 0; i < 4; ++i)
        out += QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, QLatin1Char('0'));
    return out;
}

bool visibleTo(const DJson& order, const DJson& user)
{
    const QString role = qs(user, "role");
    if (role == u"driver")
        return qi(order, "driver_id") == qi(user, "id");
    if (role == u"repair_shop")
        return qi(order, "repair_shop_id") == qi(user, "repair_shop_id");
    return true;
}

DJson ordersWhere(const State& s, const DJson& user, const std::function<bool(const DJson&)>& keep)
{
    DJson out = DJson::array();
    // Newest first, as a list page shows them.
    for (auto it = s.orders.rbegin(); it != s.orders.rend(); ++it)
        if (visibleTo(it->second, user) && keep(it->second))
            out.push_back(it->second);
    return out;
}

std::function<bool(const DJson&)> statusFilter(const FakeRequest& req)
{
    const QString status = req.queryValue(QStringLiteral("status"));
    return [status](const DJson& o) { return status.isEmpty() || qs(o, "status") == status; };
}

std::function<bool(const DJson&)> statusIs(const char* status)
{
    return [status](const DJson& o) { return qs(o, "status") == QLatin1String(status); };
}

DJson stringArray(const DJson& body, const char* key)
{
    DJson out = DJson::array();
    const auto it = body.find(key);
    if (it != body.end() && it->is_array())
        for (const DJson& e : *it)
            if (e.is_string())
                out.push_back(e);
    return out;
}

} // namespace

DemoBackend::DemoBackend(FakeServer& server, const QString& dataDir)
    : m_server(server)
    , m_state(std::make_shared<State>())
{
    State& s = *m_state;
    s.server = &server;
    const QDir dir(dataDir);
    s.users = readJsonFile(dir.filePath(QStringLiteral("users.json")));
    s.vehicles = readJsonFile(dir.filePath(QStringLiteral("vehicles.json")));
    s.shops = readJsonFile(dir.filePath(QStringLiteral("shops.json")));
    const DJson orders = readJsonFile(dir.filePath(QStringLiteral("orders.json")));
    if (!s.users.is_array() || !s.vehicles.is_array() || !s.shops.is_array() || !orders.is_array())
        throw std::runtime_error("demo data: every file must hold a list");
    for (const DJson& o : orders) {
        DJson order = o;
        const qint64 id = qi(order, "id");
        if (id <= 0)
            throw std::runtime_error("demo data: an order without id");
        DJson history = order.contains("progress") ? order["progress"] : DJson::array();
        order.erase("progress");
        if (order.value("rated", false) == true)
            s.rated.insert(id);
        order.erase("rated");
        for (DJson& p : history)
            p["id"] = s.nextProgressId++;
        s.progress[id] = std::move(history);
        s.orders[id] = std::move(order);
        s.nextOrderId = std::max(s.nextOrderId, id + 1);
    }

    std::shared_ptr<State> state = m_state;
    server.setWebSocketCheck([state](const QStringList& offered) {
        QMutexLocker lock(&state->mutex);
        for (const QString& p : offered)
            if (p.startsWith(QLatin1String("token.")) && state->tokens.contains(p.mid(6)))
                return 101;
        return 401;
    });

    // Every route: signed-in check, then the handler under the state's lock.
    using Handler = std::function<FakeResponse(State&, const DJson& user, const FakeRequest&)>;
    auto route = [&server, state](const QByteArray& method, const QString& path, Handler h) {
        server.onHandler(method, QStringLiteral("/api") + path, [state, h](const FakeRequest& req) {
            QMutexLocker lock(&state->mutex);
            const DJson* user = signedIn(*state, req);
            if (!user)
                return failure(401, QStringLiteral("登录已过期，请重新登录"));
            return h(*state, *user, req);
        });
    };
    // An order change: id from the path, the role allowed, the status it must be in; on
    // success the order is stamped and an order_updated event goes out.
    using Change = std::function<FakeResponse(State&, const DJson& user, DJson& order, const DJson& body)>;
    auto change = [&server, state](const QString& prefix, QStringList roles, QStringList fromStatus, Change c) {
        server.onHandler("POST", QStringLiteral("/api") + prefix + QLatin1Char('*'),
                         [state, prefix, roles, fromStatus, c](const FakeRequest& req) {
            qint64 id = 0;
            FakeResponse answer;
            {
                QMutexLocker lock(&state->mutex);
                const DJson* user = signedIn(*state, req);
                if (!user)
                    return failure(401, QStringLiteral("登录已过期，请重新登录"));
                bool ok = false;
                id = req.path.mid(prefix.size() + 4).toLongLong(&ok);
                auto it = state->orders.find(id);
                if (!ok || it == state->orders.end())
                    return envelope(nullptr, 404, QStringLiteral("工单不存在"));
                if (!roles.contains(qs(*user, "role")) || !visibleTo(it->second, *user))
                    return envelope(nullptr, 403, QStringLiteral("无权操作此工单"));
                if (!fromStatus.isEmpty() && !fromStatus.contains(qs(it->second, "status")))
                    return envelope(nullptr, 400, QStringLiteral("工单当前状态不允许此操作"));
                answer = c(*state, *user, it->second, bodyOf(req));
                it->second["updated_at"] = utf8(now());
            }
            const DJson event{{"event", "order_updated"}, {"data", {{"orderId", id}}}};
            state->server->sendText(QString::fromStdString(event.dump()));
            return answer;
        });
    };

    // ---- sign-in ----
    server.onHandler("POST", QStringLiteral("/api/auth/login"), [state](const FakeRequest& req) {
        const DJson body = bodyOf(req);
        QMutexLocker lock(&state->mutex);
        for (const DJson& u : state->users) {
            if (qs(u, "phone") != qs(body, "phone"))
                continue;
            if (qs(u, "password") != qs(body, "password") || qs(body, "password").isEmpty())
                break;
            const QString token = newToken();
            state->tokens.insert(token, qi(u, "id"));
            return envelope(DJson{{"token", utf8(token)}, {"user", State::publicUser(u)}, {"bindings", DJson::array()}});
        }
        return envelope(nullptr, 400, QStringLiteral("手机号或密码错误"));
    });
    route("GET", QStringLiteral("/auth/userinfo"),
          [](State&, const DJson& user, const FakeRequest&) { return envelope(State::publicUser(user)); });

    // ---- uploads ----
    route("POST", QStringLiteral("/upload/single"), [](State& s, const DJson&, const FakeRequest& req) {
        // One multipart part named "file": its bytes are kept as they came.
        const QByteArray ct = req.header("Content-Type");
        const qsizetype b = ct.indexOf("boundary=");
        if (b < 0)
            return envelope(nullptr, 400, QStringLiteral("请选择文件"));
        const QByteArray boundary = "--" + ct.mid(b + 9).trimmed();
        const qsizetype start = req.body.indexOf("\r\n\r\n");
        const qsizetype end = req.body.lastIndexOf("\r\n" + boundary);
        if (start < 0 || end <= start)
            return envelope(nullptr, 400, QStringLiteral("请选择文件"));
        const QByteArray head = req.body.left(start);
        QString ext;
        static const QRegularExpression fileName(QStringLiteral("filename=\"[^\"]*?(\\.[A-Za-z0-9]{1,5})\""));
        if (const auto m = fileName.match(QString::fromUtf8(head)); m.hasMatch())
            ext = m.captured(1).toLower();
        const QByteArray bytes = req.body.mid(start + 4, end - start - 4);
        const QString name = QStringLiteral("demo-%1%2").arg(s.nextUpload++).arg(ext);
        const QByteArray type = QMimeDatabase().mimeTypeForFileNameAndData(name, bytes).name().toLatin1();
        s.uploads.insert(name, {bytes, type});
        const QString url = QStringLiteral("/uploads/") + name;
        return envelope(DJson{{"url", utf8(url)}, {"filename", utf8(name)}});
    });
    server.onHandler("GET", QStringLiteral("/uploads/*"), [state](const FakeRequest& req) {
        QMutexLocker lock(&state->mutex);
        const auto it = state->uploads.constFind(req.path.mid(9));
        if (it == state->uploads.constEnd())
            return FakeResponse::empty(404);
        return FakeResponse::bytes(it->first, it->second);
    });

    // ---- reference lists ----
    route("GET", QStringLiteral("/vehicles"), [](State& s, const DJson&, const FakeRequest&) { return envelope(s.vehicles); });
    route("GET", QStringLiteral("/external-repair/shops"),
          [](State& s, const DJson&, const FakeRequest&) { return envelope(s.shops); });

    // ---- repair reads ----
    route("GET", QStringLiteral("/repair/my-orders"), [](State& s, const DJson& u, const FakeRequest& req) {
        return envelope(ordersWhere(s, u, statusFilter(req)));
    });
    route("GET", QStringLiteral("/repair/shop-orders"), [](State& s, const DJson& u, const FakeRequest& req) {
        return envelope(ordersWhere(s, u, statusFilter(req)));
    });
    route("GET", QStringLiteral("/repair/pending-accept"), [](State& s, const DJson& u, const FakeRequest&) {
        return envelope(ordersWhere(s, u, statusIs("pending_accept")));
    });
    route("GET", QStringLiteral("/repair/pending-approval"), [](State& s, const DJson& u, const FakeRequest&) {
        return envelope(ordersWhere(s, u, statusIs("pending_approval")));
    });
    route("GET", QStringLiteral("/repair/pending-dept-approval"), [](State& s, const DJson& u, const FakeRequest&) {
        return envelope(ordersWhere(s, u, statusIs("pending_dept_approval")));
    });
    route("GET", QStringLiteral("/repair/pending-dispatcher"), [](State& s, const DJson& u, const FakeRequest&) {
        DJson list = ordersWhere(s, u, [](const DJson& o) {
            const QString st = qs(o, "status");
            return st == u"pending_dispatcher" || st == u"pending_dispatcher_review";
        });
        for (DJson& o : list)
            o["source"] = "internal";
        return envelope(list);
    });
    route("GET", QStringLiteral("/repair/all-orders"), [](State& s, const DJson& u, const FakeRequest& req) {
        const QString keyword = req.queryValue(QStringLiteral("keyword"));
        const auto byStatus = statusFilter(req);
        DJson all = ordersWhere(s, u, [&](const DJson& o) {
            if (!byStatus(o))
                return false;
            if (keyword.isEmpty())
                return true;
            for (const char* key : {"order_no", "plate_number", "fault_description", "driver_name"})
                if (qs(o, key).contains(keyword, Qt::CaseInsensitive))
                    return true;
            return false;
        });
        const qint64 page = std::max<qint64>(1, req.queryValue(QStringLiteral("page")).toLongLong());
        qint64 pageSize = req.queryValue(QStringLiteral("pageSize")).toLongLong();
        if (pageSize <= 0)
            pageSize = 20;
        DJson list = DJson::array();
        for (qint64 i = (page - 1) * pageSize; i < qint64(all.size()) && i < page * pageSize; ++i)
            list.push_back(all[size_t(i)]);
        return envelope(DJson{{"list", list}, {"total", all.size()}, {"page", page}, {"pageSize", pageSize}});
    });
    server.onHandler("GET", QStringLiteral("/api/repair/detail/*"), [state](const FakeRequest& req) {
        QMutexLocker lock(&state->mutex);
        const DJson* user = signedIn(*state, req);
        if (!user)
            return failure(401, QStringLiteral("登录已过期，请重新登录"));
        const qint64 id = req.path.mid(int(qstrlen("/api/repair/detail/"))).toLongLong();
        const auto it = state->orders.find(id);
        if (it == state->orders.end() || !visibleTo(it->second, *user))
            return envelope(nullptr, 404, QStringLiteral("工单不存在"));
        return envelope(state->detail(id));
    });
    route("GET", QStringLiteral("/repair/dispatcher-signature"), [](State& s, const DJson& u, const FakeRequest&) {
        const QString sig = s.signatures.value(qi(u, "id"));
        return envelope(sig.isEmpty() ? DJson(nullptr) : DJson{{"signature", utf8(sig)}});
    });

    // ---- repair writes: the order's road ----
    server.onHandler("POST", QStringLiteral("/api/repair/report"), [state](const FakeRequest& req) {
        qint64 id = 0;
        DJson answer;
        {
            QMutexLocker lock(&state->mutex);
            const DJson* user = signedIn(*state, req);
            if (!user)
                return failure(401, QStringLiteral("登录已过期，请重新登录"));
            const DJson body = bodyOf(req);
            const DJson* vehicle = state->find(state->vehicles, qi(body, "vehicle_id"));
            if (!vehicle)
                return envelope(nullptr, 400, QStringLiteral("请选择车辆"));
            if (qs(body, "fault_description").trimmed().isEmpty())
                return envelope(nullptr, 400, QStringLiteral("请填写故障描述"));
            const DJson* shop = state->find(state->shops, qi(body, "repair_shop_id"));
            if (!shop && !state->shops.empty())
                shop = &state->shops.front();
            id = state->nextOrderId++;
            const QString orderNo = QStringLiteral("WX%1%2")
                                        .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))
                                        .arg(id, 4, 10, QLatin1Char('0'));
            DJson order{{"id", id},
                        {"order_no", utf8(orderNo)},
                        {"vehicle_id", qi(*vehicle, "id")},
                        {"plate_number", vehicle->value("plate_number", "")},
                        {"vehicle_type", vehicle->value("vehicle_type", "")},
                        {"driver_id", qi(*user, "id")},
                        {"driver_name", user->value("name", "")},
                        {"driver_phone", user->value("phone", "")},
                        {"repair_shop_id", shop ? DJson(qi(*shop, "id")) : DJson(nullptr)},
                        {"repair_shop_name", shop ? shop->value("name", "") : ""},
                        {"dept_name", user->value("dept_name", "")},
                        {"fault_description", body.value("fault_description", "")},
                        {"fault_images", stringArray(body, "fault_images")},
                        {"status", "pending_dispatcher"},
                        {"reject_reason", nullptr},
                        {"is_urgent", 0},
                        {"created_at", utf8(now())},
                        {"updated_at", utf8(now())}};
            state->orders[id] = std::move(order);
            state->progress[id] = DJson::array();
            answer = DJson{{"id", id}, {"order_no", utf8(orderNo)}};
        }
        const DJson event{{"event", "order_updated"}, {"data", {{"orderId", id}}}};
        state->server->sendText(QString::fromStdString(event.dump()));
        return envelope(answer, 200, QStringLiteral("报修成功"));
    });

    const QStringList dispatcher{QStringLiteral("dispatcher")};
    const QStringList shop{QStringLiteral("repair_shop")};
    const QStringList driver{QStringLiteral("driver")};
    const QStringList section{QStringLiteral("leader"), QStringLiteral("admin")};
    const QStringList division{QStringLiteral("dept_leader"), QStringLiteral("ops")};
    auto approved = [](const DJson& body) { return body.value("approved", false) == true; };
    auto reason = [](const DJson& body) { return qs(body, "reject_reason").trimmed(); };

    // The dispatcher passes a new report to the shop, or refuses it; an order the section sent
    // back (with a reason) is either passed on again or returned to the shop for a new quote.
    change(QStringLiteral("/repair/dispatcher-approve/"), dispatcher, {QStringLiteral("pending_dispatcher")},
           [approved, reason](State& s, const DJson& u, DJson& o, const DJson& body) {
               const bool returned = !qs(o, "reject_reason").isEmpty();
               if (approved(body)) {
                   o["status"] = returned ? "pending_approval" : "pending_accept";
                   o["reject_reason"] = nullptr;
                   s.addProgress(qi(o, "id"), u, QStringLiteral("approved"), QStringLiteral("调度员审批通过"));
               } else {
                   if (reason(body).isEmpty())
                       return envelope(nullptr, 400, QStringLiteral("请填写驳回原因"));
                   o["status"] = returned ? "rejected" : "cancelled";
                   o["reject_reason"] = utf8(reason(body));
                   s.addProgress(qi(o, "id"), u, QStringLiteral("rejected"), reason(body));
               }
               return envelope(nullptr, 200, QStringLiteral("操作成功"));
           });
    change(QStringLiteral("/repair/accept-order/"), shop, {QStringLiteral("pending_accept")},
           [](State& s, const DJson& u, DJson& o, const DJson&) {
               o["status"] = "pending_quote";
               s.addProgress(qi(o, "id"), u, QStringLiteral("accepted_order"), QStringLiteral("修理厂已接单"));
               return envelope(nullptr, 200, QStringLiteral("接单成功"));
           });
    change(QStringLiteral("/repair/submit-quote/"), shop, {QStringLiteral("pending_quote"), QStringLiteral("rejected")},
           [](State& s, const DJson& u, DJson& o, const DJson& body) {
               const double amount = body.value("quote_amount", 0.0);
               if (!(amount > 0))
                   return envelope(nullptr, 400, QStringLiteral("报价金额必须大于0"));
               o["quote_amount"] = amount;
               o["parts_cost"] = body.value("parts_cost", 0.0);
               o["labor_cost"] = body.value("labor_cost", 0.0);
               o["hours_cost"] = body.value("hours_cost", 0.0);
               // Stored as the server keeps it: the parts list as JSON text.
               o["parts_list"] = body.value("parts_list", DJson::array()).dump();
               o["quote_detail"] = body.value("quote_detail", "");
               o["estimated_days"] = body.value("estimated_days", 0);
               o["damage_photos"] = stringArray(body, "damage_photos");
               o["status"] = "pending_dispatcher_review";
               o["reject_reason"] = nullptr;
               s.addProgress(qi(o, "id"), u, QStringLiteral("quote_submitted"),
                             QStringLiteral("报价 %1 元").arg(amount, 0, 'f', 2));
               return envelope(nullptr, 200, QStringLiteral("报价已提交"));
           });
    change(QStringLiteral("/repair/dispatcher-review-quote/"), dispatcher, {QStringLiteral("pending_dispatcher_review")},
           [approved, reason](State& s, const DJson& u, DJson& o, const DJson& body) {
               if (approved(body)) {
                   const QString sig = qs(body, "signature");
                   if (sig.isEmpty())
                       return envelope(nullptr, 400, QStringLiteral("请签名"));
                   o["dispatcher_review_signature"] = utf8(sig);
                   o["dispatcher_signature"] = utf8(sig);
                   o["dispatcher_reviewed_at"] = utf8(now());
                   o["inquiry_price"] = body.value("inquiry_price", 0.0);
                   o["inquiry_notes"] = body.value("inquiry_notes", "");
                   o["status"] = "pending_approval";
                   s.signatures.insert(qi(u, "id"), sig);
                   s.addProgress(qi(o, "id"), u, QStringLiteral("approved"), QStringLiteral("调度员审核报价通过"));
               } else {
                   if (reason(body).isEmpty())
                       return envelope(nullptr, 400, QStringLiteral("请填写驳回原因"));
                   o["status"] = "rejected";
                   o["reject_reason"] = utf8(reason(body));
                   s.addProgress(qi(o, "id"), u, QStringLiteral("rejected"), reason(body));
               }
               return envelope(nullptr, 200, QStringLiteral("操作成功"));
           });
    change(QStringLiteral("/repair/approve/"), section, {QStringLiteral("pending_approval")},
           [approved, reason](State& s, const DJson& u, DJson& o, const DJson& body) {
               if (approved(body)) {
                   if (qs(body, "signature").isEmpty())
                       return envelope(nullptr, 400, QStringLiteral("请签名"));
                   o["leader_signature"] = body["signature"];
                   o["status"] = "pending_dept_approval";
                   o["reject_reason"] = nullptr;
                   s.addProgress(qi(o, "id"), u, QStringLiteral("approved"), QStringLiteral("科级审批通过"));
               } else {
                   if (reason(body).isEmpty())
                       return envelope(nullptr, 400, QStringLiteral("请填写驳回原因"));
                   // Back to the dispatcher, who re-checks it or returns it to the shop.
                   o["status"] = "pending_dispatcher";
                   o["reject_reason"] = utf8(reason(body));
                   s.addProgress(qi(o, "id"), u, QStringLiteral("rejected"), reason(body));
               }
               return envelope(nullptr, 200, QStringLiteral("操作成功"));
           });
    change(QStringLiteral("/repair/dept-approve/"), division, {QStringLiteral("pending_dept_approval")},
           [approved, reason](State& s, const DJson& u, DJson& o, const DJson& body) {
               if (approved(body)) {
                   if (qs(body, "signature").isEmpty())
                       return envelope(nullptr, 400, QStringLiteral("请签名"));
                   o["dept_signature"] = body["signature"];
                   o["status"] = "approved";
                   o["reject_reason"] = nullptr;
                   s.addProgress(qi(o, "id"), u, QStringLiteral("approved"), QStringLiteral("处室审批通过"));
               } else {
                   if (reason(body).isEmpty())
                       return envelope(nullptr, 400, QStringLiteral("请填写驳回原因"));
                   // Back to the section level, which decides again.
                   o["status"] = "pending_approval";
                   o["leader_signature"] = nullptr;
                   o["reject_reason"] = utf8(reason(body));
                   s.addProgress(qi(o, "id"), u, QStringLiteral("rejected"), reason(body));
               }
               return envelope(nullptr, 200, QStringLiteral("操作成功"));
           });
    change(QStringLiteral("/repair/urgent/"), section, {},
           [](State& s, const DJson& u, DJson& o, const DJson&) {
               o["is_urgent"] = 1;
               s.addProgress(qi(o, "id"), u, QStringLiteral("urgent"), QStringLiteral("标记加急"));
               return envelope(nullptr, 200, QStringLiteral("已标记加急"));
           });
    change(QStringLiteral("/repair/update-progress/"), shop, {QStringLiteral("approved"), QStringLiteral("repairing")},
           [](State& s, const DJson& u, DJson& o, const DJson& body) {
               if (qs(body, "content").trimmed().isEmpty())
                   return envelope(nullptr, 400, QStringLiteral("请填写进度说明"));
               o["status"] = "repairing";
               s.addProgress(qi(o, "id"), u, QStringLiteral("progress_update"), qs(body, "content"),
                             stringArray(body, "images"));
               return envelope(nullptr, 200, QStringLiteral("进度已更新"));
           });
    change(QStringLiteral("/repair/complete/"), shop, {QStringLiteral("repairing")},
           [](State& s, const DJson& u, DJson& o, const DJson& body) {
               if (qs(body, "content").trimmed().isEmpty())
                   return envelope(nullptr, 400, QStringLiteral("请填写完工说明"));
               o["new_photos"] = stringArray(body, "new_photos");
               o["status"] = "completed";
               s.addProgress(qi(o, "id"), u, QStringLiteral("completed"), qs(body, "content"),
                             stringArray(body, "new_photos"));
               return envelope(nullptr, 200, QStringLiteral("已完工"));
           });
    change(QStringLiteral("/repair/accept/"), driver, {QStringLiteral("completed")},
           [](State& s, const DJson& u, DJson& o, const DJson& body) {
               if (qs(body, "content").trimmed().isEmpty())
                   return envelope(nullptr, 400, QStringLiteral("请填写验收意见"));
               o["status"] = "accepted";
               s.addProgress(qi(o, "id"), u, QStringLiteral("accepted"), qs(body, "content"));
               return envelope(nullptr, 200, QStringLiteral("验收成功"));
           });

    // ---- ratings: a driver owes one for each accepted order of theirs ----
    route("GET", QStringLiteral("/ratings/todo"), [](State& s, const DJson& u, const FakeRequest&) {
        DJson out = DJson::array();
        if (qs(u, "role") != u"driver")
            return envelope(out);
        for (const auto& [id, o] : s.orders)
            if (qi(o, "driver_id") == qi(u, "id") && qs(o, "status") == u"accepted" && !s.rated.contains(id))
                out.push_back(DJson{{"biz_type", "repair"},
                                    {"biz_id", id},
                                    {"order_no", o.value("order_no", "")},
                                    {"target_name", o.value("repair_shop_name", "")},
                                    {"deadline", utf8(QDate::currentDate().addDays(7).toString(Qt::ISODate))}});
        return envelope(out);
    });
    route("POST", QStringLiteral("/ratings"), [](State& s, const DJson& u, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        const qint64 id = qi(body, "biz_id");
        const auto it = s.orders.find(id);
        if (qs(body, "biz_type") != u"repair" || it == s.orders.end() || qi(it->second, "driver_id") != qi(u, "id")
            || qs(it->second, "status") != u"accepted")
            return envelope(nullptr, 400, QStringLiteral("该业务无需评价"));
        if (s.rated.contains(id))
            return envelope(nullptr, 400, QStringLiteral("已评价过"));
        const auto dims = body.find("dims");
        if (dims == body.end() || !dims->is_array() || dims->empty())
            return envelope(nullptr, 400, QStringLiteral("请完成评分"));
        for (const DJson& d : *dims)
            if (!d.is_number_integer() || d.get<int>() < 1 || d.get<int>() > 5)
                return envelope(nullptr, 400, QStringLiteral("评分须为1到5星"));
        s.rated.insert(id);
        return envelope(nullptr, 200, QStringLiteral("评价成功"));
    });
    route("GET", QStringLiteral("/ratings/mine"), [](State&, const DJson&, const FakeRequest&) {
        return envelope(DJson{{"avg", 0}, {"count", 0}, {"comments", DJson::array()}});
    });

    // Everything else the program may poll: an empty success, a list where a list is read.
    server.setFallback([state](const FakeRequest& req) {
        if (!req.path.startsWith(QLatin1String("/api/")))
            return FakeResponse::empty(404);
        {
            QMutexLocker lock(&state->mutex);
            if (!signedIn(*state, req))
                return failure(401, QStringLiteral("登录已过期，请重新登录"));
        }
        return envelope(nullptr);
    });
}

DemoBackend::~DemoBackend()
{
    // The server may outlive this object: its routes must not reach the state any more.
    m_server.clearRoutes();
    m_server.setFallback({});
    m_server.setWebSocketCheck({});
}

QList<DemoBackend::Account> DemoBackend::accounts() const
{
    QMutexLocker lock(&m_state->mutex);
    QList<Account> out;
    for (const DJson& u : m_state->users)
        out.append(Account{qs(u, "role"), qs(u, "phone"), qs(u, "password"), qs(u, "name"), qi(u, "id")});
    return out;
}

std::optional<DemoBackend::Account> DemoBackend::account(const QString& role) const
{
    for (const Account& a : accounts())
        if (a.role == role)
            return a;
    return std::nullopt;
}

QString DemoBackend::orderStatus(qint64 orderId) const
{
    QMutexLocker lock(&m_state->mutex);
    const auto it = m_state->orders.find(orderId);
    return it == m_state->orders.end() ? QString() : qs(it->second, "status");
}

QList<qint64> DemoBackend::orderIds() const
{
    QMutexLocker lock(&m_state->mutex);
    QList<qint64> out;
    for (const auto& [id, o] : m_state->orders)
        out.append(id);
    return out;
}

QByteArray DemoBackend::orderJson(qint64 orderId) const
{
    QMutexLocker lock(&m_state->mutex);
    const DJson d = m_state->detail(orderId);
    return d.is_null() ? QByteArray() : QByteArray::fromStdString(d.dump());
}
