// The knowledge-base client against the fake server: the chat's event stream cut from chunks
// as they arrive (every rule of the blocks, lines and events, characters and line ends cut
// between chunks), refusals that must not be read as events, cancelling, the hot questions
// and feedback, and the hot questions read again after a sign-in.
#include "support/page_world.h"
#include "support/test_main.h"
#include "support/wait.h"

#include "providers/ai_assistant_provider.h"
#include "providers/auth_provider.h"
#include "services/ai_assistant_service.h"
#include "services/transport_error.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// The program with nobody signed in; a sign-in goes through the server as the login page's
// does, as a driver with the token "tok-7".
struct AssistantWorld : testsupport::AppWorld {
    AssistantWorld() : AppWorld(testsupport::WorldOptions{}) {}

    // Gives false both when the provider never stops loading within the wait and when the login
    // leaves nobody signed in, so callers check it with QVERIFY. The last test calls it twice in
    // one world, with signOut() between.
    bool signIn()
    {
        server.on("POST", QStringLiteral("/api/auth/login"),
                  FakeResponse::json(R"({"code":200,"data":{"token":"tok-7","user":{"id":7,"name":"张师傅",)"
                                     R"("phone":"13800000001","role":"driver"}}})"));
        // The login starts only once the provider reports that it is not loading, so it does not
        // run beside work already under way.
        if (!waitUntil([&] { return !store->read(authProvider).state().isLoading; }))
            return false;
        // waitFor returns when the login coroutine has finished; without it signedIn() would be
        // read while the request is still travelling.
        QCoro::waitFor(store->read(authProvider).login(QStringLiteral("13800000001"), QStringLiteral("pw")));
        return signedIn();
    }
    void signOut() { QCoro::waitFor(store->read(authProvider).logout()); }
};

// One line per event, enough to tell every field.
QString describe(const StreamEvent& e)
{
    // Turns the event into text so that a whole stream compares as one QStringList, and a failed
    // comparison prints the differing event in readable form.
    switch (e.type) {
    case StreamEvent::Type::Meta: {
        // The file names are joined with commas: two sources give "meta:a.pdf,b.doc", and no
        // sources give just "meta:". Intent and dataQuery are not part of the line, so rows about
        // them can only show whether the event was delivered.
        QStringList files;
        for (const ChatSource& s : e.sources)
            files << s.value(QStringLiteral("file")).toString();
        return QStringLiteral("meta:") + files.join(u',');
    }
    case StreamEvent::Type::Token:
        return QStringLiteral("token:") + e.token;
    case StreamEvent::Type::Done:
        // A missing id is written as "none" so that it cannot be mistaken for a number:
        // {"chat_log_id":12.7} ends as "done:ok:12", and {} as "done:ok:none".
        return QStringLiteral("done:%1:%2")
            .arg(e.aborted ? QStringLiteral("aborted") : QStringLiteral("ok"),
                 e.chatLogId ? QString::number(*e.chatLogId) : QStringLiteral("none"));
    case StreamEvent::Type::Error:
        return QStringLiteral("error:") + e.message;
    }
    // Reached for a type that has no case above; it then stands in the list as an empty entry and
    // fails the comparison.
    return {};
}

// Both fields can be filled at once: events delivered before a failure stay in the list. A null
// error means the stream ended without an exception.
struct StreamRun {
    QStringList events;
    std::exception_ptr error;
};

// Asks one question and collects the events until the stream ends; `stopAfter` events are
// taken before the listener stops reading (0: all).
StreamRun ask(AssistantWorld& w, CancelToken cancel = CancelToken(), int stopAfter = 0)
{
    // The listener writes into this local by reference, so the stream has to be over before the
    // function returns. outcomeOf() sees to that: its result is read on the very next statement.
    StreamRun run;
    AiAssistantService service(w.app->http());
    // The history already ends with the question being asked, so the same text travels twice in
    // the body: as "question" and as the last user turn.
    QList<ChatTurn> history{ChatTurn(QStringLiteral("user"), QStringLiteral("胎压多少合适？"))};
    auto out = testsupport::outcomeOf(service.chatStream(QStringLiteral("胎压多少合适？"), history, cancel,
                                                         [&run, stopAfter](const StreamEvent& e) {
                                                             // Recorded before the decision to stop, so the event
                                                             // that stops the reading counts too. With stopAfter
                                                             // 2 the first event gives 1 < 2 and reading goes on,
                                                             // the second gives 2 < 2 and the listener returns
                                                             // false.
                                                             run.events << describe(e);
                                                             return stopAfter == 0 || run.events.size() < stopAfter;
                                                         }));
    run.error = out.error;
    return run;
}

