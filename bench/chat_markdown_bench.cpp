// Re-rendering a streamed answer of Markdown (headings, lists, tables, quotes, code) at the
// width of a bubble in a 1280-wide window: what each repaint of the streaming answer costs,
// which must stay well under its 80 ms period and must not grow with the answer's length.
//   chat_markdown_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "widget_bench.h"
#include "widgets/ai_assistant_chat.h"
#include "widgets/chat_markdown_view.h"

namespace {

QString answerOf(int characters)
{
    const QString section = QStringLiteral(
        "## 第%1节 出车前检查\n\n"
        "按《矿用车辆日常检查规程》，出车前请逐项确认，**发现异常不得出车**，应在系统里报修：\n\n"
        "- **制动系统**：气压正常，制动踏板行程合适，驻车制动可靠\n"
        "- **轮胎**：无鼓包、割伤，胎压符合标准，螺母齐全紧固\n"
        "- **灯光与喇叭**：前照灯、转向灯、倒车报警工作正常\n\n"
        "| 项目 | 标准 | 周期 |\n|---|---|---|\n| 胎压 | 0.8–0.9 MPa | 每班 |\n| 机油 | 油尺两刻度线之间 | 每班 |\n\n"
        "> 夜间停放时请打开示廓灯，并在车后放置警示牌。\n\n"
        "检查记录填写示例：`点检表-制动-正常`。\n\n");
    QString text;
    for (int n = 1; text.size() < characters; ++n)
        text += section.arg(n);
    return text.left(characters);
}

const int kBubbleText = int(1280 * AiAssistantChat::kBubbleShare) - 28;

void BM_RerenderAnswer10k(benchmark::State& state)
{
    const QString answer = answerOf(10000);
    ChatMarkdownView view;
    view.setMaximumTextWidth(kBubbleText);
    view.show();
    int n = 0;
    for (auto _ : state) {
        // A new token each time, as while the answer streams; then the end of it painted, as the
        // chat scrolls there.
        view.setMarkdownText(answer + QString::number(n++));
        const QRect shown(0, std::max(0, view.height() - 700), view.width(), std::min(view.height(), 700));
        QImage frame = view.grab(shown).toImage();
        benchmark::DoNotOptimize(frame.bits());
    }
}

// One token more on an answer this long (the argument, in characters): the text rendered
// again as a repaint of the streaming answer does, without painting.
void BM_StreamToken(benchmark::State& state)
{
    const QString answer = answerOf(int(state.range(0)));
    ChatMarkdownView view;
    view.setMaximumTextWidth(kBubbleText);
    view.show();
    QString text = answer;
    view.setMarkdownText(text);
    int n = 0;
    for (auto _ : state) {
        text += QStringLiteral("字");
        view.setMarkdownText(text);
        // A few hundred tokens in, back to where the answer began (not timed).
        if (++n % 300 == 0) {
            state.PauseTiming();
            text = answer;
            view.setMarkdownText(QString());
            view.setMarkdownText(text);
            state.ResumeTiming();
        }
    }
}

} // namespace

BENCHMARK(BM_RerenderAnswer10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamToken)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    widgetbench::App app(argc, argv);
    return app.run();
}
