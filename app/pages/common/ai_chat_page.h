#pragma once
// pages/common/ holds this page alone, the AI chat that every role reaches from the assistant
// button. The full-screen chat with the AI assistant: the bar titled "缇波" with its back arrow, and
// the conversation. Every opening starts a new conversation.
#include "app_export.h"
#include "navigation/router.h"
#include "services/ai_assistant_service.h"

#include <QWidget>

class AiAssistantChat;

class APP_EXPORT AiChatPage : public QWidget {
    Q_OBJECT
public:
    explicit AiChatPage(const PageContext& ctx, QWidget* parent = nullptr);

    // The hot questions a push carried: a list of maps (as a QVariantList or the list type);
    // anything else gives none.
    static HotQuestionList hotQuestionsOf(const QVariant& extra);

    AiAssistantChat* chat() const { return m_chat; }

private:
    AiAssistantChat* m_chat;
};