// Each piece its own chunk, a moment after the one before, so the client reads them apart.
QList<FakeChunk> pieces(const QList<QByteArray>& parts)
{
    // isEmpty() is looked at before the piece is appended, so the first chunk gets delay 0 and
    // each later one 15: three parts give 0, 15, 15.
    QList<FakeChunk> chunks;
    for (const QByteArray& p : parts)
        chunks.append({p, chunks.isEmpty() ? 0 : 15});
    return chunks;
}

// The pointer returned aims into the exception object itself, which lives only while some
// exception_ptr refers to it. The caller therefore passes a `keep` that outlives its use of the
// pointer. An exception of another type gives nullptr, which the callers' QVERIFY(error) turns
// into a failure.
const TransportError* transportErrorOf(const std::exception_ptr& error, std::exception_ptr& keep)
{
    keep = error;
    try {
        std::rethrow_exception(error);
    } catch (const TransportError& e) {
        return &e;
    } catch (...) {
    }
    return nullptr;
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name with _data has filled. Each
// test builds its own AssistantWorld, so routes, tokens and request counts do not carry over from
// one row to the next.
class AiAssistantServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void streamedEvents_data();
    void streamedEvents();
    void questionAndHistorySentOnce();
    void refusalGivesFailureWithoutEvents_data();
    void refusalGivesFailureWithoutEvents();
    void unauthorizedChatEndsTheSignIn();
    void cancelTokenAbortsTheAnswer();
    void listenerThatStopsEndsQuietly();
    void hotQuestions_data();
    void hotQuestions();
    void feedbackPathAndBody();
    void hotQuestionsReadAgainAfterSignIn();
};

