#pragma once
// The conversation with the AI assistant "缇波": a welcome view with the hot questions, the
// questions and their streamed answers (Markdown), a stop button, the sources of an answer,
// feedback, reading an answer aloud and voice input. Every chat starts a new conversation;
// nothing of it is kept. Closing it aborts a running answer and stops what it reads aloud.
#include "app_export.h"
#include "services/ai_assistant_service.h"
#include "services/cancel_token.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class Store;
class QLineEdit;
class QPropertyAnimation;
class QScrollArea;
class QVBoxLayout;
class SpeechRecognition;
class TextToSpeech;

namespace aichat_ui {
class ChatMessageRow;
class MicButton;
class SendButton;
} // namespace aichat_ui

class APP_EXPORT AiAssistantChat : public QWidget {
    Q_OBJECT
public:
    // While an answer streams its bubble is repainted at most this often (after a meta event,
    // and for the final text, at once).
    static constexpr qint64 kRepaintEveryMs = 80;
    // The widest a bubble grows, as a share of the window's width.
    static constexpr double kBubbleShare = 0.72;
    // The stop marker after a stopped answer.
    static inline const QString kStoppedMarker = QStringLiteral("\n\n_(已停止)_");
    // After the text of an answer that broke off (an error, a time-out, a stream without "done").
    static inline const QString kCutOffMarker = QStringLiteral("\n\n_（回答中断）_");

    // One entry of the message list; replaced whole when it changes.
    struct ChatMessage {
        ChatMessage(QString role, QString content, QList<ChatSource> sources = {}, bool streaming = false,
                    std::optional<qint64> chatLogId = std::nullopt);
        QString role; // "user" or "assistant"
        QString content;
        QList<ChatSource> sources;
        bool streaming = false;
        std::optional<qint64> chatLogId;
    };

    // The store gives the assistant's service and the platform's voice facilities.
    AiAssistantChat(Store& store, HotQuestionList hotQuestions, QWidget* parent = nullptr);
    ~AiAssistantChat() override;

    const QList<ChatMessage>& messages() const { return m_messages; }
    const QList<ChatTurn>& history() const { return m_history; }
    bool isStreaming() const { return m_streaming; }
    bool isSpeaking() const { return m_speaking; }
    bool isListening() const { return m_listening; }
    bool speechAvailable() const { return m_speechAvailable; }
    QLineEdit* input() const { return m_input; }

    // The text read aloud for an answer: without asterisks, heading marks, brackets and table
    // rules, each vertical bar read as a full-width comma.
    static QString speechText(const QString& content);

private:
    struct AnswerProgress;

    void buildInputArea(QVBoxLayout* column);
    void buildWelcome();
    void appendMessage(ChatMessage message);
    void replaceMessage(int index, ChatMessage message);
    void updateBubbleWidths();
    void updateInputArea();
    void setStreaming(bool streaming);
    void setSpeaking(bool speaking);
    void setListening(bool listening);

    void sendMessage();
    void stopGeneration();
    void scrollToBottom();
    void tapHotQuestion(const QString& question);
    void submitFeedback(int index, const QString& feedback);
    void speak(const QString& content);
    void showSources(int index);
    void startListening();
    void stopListening();
    void voiceResult(int listening, const QString& words, bool isFinal);
    void handleVoiceText(const QString& text);
    void flushPendingVoice();
    void finishAnswer(int index, const AnswerProgress& answer);

    // Gone or closing: nothing may be painted any more.
    static bool gone(const QPointer<AiAssistantChat>& self) { return !self || self->m_closing; }
    static void flush(const QPointer<AiAssistantChat>& self, const std::shared_ptr<AnswerProgress>& answer, int index,
                      bool force);
    static QCoro::Task<> answerSteps(QPointer<AiAssistantChat> self, AiAssistantService service, QString question,
                                     QList<ChatTurn> history, CancelToken token, int index);
    static QCoro::Task<> initSpeechSteps(QPointer<AiAssistantChat> self, SpeechRecognition* recogniser);
    static QCoro::Task<> startListeningSteps(QPointer<AiAssistantChat> self, SpeechRecognition* recogniser);
    static QCoro::Task<> speakSteps(QPointer<AiAssistantChat> self, TextToSpeech* engine, QString text);

    AiAssistantService m_service;
    HotQuestionList m_hotQuestions;
    SpeechRecognition* m_recogniser = nullptr;
    TextToSpeech* m_speech = nullptr;

    QList<ChatMessage> m_messages;
    QList<ChatTurn> m_history;
    bool m_listening = false;
    bool m_speaking = false;
    bool m_speechAvailable = false;
    bool m_streaming = false;
    int m_listenCounter = 0;
    bool m_voiceHandled = false;
    std::optional<QString> m_pendingVoice;
    std::optional<CancelToken> m_running;
    bool m_closing = false;

    QScrollArea* m_scroll = nullptr;
    QPointer<QPropertyAnimation> m_slide;
    QWidget* m_listContent = nullptr;
    QVBoxLayout* m_list = nullptr;
    QWidget* m_welcome = nullptr;
    QList<aichat_ui::ChatMessageRow*> m_rows;
    aichat_ui::MicButton* m_mic = nullptr;
    QLineEdit* m_input = nullptr;
    aichat_ui::SendButton* m_send = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
