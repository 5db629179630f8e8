// Today's duty as read from the server: the record's rules, the answers that give none, and
// the feature's registration (reset at sign-in, reloaded by "duty_updated").
#include "core/app_error.h"
#include "providers/duty_provider.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

// Checks the duty query at two depths. The record rows hand JSON text straight to
// DutyToday::fromJson, while the answers rows put whole server envelopes behind the fake endpoint
// and read the outcome through dutyTodayProvider. Qt Test runs a slot that has a _data partner
// once per row. The tests that need a server build their own DutyWorld, so no answer or loaded
// state passes from one row to the next.
class DutyTodayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void record_data();
    void record();
    void answers_data();
    void answers();
    void registration();
};

// Only a JSON true sets isMe; 1 and "true" read as false without an error. idKey keeps the JSON
// form of the id: the number 5 gives 5, the text "5" keeps its quotes, so the two stay distinct. A
// number as name becomes text, 12 giving "12".
void DutyTodayTest::record_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("isMe");
    QTest::addColumn<QString>("rotation"); // "name|idKey"; "none" without the person
    QTest::addColumn<QString>("switcher");
    QTest::newRow("empty") << QByteArray("{}") << false << false << "none" << "none";
    QTest::newRow("isMe true") << QByteArray(R"({"isMe":true})") << false << true << "none" << "none";
    QTest::newRow("isMe 1") << QByteArray(R"({"isMe":1})") << false << false << "none" << "none";
    QTest::newRow("isMe text") << QByteArray(R"({"isMe":"true"})") << false << false << "none" << "none";
    QTest::newRow("persons")
        << QByteArray(R"({"rotationUser":{"id":5,"name":"周师傅"},"switchUser":{"id":"5","name":12}})") << false << false
        << "周师傅|5" << "12|\"5\"";
    QTest::newRow("null person, absent fields")
        << QByteArray(R"({"rotationUser":null,"switchUser":{"id":null}})") << false << false << "none" << "|";
    QTest::newRow("person not an object") << QByteArray(R"({"rotationUser":"周师傅"})") << true << false << "" << "";
    QTest::newRow("not an object") << QByteArray("[]") << true << false << "" << "";
}

void DutyTodayTest::record()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    QFETCH(bool, isMe);
    QFETCH(QString, rotation);
    QFETCH(QString, switcher);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(FormatError, DutyToday::fromJson(jr::parse(json)));
        return;
    }
    const DutyToday d = DutyToday::fromJson(jr::parse(json));
    QCOMPARE(d.isMe, isMe);
    // An absent person gives "none" and a person with both fields empty gives "|", so the
    // comparison tells the two apart.
    auto text = [](const std::optional<DutyPerson>& p) { return p ? p->name + u'|' + p->idKey : QStringLiteral("none"); };
    QCOMPARE(text(d.rotationUser), rotation);
    QCOMPARE(text(d.switchUser), switcher);
}

namespace {

struct DutyWorld : testsupport::AppWorld {
    DutyWorld() : AppWorld({.features = {registerDutyFeature}}) {}
};

} // namespace

// A refusal in the envelope, or data that is no object, counts as a loaded value without a record;
// a malformed person inside an object is an error.
void DutyTodayTest::answers_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("outcome"); // "none", "record" or "error"
    QTest::newRow("record") << FakeResponse::json(R"({"code":200,"data":{"isMe":true}})") << "record";
    QTest::newRow("202") << FakeResponse::json(R"({"code":202,"data":{}})") << "record";
    QTest::newRow("code 500 in the envelope") << FakeResponse::json(R"({"code":500,"msg":"x","data":{}})") << "none";
    QTest::newRow("data null") << FakeResponse::json(R"({"code":200,"data":null})") << "none";
    QTest::newRow("data a list") << FakeResponse::json(R"({"code":200,"data":[]})") << "none";
    QTest::newRow("malformed person") << FakeResponse::json(R"({"code":200,"data":{"switchUser":[1]}})") << "error";
    QTest::newRow("connection dropped") << FakeResponse::drop() << "error";
}

void DutyTodayTest::answers()
{
    QFETCH(FakeResponse, answer);
    QFETCH(QString, outcome);
    DutyWorld w;
    w.server.on("GET", QStringLiteral("/api/duty/today"), answer);
    // The written return type keeps this a reference; plain auto would copy the state at each
    // poll.
    auto state = [&]() -> const QueryState<std::optional<DutyToday>>& { return w.store->read(dutyTodayProvider); };
    QVERIFY(w.server.waitFor([&] { return !state().isLoading() && !state().isFetching(); }, 10000));
    if (outcome == u"error") {
        QVERIFY(state().hasError());
        return;
    }
    QVERIFY(state().hasValue());
    // Both remaining outcomes hold a value; the inner optional tells a record from none.
    QCOMPARE(state().value().has_value(), outcome == u"record");
}

void DutyTodayTest::registration()
{
    DutyWorld w;
    QVERIFY(w.store->hooks().userScopedNames().contains(QStringLiteral("dutyTodayProvider")));
    QCOMPARE(w.store->hooks().realtimeEvents(), QStringList{QStringLiteral("duty_updated")});
    w.server.on("GET", QStringLiteral("/api/duty/today"), FakeResponse::json(R"({"code":200,"data":{}})"));
    QVERIFY(w.server.waitFor([&] { return w.store->read(dutyTodayProvider).hasValue(); }));
    w.store->watch(dutyTodayProvider, this, [] {});
    QVERIFY(w.store->hooks().dispatchRealtime(QStringLiteral("duty_updated"), Json::object(), *w.store));
    // Two requests: the first load above and the reload set off by the event.
    QVERIFY(w.server.waitFor([&] { return w.server.count("GET", QStringLiteral("/api/duty/today")) == 2; }));
    // Let the reload finish before the watch ends and the world goes away.
    QVERIFY(w.server.waitFor([&] { return !w.store->read(dutyTodayProvider).isFetching(); }));
    w.store->unwatch(dutyTodayProvider, this);
}

VARDELO_TEST_MAIN(DutyTodayTest)
#include "duty_today_test.moc"
