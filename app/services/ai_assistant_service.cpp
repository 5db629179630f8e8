#include "services/ai_assistant_service.h"

#include "services/api_response_parser.h"
#include "services/http_client.h"
#include "utils/json_read.h"

#include <QStringDecoder>
#include <memory>
#include <nlohmann/json.hpp>

StreamEvent StreamEvent::meta(QList<ChatSource> sources)
{
    StreamEvent e(Type::Meta);
    e.sources = std::move(sources);
    return e;
}

StreamEvent StreamEvent::ofToken(QString token)
{
    StreamEvent e(Type::Token);
    e.token = std::move(token);
    return e;
}

StreamEvent StreamEvent::done(bool aborted, std::optional<qint64> chatLogId)
{
    StreamEvent e(Type::Done);
    e.aborted = aborted;
    e.chatLogId = chatLogId;
    return e;
}

StreamEvent StreamEvent::error(QString message)
{
    StreamEvent e(Type::Error);
    e.message = std::move(message);
    return e;
}

// Named, not anonymous: the reader is held by the chat coroutine's frame.
namespace aichat {

// Cuts the answer body into events: blocks end with a blank line, each block names its event
// in an "event:" line and carries a JSON object in a "data:" line.
class EventStreamReader {
public:
    // The events of the blocks this piece of the body completes.
    QList<StreamEvent> feed(const QByteArray& piece)
    {
        // One decoder for the whole body: a character cut between two pieces is joined again.
        QString text = m_decoder.decode(piece);
        if (!text.isEmpty()) {
            // Lines may end with "\r\n" or a lone "\r" as well; the two halves of a "\r\n" may
            // come in different pieces.
            if (m_afterCarriageReturn && text.startsWith(QLatin1Char('\n')))
                text.remove(0, 1);
            m_afterCarriageReturn = text.endsWith(QLatin1Char('\r'));
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            m_buffer += text;
        }
        QList<StreamEvent> events;
        qsizetype cut;
        while ((cut = m_buffer.indexOf(QLatin1String("\n\n"))) >= 0) {
            const QString block = m_buffer.left(cut);
            m_buffer.remove(0, cut + 2);
            if (std::optional<StreamEvent> event = eventOf(block))
                events << std::move(*event);
        }
        return events;
    }

private:
    // A block that cannot be used gives nothing, without a trace.
    static std::optional<StreamEvent> eventOf(const QString& block)
    {
        std::optional<QString> name;
        std::optional<QString> data;
        for (const QString& line : block.split(QLatin1Char('\n'))) {
            // A later line of the same kind replaces the earlier one.
            if (line.startsWith(QLatin1String("event:")))
                name = line.mid(6).trimmed();
            else if (line.startsWith(QLatin1String("data:")))
                data = line.mid(5).trimmed();
        }
        if (!name || !data)
            return std::nullopt;
        const Json json = jr::tryParse(data->toUtf8());
        if (!json.is_object())
            return std::nullopt;
        if (*name == u"meta")
            return metaOf(json);
        if (*name == u"token") {
            const std::optional<std::optional<QString>> token = optionalText(json, "token");
            return token ? std::optional(StreamEvent::ofToken(token->value_or(QString()))) : std::nullopt;
        }
        if (*name == u"done")
            return doneOf(json);
        if (*name == u"error") {
            const std::optional<std::optional<QString>> msg = optionalText(json, "msg");
            return msg ? std::optional(StreamEvent::error(msg->value_or(QStringLiteral("流式生成失败"))))
                       : std::nullopt;
        }
        return std::nullopt;
    }

    // The outer optional is empty when the value is there but not a text.
    static std::optional<std::optional<QString>> optionalText(const Json& obj, const char* key)
    {
        const Json* v = jr::member(obj, key);
        if (!v || v->is_null())
            return std::optional<QString>();
        if (!v->is_string())
            return std::nullopt;
        return std::optional<QString>(jr::qstr(v->get_ref<const std::string&>()));
    }

    static std::optional<StreamEvent> metaOf(const Json& json)
    {
        QList<ChatSource> sources;
        if (const Json* list = jr::member(json, "sources"); list && !list->is_null()) {
            if (!list->is_array())
                return std::nullopt;
            for (const Json& source : *list) {
                if (!source.is_object())
                    return std::nullopt;
                sources << jr::toVariant(source).toMap();
            }
        }
        // Read only for their types: neither goes further.
        if (!optionalText(json, "intent"))
            return std::nullopt;
        if (const Json* query = jr::member(json, "dataQuery"); query && !query->is_null() && !query->is_object())
            return std::nullopt;
        return StreamEvent::meta(std::move(sources));
    }