void AiAssistantServiceTest::streamedEvents_data()
{
    // "chunks" is the body as the network would cut it, "expected" holds the lines of describe().
    // The names must match the QFETCH variables in streamedEvents().
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("expected");

    const QByteArray hao = QStringLiteral("好").toUtf8();
    // The first chunk ends inside a block, the second finishes that block and stops in the middle
    // of the next one's JSON, and the third completes it. The rest of a chunk after a blank line
    // must be kept for the next one, or "b" would be lost.
    QTest::newRow("block split across chunks, next block started")
        << QList<QByteArray>{"event: token\n", "data: {\"token\":\"a\"}\n\nevent: token\ndata: {\"tok", "en\":\"b\"}\n\n"}
        << QStringList{"token:a", "token:b"};
    // Two data lines in one block are not joined: the later one replaces the earlier. Joined, the
    // two objects would not parse as one.
    QTest::newRow("second data line wins")
        << QList<QByteArray>{"event: token\ndata: {\"token\":\"first\"}\ndata: {\"token\":\"second\"}\n\n"}
        << QStringList{"token:second"};
    QTest::newRow("no blank after the colons")
        << QList<QByteArray>{"event:token\ndata:{\"token\":\"x\"}\n\n"} << QStringList{"token:x"};
    // The blank line closes the first block although it has no data. Skipping it must not end the
    // reading, which the second block shows.
    QTest::newRow("event without data skipped, next one kept")
        << QList<QByteArray>{"event: token\n\nevent: token\ndata: {\"token\":\"after\"}\n\n"}
        << QStringList{"token:after"};
    QTest::newRow("data that is a list skipped, next one kept")
        << QList<QByteArray>{"event: token\ndata: [1,2]\n\nevent: token\ndata: {\"token\":\"after\"}\n\n"}
        << QStringList{"token:after"};
    // A null dataQuery is accepted like a missing one; the row further down with a list in its
    // place loses the event.
    QTest::newRow("meta with sources")
        << QList<QByteArray>{"event: meta\ndata: {\"sources\":[{\"file\":\"a.pdf\"},{\"file\":\"b.doc\"}],"
                             "\"intent\":\"knowledge\",\"dataQuery\":null}\n\n"}
        << QStringList{"meta:a.pdf,b.doc"};
    QTest::newRow("meta without sources") << QList<QByteArray>{"event: meta\ndata: {\"intent\":\"x\"}\n\n"}
                                          << QStringList{"meta:"};
    // One field of the wrong type drops the whole event, even though its sources are well formed.
    QTest::newRow("meta with a numeric intent skipped")
        << QList<QByteArray>{"event: meta\ndata: {\"intent\":3,\"sources\":[]}\n\n"} << QStringList{};
    // The sources are taken all together or not at all: a text in place of an object is not left
    // out on its own.
    QTest::newRow("meta with a source that is no object skipped")
        << QList<QByteArray>{"event: meta\ndata: {\"sources\":[\"a.pdf\"]}\n\n"} << QStringList{};
    QTest::newRow("meta with a dataQuery list skipped")
        << QList<QByteArray>{"event: meta\ndata: {\"dataQuery\":[]}\n\n"} << QStringList{};
    // An empty token is still an event, and the listener is called for it.
    QTest::newRow("token null is empty") << QList<QByteArray>{"event: token\ndata: {\"token\":null}\n\n"}
                                         << QStringList{"token:"};
    // Two blocks but one line expected: the number 5 is skipped, while {} without any token counts
    // as an empty one, just like null.
    QTest::newRow("token of another type skipped")
        << QList<QByteArray>{"event: token\ndata: {\"token\":5}\n\nevent: token\ndata: {}\n\n"}
        << QStringList{"token:"};
    // The text "true" is not the boolean true, so the answer counts as not aborted. The id is cut,
    // not rounded: 12.7 gives 12, not 13.
    QTest::newRow("done aborted as text, id cut to an integer")
        << QList<QByteArray>{"event: done\ndata: {\"aborted\":\"true\",\"chat_log_id\":12.7}\n\n"}
        << QStringList{"done:ok:12"};
    QTest::newRow("done aborted, no id") << QList<QByteArray>{"event: done\ndata: {\"aborted\":true,\"chat_log_id\":null}\n\n"}
                                         << QStringList{"done:aborted:none"};
    // A fraction is cut to an integer, but a text is not read as a number: the whole done event is
    // lost, not just its id.
    QTest::newRow("done with a text id skipped")
        << QList<QByteArray>{"event: done\ndata: {\"chat_log_id\":\"12\"}\n\n"} << QStringList{};
    // The default text comes from the service; the chat page has another one of its own for an
    // empty msg.
    QTest::newRow("error without msg") << QList<QByteArray>{"event: error\ndata: {}\n\n"}
                                       << QStringList{"error:流式生成失败"};
    QTest::newRow("error with msg") << QList<QByteArray>{"event: error\ndata: {\"msg\":\"知识库维护中\"}\n\n"}
                                    << QStringList{"error:知识库维护中"};
    QTest::newRow("error with a numeric msg skipped")
        << QList<QByteArray>{"event: error\ndata: {\"msg\":500}\n\n"} << QStringList{};
    QTest::newRow("unknown event skipped") << QList<QByteArray>{"event: ping\ndata: {}\n\n"} << QStringList{};
    // The match is case-sensitive, so this block has data but no event name, and nothing is
    // delivered for it.
    QTest::newRow("prefix in capitals ignored")
        << QList<QByteArray>{"Event: token\ndata: {\"token\":\"x\"}\n\n"} << QStringList{};
    // The service reads to the end of the body whatever the events say. Stopping at done is up to
    // the listener, which returns false.
    QTest::newRow("done and error do not end the reading")
        << QList<QByteArray>{"event: done\ndata: {}\n\nevent: error\ndata: {}\n\n", "event: token\ndata: {\"token\":\"late\"}\n\n"}
        << QStringList{"done:ok:none", "error:流式生成失败", "token:late"};
    // The second chunk ends after one line end, so its block is never closed. It is dropped in
    // silence: the run still ends without an error.
    QTest::newRow("last block without its blank line dropped")
        << QList<QByteArray>{"event: token\ndata: {\"token\":\"a\"}\n\n", "event: token\ndata: {\"token\":\"b\"}\n"}
        << QStringList{"token:a"};
    QTest::newRow("lines ending with CR LF")
        << QList<QByteArray>{"event: token\r\ndata: {\"token\":\"a\"}\r\n\r\nevent: token\r\ndata: {\"token\":\"b\"}\r\n\r\n"}
        << QStringList{"token:a", "token:b"};
    // Both cuts fall between CR and LF, first at the end of a line, then inside the blank line. If
    // the LF that opens a chunk counted as a line end of its own, a blank line would appear after
    // "event: token" and part the event from its data.
    QTest::newRow("CR and LF in different chunks")
        << QList<QByteArray>{"event: token\r", "\ndata: {\"token\":\"a\"}\r\n\r", "\nevent: token\r\ndata: {\"token\":\"b\"}\r\n\r\n"}
        << QStringList{"token:a", "token:b"};
    // A CR alone ends a line and two in a row end the block. The last one is also the final byte
    // of the body, so the reader cannot hold the block back until it knows whether an LF follows.
    QTest::newRow("lone CR") << QList<QByteArray>{"event: token\rdata: {\"token\":\"a\"}\r\r"} << QStringList{"token:a"};
    // 好 takes three bytes in UTF-8; one goes with the first chunk and two with the second.
    // Decoding each chunk by itself would leave replacement characters in the token.
    QTest::newRow("a character cut between chunks")
        << QList<QByteArray>{"event: token\ndata: {\"token\":\"你" + hao.left(1), hao.mid(1) + "\"}\n\n"}
        << QStringList{"token:你好"};
}

