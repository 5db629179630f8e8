/*
 * Checks that preferences survive from one instance to the next through their ini file, and how
 * the lock file beside it is treated. Each test works in its own temporary folder. The lock tests
 * cover both sides: a lock file that names no owner must not delay a write, and one held by a
 * running process must be left alone.
 */
#include "support/test_main.h"

#include "services/preferences.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

class PreferencesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripsTextAndJsonAcrossInstances();
    void unreadableJsonIsAbsent();
    void lockWithoutOwnerDoesNotHoldTheNextWrite();
    void lockOfALiveOwnerIsKept();
};

void PreferencesTest::roundTripsTextAndJsonAcrossInstances()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    {
        // The first instance is gone before the second opens the file, so the values below can
        // only come from disk.
        Preferences p(path);
        p.setString("app_palette_id", "light_blue");
        p.setJson("form_draft_x", Json{{"desc", "刹车异响"}, {"n", 2.0}});
        QVERIFY(p.sync());
    }
    Preferences p(path);
    QCOMPARE(p.stringOr("app_palette_id"), QString("light_blue"));
    const auto j = p.getJson("form_draft_x");
    QVERIFY(j.has_value());
    QCOMPARE(QString::fromStdString((*j)["desc"].get<std::string>()), QString("刹车异响"));
    // 2.0 must come back as a real; written as 2 it would return as an integer.
    QVERIFY((*j)["n"].is_number_float());
    p.remove("app_palette_id");
    QVERIFY(!p.contains("app_palette_id"));
    QVERIFY(!p.getString("missing").has_value());
}

void PreferencesTest::unreadableJsonIsAbsent()
{
    QTemporaryDir dir;
    Preferences p(dir.filePath("p.ini"));
    // Stored as plain text, so nothing checks it as JSON until getJson reads it and answers with
    // no value.
    p.setString("k", "{broken");
    QVERIFY(!p.getJson("k").has_value());
}

void PreferencesTest::lockWithoutOwnerDoesNotHoldTheNextWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    // What a program killed while taking the lock leaves behind.
    QFile lockFile(path + ".lock");
    // Opening and closing creates an empty lock file, with no process id in it.
    QVERIFY(lockFile.open(QIODevice::WriteOnly));
    lockFile.close();

    Preferences p(path);
    p.setString("k", "v");
    QElapsedTimer clock;
    clock.start();
    QVERIFY(p.sync());
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed()))); // not the 30 s of a held lock
    QCOMPARE(Preferences(path).stringOr("k"), QString("v"));
}

void PreferencesTest::lockOfALiveOwnerIsKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    // Held by the test process itself, which is certainly alive.
    QLockFile held(path + ".lock");
    QVERIFY(held.tryLock());
    Preferences p(path);
    QVERIFY(QFile::exists(path + ".lock"));
    qint64 pid = 0;
    // The file's existence alone would not show that it was replaced, so the owner recorded in it
    // is compared as well.
    QVERIFY(held.getLockInfo(&pid, nullptr, nullptr));
    QCOMPARE(pid, QCoreApplication::applicationPid());
}

VARDELO_TEST_MAIN(PreferencesTest)
#include "preferences_test.moc"
