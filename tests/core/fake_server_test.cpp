/*
 * Checks the scripted HTTP and WebSocket server by talking to it with real Qt network classes over
 * loopback. Most cases start their own server, add routes, send requests and then compare both
 * ends: what the client received and what the server recorded. send() covers a whole exchange and
 * returns at its end; the streaming, hanging and trusted TLS cases hold the reply themselves
 * because they watch it while it runs or need special request settings. Lower time limits sit a
 * little below the scripted delay to allow for early timers.
 */
#include "support/test_main.h"

#include "support/fake_server/fake_server.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

namespace {

// Sends a request and waits for its end; the reply is owned by the caller.
std::unique_ptr<QNetworkReply> send(QNetworkAccessManager& nam, const QByteArray& method, const QUrl& url,
                                    const QByteArray& body = {}, int transferTimeoutMs = 5000)
{
    QNetworkRequest req(url);
    req.setTransferTimeout(transferTimeoutMs);
    if (!body.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(req, method, body));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // A reply that has already ended does not emit again, so waiting for it would cost the full 10
    // s. That limit lies above the 5 s transfer time-out, so a stuck request ends by itself first.
    if (!reply->isFinished())
        finished.wait(10000);
    return reply;
}

// Gives 0 when no status line arrived, because a missing attribute converts to 0;
// dropsTheConnection() relies on it.
int statusOf(QNetworkReply& r)
{
    return r.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

class FakeServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersScriptedRoutesAndRecordsRequests();
    void laterRoutesWinAndSequencesRepeatTheirLast();
    void handlerKeepsState();
    void delaysTheAnswer();
    void dropsTheConnection();
    void streamsChunksWithPauses();
    void hangsWithoutAnswer();
    void closedAndNeverAcceptingPorts();
    void tlsFailsVerificationUnlessTrusted();
    void webSocketFramesAndCloseCode();
    void webSocketRefusedByCheck();
};

void FakeServerTest::answersScriptedRoutesAndRecordsRequests()
{
    FakeServer server;
    // The condition names page alone, so the extra size parameter does not prevent a match, while
    // page=3 ends at 404.
    server.on("GET", "/api/items", FakeResponse::json(R"({"code":200})").withHeader("X-Test", "1"),
              {{"page", "2"}});
    // The star also spans slashes: /api/items/7/close matches.
    server.on("POST", "/api/items/*", FakeResponse::json(R"({"ok":true})", 201));
    QNetworkAccessManager nam;

    auto r1 = send(nam, "GET", server.url("/api/items?page=2&size=%E4%B8%AD"));
    QCOMPARE(statusOf(*r1), 200);
    QCOMPARE(r1->rawHeader("X-Test"), QByteArray("1"));
    QCOMPARE(r1->readAll(), QByteArray(R"({"code":200})"));

    auto r2 = send(nam, "GET", server.url("/api/items?page=3")); // query does not match
    QCOMPARE(statusOf(*r2), 404);

    auto r3 = send(nam, "POST", server.url("/api/items/7/close"), R"({"reason":"完成"})");
    QCOMPARE(statusOf(*r3), 201);

    const auto all = server.requests();
    QCOMPARE(all.size(), 3);
    QCOMPARE(all[0].method, QByteArray("GET"));
    QCOMPARE(all[0].path, QString("/api/items"));
    QCOMPARE(all[0].queryValue("size"), QString("中"));
    // value(0) gives an empty entry when nothing was recorded, so the comparisons below fail
    // instead of reading past the list.
    const FakeRequest post = server.requests("POST", "/api/items/*").value(0);
    QCOMPARE(post.path, QString("/api/items/7/close"));
    QCOMPARE(QString::fromUtf8(post.body), QString(R"({"reason":"完成"})"));
    QCOMPARE(post.header("content-type"), QByteArray("application/json"));
    // Two, because the request answered with 404 is recorded as well.
    QCOMPARE(server.count("GET", "/api/items"), 2);
    // Keep-alive: all three came over one connection.
    QCOMPARE(server.connectionCount(), 1);
}

void FakeServerTest::laterRoutesWinAndSequencesRepeatTheirLast()
{
    FakeServer server;
    // Overridden by the sequence registered after it; a 500 among the statuses would mean the
    // older route won.
    server.on("GET", "/a", FakeResponse::empty(500));
    server.onSequence("GET", "/a", {FakeResponse::empty(503), FakeResponse::text("fine")});
    QNetworkAccessManager nam;
    QList<int> statuses;
    for (int i = 0; i < 3; ++i)
        statuses << statusOf(*send(nam, "GET", server.url("/a")));
    QCOMPARE(statuses, (QList<int>{503, 200, 200}));
    // Drops both routes, so the server falls back to its 404.
    server.clearRoutes();
    QCOMPARE(statusOf(*send(nam, "GET", server.url("/a"))), 404);
}

void FakeServerTest::handlerKeepsState()
{
    FakeServer server;
    auto counter = std::make_shared<int>(0);
    // Takes the counter by value, so the handler shares ownership. Bodies 5 and 7 add up to the 12
    // read below.
    server.onHandler("POST", "/count", [counter](const FakeRequest& req) {
        *counter += req.body.toInt();
        return FakeResponse::text(QByteArray::number(*counter));
    });
    server.setFallback([](const FakeRequest& req) { return FakeResponse::text("fallback " + req.method, 418); });
    QNetworkAccessManager nam;
    send(nam, "POST", server.url("/count"), "5");
    auto r = send(nam, "POST", server.url("/count"), "7");
    QCOMPARE(r->readAll(), QByteArray("12"));
    auto other = send(nam, "DELETE", server.url("/x"));
    QCOMPARE(statusOf(*other), 418);
    QCOMPARE(other->readAll(), QByteArray("fallback DELETE"));
}

void FakeServerTest::delaysTheAnswer()
{
    FakeServer server;
    server.on("GET", "/slow", FakeResponse::text("late").withDelay(300)); // delay is the subject: the server's own delay
    QNetworkAccessManager nam;
    QElapsedTimer t;
    t.start();
    auto r = send(nam, "GET", server.url("/slow"));
    QVERIFY(t.elapsed() >= 290);
    QCOMPARE(r->readAll(), QByteArray("late"));
}

void FakeServerTest::dropsTheConnection()
{
    FakeServer server;
    server.on("POST", "/drop", FakeResponse::drop());
    QNetworkAccessManager nam;
    auto r = send(nam, "POST", server.url("/drop"), "{}");
    QVERIFY(r->error() == QNetworkReply::RemoteHostClosedError || r->error() == QNetworkReply::ConnectionRefusedError);
    QCOMPARE(statusOf(*r), 0);
    // At least one, because the network layer may send a request again by itself when its
    // connection is dropped.
    QVERIFY(server.count("POST", "/drop") >= 1);
}

void FakeServerTest::streamsChunksWithPauses()
{
    FakeServer server;
    // The pauses add up to 350 ms, and the 340 checked at the end leaves 10 ms of slack.
    server.on("GET", "/events",
              FakeResponse::stream({{"data: one\n\n", 0}, {"data: two\n\n", 300}, {"data: three\n\n", 50}}));
    QNetworkAccessManager nam;
    QNetworkRequest req(server.url("/events"));
    std::unique_ptr<QNetworkReply> reply(nam.get(req));
    QByteArray received;
    QElapsedTimer t;
    t.start();
    qint64 firstAt = -1;
    // firstAt keeps the time of the first signal alone, starting from -1 as not yet seen.
    connect(reply.get(), &QNetworkReply::readyRead, this, [&] {
        if (firstAt < 0)
            firstAt = t.elapsed();
        received += reply->readAll();
    });
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(5000));
    // Takes what may have arrived together with the end.
    received += reply->readAll();
    QCOMPARE(received, QByteArray("data: one\n\ndata: two\n\ndata: three\n\n"));
    // The first event arrived before the pause, not with the whole body.
    QVERIFY2(firstAt >= 0 && firstAt < 250, qPrintable(QString::number(firstAt)));
    QVERIFY(t.elapsed() >= 340);
}

