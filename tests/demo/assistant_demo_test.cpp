// The AI assistant against the demo backend. Through the program's own client: the hot questions
// are served before anyone signs in, every demo account is answered with its sources (one
// account reads the whole answer: its Markdown and a chat log id of its own), and the answer
// follows the question's keywords, a question the base does not know getting the one that says
// what it can answer. In
// the running program: the chat opened with the hot questions the app fetched answers a tapped
// question, takes feedback, leaves nothing for the accessibility sweep, and is rendered to PNG
// (in the dark and the light palette).
#include "demo/backend_helpers.h"
#include "session_helpers.h"

#include "accessibility_sweep.h"
#include "program/app.h"
#include "providers/ai_assistant_provider.h"
#include "navigation/router.h"
#include "services/ai_assistant_service.h"
#include "state/store.h"
#include "widgets/ai_assistant_chat.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct DemoAnswer {
    QList<StreamEvent> events;
    std::exception_ptr error;
};

// Asks once; with `untilMeta` the reading stops after the sources.
DemoAnswer askDemo(HttpClient& http, bool untilMeta, const QString& question = QStringLiteral("出车前要检查哪些项目？"))
{
    DemoAnswer out;
    AiAssistantService service(http);
    QList<ChatTurn> history{ChatTurn(QStringLiteral("user"), question)};
    auto run = testsupport::outcomeOf(service.chatStream(question, history, CancelToken(), [&out, untilMeta](const StreamEvent& e) {
        out.events << e;
        return !(untilMeta && e.type == StreamEvent::Type::Meta);
    }));
    out.error = run.error;
    return out;
}

// What the snapshot tool's sweep finds, one line each; empty when nothing.
QString sweepFindings(QWidget* window, QWidget* page)
{
    QStringList out;
    for (const AccessibilityFinding& f : unnamedControls(window) + keyboardFindings(page))
        out << f.line(QStringLiteral("ai-chat"));
    return out.join(u'\n');
}

} // namespace

class AssistantDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyAccountIsAnswered();
    void answerFollowsTheQuestion_data();
    void answerFollowsTheQuestion();
    void chatInTheProgram();
};

void AssistantDemoTest::everyAccountIsAnswered()
{
    DemoBackendEnv env;
    AiAssistantService service(env.http());
    const auto hot = testsupport::outcomeOf(service.getHotQuestions());
    QVERIFY(hot.value);
    QCOMPARE(hot.value->size(), 5);
    QVERIFY(!hot.value->first().value(QStringLiteral("question")).toString().isEmpty());

    for (const DemoBackend::Account& account : env.backend->accounts()) {
        QVERIFY2(!env.signIn(account.role).isEmpty(), qPrintable(account.role));
        const DemoAnswer answer = askDemo(env.http(), true);
        QVERIFY2(!answer.error, qPrintable(account.role));
        QCOMPARE(answer.events.size(), 1);
        QCOMPARE(answer.events.first().sources.size(), 2);
    }

    QString text;
    std::optional<qint64> firstId;
    for (int round = 0; round < 2; ++round) {
        const DemoAnswer answer = askDemo(env.http(), false);
        QVERIFY(!answer.error);
        QCOMPARE(answer.events.first().type, StreamEvent::Type::Meta);
        QCOMPARE(answer.events.last().type, StreamEvent::Type::Done);
        QVERIFY(answer.events.last().chatLogId);
        text.clear();
        for (const StreamEvent& e : answer.events)
            text += e.token;
        if (firstId)
            QCOMPARE(*answer.events.last().chatLogId, *firstId + 1);
        firstId = answer.events.last().chatLogId;
    }
    QVERIFY(text.startsWith(QStringLiteral("## 出车前检查要点")));
    QVERIFY(text.contains(QStringLiteral("|---|---|")));
    QVERIFY(!testsupport::outcomeOf(service.submitFeedback(*firstId, QStringLiteral("useful"))).error);
}

