// The AI assistant's knowledge base (assistant.json): the week's hot questions, open to anyone
// (the program asks for them before anyone signs in), a few answers each chosen by keywords of
// the question (the first answer one of whose keywords the question holds; the fallback, which
// says what it can answer, otherwise), streamed as the server does: its sources, its Markdown
// in a few pieces a moment apart, then done with a chat log id of its own. Feedback is taken
// and forgotten.
#include "demo_core.h"

#include <stdexcept>

using namespace demo;

namespace {

class DemoAssistant final : public DemoFeature {
public:
    DJson hotQuestions = DJson::array();
    DJson answers = DJson::array();
    DJson fallback = DJson::object();
    int pauseMs = 0;
    qint64 nextChatLogId = 1;

    const DJson& answerTo(const QString& question) const
    {
        for (const DJson& a : answers)
            for (const DJson& keyword : a.value("keywords", DJson::array()))
                if (keyword.is_string() && question.contains(QString::fromStdString(keyword.get<std::string>())))
                    return a;
        return fallback;
    }
};

bool isAnswer(const DJson& a)
{
    return a.is_object() && a.value("pieces", DJson()).is_array() && a.value("sources", DJson()).is_array();
}

QByteArray demoEventBlock(const char* event, const DJson& data)
{
    return QByteArray("event: ") + event + "\ndata: " + QByteArray::fromStdString(data.dump()) + "\n\n";
}

} // namespace

std::shared_ptr<DemoFeature> makeAssistantDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoAssistant>();
    const DJson data = core.loadData(QStringLiteral("assistant.json"));
    feature->hotQuestions = data.value("hot_questions", DJson::array());
    feature->answers = data.value("answers", DJson::array());
    feature->fallback = data.value("fallback", DJson::object());
    bool answersRead = feature->answers.is_array() && isAnswer(feature->fallback);
    for (const DJson& a : answersRead ? feature->answers : DJson::array())
        answersRead = answersRead && isAnswer(a) && a.value("keywords", DJson()).is_array();
    if (!feature->hotQuestions.is_array() || !answersRead)
        throw std::runtime_error(
            "demo data: assistant.json must hold hot_questions, answers with keywords and a fallback, each with sources and pieces");
    feature->pauseMs = int(integer(data, "pause_ms"));
    feature->nextChatLogId = integer(data, "chat_log_id");

    std::weak_ptr<DemoAssistant> weak = feature;
    core.publicRoute("GET", QStringLiteral("/kb/hot-questions"), [weak](const DJson*, const FakeRequest& req) {
        auto self = weak.lock();
        DJson list = DJson::array();
        const qint64 limit = req.queryValue(QStringLiteral("limit")).toLongLong();
        if (self)
            for (const DJson& q : self->hotQuestions)
                if (limit <= 0 || qint64(list.size()) < limit)
                    list.push_back(q);
        return envelope(list);
    });
    core.route("POST", QStringLiteral("/kb/chat"), [weak](const DJson&, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        const DJson& a = self->answerTo(text(bodyOf(req), "question"));
        const int pause = self->pauseMs;
        QList<FakeChunk> chunks;
        chunks.append({demoEventBlock("meta", DJson{{"sources", a.value("sources", DJson::array())},
                                                    {"intent", "knowledge"}}),
                       0});
        for (const DJson& piece : a["pieces"])
            chunks.append({demoEventBlock("token", DJson{{"token", piece}}), pause});
        chunks.append({demoEventBlock("done", DJson{{"aborted", false}, {"chat_log_id", self->nextChatLogId++}}), pause});
        return FakeResponse::stream(chunks);
    });
    core.route("POST", QStringLiteral("/kb/feedback/*"), [](const DJson&, const FakeRequest&) { return envelope(nullptr); });
    return feature;
}
