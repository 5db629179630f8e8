// Suggestions: the dialog sends trimmed text with a JSON boolean and keeps the text on a
// failure; the inbox reads every list form the server may send, never names an anonymous
// sender, converts full times from UTC, and keeps its list through a failed reload.
#include "profile/profile_helpers.h"

#include "pages/profile/profile_dialogs.h"
#include "pages/profile/profile_tile.h"
#include "utils/json_read.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/refresh_control.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <nlohmann/json.hpp>

namespace {

using profiletest::envelope;
// Both directions use this one path: the inbox reads it with GET and the dialog writes to it with
// POST, so the request counts below tell them apart by verb.
const QString kSuggestionsPath = QStringLiteral("/api/suggestions");

// Each card as "sender|time|content", top to bottom.
QStringList shownCards(SuggestionInboxPage* page)
{
    QStringList out;
    for (QWidget* card : page->findChildren<QWidget*>(QStringLiteral("suggestionCard"))) {
        // A card must hold all three labels even when a value is absent, because the lookup result
        // is used without a null test. An absent value has to be an empty label, which leaves its
        // slot blank, as in "李四||".
        auto text = [card](const char* name) { return card->findChild<QLabel*>(QLatin1String(name))->text(); };
        out << QStringList{text("suggestionSender"), text("suggestionTime"), text("suggestionContent")}.join(u'|');
    }
    return out;
}

// True when the placeholder exists, can be seen and has the expected text. A placeholder that is
// built but hidden counts as not shown, and since isVisible() also depends on the parents, the
// page itself has to be on screen.
bool emptyShown(SuggestionInboxPage* page)
{
    auto* empty = page->findChild<EmptyState*>(QStringLiteral("suggestionEmpty"));
    return empty && empty->isVisible() && empty->text() == u"暂无建议";
}

// A world signed in as `role` (every other request answered with an empty list), with the
// suggestion dialog opened from the profile page.
SuggestionDialog* openSuggestionDialog(testsupport::PageWorld& w, const QString& role)
{
    // Set before start() so that requests made while the profile page comes up already have an
    // answer. Tests that need a particular reply to the POST register it before calling this
    // helper.
    w.server.setFallback([](const FakeRequest&) { return FakeResponse::json(envelope("[]")); });
    if (!w.start(profiletest::profileWorld(role)))
        return nullptr;
    auto* page = w.open<ProfilePage>(QStringLiteral("/profile"));
    if (!page || !page->actionRow(QStringLiteral("意见与建议")))
        return nullptr;
    page->actionRow(QStringLiteral("意见与建议"))->click();
    // The result of the wait is not used: the cast below decides. After a timeout it gives
    // nullptr, which the callers catch with QVERIFY(dialog).
    w.waitUntil([&] { return qobject_cast<SuggestionDialog*>(w.topEntry()); });
    return qobject_cast<SuggestionDialog*>(w.topEntry());
}

} // namespace

// Each test function builds its own PageWorld, so replies, request counts and open pages never
// carry over from one row or test to the next. The _data slots supply the rows for the slot of the
// same name.
class SuggestionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inboxReadsTheListForms_data();
    void inboxReadsTheListForms();
    void anonymousSendersAreNeverNamed_data();
    void anonymousSendersAreNeverNamed();
    void failedReloadKeepsTheList();
    void blankTextSendsNothing();
    void sendsTrimmedTextAndABoolean_data();
    void sendsTrimmedTextAndABoolean();
    void failedSendKeepsTheText();
    void aSuggestionOnItsWayCannotBeDismissed_data();
    void aSuggestionOnItsWayCannotBeDismissed();
};

