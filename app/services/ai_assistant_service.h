#pragma once
// The AI assistant's knowledge base on the REST server: the hot questions, one streamed chat
// answer as a sequence of events, and feedback on an answer. It talks to the client's shared
// connection directly: the token, the time-outs and the expired sign-in handling apply, but no
// envelope reading, idempotency key or offline queue, and the chat is never retried.
#include "app_export.h"
#include "services/cancel_token.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class HttpClient;

// A hot question as the server sent it, every key kept: "question" (shown by its text form) and
// "count_week" (how often it was asked this week).
using HotQuestion = QVariantMap;
using HotQuestionList = QList<HotQuestion>;
// A source of an answer: "file", "chapter", "preview".
using ChatSource = QVariantMap;

// One earlier turn of the conversation, sent back with each question.
struct APP_EXPORT ChatTurn {
    // Not an aggregate: lists of turns are handed to coroutines.
    ChatTurn(QString role, QString content) : role(std::move(role)), content(std::move(content)) {}
    QString role; // "user" or "assistant"
    QString content;
    bool operator==(const ChatTurn&) const = default;
};

// One event of a streamed answer, made by one of the four named constructors (the token's is
// ofToken: `token` is its field).
class APP_EXPORT StreamEvent {
public:
    enum class Type { Meta, Token, Done, Error };

    static StreamEvent meta(QList<ChatSource> sources);
    static StreamEvent ofToken(QString token);
    static StreamEvent done(bool aborted, std::optional<qint64> chatLogId);
    static StreamEvent error(QString message);

    Type type;
    QString token;             // token
    QList<ChatSource> sources; // meta
    QString message;           // error
    bool aborted = false;      // done
    std::optional<qint64> chatLogId; // done

private:
    explicit StreamEvent(Type t) : type(t) {}
};

class APP_EXPORT AiAssistantService {
public:
    // Gets each event of an answer as it arrives, in order; false stops the reading.
    using EventHandler = std::function<bool(const StreamEvent&)>;

    explicit AiAssistantService(HttpClient& http) : m_http(&http) {}

    // GET "/kb/hot-questions" (the week's first eight). Never fails: any failure, and any body
    // whose "code" is not exactly 200, gives an empty list.
    QCoro::Task<HotQuestionList> getHotQuestions();

    // POST "/kb/chat" with the question, the history (ending with this question) and stream true,
    // handing each event of the answer to `onEvent` as its block is complete. Done and error
    // events do not end the reading; the task completes when the body ends, or quietly as soon as
    // `onEvent` returns false (the request is then aborted). A failed request or body, a status
    // outside 200-299 (none of its body read as events) and a cancel through `cancel` are thrown
    // as TransportError.
    QCoro::Task<void> chatStream(QString question, QList<ChatTurn> history, CancelToken cancel,
                                 EventHandler onEvent);

    // POST "/kb/feedback/<id>" with {"feedback": feedback}. The answer is not read and every
    // failure is swallowed.
    QCoro::Task<void> submitFeedback(qint64 chatLogId, QString feedback);

private:
    HttpClient* m_http;
};
