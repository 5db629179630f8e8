// The offline queue's soak: a driver process holding a scripted server and a ledger of every
// submission, and the program's client code in a child process (soak_child.cpp) that it
// starts again on the same data folder whenever it is killed.
//
//   offline_soak [faults] [seed] [--receive-timeout-ms N] [--keep] [--trace]
//
// Runs until `faults` faults were injected at random (seeded): connections dropped before
// and after the server took the request, 500/502/503, 408, 429, 409, 422, answers slower
// than the time-out, the network going down and up, sign-out and sign-in of another user,
// and the client killed mid-request, mid-photo-write and mid-queue-write. Then, with the
// network up, every user signs in once more and the queue is flushed; the ledger is checked
// and printed. Exit code 1 on any violation.
#include "soak_shared.h"

#include "services/form_draft_store.h"
#include "services/local_media_store.h"
#include "services/offline_queue.h"
#include "services/preferences.h"
#include "support/fake_server/fake_server.h"
#include "utils/json_read.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <random>

// Defined in soak_child.cpp. Both roles live in one executable, and main() chooses between them by
// the first argument.
int runSoakClient(int argc, char** argv);

namespace {

void out(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Fault names, in the order the summary lists them.
const char* const kDropBefore = "connection dropped before the request was read";
const char* const kDropAfter = "connection dropped after the request was taken";
const char* const k500 = "500";
const char* const k502 = "502 (not the server's envelope)";
const char* const k503 = "503";
const char* const k408 = "408";
const char* const k429 = "429";
const char* const k409 = "409 already received";
const char* const k422 = "422 refused";
const char* const kDelay = "answer slower than the time-out";
const char* const kKillRequest = "kill -9 mid-request";
const char* const kNetworkDown = "network down (up again later)";
const char* const kUserSwitch = "sign-out, another user signs in";
const char* const kKillPhoto = "killed mid-photo-write";
const char* const kKillQueue = "killed mid-queue-write";
// The report prints one line for each name here, including those with a count of zero. A fault
// counted under a name that is not in this list would still add to the total but would have no
// line of its own.
const char* const kFaultOrder[] = {kDropBefore, kDropAfter, k500,        k502,         k503,
                                   k408,        k429,       k409,        k422,         kDelay,
                                   kKillRequest, kNetworkDown, kUserSwitch, kKillPhoto, kKillQueue};

// A null `data`, which is the default, leaves the member out of the answer instead of sending it
// as null.
QByteArray envelope(int code, const QString& msg, const Json& data = Json())
{
    Json j{{"code", code}, {"msg", msg.toStdString()}};
    if (!data.is_null())
        j["data"] = data;
    return QByteArray::fromStdString(j.dump());
}

// Rebuilds the header each known account would send and compares it whole. A missing or unknown
// token gives 0, which the handlers answer with 401.
qint64 userOfToken(const QByteArray& authorization)
{
    for (const auto& a : soak::kAccounts)
        if (authorization == "Bearer " + soak::tokenOf(a.id).toUtf8())
            return a.id;
    return 0;
}

// ---- the server side: scripted answers, faults and what was accepted ----

class SoakServer {
public:
    // The server mixes a constant into the seed because the driver seeds its own generator of the
    // same type with the plain value. Without it both would draw the same sequence, and the faults
    // would follow the driver's choice of steps.
    SoakServer(quint64 seed, int receiveMs) : m_rng(seed ^ 0x5eed5eedULL), m_receiveMs(receiveMs)
    {
        m_server.onHandler("POST", "/api/auth/login", [this](const FakeRequest& r) { return login(r); });
        m_server.onHandler("GET", "/api/auth/userinfo", [this](const FakeRequest& r) { return userInfo(r); });
        // The ping draws no fault and asks for no token, so it succeeds whenever the server can be
        // reached. Login and userinfo draw no faults either; only uploads and submissions do.
        m_server.onHandler("GET", "/api/soak/ping", [](const FakeRequest&) {
            return FakeResponse::json(envelope(200, QStringLiteral("ok")));
        });
        m_server.onHandler("POST", "/api/upload/single", [this](const FakeRequest& r) { return upload(r); });
        for (const QString& path : soak::submissionPaths())
            m_server.onHandler("POST", QStringLiteral("/api") + path, [this](const FakeRequest& r) { return submission(r); });
    }

    QString origin() const { return m_server.origin(); }
    void setReachable(bool up) { m_server.setReachable(up); }
    void setFaults(bool on)
    {
        QMutexLocker lock(&m_mutex);
        m_faultsOn = on;
    }
    // The flag is cleared before the pid is stored. A handler may kill as soon as it sees a pid,
    // and with the two lines swapped that kill's mark could be wiped out, so the driver would
    // report a crash.
    void setChild(qint64 pid)
    {
        m_killedByServer = false;
        m_childPid = pid;
    }
    bool killedByServer() const { return m_killedByServer; }

    // For faults the driver causes itself. It takes the lock, so a handler that already holds the
    // lock must raise m_faults directly, as the code below does; calling this from there would
    // deadlock.
    void count(const char* fault)
    {
        QMutexLocker lock(&m_mutex);
        ++m_faults[fault];
    }
    int faultTotal() const
    {
        QMutexLocker lock(&m_mutex);
        int n = 0;
        for (const auto& [k, v] : m_faults)
            n += v;
        return n;
    }
    std::map<QString, int> faults() const
    {
        QMutexLocker lock(&m_mutex);
        return m_faults;
    }

    struct Acceptance {
        QString marker;
        qint64 user = 0;
    };
    // Keys the server took, by marker; keys it refused, by marker.
    QMultiHash<QString, QString> acceptedKeys() const
    {
        // Turns the ledger round, from key to marker into marker to keys. A marker with two keys
        // means that one form was taken as two separate submissions, which the report counts as
        // delivered twice.
        QMutexLocker lock(&m_mutex);
        QMultiHash<QString, QString> byMarker;
        for (auto it = m_accepted.cbegin(); it != m_accepted.cend(); ++it)
            byMarker.insert(it->marker, it.key());
        return byMarker;
    }
    QSet<QString> refusedMarkers() const
    {
        QMutexLocker lock(&m_mutex);
        // Iterating a QHash yields its values, so this collects the markers and not the keys.
        // Several refused keys of one marker become a single entry.
        return QSet<QString>(m_refused.cbegin(), m_refused.cend());
    }
    QStringList wrongUser() const
    {
        QMutexLocker lock(&m_mutex);
        return m_wrongUser;
    }
    QStringList photoProblems() const
    {
        QMutexLocker lock(&m_mutex);
        return m_photoProblems;
    }
    int unsignedRequests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_unsigned;
    }

private:
    enum class Fault { None, DropBefore, DropAfter, E500, E502, E503, E408, E429, E409, E422, Delay, KillBefore, KillAfter };

    // Called with the lock held.
    Fault pick(bool upload, bool seenBefore, bool accepted)
    {
        // About three requests in ten get a fault while faults are on. Once they are switched off
        // for the final flush, nothing is drawn and every request gets its ordinary answer.
        if (!m_faultsOn || std::uniform_real_distribution<>(0, 1)(m_rng) >= 0.3)
            return Fault::None;
        QList<Fault> kinds{Fault::DropBefore, Fault::DropAfter, Fault::E500, Fault::E502, Fault::E503,
                           Fault::E408,       Fault::E429,      Fault::Delay, Fault::KillBefore, Fault::KillAfter};
        // Entered twice to double its weight. For a key seen before and not yet accepted the list
        // holds 10 + 2 + 1 = 13 kinds, so 409 comes up in 2 of 13 faults.
        if (!upload && seenBefore)
            kinds << Fault::E409 << Fault::E409; // a resend of what may already be here
        // A key that was accepted is never refused afterwards, because the ledger would then hold
        // both verdicts for one submission. Uploads get neither 409 nor 422.
        if (!upload && !accepted)
            kinds << Fault::E422;
        // The draw covers both ends of the range, hence size minus one. Of the draws that land on
        // a kill, two in three are then turned into DropBefore.
        Fault f = kinds[qsizetype(std::uniform_int_distribution<qsizetype>(0, kinds.size() - 1)(m_rng))];
        // A kill costs a restart: keep it rarer than the rest.
        if ((f == Fault::KillBefore || f == Fault::KillAfter) && std::uniform_int_distribution<>(0, 2)(m_rng) != 0)
            f = Fault::DropBefore;
        return f;
    }

    // Kills the client once; false when it is already gone.
    bool killChild()
    {
        // Taking the pid and leaving 0 in one atomic step allows one kill for each started client;
        // a later call finds 0 and reports failure. The test for a positive pid matters too, since
        // kill() with 0 or a negative number would signal a whole process group, possibly the
        // driver's own.
        const qint64 pid = m_childPid.exchange(0);
        if (pid <= 0)
            return false;
        // Set before the signal goes out, so the mark is already there when the driver notices
        // that the process has ended.
        m_killedByServer = true;
        ::kill(pid_t(pid), SIGKILL);
        return true;
    }

    // The common part of every faulted answer; None when the caller answers normally.
    std::optional<FakeResponse> faulted(Fault f, const std::function<void()>& take)
    {
        // The caller passes in `take`, which records the request as received. DropAfter and
        // KillAfter run it and then cut the connection, so the server has the data while the
        // client knows nothing of it and may send it again. The callers must return the answer
        // given here at once, or the request would be handled a second time.
        switch (f) {
        case Fault::None:
            return std::nullopt;
        case Fault::DropBefore:
            ++m_faults[kDropBefore];
            return FakeResponse::drop();
        case Fault::DropAfter:
            take();
            ++m_faults[kDropAfter];
            return FakeResponse::drop();
        case Fault::E500:
            ++m_faults[k500];
            return FakeResponse::json(envelope(500, QStringLiteral("服务器内部错误")), 500);
        case Fault::E502:
            ++m_faults[k502];
            // Plain HTML where the client expects the JSON envelope, as a gateway in front of the
            // server would send it.
            return FakeResponse::text("<html><body>502 Bad Gateway</body></html>", 502, "text/html");
        case Fault::E503:
            ++m_faults[k503];
            return FakeResponse::json(envelope(503, QStringLiteral("服务暂不可用")), 503);
        case Fault::E408:
            ++m_faults[k408];
            return FakeResponse::json(envelope(408, QStringLiteral("请求超时")), 408);
        case Fault::E429:
            ++m_faults[k429];
            return FakeResponse::json(envelope(429, QStringLiteral("请求过于频繁")), 429);
        case Fault::KillBefore:
        case Fault::KillAfter:
            if (f == Fault::KillAfter)
                take();
            // If the client is already gone or was killed by an earlier request, no kill took
            // place. The fault is then counted as the dropped connection it amounts to, before or
            // after the request was taken.
            if (killChild())
                ++m_faults[kKillRequest];
            else
                ++m_faults[f == Fault::KillAfter ? kDropAfter : kDropBefore];
            return FakeResponse::drop();
        case Fault::Delay:
        case Fault::E409:
        case Fault::E422:
            break; // answered by the caller
        }
        return std::nullopt;
    }

    FakeResponse login(const FakeRequest& r)
    {
        const Json body = jr::tryParse(r.body);
        // A body that is not a JSON object leaves the phone empty, and a phone that matches no
        // account ends in the 400 below.
        const QString phone = body.is_object() ? jr::readText(body, "phone").value_or(QString()) : QString();
        for (const auto& a : soak::kAccounts) {
            if (phone != QLatin1String(a.phone))
                continue;
            const Json user{{"id", a.id}, {"name", "驾驶员"}, {"phone", a.phone}, {"role", "driver"}};
            return FakeResponse::json(envelope(200, QStringLiteral("登录成功"),
                                               Json{{"token", soak::tokenOf(a.id).toStdString()}, {"user", user}}));
        }
        return FakeResponse::json(envelope(400, QStringLiteral("账号不存在")), 400);
    }

    FakeResponse userInfo(const FakeRequest& r)
    {
        const qint64 user = userOfToken(r.header("Authorization"));
        if (!user)
            return FakeResponse::json(envelope(401, QStringLiteral("未登录")), 401);
        return FakeResponse::json(envelope(200, QStringLiteral("ok"), Json{{"id", user}, {"role", "driver"}}));
    }

    static QByteArray multipartFile(const QByteArray& body, QString* filename)
    {
        // Finds the file part by searching, without reading the boundary from the header. The
        // offset 10 is the length of filename=" with its quote, and 4 skips the blank line after
        // the part's headers. The end is searched from the back because the photo's own bytes may
        // contain the same characters as a boundary. A malformed body gives an empty result and
        // leaves *filename untouched.
        const qsizetype name = body.indexOf("filename=\"");
        const qsizetype nameEnd = body.indexOf('"', name + 10);
        const qsizetype start = body.indexOf("\r\n\r\n", nameEnd);
        const qsizetype end = body.lastIndexOf("\r\n--");
        if (name < 0 || nameEnd < 0 || start < 0 || end < start)
            return {};
        *filename = QString::fromUtf8(body.mid(name + 10, nameEnd - name - 10));
        return body.mid(start + 4, end - start - 4);
    }

    FakeResponse upload(const FakeRequest& r)
    {
        // Held for the whole handler, as pick() and faulted() use the generator and the counters
        // without locking.
        QMutexLocker lock(&m_mutex);
        const qint64 user = userOfToken(r.header("Authorization"));
        if (!user) {
            ++m_unsigned;
            return FakeResponse::json(envelope(401, QStringLiteral("未登录")), 401);
        }
        QString filename;
        const QByteArray bytes = multipartFile(r.body, &filename);
        const auto [marker, owner] = soak::photoOwner(bytes);
        // The photo's bytes name the user who took it, so an upload under another user's token
        // shows up here. It is only noted for the report; the request goes on as usual.
        if (owner != user)
            m_wrongUser << QStringLiteral("photo of %1 (user %2) uploaded as user %3").arg(marker).arg(owner).arg(user);
        // The serial number gives each upload its own name, so a photo sent twice is stored as p1_
        // and p2_ followed by the file name and the second does not overwrite the first. The
        // number is used up even when the upload is then dropped.
        const QString stored = QStringLiteral("p%1_%2").arg(++m_uploadSerial).arg(filename);
        auto take = [&] { m_uploads.insert(stored, bytes); };
        const Fault f = pick(true, false, false);
        if (std::optional<FakeResponse> answer = faulted(f, take))
            return *answer;
        take();
        const FakeResponse ok = FakeResponse::json(
            envelope(200, QStringLiteral("上传成功"), Json{{"url", ("/uploads/" + stored).toStdString()}}));
        // The photo is already stored when the answer is held back. With the default time-out of
        // 300 ms the answer comes after 900 ms, so the client gives up on an upload that the
        // server did receive.
        if (f == Fault::Delay) {
            ++m_faults[kDelay];
            return ok.withDelay(m_receiveMs * 3);
        }
        return ok;
    }

    FakeResponse submission(const FakeRequest& r)
    {
        QMutexLocker lock(&m_mutex);
        const qint64 user = userOfToken(r.header("Authorization"));
        if (!user) {
            ++m_unsigned;
            return FakeResponse::json(envelope(401, QStringLiteral("未登录")), 401);
        }
        const Json body = jr::tryParse(r.body);
        const QString key = QString::fromUtf8(r.header("Idempotency-Key"));
        // Without a key a resend could not be told from a new submission, so such a request is
        // turned away before anything is recorded.
        if (!body.is_object() || key.isEmpty())
            return FakeResponse::json(envelope(400, QStringLiteral("请求无效")), 400);
        const QString marker = jr::readText(body, "marker").value_or(QString());
        const qint64 owner = jr::readIntTruncating(body, "user").value_or(0);
        if (owner != user)
            m_wrongUser << QStringLiteral("%1 of user %2 sent as user %3").arg(marker).arg(owner).arg(user);
        // Looked up before the key is inserted; the other way round every first request would
        // count as a resend and could be answered with 409.
        const bool seenBefore = m_seenKeys.contains(key);
        m_seenKeys.insert(key);
        auto take = [&] { accept(key, marker, owner, body); };
        const Fault f = pick(false, seenBefore, m_accepted.contains(key));
        if (std::optional<FakeResponse> answer = faulted(f, take))
            return *answer;
        // The submission is taken before the 409 goes out. An earlier copy may have been lost
        // before it was recorded, and without this step the client would be told "already
        // received" about something the ledger does not hold.
        if (f == Fault::E409) {
            take();
            ++m_faults[k409];
            return FakeResponse::json(envelope(409, QStringLiteral("重复提交，已受理")), 409);
        }
        // A refusal sticks: once a key got 422, a later ordinary copy is refused too, so the
        // verdict does not depend on how often the client tries. The exception is a key that was
        // taken in the meantime, for example by a 409. Only the injected refusal is counted as a
        // fault, not its repeats.
        if (f == Fault::E422 || (m_refused.contains(key) && !m_accepted.contains(key))) {
            if (f == Fault::E422)
                ++m_faults[k422];
            m_refused.insert(key, marker);
            return FakeResponse::json(envelope(422, QStringLiteral("数据校验未通过（%1）").arg(marker)), 422);
        }
        // For a key taken earlier this changes nothing, and the resend gets the same success
        // answer with the same order number.
        take();
        const FakeResponse ok = FakeResponse::json(
            envelope(200, QStringLiteral("提交成功"), Json{{"order_no", ("NO-" + key).toStdString()}}));
        if (f == Fault::Delay) {
            ++m_faults[kDelay];
            return ok.withDelay(m_receiveMs * 3);
        }
        return ok;
    }

    void accept(const QString& key, const QString& marker, qint64 owner, const Json& body)
    {
        // The first copy of a key decides; later ones are neither recorded nor checked again. This
        // is what makes a resend after a lost answer harmless.
        if (m_accepted.contains(key))
            return;
        m_accepted.insert(key, Acceptance{marker, owner});
        const Json* images = jr::member(body, "fault_images");
        if (!images)
            return;
        for (const Json& image : *images) {
            const QString url = image.is_string() ? jr::qstr(image.get<std::string>()) : QString();
            // Cuts the nine characters of "/uploads/" to get the stored name. Any other reference,
            // such as one still pointing at a photo on the client's disk, finds no upload and is
            // reported as a photo problem.
            const QString stored = url.startsWith(QLatin1String("/uploads/")) ? url.mid(9) : QString();
            if (!m_uploads.contains(stored))
                m_photoProblems << QStringLiteral("%1: photo %2 never uploaded").arg(marker, url);
            else if (m_uploads.value(stored) != soak::photoBytes(marker, owner))
                m_photoProblems << QStringLiteral("%1: photo %2 differs from the one taken").arg(marker, url);
        }
    }

    FakeServer m_server;
    // Guards the generator, the fault switch and the ledger members below. The child's pid and the
    // kill mark are atomics because the driver sets and reads them without taking the lock.
    mutable QMutex m_mutex;
    std::mt19937_64 m_rng;
    int m_receiveMs;
    bool m_faultsOn = true;
    std::atomic<qint64> m_childPid{0};
    std::atomic<bool> m_killedByServer{false};
    std::map<QString, int> m_faults;
    QHash<QString, Acceptance> m_accepted; // by key
    QHash<QString, QString> m_refused;     // key -> marker
    // Holds each key that arrived with a valid body, even when the connection was then dropped, so
    // it can contain keys that were neither accepted nor refused.
    QSet<QString> m_seenKeys;
    QHash<QString, QByteArray> m_uploads;
    int m_uploadSerial = 0;
    QStringList m_wrongUser;
    QStringList m_photoProblems;
    int m_unsigned = 0;
};

// ---- the client process ----

class ClientProcess {
public:
    std::function<void(const QString&)> onLine; // lines nobody waits for

