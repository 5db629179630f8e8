// The AI assistant's knowledge base (assistant.json): the week's hot questions, open to anyone
// (the program asks for them before anyone signs in), one canned answer streamed for any
// question (its sources, its Markdown in a few pieces a moment apart, then done with a chat log
// id of its own), and feedback, taken and forgotten.
#include "demo_core.h"

#include <stdexcept>

using namespace demo;

namespace {

class DemoAssistant final : public DemoFeature {
public:
    DJson hotQuestions = DJson::array();
    DJson answer = DJson::object();
    qint64 nextChatLogId = 1;
};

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
    feature->answer = data.value("answer", DJson::object());
    if (!feature->hotQuestions.is_array() || !feature->answer.is_object()
        || !feature->answer.value("pieces", DJson()).is_array())
        throw std::runtime_error("demo data: assistant.json must hold hot_questions and an answer with pieces");
    feature->nextChatLogId = integer(feature->answer, "chat_log_id");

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
    core.route("POST", QStringLiteral("/kb/chat"), [weak](const DJson&, const FakeRequest&) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        const DJson& a = self->answer;
        const int pause = int(integer(a, "pause_ms"));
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