void FakeServerTest::hangsWithoutAnswer()
{
    FakeServer server;
    server.on("GET", "/hang", FakeResponse::hang());
    QNetworkAccessManager nam;
    std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(server.url("/hang"))));
    // Makes sure the silence measured next belongs to a request the server has, not to one still
    // on its way.
    QVERIFY(server.waitForRequests(1));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(!finished.wait(200)); // delay is the subject: received, and still unanswered after a while
    reply->abort();
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    QCOMPARE(server.count("GET", "/hang"), 1);
}

void FakeServerTest::closedAndNeverAcceptingPorts()
{
    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, FakeServer::closedPort());
    QVERIFY(!refused.waitForConnected(2000));
    QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);

    NeverAcceptingPort never;
    QVERIFY(never.isValid());
    QTcpSocket pending;
    QSignalSpy connected(&pending, &QTcpSocket::connected);
    pending.connectToHost(QHostAddress::LocalHost, never.port());
    QVERIFY(!connected.wait(300)); // delay is the subject: the connect stays pending a while
    // Neither refused nor connected, which is the state a connect time-out needs to be tested.
    QCOMPARE(pending.state(), QAbstractSocket::ConnectingState);
}

void FakeServerTest::tlsFailsVerificationUnlessTrusted()
{
    FakeServer server(FakeServer::Options{.tls = true});
    server.on("GET", "/secure", FakeResponse::text("secret"));
    QVERIFY(server.origin().startsWith("https://"));

    QNetworkAccessManager nam;
    QList<QSslError::SslError> errors;
    // Records the errors without calling ignoreSslErrors(), so the handshake still fails.
    connect(&nam, &QNetworkAccessManager::sslErrors, this, [&](QNetworkReply*, const QList<QSslError>& list) {
        for (const auto& e : list)
            errors << e.error();
    });
    auto r = send(nam, "GET", server.url("/secure"));
    QCOMPARE(r->error(), QNetworkReply::SslHandshakeFailedError);
    QVERIFY(errors.contains(QSslError::SelfSignedCertificate));

    QNetworkRequest trusted(server.url("/secure"));
    auto config = QSslConfiguration::defaultConfiguration();
    // The self-signed certificate is its own root: as the sole trusted authority it makes the same
    // server pass verification.
    config.setCaCertificates({FakeServer::certificate()});
    trusted.setSslConfiguration(config);
    // A separate manager cannot reuse a connection of the refused attempt.
    QNetworkAccessManager trustingNam;
    std::unique_ptr<QNetworkReply> ok(trustingNam.get(trusted));
    QSignalSpy finished(ok.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(ok->error(), QNetworkReply::NoError);
    QCOMPARE(ok->readAll(), QByteArray("secret"));
}

void FakeServerTest::webSocketFramesAndCloseCode()
{
    FakeServer server;
    QWebSocket client;
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({"token.abc"});
    QStringList texts;
    connect(&client, &QWebSocket::textMessageReceived, this, [&](const QString& t) { texts << t; });
    // Both spies exist before open(), so a signal cannot be missed.
    QSignalSpy connected(&client, &QWebSocket::connected);
    QSignalSpy disconnected(&client, &QWebSocket::disconnected);
    client.open(QNetworkRequest(server.webSocketUrl()), options);
    QVERIFY(connected.wait(5000));
    QCOMPARE(client.subprotocol(), QString("token.abc"));
    // The client can be connected before the server has counted the socket, so both sides are
    // waited for.
    QVERIFY(server.waitForWebSockets(1));
    QCOMPARE(server.webSocketOffers(), (QList<QStringList>{{"token.abc"}}));
    // The upgrade is recorded like an ordinary GET request.
    QCOMPARE(server.requests("GET", "/ws").size(), 1);

    client.sendTextMessage("hello");
    QVERIFY(server.waitFor([&] { return server.webSocketTexts() == QStringList{"hello"}; }));
    server.sendText(R"({"event":"order.updated"})");
    QTRY_COMPARE(texts, QStringList{R"({"event":"order.updated"})"});

    // 4001 lies in the range that the protocol leaves to applications.
    server.closeWebSockets(4001, "bye");
    QVERIFY(disconnected.wait(5000));
    QCOMPARE(int(client.closeCode()), 4001);
    QCOMPARE(client.closeReason(), QString("bye"));
    QVERIFY(server.waitFor([&] { return server.openWebSockets() == 0; }));
}

void FakeServerTest::webSocketRefusedByCheck()
{
    FakeServer server;
    // The returned HTTP status decides: 101 lets the upgrade through, 401 refuses it.
    server.setWebSocketCheck([](const QStringList& offered) { return offered.contains("token.good") ? 101 : 401; });
    QWebSocket client;
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({"token.bad"});
    // error is also the name of a getter, so the signal has to be picked by its parameter.
    QSignalSpy error(&client, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
    QSignalSpy connected(&client, &QWebSocket::connected);
    client.open(QNetworkRequest(server.webSocketUrl()), options);
    QVERIFY(error.wait(5000));
    QCOMPARE(connected.size(), 0);
    // The offer is recorded even though it was refused.
    QCOMPARE(server.webSocketOffers(), (QList<QStringList>{{"token.bad"}}));
    QCOMPARE(server.openWebSockets(), 0);
}

VARDELO_TEST_MAIN(FakeServerTest)
#include "fake_server_test.moc"
