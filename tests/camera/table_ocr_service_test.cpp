// Table recognition against the fake server: the request as sent (one per call, the body's keys
// in order, no engine unless given), the answer read into rows, ranges and the engine, refusals
// by code, and the transport failures in their order (cancel, time-out, the connection's text),
// a 401 ending the sign-in, and the export's file name.
#include "services/app_context.h"
#include "core/app_error.h"
#include "features/camera/services/table_ocr_service.h"
#include "support/fake_platform.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "utils/json_read.h"

#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using testsupport::AppWorld;
using testsupport::outcomeOf;

Q_DECLARE_METATYPE(QList<QStringList>)
Q_DECLARE_METATYPE(QList<TableMerge>)

namespace tableocr_test {

const QString kPath = u"/api/scan/table"_s;

// Bytes whose base64 runs well past one line of 76 characters.
QByteArray pageBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 300; ++i)
        bytes.append(char(i % 256));
    return bytes;
}

TableOcrResult recognize(AppWorld& w, std::optional<QString> engine = std::nullopt)
{
    return QCoro::waitFor(TableOcrService::recognizePage(w.app.get(), pageBytes(), CancelToken(), std::move(engine)));
}

testsupport::Outcome<TableOcrResult> attempt(AppContext* app, CancelToken cancel = CancelToken())
{
    return outcomeOf(TableOcrService::recognizePage(app, pageBytes(), std::move(cancel), std::nullopt));
}