void AssistantDemoTest::answerFollowsTheQuestion_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("source"); // the first source's file
    QTest::newRow("checks") << "矿用卡车出车前要检查哪些项目？" << "## 出车前检查要点" << "矿用车辆日常检查规程.pdf";
    QTest::newRow("repair") << "报修工单提交后多久会有人接单？" << "## 报修工单的办理时限" << "车辆维修管理办法.docx";
    QTest::newRow("tyres") << "轮胎气压不足时应该怎么处理？" << "## 轮胎气压不足的处理" << "矿用车辆日常检查规程.pdf";
    QTest::newRow("machinery") << "工程机械申请需要提前几天提交？" << "## 工程机械用车申请" << "工程机械使用管理规定.pdf";
    QTest::newRow("parking") << "夜间停放车辆有哪些安全要求？" << "## 夜间停放安全要求" << "矿区车辆停放安全规定.docx";
    QTest::newRow("unknown") << "食堂今天中午吃什么？" << "## 这个问题我还没有学到" << "Vardelo使用手册.pdf";
}

void AssistantDemoTest::answerFollowsTheQuestion()
{
    QFETCH(QString, question);
    QFETCH(QString, heading);
    QFETCH(QString, source);
    DemoBackendEnv env;
    QVERIFY(!env.signIn("driver").isEmpty());
    const DemoAnswer answer = askDemo(env.http(), false, question);
    QVERIFY(!answer.error);
    QCOMPARE(answer.events.first().type, StreamEvent::Type::Meta);
    QVERIFY(!answer.events.first().sources.isEmpty());
    QCOMPARE(answer.events.first().sources.first().value(QStringLiteral("file")).toString(), source);
    QString text;
    for (const StreamEvent& e : answer.events)
        text += e.token;
    QVERIFY2(text.startsWith(heading), qPrintable(text.left(40)));
}

void AssistantDemoTest::chatInTheProgram()
{
    QTemporaryDir home;
    FakePlatform platform;
    std::unique_ptr<DemoSession> session = startDemoSession(home, platform);
    QVERIFY(session);
    session->signInAs(QStringLiteral("driver"));
    const auto hot = testsupport::outcomeOf(session->store().fetch(hotQuestionsProvider));
    QVERIFY(hot.value);
    QCOMPARE(hot.value->size(), 5);

    session->router().push(QStringLiteral("/ai-chat"), QVariant::fromValue(*hot.value));
    AiAssistantChat* chat = nullptr;
    QVERIFY(DemoSession::waitUntil([&] {
        chat = session->root().findChild<AiAssistantChat*>();
        return chat && chat->isVisible();
    }));
    QVERIFY(session->waitSettled());
    QWidget* page = chat->parentWidget();
    const QList<QAbstractButton*> cards = chat->findChildren<QAbstractButton*>(QStringLiteral("chatHotQuestion"));
    QCOMPARE(cards.size(), 4);
    QCOMPARE(sweepFindings(&session->window(), page), QString());
    const QDir out(testsupport::outputDir());
    QVERIFY(session->window().grab().save(out.filePath(QStringLiteral("driver__ai-chat__welcome.png"))));

    QTest::mouseClick(cards.first(), Qt::LeftButton);
    QVERIFY(DemoSession::waitUntil([&] {
        return chat->messages().size() == 2 && !chat->isStreaming();
    }));
    QVERIFY(session->waitSettled());
    const AiAssistantChat::ChatMessage& answer = chat->messages().last();
    QVERIFY(answer.content.contains(QStringLiteral("出车前检查要点")));
    QCOMPARE(answer.sources.size(), 2);
    QVERIFY(answer.chatLogId);
    QCOMPARE(sweepFindings(&session->window(), page), QString());
    QVERIFY(session->window().grab().save(out.filePath(QStringLiteral("driver__ai-chat__answer.png"))));
    // A palette change recolours the answer in place.
    session->setPalette(QStringLiteral("light"));
    QVERIFY(session->waitSettled());
    QVERIFY(session->window().grab().save(out.filePath(QStringLiteral("driver__ai-chat__answer__light.png"))));
    session->setPalette(QStringLiteral("dark"));

    QStringList snacks;
    QObject::connect(OverlayHost::of(&session->root())->snackBars(), &SnackBarQueue::shown,
                     [&snacks](const QString& text) { snacks << text; });
    QTest::mouseClick(chat->findChild<QAbstractButton*>(QStringLiteral("chatUseful")), Qt::LeftButton);
    QVERIFY(DemoSession::waitUntil([&] {
        return snacks.contains(QStringLiteral("感谢反馈，已记住这个回答 👍"))
               && session->server()->count("POST", QStringLiteral("/api/kb/feedback/%1").arg(*answer.chatLogId)) == 1;
    }));
}

VARDELO_TEST_MAIN(AssistantDemoTest)
#include "assistant_demo_test.moc"