void SuggestionTest::inboxReadsTheListForms_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QString>("failure"); // the snack; empty: none

    // A bare date like this one is expected back unchanged, unlike the full time in a later row,
    // which is converted.
    const QByteArray one = R"([{"content":"多装路灯","user_name":"张三","created_at":"2026-03-01"}])";
    const QStringList oneCard{"张三|2026-03-01|多装路灯"};
    QTest::newRow("array") << envelope(one) << oneCard << QString();
    // Here the list sits one level deeper, as the "data" member of an object that is itself the
    // payload.
    QTest::newRow("object with data") << envelope(R"({"data":)" + one + "}") << oneCard << QString();
    QTest::newRow("data null") << envelope(R"({"data":null})") << QStringList() << QString();
    QTest::newRow("data absent") << envelope("{}") << QStringList() << QString();
    QTest::newRow("no data at all") << QByteArray(R"({"code":200,"msg":"ok"})") << QStringList() << QString();
    // A payload that is a plain text counts as an empty list, whereas an object whose "data" is a
    // text is reported as a format error further down.
    QTest::newRow("a text") << envelope(R"("none")") << QStringList() << QString();
    // A full time is UTC, shown in local time (UTC+8).
    QTest::newRow("full time converted")
        << envelope(R"([{"content":"c","user_name":"李四","created_at":"2026-03-01 18:30:00"}])")
        << QStringList{"李四|2026-03-02 02:30|c"} << QString();
    // Neither missing field is an error: the card still appears, with a blank time and blank
    // content.
    QTest::newRow("absent content and time") << envelope(R"([{"user_name":"李四"}])") << QStringList{"李四||"}
                                             << QString();
    QTest::newRow("data of another type") << envelope(R"({"data":"x"})") << QStringList()
                                          << "建议加载失败：数据格式错误: 建议应为列表";
    // One bad element rejects the whole answer. The valid first entry, "a", gets no card either.
    QTest::newRow("an element that is no object") << envelope(R"([{"content":"a"},1])") << QStringList()
                                                  << "建议加载失败：数据格式错误: 建议应为对象";
    QTest::newRow("refused") << QByteArray(R"({"code":403,"msg":"无权查看建议"})") << QStringList()
                             << "建议加载失败：无权查看建议";
}

void SuggestionTest::inboxReadsTheListForms()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, cards);
    QFETCH(QString, failure);

    testsupport::PageWorld w;
    w.server.on("GET", kSuggestionsPath, FakeResponse::json(answer));
    QVERIFY(w.start(profiletest::profileWorld(QStringLiteral("leader"))));
    // The expected warning has to be announced before the page opens, since opening starts the
    // load. The snack's lead-in "建议加载失败：" is 7 characters long, so mid(7) leaves the bare reason
    // that the log line ends with, for example "无权查看建议".
    if (!failure.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("[SuggestionInbox] 加载失败: ") + failure.mid(7)));
    auto* page = w.open<SuggestionInboxPage>(QStringLiteral("/suggestions"));
    QVERIFY(page);
    QCOMPARE(page->appBar()->title(), QString("建议收件箱"));
    QVERIFY(w.waitUntil([&] { return !page->isLoading(); }));
    QCOMPARE(shownCards(page), cards);
    // The placeholder must be there exactly when no card is, and this includes a first load that
    // failed.
    QCOMPARE(emptyShown(page), cards.isEmpty());
    if (!failure.isEmpty())
        QVERIFY(w.snackReads(failure, ColorRole::Danger));
}

void SuggestionTest::anonymousSendersAreNeverNamed_data()
{
    QTest::addColumn<QByteArray>("flag"); // the "is_anonymous" member, or empty for none
    QTest::addColumn<QByteArray>("name"); // the "user_name" member, or empty for none
    QTest::addColumn<QString>("sender");
    // Flag and name fragments end in a comma because they are pasted in front of "content", which
    // is always present. Leaving either one out therefore still gives valid JSON.
    QTest::newRow("1") << QByteArray(R"("is_anonymous":1,)") << QByteArray(R"("user_name":"张三",)") << "匿名";
    QTest::newRow("true") << QByteArray(R"("is_anonymous":true,)") << QByteArray(R"("user_name":"张三",)") << "匿名";
    QTest::newRow("0") << QByteArray(R"("is_anonymous":0,)") << QByteArray(R"("user_name":"张三",)") << "张三";
    QTest::newRow("false") << QByteArray(R"("is_anonymous":false,)") << QByteArray(R"("user_name":"张三",)")
                           << "张三";
    QTest::newRow("absent") << QByteArray() << QByteArray(R"("user_name":"张三",)") << "张三";
    // A text is not taken as a flag: "1" in quotes leaves the sender named, while the number 1
    // hides the name.
    QTest::newRow("the text 1") << QByteArray(R"("is_anonymous":"1",)") << QByteArray(R"("user_name":"张三",)")
                                << "张三";
    QTest::newRow("no name") << QByteArray(R"("is_anonymous":0,)") << QByteArray() << "未知";
    // The anonymous flag wins over the missing name, so the card reads 匿名 and not 未知.
    QTest::newRow("anonymous without name") << QByteArray(R"("is_anonymous":true,)") << QByteArray() << "匿名";
}