void AiAssistantServiceTest::streamedEvents()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, expected);
    AssistantWorld w;
    w.server.on("POST", QStringLiteral("/api/kb/chat"), FakeResponse::stream(pieces(chunks)));
    const StreamRun run = ask(w);
    // Checked for the rows without events too: a malformed block is skipped, never raised as an
    // error.
    QVERIFY(!run.error);
    QCOMPARE(run.events, expected);
}

void AiAssistantServiceTest::questionAndHistorySentOnce()
{
    AssistantWorld w;
    // Sets the token straight on the HTTP client, without a login, so the header expected below is
    // known.
    QCoro::waitFor(w.app->http().initToken(QStringLiteral("tok-1")));
    w.server.on("POST", QStringLiteral("/api/kb/chat"), FakeResponse::stream(pieces({"event: done\ndata: {}\n\n"})));
    QVERIFY(!ask(w).error);
    const QList<FakeRequest> sent = w.server.requests("POST", QStringLiteral("/api/kb/chat"));
    // QCOMPARE leaves the test when it fails, so first() below is not reached with an empty list.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer tok-1"));
    QCOMPARE(sent.first().header("Content-Type"), QByteArray("application/json"));
    QVERIFY(!sent.first().hasHeader("Idempotency-Key"));
    const Json body = jr::parse(sent.first().body);
    // Parsing and dumping again takes differences of spacing out of the comparison. The expected
    // keys are not in alphabetical order, so the order in which they were sent is compared as
    // well.
    QCOMPARE(jr::dump(body), QByteArray(R"({"question":"胎压多少合适？","history":[{"role":"user","content":"胎压多少合适？"}],"stream":true})"));
}

void AiAssistantServiceTest::refusalGivesFailureWithoutEvents_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // The body would be a perfectly good token event under status 200. Here it must be neither
    // delivered nor quoted, and the message is built from the status alone.
    QTest::newRow("500 with an event-like body")
        << 500 << QByteArray("event: token\ndata: {\"token\":\"不应出现\"}\n\n") << QStringLiteral("服务器响应异常(500)");
    // When the body is an envelope with a msg, that text takes the place of the general one.
    QTest::newRow("503 with the server's envelope")
        << 503 << QByteArray(R"({"code":503,"msg":"知识库维护中"})") << QStringLiteral("知识库维护中");
}

void AiAssistantServiceTest::refusalGivesFailureWithoutEvents()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    AssistantWorld w;
    // Sent as an event stream in spite of the status, so a client going by the content type alone
    // would start reading events.
    w.server.on("POST", QStringLiteral("/api/kb/chat"), FakeResponse::stream(pieces({body}), "text/event-stream", status));
    const StreamRun run = ask(w);
    QVERIFY(run.events.isEmpty());
    std::exception_ptr keep;
    const TransportError* error = transportErrorOf(run.error, keep);
    QVERIFY(error);
    QCOMPARE(error->status(), std::optional<int>(status));
    QCOMPARE(error->message(), message);
    // A POST is never sent twice.
    QCOMPARE(w.server.count("POST", QStringLiteral("/api/kb/chat")), 1);
}

void AiAssistantServiceTest::unauthorizedChatEndsTheSignIn()
{
    AssistantWorld w;
    QCoro::waitFor(w.app->http().initToken(QStringLiteral("old")));
    int expired = 0;
    // Counts the calls of the hook through which the client reports a refused token.
    w.app->http().setOnUnauthorized([&expired] { ++expired; });
    w.server.on("POST", QStringLiteral("/api/kb/chat"), FakeResponse::json(R"({"code":401,"msg":"未登录"})", 401));
    const StreamRun run = ask(w);
    QVERIFY(run.error);
    QVERIFY(run.events.isEmpty());
    // Waited for, since the hook need not have run by the time the stream's failure reaches the
    // test.
    QVERIFY(w.server.waitFor([&] { return expired == 1; }));
}

