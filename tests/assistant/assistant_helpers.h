#pragma once
// Shared by the assistant tests: the answer's server-sent blocks, five hot questions, and the
// chat page in the shared page world, signed in as a driver.
#include "pages/common/ai_chat_page.h"
#include "services/ai_assistant_service.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "widgets/ai_assistant_chat.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace assistanttest {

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

// The chat page over an empty start page, signed in as a driver.
struct ChatWorld : testsupport::PageWorld {
    ChatWorld()
    {
        start({.role = QStringLiteral("driver"),
               .routes = {testsupport::pageRoute<AiChatPage>(QStringLiteral("/ai-chat"))},
               .size = {900, 700}});
    }

    // Signed in, the chat pushed with these hot questions (as the assistant button pushes it).
    bool open(const HotQuestionList& hot = {})
    {
        if (!signedIn())
            return false;
        router->push(QStringLiteral("/ai-chat"), QVariant::fromValue(hot));
        return waitUntil([&] { return chat() && chat()->isVisible(); }) && settle();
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

    AiChatPage* page() const { return window->findChild<AiChatPage*>(); }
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
