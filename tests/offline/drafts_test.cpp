#include "support/test_main.h"

#include "core/clock.h"
#include "offline/offline_helpers.h"
#include "services/form_draft.h"
#include "services/form_draft_store.h"
#include "services/preferences.h"
#include "program/app.h"
#include "state/store.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QDir>
#include <QFileInfo>

using namespace offlinetest;

class DraftsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Clock::reset(); }
    void saveStampsACopy();
    void draftComesBackInTheNextRun();
    void brokenDrafts_data();
    void brokenDrafts();
    void submittedDraftClearedUnlessSavedAnew_data();
    void submittedDraftClearedUnlessSavedAnew();
    void unwritablePreferencesAreToldOnce();
};

// Something other than a file has the preferences' name (a folder): it is left as it is, and
// the drafts typed into a form, which cannot be written, are told on the program's window once
// while they go on failing, and again after a write went through and the next one fails.
void DraftsTest::unwritablePreferencesAreToldOnce()
{
    Env env(closedOrigin());
    env.ctx.reset();
    const QString path = env.dir.filePath(QStringLiteral("preferences.ini"));
    QVERIFY(QDir(env.dir.path()).mkdir(QStringLiteral("preferences.ini")));
    const QFile::Permissions folder = QFileInfo(path).permissions();
    env.open(closedOrigin());
    QCOMPARE(QFileInfo(path).permissions(), folder);

    Store store(env.ctx.get());
    VardeloApp root(store);
    QStringList told;
    connect(OverlayHost::of(&root)->snackBars(), &SnackBarQueue::shown, &root,
            [&told](const QString& text) { told << text; });
    QObject form;
    int edits = 0;
    auto* draft = new FormDraft(env.ctx->formDrafts(), QStringLiteral("repair_fault_7"),
                                [&edits] { return Json{{"description", std::to_string(edits)}}; }, &form);
    for (edits = 1; edits <= 3; ++edits) {
        draft->schedule();
        draft->flush();
    }
    QTRY_COMPARE(told, QStringList{Preferences::writeFailedText()});
    QVERIFY(!env.ctx->preferences().sync());
    QCOMPARE(QFileInfo(path).permissions(), folder);
    QVERIFY(QFileInfo(path).isDir());

    // The folder goes: the next save is written, and a later failure is told again.
    OverlayHost::of(&root)->snackBars()->clear();
    QVERIFY(QDir(path).removeRecursively());
    QVERIFY(env.ctx->formDrafts().save(QStringLiteral("repair_fault_7"), Json{{"description", "写入"}}));
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir(env.dir.path()).mkdir(QStringLiteral("preferences.ini")));
    QVERIFY(!env.ctx->formDrafts().save(QStringLiteral("repair_fault_7"), Json{{"description", "再次"}}));
    QTRY_COMPARE(told.size(), 2);
    testsupport::finishRequests(*env.ctx);
}

void DraftsTest::saveStampsACopy()
{
    Clock::setNow(QDateTime(QDate(2026, 5, 1), QTime(8, 30, 15, 123)));
    Env env(closedOrigin());
    FormDraftStore& drafts = env.ctx->formDrafts();
    drafts.save("hazard_report_0", Json::object());
    QCOMPARE(*drafts.load("hazard_report_0"), (Json{{"_savedAt", "2026-05-01T08:30:15.123000"}}));

    const Json fields{{"desc", "异响"}, {"_savedAt", "mine"}, {"photos", Json::array({"a"})}};
    drafts.save("repair_fault_7", fields);
    QCOMPARE(fields["_savedAt"], Json("mine")); // the caller's object stays as it was
    Clock::advance(1000);
    drafts.save("repair_fault_7", Json{{"desc", "漏油"}});
    const Json loaded = *drafts.load("repair_fault_7");
    QCOMPARE(loaded, (Json{{"desc", "漏油"}, {"_savedAt", "2026-05-01T08:30:16.123000"}}));
    QCOMPARE(*env.ctx->preferences().getJson("form_draft_repair_fault_7"), loaded);

    drafts.clear("repair_fault_7");
    QCOMPARE(drafts.load("repair_fault_7"), std::nullopt);
    QVERIFY(drafts.load("hazard_report_0")); // other forms untouched
}

void DraftsTest::draftComesBackInTheNextRun()
{
    Env env(closedOrigin());
    env.ctx->formDrafts().save("morning_check_5", Json{{"mileage", 1200}, {"photo", "local://1_2.jpg"}});
    env.open(closedOrigin());
    const auto draft = env.ctx->formDrafts().load("morning_check_5");
    QVERIFY(draft);
    QCOMPARE((*draft)["mileage"], Json(1200));
    QCOMPARE(env.ctx->formDrafts().referencedMediaNames(), QSet<QString>({"1_2.jpg"}));
}

void DraftsTest::brokenDrafts_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty text") << "";
    QTest::newRow("a list") << "[1,2]";
    QTest::newRow("a text") << "\"draft\"";
    QTest::newRow("not JSON") << "{\"desc\":";
}

void DraftsTest::brokenDrafts()
{
    QFETCH(QString, stored);
    Env env(closedOrigin());
    env.ctx->preferences().setString("form_draft_x", stored);
    QCOMPARE(env.ctx->formDrafts().load("x"), std::nullopt);
    QCOMPARE(env.ctx->formDrafts().load("absent"), std::nullopt);
    // Left as it is until the form saves or clears it.
    QCOMPARE(env.ctx->preferences().getString("form_draft_x"), std::optional<QString>(stored));
}

VARDELO_TEST_MAIN(DraftsTest)
#include "drafts_test.moc"

void DraftsTest::submittedDraftClearedUnlessSavedAnew_data()
{
    QTest::addColumn<bool>("formGone");
    QTest::addColumn<bool>("savedAnew");
    QTest::addColumn<bool>("kept");
    QTest::newRow("form still there") << false << false << false;
    QTest::newRow("form gone") << true << false << false;
    QTest::newRow("reopened form saved again") << true << true << true;
}

// A submission outlives its form: once it went through, the draft it was made from goes, but a
// draft a reopened form saved meanwhile stays.
void DraftsTest::submittedDraftClearedUnlessSavedAnew()
{
    QFETCH(bool, formGone);
    QFETCH(bool, savedAnew);
    QFETCH(bool, kept);
    Clock::setNow(QDateTime(QDate(2026, 5, 1), QTime(8, 0)));
    Env env(closedOrigin());
    FormDraftStore& store = env.ctx->formDrafts();
    QString text = QStringLiteral("边坡裂缝");
    auto* form = new QObject;
    auto* draft = new FormDraft(store, QStringLiteral("hazard_report_3"), [&text] { return Json{{"description", text.toStdString()}}; }, form);
    draft->schedule(); // pending when the submission begins: written by beginSubmit
    const FormDraft::SubmitMark mark = draft->beginSubmit();
    QVERIFY(!draft->isPending());
    QCOMPARE((*store.load("hazard_report_3"))["description"], Json("边坡裂缝"));
    if (formGone)
        delete form;
    if (savedAnew) {
        Clock::advance(2000);
        auto* reopened = new QObject;
        text = QStringLiteral("另一处");
        auto* again = new FormDraft(store, QStringLiteral("hazard_report_3"), [&text] { return Json{{"description", text.toStdString()}}; }, reopened);
        again->schedule();
        again->flush();
        delete reopened;
    }
    FormDraft::clearSubmitted(store, mark);
    QCOMPARE(bool(store.load("hazard_report_3")), kept);
    if (!formGone)
        delete form;
}