void SuggestionTest::anonymousSendersAreNeverNamed()
{
    QFETCH(QByteArray, flag);
    QFETCH(QByteArray, name);
    QFETCH(QString, sender);

    testsupport::PageWorld w;
    // With an empty flag this becomes
    // [{"user_name":"张三","content":"c","created_at":"2026-03-01"}].
    w.server.on("GET", kSuggestionsPath,
                FakeResponse::json(envelope("[{" + flag + name + R"("content":"c","created_at":"2026-03-01"}])")));
    QVERIFY(w.start(profiletest::profileWorld(QStringLiteral("admin"))));
    auto* page = w.open<SuggestionInboxPage>(QStringLiteral("/suggestions"));
    QVERIFY(w.waitUntil([&] { return !page->isLoading(); }));
    QCOMPARE(shownCards(page), QStringList{sender + "|2026-03-01|c"});
    // Not in the card's spoken name either.
    const QWidget* card = page->findChild<QWidget*>(QStringLiteral("suggestionCard"));
    // Comparing two truth values checks both directions: the spoken name must contain 张三 when the
    // card shows it and must not when the card reads 匿名 or 未知.
    QCOMPARE(card->accessibleName().contains(u"张三"), sender == u"张三");
}

void SuggestionTest::failedReloadKeepsTheList()
{
    testsupport::PageWorld w;
    // The first reply serves the opening load and the second the reload. The F5 load at the end is
    // a third request and expects the same failure, so the last reply has to repeat. The
    // "Exception: " in front of the message must not reach the log or the snack.
    w.server.onSequence("GET", kSuggestionsPath,
                        {FakeResponse::json(envelope(R"([{"content":"a","user_name":"张三"}])")),
                         FakeResponse::json(R"({"code":500,"msg":"Exception: 数据库忙"})")});
    QVERIFY(w.start(profiletest::profileWorld(QStringLiteral("leader"))));
    auto* page = w.open<SuggestionInboxPage>(QStringLiteral("/suggestions"));
    QVERIFY(w.waitUntil([&] { return !page->isLoading(); }));
    QCOMPARE(shownCards(page), QStringList{"张三||a"});

    // One announcement covers one warning, which is why the F5 step below needs its own.
    QTest::ignoreMessage(QtWarningMsg, "[SuggestionInbox] 加载失败: 数据库忙");
    page->refreshButton()->click();
    QVERIFY(w.snackReads(QStringLiteral("建议加载失败：数据库忙"), ColorRole::Danger));
    // Checked without waiting: once the failure snack is up, loading must already be over.
    QVERIFY(!page->isLoading());
    QCOMPARE(shownCards(page), QStringList{"张三||a"});
    QCOMPARE(w.server.count("GET", kSuggestionsPath), 2);

    // F5 loads again as the button does.
    QTest::ignoreMessage(QtWarningMsg, "[SuggestionInbox] 加载失败: 数据库忙");
    QTest::keyClick(page, Qt::Key_F5);
    // Both conditions are needed. The page is idle before the key press takes effect, and the
    // count alone could reach 3 while the reply, and with it the announced warning, is still to
    // come.
    QVERIFY(w.waitUntil([&] { return w.server.count("GET", kSuggestionsPath) == 3 && !page->isLoading(); }));
}

void SuggestionTest::blankTextSendsNothing()
{
    testsupport::PageWorld w;
    SuggestionDialog* dialog = openSuggestionDialog(w, QStringLiteral("driver"));
    QVERIFY(dialog);
    QCOMPARE(dialog->textField()->placeholderText(), QString("请写下你的建议..."));
    QVERIFY(!dialog->anonymousSwitch()->isChecked());
    // Spaces, a line break and a tab: text that is not empty but trims to nothing.
    dialog->textField()->setPlainText(QStringLiteral("  \n\t "));
    dialog->submitButton()->click();
    // Without this pause a count of zero could just mean that a request had not arrived yet.
    w.settle();
    QCOMPARE(w.topEntry(), dialog);
    QCOMPARE(w.server.count("POST", kSuggestionsPath), 0);
}

