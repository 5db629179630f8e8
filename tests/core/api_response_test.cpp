/*
 * Checks by table how raw response bytes become a code, a message and data, and how a host setting
 * becomes the base addresses of the client. An unusable body is expected as code -1 and not as an
 * exception. ApiConfig holds its host for the whole process, so the address rows set their own
 * first; the last case also changes the environment and a settings file and must undo both.
 */
#include "support/test_main.h"

#include "settings/api_config.h"
#include "services/api_response_parser.h"

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

class ApiResponseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void envelope_data();
    void envelope();
    void fileUrlAndBases_data();
    void fileUrlAndBases();
    void hostSetting_data();
    void hostSetting();
    void hostFromEnvironmentThenFile();
};

// -1 stands for no usable code: missing, text, bool, a body that is no object, or a number beyond
// int such as 1e30. Reals are cut toward zero, so 200.9 gives 200 and -3.7 gives -3.
void ApiResponseTest::envelope_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg"); // "<none>" for none
    QTest::addColumn<QByteArray>("data"); // JSON, or empty for none
    QTest::newRow("plain") << QByteArray(R"({"code":200,"msg":"成功","data":{"id":1}})") << 200 << "成功"
                           << QByteArray(R"({"id":1})");
    QTest::newRow("code as text") << QByteArray(R"({"code":"200","msg":"x"})") << -1 << "x" << QByteArray();
    QTest::newRow("real code truncated") << QByteArray(R"({"code":200.9})") << 200 << "<none>" << QByteArray();
    QTest::newRow("negative real") << QByteArray(R"({"code":-3.7})") << -3 << "<none>" << QByteArray();
    QTest::newRow("huge real") << QByteArray(R"({"code":1e30})") << -1 << "<none>" << QByteArray();
    QTest::newRow("bool code") << QByteArray(R"({"code":true})") << -1 << "<none>" << QByteArray();
    QTest::newRow("no code") << QByteArray(R"({"msg":"m"})") << -1 << "m" << QByteArray();
    QTest::newRow("empty msg") << QByteArray(R"({"code":0,"msg":""})") << 0 << "<none>" << QByteArray();
    QTest::newRow("msg not text") << QByteArray(R"({"code":0,"msg":5})") << 0 << "<none>" << QByteArray();
    QTest::newRow("null data") << QByteArray(R"({"code":200,"data":null})") << 200 << "<none>" << QByteArray();
    QTest::newRow("list data") << QByteArray(R"({"code":200,"data":[1,"a"]})") << 200 << "<none>"
                               << QByteArray(R"([1,"a"])");
    // Unlike null, false is data, so presence must not be judged by truth value.
    QTest::newRow("false data") << QByteArray(R"({"code":200,"data":false})") << 200 << "<none>" << QByteArray("false");
    QTest::newRow("list body") << QByteArray(R"([{"code":200}])") << -1 << "<none>" << QByteArray();
    QTest::newRow("text body") << QByteArray(R"("ok")") << -1 << "<none>" << QByteArray();
    QTest::newRow("not json") << QByteArray("<html>") << -1 << "<none>" << QByteArray();
    QTest::newRow("empty body") << QByteArray() << -1 << "<none>" << QByteArray();
}

void ApiResponseTest::envelope()
{
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    QFETCH(QString, msg);
    QFETCH(QByteArray, data);
    const ApiResponse r = parseApiResponseBytes(body);
    QCOMPARE(r.code(), code);
    QCOMPARE(r.msg(), msg == "<none>" ? std::nullopt : std::optional<QString>(msg));
    QCOMPARE(r.hasData(), !data.isEmpty());
    // The dump is compact, so the table's JSON must be written without blanks. Without data,
    // data() can still be read and gives null.
    if (!data.isEmpty())
        QCOMPARE(QByteArray::fromStdString(r.data().dump()), data);
    else
        QVERIFY(r.data().is_null());
}