    // Runs this same executable again with the given arguments. The buffer is emptied first so
    // that a half line from a killed client is not joined to the new one's output. The error log
    // is appended to and so covers all the restarts of a run.
    bool start(const QStringList& args, const QString& log)
    {
        m_buffer.clear();
        m_process = std::make_unique<QProcess>();
        m_process->setStandardErrorFile(log, QIODevice::Append);
        m_process->start(QCoreApplication::applicationFilePath(), args);
        return m_process->waitForStarted(10000);
    }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    bool trace = false;
    void send(const QString& line)
    {
        if (trace)
            out(QStringLiteral("> ") + line);
        // A command for a process that has ended is dropped silently; the await() that follows
        // then reports the process as gone.
        if (m_process && m_process->state() == QProcess::Running)
            m_process->write(line.toUtf8() + '\n');
    }
    // Reads until a line beginning with `prefix` (returned); none when the process ended
    // or the time ran out (`*gone` tells which).
    std::optional<QString> await(const QString& prefix, int timeoutMs, bool* gone)
    {
        QElapsedTimer t;
        t.start();
        *gone = false;
        for (;;) {
            qsizetype end;
            // Lines that come before the awaited one go to onLine, so notices and the results of
            // submissions nobody waits for are not lost. The matching line is returned and not
            // passed to onLine; the caller has to handle it.
            while ((end = m_buffer.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(m_buffer.left(end));
                m_buffer.remove(0, end + 1);
                if (trace)
                    out(QStringLiteral("< ") + line);
                if (line.startsWith(prefix))
                    return line;
                if (onLine)
                    onLine(line);
            }
            if (m_process->state() == QProcess::NotRunning) {
                // The last output may arrive together with the process's end. It is read here and
                // searched once more before giving up, otherwise a result printed just before a
                // kill would be missed. An unfinished last line is ignored.
                m_buffer += m_process->readAllStandardOutput();
                if (m_buffer.contains('\n'))
                    continue;
                *gone = true;
                return std::nullopt;
            }
            if (t.elapsed() > timeoutMs)
                return std::nullopt;
            // The driver runs no event loop on this thread, so new output and the end of the
            // process are noticed through this call. The 50 ms limit also keeps the time-out above
            // from being checked much too late.
            m_process->waitForReadyRead(50);
            m_buffer += m_process->readAllStandardOutput();
        }
    }
    void finish()
    {
        if (!m_process)
            return;
        // Also returns false when the process had already finished, in which case kill() finds
        // nothing to end. A client that hangs is given ten seconds before it is killed.
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_buffer;
};

// ---- the ledger and the script ----

struct Submission {
    QString marker;
    qint64 user = 0;
    QString outcome; // delivered, queued, failed, skipped; empty: no answer before the client died
    // The code of the server's answer. It stays 0 when the client got an exception instead of an
    // answer, or skipped the form.
    int code = 0;
    QString text;
};

struct Notice {
    // The user signed in when the notice appeared, or 0 for none. The report compares it with the
    // submission's owner to find messages shown to the wrong person.
    qint64 user;
    QString text;
};

class Driver {
public:
    Driver(int faults, quint64 seed, int receiveMs)
        : m_target(faults), m_seed(seed), m_receiveMs(receiveMs), m_rng(seed), m_server(seed, receiveMs)
    {
        // Set before the first start, so results and notices that arrive while another answer is
        // awaited reach the ledger from the beginning.
        m_client.onLine = [this](const QString& line) { take(line); };
        m_dataDir = m_work.path() + QStringLiteral("/data");
        QDir().mkpath(m_dataDir);
    }

    void keepWorkFolder() { m_work.setAutoRemove(false); }
    void traceClient() { m_client.trace = true; }

    int run()
    {
        QElapsedTimer clock;
        clock.start();
        out(QStringLiteral("offline soak: seed %1, at least %2 faults, time-out %3 ms, data in %4")
                .arg(m_seed).arg(m_target).arg(m_receiveMs).arg(m_dataDir));
        if (!startClient())
            return 2;
        int steps = 0;
        // The step limit ends a run in which too few faults occur: with a target of 100 it stops
        // after 4000 steps. The report then fails the run for missing its target.
        while (m_server.faultTotal() < m_target && steps++ < m_target * 40)
            step();
        finish();
        const bool ok = report(clock.elapsed());
        // A failed run keeps its work folder with the queue file, the photos and the client's log,
        // even without --keep.
        if (!ok)
            m_work.setAutoRemove(false);
        return ok ? 0 : 1;
    }

private:
    template<class T>
    T pick(const QList<T>& choices)
    {
        return choices[qsizetype(std::uniform_int_distribution<qsizetype>(0, choices.size() - 1)(m_rng))];
    }
    // Both ends are included: between(0, 99) gives a hundred equally likely values, which step()
    // reads as percentages.
    int between(int lo, int hi) { return std::uniform_int_distribution<>(lo, hi)(m_rng); }
    bool chance(double p) { return std::uniform_real_distribution<>(0, 1)(m_rng) < p; }

    bool startClient()
    {
        // Checks what the previous client left on disk before the new one can read and rewrite it.
        // This is where an entry cut off by a kill would show.
        checkQueueFile();
        m_die.clear();
        m_signedIn = 0;
        if (!m_client.start({QStringLiteral("--client"), m_server.origin(), m_dataDir, QString::number(m_receiveMs)},
                            m_work.path() + QStringLiteral("/client.log"))) {
            out(QStringLiteral("the client process did not start"));
            return false;
        }
        // Also clears the server's kill mark, so restart() has to read that mark before it calls
        // this method.
        m_server.setChild(m_client.pid());
        bool gone = false;
        // The client prints READY from its event loop, after its services are set up, so commands
        // sent from here on find it listening.
        if (!m_client.await(QStringLiteral("READY"), 30000, &gone)) {
            out(QStringLiteral("the client process did not come up"));
            return false;
        }
        ++m_starts;
        return true;
    }

    // The client is gone: count why, forget its answers in flight, start it again.
    void restart()
    {
        // Waits for the end of the old process before its data folder is handed to a new one, and
        // kills a client that stopped answering.
        m_client.finish();
        if (m_server.killedByServer()) {
            // counted by the server
        } else if (m_die == u"photo") {
            m_server.count(kKillPhoto);
        } else if (m_die == u"queue") {
            m_server.count(kKillQueue);
        } else {
            // Neither the server nor a requested write limit explains this end, so it is recorded
            // as a crash and fails the run.
            m_crashes << QStringLiteral("client ended on its own after %1 starts").arg(m_starts);
        }
        // The results of these submissions can no longer arrive. Their outcome stays empty, and
        // the report lists them as having had no answer.
        m_pending.clear();
        if (!startClient())
            qFatal("client process cannot be restarted");
    }

    // Sends a command and waits for its answer; false (after a restart) when the client died.
    bool command(const QString& line, const QString& answer, QString* reply = nullptr, int timeoutMs = 30000)
    {
        m_client.send(line);
        bool gone = false;
        const std::optional<QString> got = m_client.await(answer, timeoutMs, &gone);
        if (got) {
            // The awaited line did not pass through onLine, so a RESULT has to be entered in the
            // ledger here. take() ignores the DONE lines.
            take(*got);
            if (reply)
                *reply = *got;
            return true;
        }
        // The client is still running but did not answer in time. That counts as a failure of its
        // own, and the restart below replaces the process.
        if (!gone)
            m_crashes << QStringLiteral("no answer to \"%1\" within %2 ms").arg(line).arg(timeoutMs);
        restart();
        return false;
    }

    void take(const QString& line)
    {
        if (line.startsWith(QLatin1String("RESULT "))) {
            // The fields are marker, user, outcome, code and then free text. In "RESULT M00007 3
            // failed 422 some text" the text begins at field 5 and is joined again, because it may
            // hold spaces itself.
            const QStringList parts = line.split(QLatin1Char(' '));
            Submission& s = m_subs[parts.value(1)];
            s.user = parts.value(2).toLongLong();
            s.outcome = parts.value(3);
            s.code = parts.value(4).toInt();
            s.text = parts.mid(5).join(QLatin1Char(' '));
            m_pending.remove(parts.value(1));
        } else if (line.startsWith(QLatin1String("NOTICE "))) {
            // "NOTICE " is seven characters long. In "NOTICE 3 text" the next space is at 8, so
            // the user is "3" and the message starts at 9.
            const qsizetype space = line.indexOf(QLatin1Char(' '), 7);
            m_notices.append({line.mid(7, space - 7).toLongLong(), line.mid(space + 1)});
        }
    }

    static QString phoneOf(qint64 user)
    {
        for (const auto& a : soak::kAccounts)
            if (a.id == user)
                return QString::fromLatin1(a.phone);
        return {};
    }

    void login(qint64 user)
    {
        QString reply;
        // The reply ends with the id of the user now signed in, or 0 when the sign-in failed. A
        // failure thus leaves the driver signed out, and step() tries again later.
        if (command(QStringLiteral("login ") + phoneOf(user), QStringLiteral("DONE login"), &reply))
            m_signedIn = reply.section(QLatin1Char(' '), 2).toLongLong();
    }

    qint64 anotherUser()
    {
        size_t at = 0;
        while (at < soak::kAccounts.size() && soak::kAccounts[at].id != m_signedIn)
            ++at;
        // Moves on by 1 to n-1 places, wrapping round, and so never lands on the current user.
        // With three accounts and the last signed in, steps of 1 and 2 give the first and the
        // second. It needs at least two accounts.
        return soak::kAccounts[(at + size_t(between(1, int(soak::kAccounts.size()) - 1))) % soak::kAccounts.size()].id;
    }

    void submit(bool wait)
    {
        // Padded to five digits because the report looks for the marker inside notice texts: "M1"
        // would also be found in "M10", while M00001 is not part of M00010.
        const QString marker = QStringLiteral("M%1").arg(++m_serial, 5, 10, QLatin1Char('0'));
        const QString path = pick(soak::submissionPaths());
        const bool photo = chance(0.6);
        // A death is only asked for when the answer is awaited, since restart() needs m_die to
        // tell it from a crash. Of the awaited submissions 0.6 x 0.05 = 3% are to die in the photo
        // write and 5% of the rest, nearly 4.9%, in the queue write.
        QString die = QStringLiteral("none");
        if (wait && photo && chance(0.05))
            die = QStringLiteral("photo");
        else if (wait && chance(0.05))
            die = QStringLiteral("queue");
        // Entered before the command is sent, so a submission whose client dies without answering
        // still has its row, with an empty outcome.
        m_subs.insert(marker, Submission{marker, m_signedIn, {}, 0, {}});
        const QString line = QStringLiteral("submit %1 %2 %3 %4").arg(marker, path).arg(photo ? 1 : 0).arg(die);
        if (!wait) {
            m_pending.insert(marker);
            m_client.send(line);
            return;
        }
        m_die = die;
        command(line, QStringLiteral("RESULT ") + marker + QLatin1Char(' '));
        // The requested death need not happen: a form delivered at once adds nothing to the queue
        // file. Left set, the request would be blamed for a later, unrelated end of the client.
        m_die.clear();
    }

    void flipNetwork()
    {
        m_up = !m_up;
        m_server.setReachable(m_up);
        // Only going down counts as a fault; coming back up is the other half of the same one.
        if (!m_up)
            m_server.count(kNetworkDown);
    }

    void step()
    {
        if (m_signedIn == 0) {
            // Signed out: 75% sign in, 10% flip the network, 15% resume. The flip is needed here,
            // because no other branch could bring the network back while nobody is signed in.
            const int r = between(0, 99);
            if (r < 75)
                login(soak::kAccounts[size_t(between(0, int(soak::kAccounts.size()) - 1))].id);
            else if (r < 85)
                flipNetwork();
            else
                command(QStringLiteral("resume"), QStringLiteral("DONE resume"));
            return;
        }
        // The shares are 44% submit and wait, 8% submit without waiting, 8% pause, 10% network
        // flip, 8% change of user, 4% sign-out, 9% resume and 9% ping.
        const int r = between(0, 99);
        if (r < 44) {
            submit(true);
        } else if (r < 52) {
            // The next steps run while this submission is still on its way, so it can meet a
            // sign-out, a network change or a kill.
            submit(false);
        } else if (r < 60) {
            command(QStringLiteral("wait %1").arg(between(10, 120)), QStringLiteral("DONE wait"));
        } else if (r < 70) {
            flipNetwork();
        } else if (r < 78) {
            // Both at once, as quickly as a person could: whatever the queue is doing goes on.
            const qint64 next = anotherUser();
            m_server.count(kUserSwitch);
            m_client.send(QStringLiteral("logout"));
            // Cleared only after anotherUser() has used it. The answer to the logout is not
            // awaited; it goes by while login() waits for its own.
            m_signedIn = 0;
            login(next);
        } else if (r < 82) {
            if (command(QStringLiteral("logout"), QStringLiteral("DONE logout")))
                m_signedIn = 0;
        } else if (r < 91) {
            command(QStringLiteral("resume"), QStringLiteral("DONE resume"));
        } else {
            command(QStringLiteral("ping"), QStringLiteral("DONE ping"));
        }
    }

    // Network up, no more faults; every user signs in once more and the queue is flushed.
    void finish()
    {
        // Comes first, so that the flush below meets no new faults. What is still queued
        // afterwards is the client's doing and not bad luck.
        m_server.setFaults(false);
        if (!m_up)
            flipNetwork();
        // Waits up to about five seconds for submissions sent without waiting. Each round also
        // reads the client's output, and that is what empties m_pending.
        for (int i = 0; i < 100 && !m_pending.isEmpty(); ++i)
            command(QStringLiteral("wait 50"), QStringLiteral("DONE wait"));
        for (const auto& a : soak::kAccounts) {
            command(QStringLiteral("logout"), QStringLiteral("DONE logout"));
            QString reply;
            command(QStringLiteral("login %1").arg(a.phone), QStringLiteral("DONE login"), &reply);
            command(QStringLiteral("ping"), QStringLiteral("DONE ping"));
            // The client flushes the queue of the signed-in user only, hence one round for each
            // account. It stops by itself after 20 seconds and reports what is left; the longer
            // wait of 40 seconds here keeps a slow flush from being taken for a hang.
            command(QStringLiteral("drain 20000"), QStringLiteral("DONE drain"), &reply, 40000);
            if (reply != u"DONE drain 0")
                out(QStringLiteral("user %1: %2 still queued after the final flush").arg(a.id).arg(reply.section(QLatin1Char(' '), 2)));
        }
        command(QStringLiteral("logout"), QStringLiteral("DONE logout"));
        // Has to run before the clean-up, which removes the photos this step is to sort. The
        // logout before it leaves no user signed in while the files are read.
        classifyPhotos();
        command(QStringLiteral("cleanup"), QStringLiteral("DONE cleanup"));
        command(QStringLiteral("quit"), QStringLiteral("DONE quit"));
        m_client.finish();
        checkQueueFile();
        // After the clean-up of a start eight days later, only photos a form draft holds remain.
        const QSet<QString> drafts = draftPhotos();
        for (const QString& name : mediaFiles())
            if (!drafts.contains(name))
                m_photosLeft << QStringLiteral("%1 survived the clean-up").arg(name);
    }

    QStringList mediaFiles() const
    {
        QStringList names;
        // Hidden and system files are included, so a leftover temporary file from a cut-off write
        // is found as well. A missing folder gives an empty list.
        QDirIterator it(m_dataDir + QStringLiteral("/offline_media"), QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            it.next();
            names << it.fileName();
        }
        return names;
    }

    QSet<QString> draftPhotos() const
    {
        // Read from disk with the program's own classes. The client syncs its preferences after
        // each draft it saves or clears, so the file is up to date.
        Preferences prefs(m_dataDir + QStringLiteral("/preferences.ini"));
        FormDraftStore drafts(prefs);
        return drafts.referencedMediaNames();
    }

    // Every stored photo belongs to a queued entry, to a form's draft, or to a submission the
    // server took (kept until the seven-day clean-up). The one exception: the client died after
    // storing a photo and before the form's draft named it, so nothing can; that one waits for
    // the clean-up too (whose result finish() checks). Any other is left behind.
    void classifyPhotos()
    {
        QSet<QString> held = draftPhotos();
        OfflineQueue queue(OfflineQueue::fileIn(m_dataDir));
        const std::optional<QSet<QString>> queued = queue.referencedMediaNames();
        // Without the queue's references each queued photo would look abandoned. The unreadable
        // file is recorded as damage, which fails the run, and the sorting is left out.
        if (!queued) {
            m_damaged << QStringLiteral("the queue file could not be read to classify the photos");
            return;
        }
        held.unite(*queued);
        const QMultiHash<QString, QString> accepted = m_server.acceptedKeys();
        const QSet<QString> refused = m_server.refusedMarkers();
        for (const QString& name : mediaFiles()) {
            if (held.contains(name)) {
                ++m_photosHeld;
                continue;
            }
            QFile f(m_dataDir + QStringLiteral("/offline_media/") + name);
            const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            // The marker is read from the photo's content, not from its file name. A photo cut off
            // midway yields none and counts as left behind, unless a draft or the queue refers to
            // it.
            const QString marker = soak::photoOwner(bytes).first;
            if (!marker.isEmpty() && (accepted.contains(marker) || refused.contains(marker)))
                ++m_photosKept;
            else if (m_subs.contains(marker) && m_subs.value(marker).outcome.isEmpty())
                ++m_photosOrphaned;
            else
                m_photosLeft << QStringLiteral("%1 (%2) has no entry").arg(name, marker.isEmpty() ? QStringLiteral("torn or unknown") : marker);
        }
    }

    // The stored queue must always read whole: a list of complete entries.
    void checkQueueFile()
    {
        const QString path = OfflineQueue::fileIn(m_dataDir);
        ++m_queueChecks;
        QFile f(path);
        // No file yet is a valid state: nothing has been queued so far. The check is counted all
        // the same.
        if (!f.exists())
            return;
        // A file that cannot be opened becomes a null value and fails the array test like a torn
        // one. An empty list passes; a single incomplete entry marks the whole file as damaged.
        const Json stored = f.open(QIODevice::ReadOnly) ? jr::tryParse(f.readAll()) : Json();
        bool whole = stored.is_array();
        if (whole)
            for (const Json& e : stored)
                whole = whole && OfflineRequest::fromJson(e).has_value();
        if (!whole)
            m_damaged << QStringLiteral("queue file unreadable after %1 starts").arg(m_starts);
    }

    bool report(qint64 ms)
    {
        const QMultiHash<QString, QString> accepted = m_server.acceptedKeys();
        const QSet<QString> refused = m_server.refusedMarkers();
        int made = 0, once = 0, twice = 0, atOnce = 0, queued = 0, toldError = 0, unanswered = 0;
        int refusedAtOnce = 0, refusedByNotice = 0;
        int toldButTaken = 0;
        QStringList lost, twiceList, wrongUser = m_server.wrongUser();
        QString sampleNotice;
        OfflineQueue leftQueue(OfflineQueue::fileIn(m_dataDir));
        QSet<QString> stillQueued;
        // An entry without a marker is listed under its key, so it matches no submission below.
        for (const OfflineRequest& e : leftQueue.entries())
            stillQueued.insert(jr::readText(e.data(), "marker").value_or(e.key()));
        for (const Submission& s : std::as_const(m_subs)) {
            // A skipped form was never posted, because nobody was signed in or a sign-out closed
            // it. It is left out of the count and of the checks.
            if (s.outcome == u"skipped")
                continue;
            ++made;
            // Counts the different keys under which this form was taken. Resends with the same key
            // count once; a second key means the client submitted the form anew.
            const qsizetype n = accepted.count(s.marker);
            if (n == 1)
                ++once;
            if (n > 1) {
                ++twice;
                twiceList << s.marker;
            }
            QList<const Notice*> told;
            for (const Notice& notice : std::as_const(m_notices))
                if (notice.text.contains(s.marker))
                    told << &notice;
            for (const Notice* notice : told)
                if (notice->user != s.user)
                    wrongUser << QStringLiteral("%1 of user %2 told to user %3").arg(s.marker).arg(s.user).arg(notice->user);
            if (stillQueued.contains(s.marker))
                lost << s.marker + QStringLiteral(" still queued at the end");
            if (s.outcome == u"delivered") {
                ++atOnce;
                if (n == 0)
                    lost << s.marker + QStringLiteral(" answered as delivered, never taken");
            } else if (s.outcome == u"queued") {
                ++queued;
                // A form saved offline must end in one of two ways: taken by the server, or
                // refused with a notice to the user. Refused without a notice, or gone without a
                // trace, it is lost. One still in the queue was already listed above and is not
                // listed twice.
                if (n == 0 && refused.contains(s.marker) && !told.isEmpty()) {
                    ++refusedByNotice;
                    if (sampleNotice.isEmpty())
                        sampleNotice = told.first()->text;
                } else if (n == 0 && !stillQueued.contains(s.marker)) {
                    lost << s.marker + (refused.contains(s.marker) ? QStringLiteral(" refused, user never told")
                                                                   : QStringLiteral(" saved offline, never delivered"));
                }
            } else if (s.outcome == u"failed") {
                // An error shown to the user is an acceptable end, as the form stays open with its
                // draft. If the server did take the form, that is counted and printed but does not
                // fail the run.
                ++toldError;
                if (s.code == 422)
                    ++refusedAtOnce;
                // Qt sends a request again once when its fresh connection drops; the server may
                // answer that second copy with an error although it took the first.
                if (n > 0)
                    ++toldButTaken;
            } else {
                // The client ended before it could answer, so either fate is accepted. The checks
                // above for double delivery, wrong user and leftover queue entries still apply.
                ++unanswered;
            }
        }
        const std::map<QString, int> faults = m_server.faults();
        int total = 0;
        for (const auto& [k, v] : faults)
            total += v;

        out(QStringLiteral("submissions made: %1 (delivered at once %2, saved offline %3, error shown at once %4, "
                           "no answer before the client was killed %5)")
                .arg(made).arg(atOnce).arg(queued).arg(toldError).arg(unanswered));
        out(QStringLiteral("faults injected: %1 (client started %2 times)").arg(total).arg(m_starts));
        for (const char* name : kFaultOrder)
            out(QStringLiteral("  %1: %2").arg(QString::fromLatin1(name)).arg(faults.count(QString::fromLatin1(name)) ? faults.at(QString::fromLatin1(name)) : 0));
        out(QStringLiteral("delivered exactly once: %1").arg(once));
        out(QStringLiteral("delivered twice: %1").arg(twice));
        out(QStringLiteral("refused with the user told: %1 (at once %2, by a notice after a resend %3)")
                .arg(refusedAtOnce + refusedByNotice).arg(refusedAtOnce).arg(refusedByNotice));
        if (!sampleNotice.isEmpty())
            out(QStringLiteral("  notice shown: %1").arg(sampleNotice));
        out(QStringLiteral("lost: %1").arg(lost.size()));
        out(QStringLiteral("queue file damaged: %1 (checked at %2 starts and at the end)").arg(m_damaged.size()).arg(m_queueChecks));
        out(QStringLiteral("local photos left behind with no entry: %1 (held by a form draft %2, kept after upload until the seven-day clean-up %3, "
                           "stored just before a kill and removed by the clean-up %4)")
                .arg(m_photosLeft.size()).arg(m_photosHeld).arg(m_photosKept).arg(m_photosOrphaned));
        out(QStringLiteral("another user's entries sent under the wrong user: %1").arg(wrongUser.size()));
        out(QStringLiteral("photos missing or changed at the server: %1").arg(m_server.photoProblems().size()));
        out(QStringLiteral("error shown for a second copy of a request the server had taken: %1").arg(toldButTaken));
        out(QStringLiteral("client failures (crash, hang): %1").arg(m_crashes.size()));
        out(QStringLiteral("requests without a sign-in (refused with 401): %1").arg(m_server.unsignedRequests()));

        QStringList problems;
        problems << twiceList << lost << m_damaged << m_photosLeft << wrongUser << m_server.photoProblems()
                 << m_crashes;
        // Prints at most 40 violations. The verdict below uses the full list.
        for (const QString& p : std::as_const(problems).mid(0, 40))
            out(QStringLiteral("  violation: %1").arg(p));
        if (total < m_target)
            out(QStringLiteral("only %1 faults injected").arg(total));
        // A clean ledger is not enough: a run that injected fewer faults than asked for fails too.
        const bool ok = problems.isEmpty() && total >= m_target;
        out(QStringLiteral("%1 in %2 s (seed %3)").arg(ok ? QStringLiteral("PASS") : QStringLiteral("FAIL"))
                .arg(double(ms) / 1000.0, 0, 'f', 1).arg(m_seed));
        return ok;
    }

    int m_target;
    quint64 m_seed;
    int m_receiveMs;
    std::mt19937_64 m_rng;
    SoakServer m_server;
    ClientProcess m_client;
    QTemporaryDir m_work;
    QString m_dataDir;

    QHash<QString, Submission> m_subs;
    QSet<QString> m_pending; // sent without waiting, no answer yet
    QList<Notice> m_notices;
    // The user the driver believes to be signed in, 0 for none. It changes with the client's
    // answers and is reset at each start of the client.
    qint64 m_signedIn = 0;
    bool m_up = true;
    int m_serial = 0;
    int m_starts = 0;
    int m_queueChecks = 0;
    // The kind of death asked of the submission being awaited. restart() reads it to tell an
    // intended end from a crash, so it is set before the command and cleared after it.
    QString m_die;
    QStringList m_crashes;
    QStringList m_damaged;
    QStringList m_photosLeft;
    int m_photosHeld = 0;
    int m_photosKept = 0;
    int m_photosOrphaned = 0;
};

int runSoakDriver(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList positional;
    int receiveMs = 300;
    bool keep = false;
    bool trace = false;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        // A missing value reads as an empty string and becomes 0, which leads to the usage text
        // below.
        if (args[i] == u"--receive-timeout-ms")
            receiveMs = args.value(++i).toInt();
        else if (args[i] == u"--keep")
            keep = true;
        else if (args[i] == u"--trace")
            trace = true;
        else
            positional << args[i];
    }
    // An unknown option also lands among the positional arguments: as the first one it converts to
    // 0 faults and brings up the usage text. A seed that is not a number becomes 0 and the run
    // goes ahead.
    const int faults = positional.value(0, QStringLiteral("100")).toInt();
    const quint64 seed = positional.value(1, QStringLiteral("1")).toULongLong();
    if (faults <= 0 || receiveMs <= 0) {
        out(QStringLiteral("usage: offline_soak [faults] [seed] [--receive-timeout-ms N] [--keep] [--trace]"));
        return 2;
    }
    Driver driver(faults, seed, receiveMs);
    if (keep)
        driver.keepWorkFolder();
    if (trace)
        driver.traceClient();
    return driver.run();
}

} // namespace

int main(int argc, char** argv)
{
    // Decided before any application object exists, because the client creates a QGuiApplication
    // and the driver a QCoreApplication, and a process may hold only one. The flag has to stay the
    // first argument, as the client reads the origin, folder and time-out by their positions after
    // it.
    if (argc > 1 && qstrcmp(argv[1], "--client") == 0)
        return runSoakClient(argc, argv);
    return runSoakDriver(argc, argv);
}