bool isCancel(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TableOcrCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace tableocr_test

using namespace tableocr_test;

class TableOcrServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The request: POST to "/scan/table" with the signed-in token, one per call, the body's
    // keys in order, the image as base64 on one line, "engine" only when given.
    void sendsOneRequestWithTheBody()
    {
        AppWorld w({.role = u"driver"_s});
        w.server.on("POST", kPath, FakeResponse::json(R"({"code":200,"data":{"rows":[["a"]]}})"));
        recognize(w);
        recognize(w, u"qwen"_s);
        const QList<FakeRequest> sent = w.server.requests("POST", kPath);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok"));
        QVERIFY(sent[0].header("Content-Type").startsWith("application/json"));
        const QByteArray image = pageBytes().toBase64();
        QVERIFY(!image.contains('\n'));
        QCOMPARE(sent[0].body, QByteArray(R"({"image":")" + image + R"(","mime":"image/jpeg"})"));
        QCOMPARE(sent[1].body, QByteArray(R"({"image":")" + image + R"(","mime":"image/jpeg","engine":"qwen"})"));
    }

    // The answer: every cell as text, ranges as whole numbers kept only when they cover more
    // than one cell, the engine and the remark; refusals by code with their msg.
    void readsTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QList<TableMerge>>("merges");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("failure");
        const QList<QStringList> none;
        const QList<TableMerge> noMerges;
        QTest::newRow("no data") << QByteArray(R"({"code":200,"msg":"ok"})") << none << noMerges << QString()
                                 << QString() << QString();
        QTest::newRow("null data") << QByteArray(R"({"code":200,"data":null})") << none << noMerges << QString()
                                   << QString() << QString();
        QTest::newRow("cells as text")
            << QByteArray(R"({"code":200,"data":{"rows":[["品名",12.5,"12.50"],[true,3,null]],"provider":"qwen",)"
                          R"("note":"表头两行已合并"}})")
            << QList<QStringList>{{u"品名"_s, u"12.5"_s, u"12.50"_s}, {u"true"_s, u"3"_s, QString()}} << noMerges
            << u"qwen"_s << u"表头两行已合并"_s << QString();
        QTest::newRow("ranges")
            << QByteArray(R"({"code":200,"data":{"rows":[],"merges":[{"r":1,"c":1},)"
                          R"({"r":0,"c":0,"rowspan":1,"colspan":1},{"r":2,"c":1,"colspan":3},)"
                          R"({"r":1.9,"rowspan":2.7},{"rowspan":2}],"provider":null,"note":null}})")
            << QList<QStringList>{} << QList<TableMerge>{{2, 1, 1, 3}, {1, 0, 2, 1}, {0, 0, 2, 1}} << QString()
            << QString() << QString();
        QTest::newRow("202 with msg") << QByteArray(R"({"code":202,"msg":"识别排队中"})") << none << noMerges
                                      << QString() << QString() << u"识别排队中"_s;
        QTest::newRow("202 without msg") << QByteArray(R"({"code":202,"data":{"rows":[["a"]]}})") << none
                                         << noMerges << QString() << QString() << u"表格识别失败"_s;
        QTest::newRow("null msg") << QByteArray(R"({"code":500,"msg":null})") << none << noMerges << QString()
                                  << QString() << u"表格识别失败"_s;
        QTest::newRow("msg as number") << QByteArray(R"({"code":400,"msg":4001})") << none << noMerges << QString()
                                       << QString() << u"4001"_s;
        QTest::newRow("not an envelope") << QByteArray("<html>ok</html>") << none << noMerges << QString()
                                         << QString() << u"表格识别失败"_s;
    }
    void readsTheAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QList<TableMerge>, merges);
        QFETCH(QString, provider);
        QFETCH(QString, note);
        QFETCH(QString, failure);
        AppWorld w({.role = u"driver"_s});
        w.server.on("POST", kPath, FakeResponse::text(answer, 200, "application/json"));
        const auto out = attempt(w.app.get());
        if (!failure.isEmpty()) {
            QVERIFY(out.error);
            QCOMPARE(errorText(out.error), failure);
            return;
        }
        QVERIFY(out.value);
        QCOMPARE(out.value->rows, rows);
        QCOMPARE(out.value->merges, merges);
        QCOMPARE(out.value->provider, provider);
        QCOMPARE(out.value->note, note);
    }

    void labelsTheEngine_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("label");
        QTest::newRow("aliyun") << u"aliyun"_s << u"阿里云表格识别"_s;
        QTest::newRow("tencent") << u"tencent"_s << u"腾讯表格识别"_s;
        QTest::newRow("deepseek") << u"deepseek"_s << u"DeepSeek 识图"_s;
        QTest::newRow("qwen") << u"qwen"_s << u"千问表格解析"_s;
        QTest::newRow("other") << u"baidu"_s << u"baidu"_s;
        QTest::newRow("none") << QString() << u"识别引擎"_s;
    }
    void labelsTheEngine()
    {
        QFETCH(QString, provider);
        QFETCH(QString, label);
        TableOcrResult result;
        result.provider = provider;
        QCOMPARE(result.providerLabel(), label);
    }

    // A range writes its four whole numbers.
    void writesARange()
    {
        QCOMPARE(jr::dump(TableMerge{2, 1, 1, 3}.toJson()), QByteArray(R"({"r":2,"c":1,"rowspan":1,"colspan":3})"));
    }

    // An HTTP error that carries an envelope is judged by its code; one that does not, and a
    // connection that cannot be made, show the connection's text; nothing is sent twice.
    void showsTheConnectionsFailures()
    {
        AppWorld w({.role = u"driver"_s});
        w.server.on("POST", kPath, FakeResponse::json(R"({"code":500,"msg":"识别服务繁忙"})", 500));
        auto out = attempt(w.app.get());
        QCOMPARE(errorText(out.error), u"识别服务繁忙"_s);
        QCOMPARE(w.server.requests("POST", kPath).size(), 1);
        w.server.on("POST", kPath, FakeResponse::text("bad gateway", 502));
        out = attempt(w.app.get());
        QCOMPARE(errorText(out.error), u"服务器响应异常(502)"_s);

        FakePlatform platform;
        QTemporaryDir dir;
        AppContext refused(
            platform.contextOptions(u"http://127.0.0.1:%1"_s.arg(FakeServer::closedPort()), dir.path(), 2000));
        out = attempt(&refused);
        QCOMPARE(errorText(out.error), u"无法连接服务器，请检查网络或服务器状态"_s);
    }

    // No answer within the call's receive time-out.
    void timesOut()
    {
        AppWorld w({.role = u"driver"_s, .requestTimeoutMs = 300});
        w.server.on("POST", kPath, FakeResponse::hang());
        const auto out = attempt(w.app.get());
        QCOMPARE(errorText(out.error), u"识别超时，请重试"_s);
        QCOMPARE(w.server.requests("POST", kPath).size(), 1);
    }

    // Cancelling while the answer is held, or before the call, ends it as cancelled: a type of
    // its own, not a failure with a message.
    void cancels()
    {
        AppWorld w({.role = u"driver"_s});
        auto gate = FakeGate::create();
        w.server.on("POST", kPath, FakeResponse::json(R"({"code":200,"data":{}})").heldBy(gate));
        CancelToken token;
        auto task = testsupport::capture(
            TableOcrService::recognizePage(w.app.get(), pageBytes(), token, std::nullopt));
        QVERIFY(w.server.waitFor([&] { return w.server.requests("POST", kPath).size() == 1; }));
        token.cancel();
        auto out = QCoro::waitFor(std::move(task));
        gate->open();
        QVERIFY(isCancel(out.error));
        QCOMPARE(QString::fromUtf8(TableOcrCancelled().what()), u"已取消"_s);

        CancelToken early;
        early.cancel();
        out = attempt(w.app.get(), early);
        QVERIFY(isCancel(out.error));
    }

    // A 401 on this path calls the expired-session handler, which ends the sign-in; its msg
    // is the failure's text.
    void unauthorizedEndsTheSignIn()
    {
        AppWorld w({.role = u"driver"_s});
        int expired = 0;
        w.app->http().setOnUnauthorized([&expired] { ++expired; });
        w.server.on("POST", kPath, FakeResponse::json(R"({"code":401,"msg":"登录已过期"})", 401));
        const auto out = attempt(w.app.get());
        QCOMPARE(errorText(out.error), u"登录已过期"_s);
        QVERIFY(w.waitUntil([&] { return expired == 1; }));
        QCOMPARE(w.server.requests("POST", kPath).size(), 1);
    }

    void namesTheExport()
    {
        QCOMPARE(TableOcrService::exportFileName(QDateTime(QDate(2025, 3, 7), QTime(9, 15, 2))),
                 u"表格提取_20250307_091502.xlsx"_s);
    }
};

VARDELO_TEST_MAIN(TableOcrServiceTest)
#include "table_ocr_service_test.moc"