void AiAssistantServiceTest::cancelTokenAbortsTheAnswer()
{
    AssistantWorld w;
    // The gate of the second chunk is created in place and nobody keeps it, so it is never opened:
    // the answer can end only from the client's side.
    w.server.on("POST", QStringLiteral("/api/kb/chat"),
                FakeResponse::stream({{"event: token\ndata: {\"token\":\"a\"}\n\n", 0},
                                      {"event: token\ndata: {\"token\":\"b\"}\n\n", 0, FakeGate::create()}}));
    CancelToken cancel;
    StreamRun run;
    AiAssistantService service(w.app->http());
    // The handler returns true, so it is the token and not the return value that ends the stream.
    auto out = testsupport::outcomeOf(service.chatStream(QStringLiteral("q"), {}, cancel, [&](const StreamEvent& e) {
        run.events << describe(e);
        cancel.cancel(); // from inside the handler: nothing more is delivered
        return true;
    }));
    QCOMPARE(run.events, QStringList{"token:a"});
    std::exception_ptr keep;
    const TransportError* error = transportErrorOf(out.error, keep);
    QVERIFY(error);
    // A cancelled stream ends with an error of its own kind, unlike a listener that stops by
    // returning false, which the next test expects to end without one.
    QCOMPARE(error->kind(), TransportKind::Cancelled);
    QVERIFY(w.server.waitFor([&] { return w.server.openConnections() == 0; }));
}

void AiAssistantServiceTest::listenerThatStopsEndsQuietly()
{
    AssistantWorld w;
    // Three events arrive in one chunk and the listener stops at the second, so "b" is already
    // with the client and must still not be delivered. The gate of the last chunk is never opened.
    w.server.on("POST", QStringLiteral("/api/kb/chat"),
                FakeResponse::stream({{"event: token\ndata: {\"token\":\"a\"}\n\nevent: done\ndata: {\"chat_log_id\":5}\n\n"
                                       "event: token\ndata: {\"token\":\"b\"}\n\n",
                                       0},
                                      {"event: token\ndata: {\"token\":\"c\"}\n\n", 0, FakeGate::create()}}));
    const StreamRun run = ask(w, CancelToken(), 2);
    QVERIFY(!run.error);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma in the list.
    QCOMPARE(run.events, (QStringList{"token:a", "done:ok:5"}));
    // The rest of the body is not waited for: the connection is closed.
    QVERIFY(w.server.waitFor([&] { return w.server.openConnections() == 0; }));
}

void AiAssistantServiceTest::hotQuestions_data()
{
    // "expected" joins question=count pairs with a semicolon; an empty text stands for an empty
    // list, which is what every row but the first expects.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    // The second question has no count_week and one key too many. It is still kept, with nothing
    // after its equals sign.
    const QByteArray two = R"([{"question":"胎压多少合适？","count_week":7},{"question":"怎么报修？","extra":true}])";
    QTest::newRow("code 200") << 200 << QByteArray(R"({"code":200,"data":)" + two + "}") << QStringLiteral("胎压多少合适？=7;怎么报修？=");
    QTest::newRow("code 200, no data") << 200 << QByteArray(R"({"code":200,"data":null})") << QString();
    // The HTTP status is 200 and the list is good, but the envelope's own code must be 200 too.
    QTest::newRow("code 202 with a list") << 200 << QByteArray(R"({"code":202,"data":)" + two + "}") << QString();
    QTest::newRow("code as text") << 200 << QByteArray(R"({"code":"200","data":)" + two + "}") << QString();
    // One bad element empties the whole list; the good question before it is not saved.
    QTest::newRow("a text among the questions")
        << 200 << QByteArray(R"({"code":200,"data":[{"question":"a"},"b"]})") << QString();
    QTest::newRow("data not a list") << 200 << QByteArray(R"({"code":200,"data":{"question":"a"}})") << QString();
    QTest::newRow("body not an object") << 200 << QByteArray(R"([{"question":"a"}])") << QString();
    // The reverse of the 202 row: a good envelope does not make up for a failed HTTP status.
    QTest::newRow("500 with a list in its envelope") << 500 << QByteArray(R"({"code":200,"data":)" + two + "}") << QString();
    QTest::newRow("500 without a body") << 500 << QByteArray() << QString();
}

