#include "support/test_main.h"

#include "services/preferences.h"

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

class PreferencesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripsTextAndJsonAcrossInstances();
    void unreadableJsonIsAbsent();
};

void PreferencesTest::roundTripsTextAndJsonAcrossInstances()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    {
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
    QVERIFY((*j)["n"].is_number_float());
    p.remove("app_palette_id");
    QVERIFY(!p.contains("app_palette_id"));
    QVERIFY(!p.getString("missing").has_value());
}

void PreferencesTest::unreadableJsonIsAbsent()
{
    QTemporaryDir dir;
    Preferences p(dir.filePath("p.ini"));
    p.setString("k", "{broken");
    QVERIFY(!p.getJson("k").has_value());
}

VARDELO_TEST_MAIN(PreferencesTest)
#include "preferences_test.moc"