void SuggestionTest::sendsTrimmedTextAndABoolean_data()
{
    QTest::addColumn<bool>("anonymous");
    QTest::newRow("signed") << false;
    QTest::newRow("anonymous") << true;
}

void SuggestionTest::sendsTrimmedTextAndABoolean()
{
    QFETCH(bool, anonymous);
    testsupport::PageWorld w;
    w.server.on("POST", kSuggestionsPath, FakeResponse::json(R"({"code":200,"msg":"提交成功"})"));
    SuggestionDialog* dialog = openSuggestionDialog(w, QStringLiteral("ops"));
    QVERIFY(dialog);
    // Only the outer spaces may go; the line break inside the text has to survive to the server.
    dialog->textField()->setPlainText(QStringLiteral("  食堂晚饭\n能不能晚点  "));
    if (anonymous)
        dialog->anonymousSwitch()->click();
    dialog->submitButton()->click();
    // The thanks are the client's own words, as the server's message here is 提交成功.
    QVERIFY(w.snackReads(QStringLiteral("感谢你的建议！")));
    QVERIFY(w.waitUntil([&] { return !qobject_cast<SuggestionDialog*>(w.topEntry()); }));
    const QList<FakeRequest> sent = w.server.requests("POST", kSuggestionsPath);
    QCOMPARE(sent.size(), 1);
    const Json body = jr::parse(sent.first().body);
    QCOMPARE(jr::textOr(body, "content"), QString("食堂晚饭\n能不能晚点"));
    // The type is checked first because get<bool>() throws on a number, so a 0 or 1 sent by
    // mistake shows up as a plain test failure.
    QVERIFY(body["is_anonymous"].is_boolean());
    QCOMPARE(body["is_anonymous"].get<bool>(), anonymous);
}

void SuggestionTest::failedSendKeepsTheText()
{
    testsupport::PageWorld w;
    w.server.on("POST", kSuggestionsPath, FakeResponse::json(R"({"code":500,"msg":"服务器忙"})"));
    SuggestionDialog* dialog = openSuggestionDialog(w, QStringLiteral("driver"));
    QVERIFY(dialog);
    dialog->textField()->setPlainText(QStringLiteral("建议"));
    // The switch is moved off its default so that the last check can tell a kept choice from a
    // dialog that was reset.
    dialog->anonymousSwitch()->click();
    dialog->submitButton()->click();
    QVERIFY(w.snackReads(QStringLiteral("服务器忙"), ColorRole::Danger));
    QCOMPARE(w.topEntry(), dialog);
    QCOMPARE(dialog->textField()->toPlainText(), QString("建议"));
    QVERIFY(dialog->anonymousSwitch()->isChecked());
}

void SuggestionTest::aSuggestionOnItsWayCannotBeDismissed_data()
{
    profiletest::dismissWays();
}

void SuggestionTest::aSuggestionOnItsWayCannotBeDismissed()
{
    QFETCH(QString, how);
    testsupport::PageWorld w;
    // The gate holds back the server's reply, which keeps the request in flight for as long as the
    // test needs.
    auto gate = FakeGate::create();
    w.server.on("POST", kSuggestionsPath, FakeResponse::json(R"({"code":200})").heldBy(gate));
    SuggestionDialog* dialog = openSuggestionDialog(w, QStringLiteral("driver"));
    QVERIFY(dialog);
    dialog->textField()->setPlainText(QStringLiteral("建议"));
    dialog->submitButton()->click();
    // Dismissal is tried only after the server has the request; any earlier, the test might run
    // before the send had begun.
    QVERIFY(w.waitUntil([&] { return w.server.count("POST", kSuggestionsPath) == 1; }));
    QVERIFY(!dialog->cancelButton()->isEnabled());
    profiletest::tryToDismiss(w, dialog, dialog->cancelButton(), how);
    QCOMPARE(w.topEntry(), dialog);

    // From here the reply can arrive, and the same dialog that resisted dismissal must now close
    // by itself.
    gate->open();
    QVERIFY(w.snackReads(QStringLiteral("感谢你的建议！")));
    QVERIFY(w.waitUntil([&] { return w.topEntry() != dialog; }));
}

VARDELO_TEST_MAIN(SuggestionTest)
#include "suggestion_test.moc"