void AiAssistantServiceTest::hotQuestions()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    AssistantWorld w;
    w.server.on("GET", QStringLiteral("/api/kb/hot-questions"), FakeResponse::json(body, status));
    AiAssistantService service(w.app->http());
    const auto out = testsupport::outcomeOf(service.getHotQuestions());
    // A value is demanded for the failing rows as well: getHotQuestions() answers a failure with
    // an empty list and lets no exception out.
    QVERIFY(out.value);
    QStringList got;
    for (const HotQuestion& q : *out.value)
        got << q.value(QStringLiteral("question")).toString() + u'=' + q.value(QStringLiteral("count_week")).toString();
    QCOMPARE(got.join(u';'), expected);
    const FakeRequest asked = w.server.requests("GET", QStringLiteral("/api/kb/hot-questions")).first();
    QCOMPARE(asked.queryValue(QStringLiteral("limit")), QStringLiteral("8"));
    QCOMPARE(asked.queryValue(QStringLiteral("period")), QStringLiteral("week"));
}

void AiAssistantServiceTest::feedbackPathAndBody()
{
    AssistantWorld w;
    // The answers are given in order: the first feedback gets 200, the second 500. The star stands
    // for the chat log id in the path.
    w.server.onSequence("POST", QStringLiteral("/api/kb/feedback/*"),
                        {FakeResponse::json(R"({"code":200})"), FakeResponse::empty(500)});
    AiAssistantService service(w.app->http());
    QVERIFY(!testsupport::outcomeOf(service.submitFeedback(42, QStringLiteral("useful"))).error);
    // A failure is swallowed.
    QVERIFY(!testsupport::outcomeOf(service.submitFeedback(43, QStringLiteral("not_useful"))).error);
    QList<FakeRequest> sent;
    // Narrowed to the knowledge base so that other requests of the app do not count. Exactly two
    // also means that the failed POST was not repeated.
    for (const FakeRequest& r : w.server.requests())
        if (r.path.startsWith(u"/api/kb/"))
            sent << r;
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).path, QStringLiteral("/api/kb/feedback/42"));
    QCOMPARE(sent.at(0).body, QByteArray(R"({"feedback":"useful"})"));
    QCOMPARE(sent.at(1).path, QStringLiteral("/api/kb/feedback/43"));
    QCOMPARE(sent.at(1).body, QByteArray(R"({"feedback":"not_useful"})"));
}

// A server that lists the hot questions only to signed-in callers: the empty list of the first
// read does not stay for the whole run, and a list once read is not asked for again.
void AiAssistantServiceTest::hotQuestionsReadAgainAfterSignIn()
{
    AssistantWorld w;
    w.server.onHandler("GET", QStringLiteral("/api/kb/hot-questions"), [](const FakeRequest& req) {
        if (!req.hasHeader("Authorization"))
            return FakeResponse::json(R"({"code":401,"msg":"未登录"})", 401);
        return FakeResponse::json(R"({"code":200,"data":[{"question":"怎么报修？","count_week":3}]})");
    });
    // Gives -1 while there is no value, which keeps "not read yet" apart from the 0 of an empty
    // list.
    auto hotCount = [&w] {
        const QueryState<HotQuestionList>& q = w.store->read(hotQuestionsProvider);
        return q.hasValue() ? int(q.value().size()) : -1;
    };
    // The 401 of the first read arrives here as an empty list, not as an error.
    QVERIFY(w.server.waitFor([&] { return hotCount() == 0; }));
    QVERIFY(w.signIn());
    QVERIFY(w.server.waitFor([&] { return hotCount() == 1; }));
    // One read refused without a token, one answered with it.
    QCOMPARE(w.server.count("GET", QStringLiteral("/api/kb/hot-questions")), 2);

    w.signOut();
    QVERIFY(w.signIn());
    QVERIFY(w.server.waitFor([&] { return !w.store->read(authProvider).state().isLoading; }));
    // Signing out and in again neither empties the list nor brings a third request.
    QCOMPARE(hotCount(), 1);
    QCOMPARE(w.server.count("GET", QStringLiteral("/api/kb/hot-questions")), 2);
}

// Supplies main(). The .moc include after it has to stay, because the class with Q_OBJECT is
// declared in this .cpp and not in a header.
VARDELO_TEST_MAIN(AiAssistantServiceTest)
#include "ai_assistant_service_test.moc"