    static std::optional<StreamEvent> doneOf(const Json& json)
    {
        std::optional<qint64> id;
        try {
            id = jr::readIntTruncating(json, "chat_log_id");
        } catch (const std::exception&) {
            return std::nullopt;
        }
        return StreamEvent::done(jr::isTrue(json, "aborted"), id);
    }

    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_buffer;
    bool m_afterCarriageReturn = false;
};

} // namespace aichat

QCoro::Task<HotQuestionList> AiAssistantService::getHotQuestions()
{
    HttpConnection::Request r;
    r.path = QStringLiteral("/kb/hot-questions");
    r.query = {{QStringLiteral("limit"), QStringLiteral("8")}, {QStringLiteral("period"), QStringLiteral("week")}};
    std::optional<HttpConnection::Answer> answer;
    try {
        answer = co_await m_http->sharedConnection().send(std::move(r));
    } catch (const std::exception&) {
        // Nothing is shown: the welcome view simply stays empty.
    }
    if (!answer || answer->status < 200 || answer->status > 299)
        co_return HotQuestionList();
    const Json body = jr::tryParse(answer->body);
    const Json* code = jr::member(body, "code");
    if (!code || !code->is_number() || code->get<double>() != 200.0)
        co_return HotQuestionList();
    HotQuestionList out;
    if (const Json* data = jr::member(body, "data"); data && !data->is_null()) {
        if (!data->is_array())
            co_return HotQuestionList();
        for (const Json& question : *data) {
            if (!question.is_object())
                co_return HotQuestionList();
            out << jr::toVariant(question).toMap();
        }
    }
    co_return out;
}

QCoro::Task<void> AiAssistantService::chatStream(QString question, QList<ChatTurn> history, CancelToken cancel,
                                                 EventHandler onEvent)
{
    Json turns = Json::array();
    for (const ChatTurn& turn : history)
        turns.push_back(Json{{"role", jr::utf8(turn.role)}, {"content", jr::utf8(turn.content)}});
    Json body = Json::object();
    body["question"] = jr::utf8(question);
    body["history"] = std::move(turns);
    body["stream"] = true;

    // The request's own token: the caller's fires it, and so does a listener that stops reading.
    CancelToken request;
    QObject link;
    QObject::connect(cancel.signal(), &CancelSignal::fired, &link, [request] { request.cancel(); });
    if (cancel.isCancelled())
        request.cancel();

    auto reader = std::make_shared<aichat::EventStreamReader>();
    auto stopped = std::make_shared<bool>(false);
    HttpConnection::Request r;
    r.method = "POST";
    r.path = QStringLiteral("/kb/chat");
    r.body = jr::dump(body);
    r.cancel = request;
    r.onData = [reader, stopped, onEvent, request](const QByteArray& piece) {
        if (*stopped)
            return;
        for (const StreamEvent& event : reader->feed(piece)) {
            if (request.isCancelled())
                return;
            if (!onEvent(event)) {
                *stopped = true;
                request.cancel();
                return;
            }
        }
    };

    std::optional<HttpConnection::Answer> answer;
    std::exception_ptr failure;
    try {
        answer = co_await m_http->sharedConnection().send(std::move(r));
    } catch (...) {
        failure = std::current_exception();
    }
    // The abort of a listener that stopped is ours, not a failure.
    if (*stopped)
        co_return;
    if (failure)
        std::rethrow_exception(failure);
    // A refusal in the server's envelope comes back as an answer: none of it was read as events.
    if (answer->status < 200 || answer->status > 299) {
        const Json refusal = jr::tryParse(answer->body);
        const std::optional<QString> msg = parseStringMsg(jr::member(refusal, "msg"));
        throw TransportError(TransportKind::BadResponse,
                             msg ? *msg : TransportError::kindMessage(TransportKind::BadResponse, answer->status),
                             answer->status, answer->body, answer->headers);
    }
}

QCoro::Task<void> AiAssistantService::submitFeedback(qint64 chatLogId, QString feedback)
{
    HttpConnection::Request r;
    r.method = "POST";
    r.path = QStringLiteral("/kb/feedback/%1").arg(chatLogId);
    Json body = Json::object();
    body["feedback"] = jr::utf8(feedback);
    r.body = jr::dump(body);
    try {
        co_await m_http->sharedConnection().send(std::move(r));
    } catch (const std::exception&) {
        // Feedback is a courtesy: its failure changes nothing for the user.
    }
}
