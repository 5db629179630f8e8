#pragma once
// Shared by the assistant tests: an app context and store on the fake server (sign-in through
// the server), and the chat page opened on the root, signed in, with the hot questions given.
#include "app.h"
#include "config/app_theme.h"
#include "core/app_context.h"
#include "pages/common/ai_chat_page.h"
#include "providers/auth_provider.h"
#include "services/ai_assistant_service.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "widgets/ai_assistant_chat.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace assistanttest {

struct ServiceWorld {
    FakeServer server;
    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<Store> store;

    explicit ServiceWorld(HttpTimeouts timeouts = {5000, 5000, 5000})
    {
        AppContext::Options o;
        o.apiHost = server.origin();
        o.dataDir = dir.path();
        o.secureStorage = &platform.secureStorage;
        o.platform = &platform.platform;
        o.timeouts = timeouts;
        o.retryDelayUnitMs = 1;
        app = std::make_unique<AppContext>(o);
        store = std::make_unique<Store>(app.get());
    }
    virtual ~ServiceWorld()
    {
        testsupport::finishRequests(*app);
        store.reset();
        app.reset();
    }

    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
    {
        return server.waitFor(condition, timeoutMs);
    }
    // Signs in through the server as a driver with the token "tok-7".
    bool signIn()
    {
        server.on("POST", QStringLiteral("/api/auth/login"),
                  FakeResponse::json(R"({"code":200,"data":{"token":"tok-7","user":{"id":7,"name":"张师傅",)"
                                     R"("phone":"13800000001","role":"driver"}}})"));
        if (!waitUntil([&] { return !store->read(authProvider).state().isLoading; }))
            return false;
        QCoro::waitFor(store->read(authProvider).login(QStringLiteral("13800000001"), QStringLiteral("pw")));
        return store->read(authProvider).state().isLoggedIn;
    }
    void signOut() { QCoro::waitFor(store->read(authProvider).logout()); }
};

// Five hot questions, the last two without a count.
inline HotQuestionList fiveHotQuestions()
{
    HotQuestionList list;
    const QList<QPair<QString, int>> rows = {{QStringLiteral("矿用卡车出车前要检查哪些项目？"), 42},
                                             {QStringLiteral("报修工单提交后多久会有人接单？"), 35},
                                             {QStringLiteral("轮胎气压不足时应该怎么处理？"), 27},
                                             {QStringLiteral("夜间停放车辆有哪些安全要求？"), -1},
                                             {QStringLiteral("工程机械申请需要提前几天提交？"), -1}};
    for (const auto& [question, count] : rows) {
        HotQuestion q{{QStringLiteral("question"), question}};
        if (count >= 0)
            q.insert(QStringLiteral("count_week"), count);
        list << q;
    }
    return list;
}

// One server-sent block.
inline QByteArray block(const char* event, const QByteArray& data)
{
    return QByteArray("event: ") + event + "\ndata: " + data + "\n\n";
}
inline QByteArray tokenBlock(const QString& token)
{
    return block("token", R"({"token":")" + token.toUtf8() + R"("})");
}

// The chat page on the root, signed in as a driver.
struct ChatWorld : ServiceWorld {
    std::unique_ptr<VardeloApp> root;
    QStringList snacks;

    explicit ChatWorld(HttpTimeouts timeouts = {5000, 5000, 5000}) : ServiceWorld(timeouts)
    {
        applyAppTheme();
        VardeloAppOptions options;
        auto placeholder = [](const PageContext&) -> QWidget* { return new QWidget; };
        options.routes = {RouteDef::page(QStringLiteral("/login"), placeholder),
                          RouteDef::page(QStringLiteral("/home"), placeholder),
                          RouteDef::page(QStringLiteral("/ai-chat"),
                                         [](const PageContext& ctx) -> QWidget* { return new AiChatPage(ctx); })};
        root = std::make_unique<VardeloApp>(*store, options);
        root->resize(900, 700);
        root->show();
        QObject::connect(OverlayHost::of(root.get())->snackBars(), &SnackBarQueue::shown,
                         [this](const QString& text) { snacks << text; });
    }
    ~ChatWorld() override
    {
        testsupport::finishRequests(root.get());
        root.reset();
    }

    // Signed in, the chat pushed above home with these hot questions (as the button pushes it).
    bool open(const HotQuestionList& hot = {})
    {
        if (!signIn() || !waitUntil([&] { return root->router()->location() == u"/home"; }))
            return false;
        root->router()->push(QStringLiteral("/ai-chat"), QVariant::fromValue(hot));
        return waitUntil([&] { return chat() && chat()->isVisible(); });
    }

    // Back to the page below, the chat destroyed as the main loop would.
    bool close()
    {
        QTest::mouseClick(page()->findChild<QAbstractButton*>(QStringLiteral("appBarBack")), Qt::LeftButton);
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !page();
        });
    }

    // As open(), on a machine whose recogniser is there: the microphone shows.
    bool openWithVoice()
    {
        platform.speechRecognition.availableAnswer = true;
        return open() && waitUntil([&] { return chat()->speechAvailable(); });
    }

    AiChatPage* page() const { return root->findChild<AiChatPage*>(); }
    AiAssistantChat* chat() const { return page() ? page()->chat() : nullptr; }
    QLineEdit* input() const { return chat()->input(); }
    QAbstractButton* button(const char* name) const
    {
        return chat()->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    // The buttons of that name under each answer, in the order of the answers.
    QList<QAbstractButton*> answerButtons(const char* name) const
    {
        QList<QAbstractButton*> out;
        for (QWidget* row : chat()->findChildren<QWidget*>(QStringLiteral("chatAnswer")))
            if (auto* b = row->findChild<QAbstractButton*>(QString::fromLatin1(name)))
                out << b;
        return out;
    }

    // Puts the question into the field (QTest types Latin-1 only) and presses Enter.
    void ask(const QString& question)
    {
        input()->setFocus();
        input()->setText(question);
        QTest::keyClick(input(), Qt::Key_Return);
    }
    QString lastAnswer() const
    {
        const auto& messages = chat()->messages();
        return messages.isEmpty() ? QString() : messages.last().content;
    }
    bool answerDone() const
    {
        const auto& messages = chat()->messages();
        return !messages.isEmpty() && !messages.last().streaming && !chat()->isStreaming();
    }
    int chats() const { return server.count("POST", QStringLiteral("/api/kb/chat")); }
    QList<FakeRequest> feedbacks() const
    {
        QList<FakeRequest> out;
        for (const FakeRequest& r : server.requests())
            if (r.path.startsWith(u"/api/kb/feedback/"))
                out << r;
        return out;
    }
};

} // namespace assistanttest