// A full URL passes unchanged, a rooted path gets the host in front, and a bare one gets host and
// /uploads/. The socket base swaps https for wss and http for ws and keeps the port.
void ApiResponseTest::fileUrlAndBases_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileUrl");
    QTest::addColumn<QString>("wsBase");
    const QString h = "https://ops.example.com";
    QTest::newRow("absolute") << h << "http://cdn.example.com/a.jpg" << "http://cdn.example.com/a.jpg"
                              << "wss://ops.example.com";
    QTest::newRow("https absolute") << h << "https://x/y.png" << "https://x/y.png" << "wss://ops.example.com";
    QTest::newRow("rooted") << h << "/uploads/2026/a.jpg" << "https://ops.example.com/uploads/2026/a.jpg"
                            << "wss://ops.example.com";
    QTest::newRow("bare") << h << "2026/a.jpg" << "https://ops.example.com/uploads/2026/a.jpg"
                          << "wss://ops.example.com";
    QTest::newRow("plain http") << "http://10.0.0.5:8080" << "a.jpg" << "http://10.0.0.5:8080/uploads/a.jpg"
                                << "ws://10.0.0.5:8080";
}

void ApiResponseTest::fileUrlAndBases()
{
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(QString, fileUrl);
    QFETCH(QString, wsBase);
    ApiConfig::setHost(host);
    QCOMPARE(ApiConfig::fileUrl(path), fileUrl);
    QCOMPARE(ApiConfig::wsBase(), wsBase);
    QCOMPARE(ApiConfig::apiBase(), host + "/api");
    QCOMPARE(ApiConfig::uploadBase(), host + "/uploads");
}

// An empty result means the value was refused. Outer blanks and trailing slashes are cut, while a
// path, user info or a scheme other than http and https is not repaired.
void ApiResponseTest::hostSetting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("host");
    QTest::newRow("kept") << "https://a.example.com" << "https://a.example.com";
    QTest::newRow("trailing slashes and blanks") << "  https://a.example.com:8443// " << "https://a.example.com:8443";
    QTest::newRow("plain http") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080";
    QTest::newRow("with a path") << "https://a.example.com/api" << "";
    QTest::newRow("other scheme") << "ftp://a.example.com" << "";
    QTest::newRow("no scheme") << "a.example.com" << "";
    QTest::newRow("user info") << "https://u:p@a.example.com" << "";
}

void ApiResponseTest::hostSetting()
{
    QFETCH(QString, value);
    QFETCH(QString, host);
    QCOMPARE(ApiConfig::normalizeHost(value), host);
}

void ApiResponseTest::hostFromEnvironmentThenFile()
{
    // Test mode keeps the configuration folder away from the real profile.
    const QString file = ApiConfig::userConfigFile();
    // The lines below write and later delete this file, so the case stops here unless the path is
    // a test one.
    QVERIFY(file.contains("qttest") || file.contains(".qttest"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        // The scope ends before the first read because QSettings may hold the value back until its
        // destructor writes it.
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue("api/host", "https://from-file.example.com/");
    }
    // The machine running the tests may have this variable set.
    qunsetenv("VARDELO_API_HOST");
    QCOMPARE(ApiConfig::resolveHost(), QString("https://from-file.example.com"));
    qputenv("VARDELO_API_HOST", "https://from-env.example.com");
    QCOMPARE(ApiConfig::resolveHost(), QString("https://from-env.example.com"));
    // An unusable value counts as absent: the file is asked next, not an empty host returned.
    qputenv("VARDELO_API_HOST", "not a host");
    QCOMPARE(ApiConfig::resolveHost(), QString("https://from-file.example.com"));
    qunsetenv("VARDELO_API_HOST");
    // With both sources gone the built-in host is left, and the next run starts without this file.
    QFile::remove(file);
    QCOMPARE(ApiConfig::resolveHost(), QString::fromLatin1(ApiConfig::defaultHost));
}

VARDELO_TEST_MAIN(ApiResponseTest)
#include "api_response_test.moc"
