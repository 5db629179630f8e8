// The chat page against the fake server: the welcome view, sending and stopping, what each way
// an answer can end shows, the history sent with a second question, repainting while a stream
// arrives, feedback, the sources, reading aloud, voice input through a fake recogniser, closing
// mid-answer, and the route's hot questions. Renders the welcome view and a finished answer.
#include "assistant/assistant_helpers.h"

#include "theme/app_theme.h"
#include "core/clock.h"
#include "support/snacks.h"
#include "utils/json_read.h"
#include "widgets/chat_markdown_view.h"
#include "widgets/ui/dialogs.h"

#include <QClipboard>
#include <QAccessible>
#include <QDesktopServices>
#include <QImage>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <nlohmann/json.hpp>

using namespace assistanttest;

// Lets a FakeResponse be a column of howAnAnswerEnds_data(), whose values are stored by meta type.
// The macro has to stand outside any namespace, hence its place above the anonymous one.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

const QString kChatPath = QStringLiteral("/api/kb/chat");

// Searches the whole tree below root and takes hidden labels too. No match gives an empty list, so
// comparing with a one-element list also proves that there is exactly one such label.
QStringList labelTexts(QWidget* root, const QString& name)
{
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>(name))
        out << l->text();
    return out;
}

// An answer streamed in the given pieces, the last one a done with this chat log id.
FakeResponse answerStream(const QList<QByteArray>& blocks)
{
    // The first block goes out at once, each later one after a delay of 15, so three blocks give
    // 0, 15, 15. The blocks are sent as they are and nothing is added at the end: a caller that
    // leaves out the done block gets an answer that breaks off.
    QList<FakeChunk> chunks;
    for (const QByteArray& b : blocks)
        chunks.append({b, chunks.isEmpty() ? 0 : 15});
    return FakeResponse::stream(chunks);
}

// doneBlock(8, true) carries {"aborted":true,"chat_log_id":8}. The flag is written without quotes
// because the service takes the text "true" for not aborted.
QByteArray doneBlock(qint64 id, bool aborted = false)
{
    return block("done", QStringLiteral(R"({"aborted":%1,"chat_log_id":%2})")
                             .arg(aborted ? QStringLiteral("true") : QStringLiteral("false"))
                             .arg(id)
                             .toUtf8());
}

const QByteArray kTwoSources =
    block("meta", R"({"sources":[{"file":"矿用车辆日常检查规程.pdf","chapter":"第二章 出车前检查","preview":"驾驶员每班出车前应对制动、转向、轮胎、灯光进行检查。"},{"preview":"无名文件的摘录"}],"intent":"knowledge"})");

} // namespace

// The tests that work with the page open their own ChatWorld, with its own fake server, platform
// and list of snacks. routeExtra, speechText and streamedAnswerLooksAsSetAtOnce do without one, as
// they call static functions or build the view directly.
class AiChatPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void welcomeShowsFourHotQuestions();
    void noHotQuestionsNoGreeting();
    void routeExtra_data();
    void routeExtra();
    void enterWhileStreamingKeepsTheText();
    void stopBeforeTheFirstToken();
    void howAnAnswerEnds_data();
    void howAnAnswerEnds();
    void secondQuestionCarriesTheHistory();
    void repaintsAreThrottledButForcedAfterMeta();
    void lastTokensOfABurstArePaintedWithoutAFurtherToken();
    void markupInAnAnswerShowsAsWritten();
    void streamedAnswerLooksAsSetAtOnce_data();
    void streamedAnswerLooksAsSetAtOnce();
    void feedbackWithAndWithoutChatLogId();
    void sourcesDialog();
    void answerTextCanBeCopied();
    void speechText_data();
    void speechText();
    void readAloudIsOneFlagForEveryAnswer();
    void voiceInput();
    void twoFinalVoiceResultsWhileStreaming();
    void holdingTheMicrophone();
    void closingMidAnswerAbortsIt();
    void rendersWelcomeAndFinishedAnswer();
};

// Covers the welcome view from the cards to the first answer: what the cards say, how many there
// are, and that a tap on one sends its question the same way a typed one goes.
void AiChatPageTest::welcomeShowsFourHotQuestions()
{
    ChatWorld w;
    w.server.on("POST", kChatPath, answerStream({tokenBlock(QStringLiteral("好的")), doneBlock(1)}));
    QVERIFY(w.open(fiveHotQuestions()));
    QCOMPARE(labelTexts(w.chat(), QStringLiteral("chatGreeting")),
             QStringList{QStringLiteral("👋 你好师傅！缇波来了~\n　　　有什么可以帮你？")});
    QCOMPARE(labelTexts(w.chat(), QStringLiteral("chatHotCaption")), QStringList{QStringLiteral("热门问题")});
    const QList<QAbstractButton*> cards = w.chat()->findChildren<QAbstractButton*>(QStringLiteral("chatHotQuestion"));
    // The count is checked before at(1) and last() are used, since QCOMPARE leaves the test when
    // it fails.
    QCOMPARE(cards.size(), 4);
    QCOMPARE(cards.first()->accessibleDescription(), QStringLiteral("本周42次"));
    QCOMPARE(cards.last()->accessibleName(), QStringLiteral("夜间停放车辆有哪些安全要求？"));
    // A count of zero is still spoken, not left out.
    QCOMPARE(cards.last()->accessibleDescription(), QStringLiteral("本周0次"));

    // A tap asks the question; the greeting gives way to the conversation.
    QTest::mouseClick(cards.at(1), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.answerDone(); }));
    const Json body = jr::parse(w.server.requests("POST", kChatPath).first().body);
    // Taken from the body the server received, so it proves that the second card sent its own text
    // and not a neighbour's.
    QCOMPARE(jr::qstr(body["question"].get<std::string>()), QStringLiteral("报修工单提交后多久会有人接单？"));
    QWidget* welcome = w.chat()->findChild<QWidget*>(QStringLiteral("chatWelcome"));
    // The page may delete the welcome view or merely hide it; either is accepted.
    QVERIFY(!welcome || !welcome->isVisible());
    QCOMPARE(w.lastAnswer(), QStringLiteral("好的"));
}

void AiChatPageTest::noHotQuestionsNoGreeting()
{
    ChatWorld w;
    QVERIFY(w.open());
    // Without hot questions the welcome view is not built at all, greeting included, rather than
    // built and hidden.
    QVERIFY(!w.chat()->findChild<QWidget*>(QStringLiteral("chatWelcome")));
    QVERIFY(w.chat()->findChildren<QAbstractButton*>(QStringLiteral("chatHotQuestion")).isEmpty());
    QCOMPARE(w.input()->placeholderText(), QStringLiteral("输入问题..."));
    // No recogniser on this machine: no microphone.
    QVERIFY(!w.chat()->speechAvailable());
    // The button exists but stays hidden, so it can be looked up here and no layout depends on
    // whether there is a recogniser.
    QVERIFY(!w.button("chatMic")->isVisible());
    QCOMPARE(w.button("chatSend")->accessibleName(), QStringLiteral("发送"));
    QCOMPARE(w.page()->findChild<QLabel*>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("缇波"));
}

void AiChatPageTest::routeExtra_data()
{
    QTest::addColumn<QVariant>("extra");
    QTest::addColumn<int>("count");
    const QVariantMap one{{QStringLiteral("question"), QStringLiteral("怎么报修？")}};
    // The extra reaches the page as a QVariant, so the same questions can come as a plain list of
    // maps or, as in the next row, as the list type itself. Both must be understood.
    QTest::newRow("list of maps") << QVariant(QVariantList{one, one}) << 2;
    QTest::newRow("the list type") << QVariant::fromValue(HotQuestionList{one}) << 1;
    QTest::newRow("nothing") << QVariant() << 0;
    QTest::newRow("texts") << QVariant(QStringList{QStringLiteral("天气")}) << 0;
    // One element of the wrong type empties the whole list: the count is 0, not 1.
    QTest::newRow("a map among texts") << QVariant(QVariantList{one, QStringLiteral("天气")}) << 0;
}

void AiChatPageTest::routeExtra()
{
    QFETCH(QVariant, extra);
    QFETCH(int, count);
    // hotQuestionsOf() is static, so the conversion is checked without opening a page.
    QCOMPARE(AiChatPage::hotQuestionsOf(extra).size(), count);
}

void AiChatPageTest::enterWhileStreamingKeepsTheText()
{
    ChatWorld w;
    // The whole answer is held until the gate opens, so the page is certain to be still streaming
    // while the second question is typed.
    auto gate = FakeGate::create();
    w.server.on("POST", kChatPath, answerStream({tokenBlock(QStringLiteral("甲")), doneBlock(1)}).heldBy(gate));
    QVERIFY(w.open());
    w.ask(QStringLiteral("第一个问题"));
    // No wait is needed: the page counts as streaming as soon as the question is sent, before
    // anything comes back.
    QVERIFY(w.chat()->isStreaming());
    QCOMPARE(w.input()->text(), QString());
    // The same button sends and stops; its accessible name tells which of the two a click would do
    // now.
    QCOMPARE(w.button("chatSend")->accessibleName(), QStringLiteral("停止生成"));

    w.ask(QStringLiteral("第二个问题"));
    QCOMPARE(w.input()->text(), QStringLiteral("第二个问题"));
    // Two messages are the first question and its answer in progress. The second question has
    // added nothing.
    QCOMPARE(w.chat()->messages().size(), 2);
    gate->open();
    QVERIFY(w.waitUntil([&] { return w.answerDone(); }));
    // The text refused during the stream is not queued either: after the answer there has been one
    // request, and the text still waits in the field.
    QCOMPARE(w.chats(), 1);
    QCOMPARE(w.input()->text(), QStringLiteral("第二个问题"));
    QCOMPARE(w.button("chatSend")->accessibleName(), QStringLiteral("发送"));
}

void AiChatPageTest::stopBeforeTheFirstToken()
{
    ChatWorld w;
    w.server.on("POST", kChatPath, FakeResponse::hang());
    QVERIFY(w.open());
    w.ask(QStringLiteral("会停下吗？"));
    // Waits until the server has the request, so the click below stops one that is under way and
    // not one still to be sent.
    QVERIFY(w.waitUntil([&] { return w.chats() == 1; }));
    QVERIFY(w.chat()->findChild<QWidget*>(QStringLiteral("chatThinking")));
    QTest::mouseClick(w.button("chatSend"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.answerDone(); }));
    // With no token received the marker alone becomes the answer, so the bubble is not left empty.
    QCOMPARE(w.lastAnswer(), AiAssistantChat::kStoppedMarker);
    // The marker is Markdown, with underscores for emphasis that the view does not show. trimmed()
    // takes off any blank around it.
    QCOMPARE(w.chat()->findChild<ChatMarkdownView*>()->toPlainText().trimmed(), QStringLiteral("(已停止)"));
    // The marker also goes into the history, so the next question would send it to the server as
    // the assistant's turn.
    QCOMPARE(w.chat()->history().last(), ChatTurn(QStringLiteral("assistant"), AiAssistantChat::kStoppedMarker));

    // Without a chat log id there is nothing to give feedback on: no thumbs, reading aloud stays.
    QVERIFY(w.answerButtons("chatUseful").isEmpty());
    QVERIFY(w.answerButtons("chatNotUseful").isEmpty());
    QCOMPARE(w.answerButtons("chatSpeak").size(), 1);
    QVERIFY(w.feedbacks().isEmpty());
}

void AiChatPageTest::howAnAnswerEnds_data()
{
    // Each row is an answer, how long the client waits for data, and the text the bubble must end
    // with. The timeout is 300 in the two rows where the server falls silent and 5000 elsewhere,
    // so that no other row ends by it.
    QTest::addColumn<FakeResponse>("response");
    QTest::addColumn<int>("receiveTimeoutMs");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("thumbs"); // the answer came with a chat log id
    // The cut-off marker is added to what has arrived: the tokens 先 and 检查 give 先检查 followed by
    // the marker.
    const QString cutOff = QStringLiteral("先检查") + AiAssistantChat::kCutOffMarker;
    const QByteArray twoTokens = tokenBlock(QStringLiteral("先")) + tokenBlock(QStringLiteral("检查"));
    // With no token so far, the server's message becomes the answer itself.
    QTest::newRow("error event before any token")
        << answerStream({block("error", R"({"msg":"知识库维护中"})")}) << 5000 << QStringLiteral("知识库维护中") << false;
    // This text comes from the service, which puts it in when msg is missing.
    QTest::newRow("error event without msg")
        << answerStream({block("error", "{}")}) << 5000 << QStringLiteral("流式生成失败") << false;
    // An empty msg passes through the service unchanged, and the page then puts in its own,
    // shorter text. The two rows tell the two defaults apart.
    QTest::newRow("error event with an empty msg")
        << answerStream({block("error", R"({"msg":""})")}) << 5000 << QStringLiteral("生成失败") << false;
    // Once there are tokens they are worth more than the message: 中断 is not shown and the text
    // received is kept, with the marker.
    QTest::newRow("error event after tokens: cut off")
        << answerStream({twoTokens, block("error", R"({"msg":"中断"})")}) << 5000 << cutOff << false;
    // The server's msg is not shown for a failed request; the page has one fixed text for it, the
    // same as for silence before the first token.
    QTest::newRow("HTTP failure before any token")
        << FakeResponse::json(R"({"code":500,"msg":"内部错误"})", 500) << 5000 << QStringLiteral("网络异常，请稍后重试")
        << false;
    QTest::newRow("silence before any token") << FakeResponse::hang() << 300 << QStringLiteral("网络异常，请稍后重试")
                                              << false;
    // The done block sits behind a gate that nobody can open, so the wait for data runs out after
    // the two tokens.
    QTest::newRow("silence after tokens: cut off")
        << FakeResponse::stream({{twoTokens, 0}, {doneBlock(1), 0, FakeGate::create()}}) << 300 << cutOff << false;
    // An answer the server itself reports as aborted gets the stopped marker, not the cut-off one.
    // It has an id, so the thumbs are there.
    QTest::newRow("done with aborted set")
        << answerStream({twoTokens, doneBlock(8, true)}) << 5000 << QStringLiteral("先检查") + AiAssistantChat::kStoppedMarker
        << true;
    // The service would deliver the token after done, so it is the page that has to end the answer
    // at done and leave 多余 out.
    QTest::newRow("done, then more of the body")
        << answerStream({twoTokens, doneBlock(8), tokenBlock(QStringLiteral("多余"))}) << 5000 << QStringLiteral("先检查")
        << true;
    // A meta event alone is no answer: the body ends in good order but without token, error or
    // done.
    QTest::newRow("body ends without any event")
        << answerStream({block("meta", R"({"sources":[]})")}) << 5000 << QStringLiteral("生成失败") << false;
    // The end of the body is not taken for success. Only done completes an answer, so what has
    // arrived is marked as cut off.
    QTest::newRow("body ends after tokens without done: cut off") << answerStream({twoTokens}) << 5000 << cutOff << false;
}

// Runs each row through the same checks: the text shown, the text kept for the history, the
// waiting sign gone, and the thumbs present only with a chat log id.
void AiChatPageTest::howAnAnswerEnds()
{
    QFETCH(FakeResponse, response);
    QFETCH(int, receiveTimeoutMs);
    QFETCH(QString, shown);
    QFETCH(bool, thumbs);
    ChatWorld w;
    // Only the wait for the answer is cut short; connecting and sending keep their time.
    w.app->http().sharedConnection().timeouts.receiveMs = receiveTimeoutMs;
    w.server.on("POST", kChatPath, response);
    QVERIFY(w.open());
    w.ask(QStringLiteral("刹车异响怎么办？"));
    QVERIFY(w.waitUntil([&] { return w.answerDone(); }));
    // Compares the message's stored Markdown, markers included, and not the text as it is drawn.
    QCOMPARE(w.lastAnswer(), shown);
    // What is shown is what the next question sends back.
    QCOMPARE(w.chat()->history().last(), ChatTurn(QStringLiteral("assistant"), shown));
    // Whichever way the answer ended, the sign of waiting must not stay behind.
    QVERIFY(!w.chat()->findChild<QWidget*>(QStringLiteral("chatThinking")));
    QCOMPARE(w.answerButtons("chatUseful").size(), thumbs ? 1 : 0);
    QCOMPARE(w.answerButtons("chatNotUseful").size(), thumbs ? 1 : 0);
}

void AiChatPageTest::secondQuestionCarriesTheHistory()
{
    ChatWorld w;
    // The answers are handed out in order, one to each question.
    w.server.onSequence("POST", kChatPath,
                        {answerStream({tokenBlock(QStringLiteral("胎压")), tokenBlock(QStringLiteral("0.8MPa")), doneBlock(1)}),
                         answerStream({tokenBlock(QStringLiteral("好")), doneBlock(2)})});
    QVERIFY(w.open());
    // The blanks around the question are there to be trimmed; the history below has it without
    // them.
    w.ask(QStringLiteral("  胎压多少？ "));
    QVERIFY(w.waitUntil([&] { return w.answerDone(); }));
    w.ask(QStringLiteral("冬天呢？"));
    // The count is needed beside answerDone(), which could still be true from the first answer
    // before the second request is made.
    QVERIFY(w.waitUntil([&] { return w.chats() == 2 && w.answerDone(); }));
    const Json second = jr::parse(w.server.requests("POST", kChatPath).at(1).body);
    // The tokens 胎压 and 0.8MPa come back as one assistant turn, "胎压0.8MPa". The new question
    // stands both under "question" and as the last turn of the history.
    QCOMPARE(jr::dump(second),
             QByteArray(R"({"question":"冬天呢？","history":[{"role":"user","content":"胎压多少？"},)"
                        R"({"role":"assistant","content":"胎压0.8MPa"},{"role":"user","content":"冬天呢？"}],"stream":true})"));
    QCOMPARE(w.chat()->messages().size(), 4);
}

// With the clock standing still, a token right after the first paint waits; a meta event paints
// at once.
void AiChatPageTest::repaintsAreThrottledButForcedAfterMeta()
{
    ChatWorld w;
    // Two gates stop the stream at the points of interest: after the tokens, and after the meta
    // event but before done.
    const auto meta = FakeGate::create();
    const auto done = FakeGate::create();
    // Both tokens are in one chunk, so they reach the page together and 乙 falls within the repaint
    // period begun by 甲.
    w.server.on("POST", kChatPath,
                FakeResponse::stream({{tokenBlock(QStringLiteral("甲")) + tokenBlock(QStringLiteral("乙")), 0},
                                      {kTwoSources, 0, meta},
                                      {doneBlock(3), 0, done}}));
    QVERIFY(w.open());
    Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    // The clock is shared by the whole program. The guard sets it back even when a QVERIFY leaves
    // the test early, so later tests do not run with time standing still.
    const auto resetClock = qScopeGuard([] { Clock::reset(); });
    w.ask(QStringLiteral("问"));
    auto shown = [&]() -> QString {
        auto* view = w.chat()->findChild<ChatMarkdownView*>();
        return view ? view->markdownText() : QString();
    };
    QVERIFY(w.waitUntil([&] { return !shown().isEmpty(); }));
    // 乙 has arrived with 甲 but is not painted yet. This has to be compared right after the first
    // paint, because a held-back token is painted after a while even without another event, as the
    // next test shows.
    QCOMPARE(shown(), QStringLiteral("甲"));
    meta->open();
    // The clock has not moved, so by time alone no repaint would be due; the meta event brings 乙
    // onto the screen with it.
    QVERIFY(w.waitUntil([&] { return shown() == u"甲乙"; }));
    // The stream is still open, so it was not the end of the answer that caused the repaint.
    QVERIFY(w.chat()->isStreaming());
    done->open();
    QVERIFY(w.waitUntil([&] { return w.answerDone(); }));
    // Sources that come after the tokens are kept with the same message.
    QCOMPARE(w.chat()->messages().last().sources.size(), 2);
}

void AiChatPageTest::lastTokensOfABurstArePaintedWithoutAFurtherToken()
{
    ChatWorld w;
    // A burst, then the server thinks (its last piece never comes).
    w.server.on("POST", kChatPath,
                FakeResponse::stream({{tokenBlock(QStringLiteral("甲")), 0},
                                      {tokenBlock(QStringLiteral("乙")) + tokenBlock(QStringLiteral("丙")), 20},
                                      {doneBlock(3), 0, FakeGate::create()}}));
    QVERIFY(w.open());
    // Time stands still: every token after the first falls within the repaint period.
    Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    // Undoes the frozen clock however the test ends.
    const auto resetClock = qScopeGuard([] { Clock::reset(); });
    w.ask(QStringLiteral("问"));
    auto shown = [&]() -> QString {
        auto* view = w.chat()->findChild<ChatMarkdownView*>();
        return view ? view->markdownText() : QString();
    };
    // No further event comes and the clock never reaches the next period. 乙 and 丙 can appear only
    // through a repaint the page has set up for later by itself.
    QVERIFY(w.waitUntil([&] { return shown() == u"甲乙丙"; }));
    QVERIFY(w.chat()->isStreaming());
    // The answer would never finish, so the test closes the page in the middle of it.
    QVERIFY(w.close());
}

// Receives what a click on a link would open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // setUrlHandler() finds this slot by its name, given as the text "open", so renaming it here
    // alone would leave the handler without a target.
    void open(const QUrl& url) { urls << url; }
};

void AiChatPageTest::markupInAnAnswerShowsAsWritten()
{
    ChatWorld w;
    // The picture lies on the fake server, so an attempt to load it would show up among the
    // counted requests.
    const QString picture = w.server.origin() + QStringLiteral("/big.png");
    // The doubled backslashes leave \n and \" in the text, which are JSON escapes: they become
    // line breaks and quotes when the token is parsed. The checks below therefore look for plain
    // quotes.
    const QString answer = QStringLiteral("[链接](http://example.invalid/go) <b>演示标记</b> a<b 且 c>d\\n\\n"
                                          "<img src=\\\"%1\\\" width=\\\"9000\\\">\\n\\n"
                                          "![示意图](%1) ![本机文件](file:///etc/hostname)")
                               .arg(picture);
    w.server.on("POST", kChatPath, answerStream({tokenBlock(answer), doneBlock(4)}));
    QVERIFY(w.open());
    w.ask(QStringLiteral("问"));
    QVERIFY(w.waitUntil([&] { return w.answerDone(); }));
    auto* view = w.chat()->findChild<ChatMarkdownView*>();
    QVERIFY(view);
    const QString text = view->toPlainText();
    // Markup character for character; pictures as their text, none drawn.
    QVERIFY2(text.contains(QStringLiteral("<b>演示标记</b> a<b 且 c>d")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("<img src=\"%1\" width=\"9000\">").arg(picture)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("示意图 本机文件")), qPrintable(text));
    // Qt's text documents hold U+FFFC in the place of an image, so its absence shows that no
    // picture was put into the text.
    QVERIFY(!text.contains(QChar::ObjectReplacementCharacter));
    // A picture laid out 9000 wide or the tag's own size would make the bubble grow; a few lines
    // of text stay well below this.
    QVERIFY(view->height() < 200);
    // Nothing was fetched, not even for measuring.
    QCOMPARE(w.server.count("GET", QStringLiteral("/big.png")), 0);

    // A click on the link opens nothing.
    OpenedUrls opened;
    // Catches whatever would be opened through Qt, for each scheme used in the answer and https
    // besides, instead of letting the desktop open it.
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    // The handlers are set for the whole program and point at a local object. The guard is
    // declared after `opened`, so it runs before that object is destroyed.
    const auto unset = qScopeGuard([] {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    });
    // Six pixels in and half a line down is the start of the first line, where the link's text
    // stands.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(6, view->fontMetrics().height() / 2));
    QCoreApplication::processEvents();
    QVERIFY(opened.urls.isEmpty());
    // The app's own launcher is the second way out, so it is checked as well as Qt's.
    QVERIFY(w.platform.urlLauncher.launched.isEmpty());
}

void AiChatPageTest::streamedAnswerLooksAsSetAtOnce_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("tokenLength");
    QString sections;
    // Sections are added until the text has at least 12000 characters. %1 stands in the heading
    // and in the code at the end, so every section differs from the others.
    for (int n = 1; sections.size() < 12000; ++n)
        sections += QStringLiteral("## 第%1节 出车前检查\n\n按规程逐项确认，**发现异常不得出车**：\n\n"
                                   "- **制动**：气压正常\n- **轮胎**：无鼓包\n\n"
                                   "| 项目 | 标准 |\n|---|---|\n| 胎压 | 0.8 MPa |\n\n"
                                   "> 夜间停放请打开示廓灯。\n\n检查记录：`点检表-%1`。\n\n")
                        .arg(n);
    QTest::newRow("long answer, one character a token") << sections << 1;
    QTest::newRow("long answer, tokens of seven") << sections << 7;
    // Blank lines inside a fence do not end a block, and the ``` within ~~~~ does not close it.
    // Text split at blank lines without regard to fences would show the heading sign and the rest
    // as ordinary Markdown.
    QTest::newRow("code with blank lines")
        << QStringLiteral("前言\n\n```\n第一行\n\n正文 没有结束\n\n# 不是标题\n```\n\n后记\n\n~~~~\n```\n\n~~~~\n\n完") << 3;
    // Items with blank lines between them still form one list, and the indented 续 belongs to the
    // second item. Laying out each item by itself could change numbers or spacing.
    QTest::newRow("list items apart") << QStringLiteral("1. 一\n\n2. 二\n\n   续\n\n3. 三\n\n之后\n\n- 甲\n\n- 乙\n\n收尾")
                                      << 2;
    // The definition arrives long after the paragraph that uses it, so text already shown has to
    // change: [规程][r] becomes a link only then.
    QTest::newRow("a link defined at the end")
        << QStringLiteral("先看[规程][r]。\n\n再看第二段。\n\n[r]: http://example.invalid/r\n\n最后") << 4;
}

// Feeds one view piece by piece and gives the other the same text in a single call. They must
// agree in size, text and pixels, so however the view saves work while a text grows, nothing of it
// may show.
void AiChatPageTest::streamedAnswerLooksAsSetAtOnce()
{
    QFETCH(QString, answer);
    QFETCH(int, tokenLength);
    applyAppTheme();
    QWidget window;
    window.resize(1000, 400);
    auto* streamed = new ChatMarkdownView(&window);
    auto* atOnce = new ChatMarkdownView(&window);
    // Both views get the same greatest width, as a different line breaking would make the
    // comparison meaningless.
    for (ChatMarkdownView* view : {streamed, atOnce})
        view->setMaximumTextWidth(600);
    window.show();
    // Sets the reference view to the text given and compares. The cheap checks come first, so the
    // two pictures are taken only when size and text already agree.
    auto same = [&](const QString& text) {
        atOnce->setMarkdownText(text);
        return streamed->size() == atOnce->size() && streamed->toPlainText() == atOnce->toPlainText()
               && streamed->grab().toImage() == atOnce->grab().toImage();
    };
    // Drawing both views for every token would be slow, so the comparison is made about six times:
    // for 12000 characters, every 2000. The lower bound of 1 keeps the step from becoming 0 with a
    // text shorter than six characters.
    const qsizetype checkEvery = std::max<qsizetype>(answer.size() / 6, 1);
    qsizetype checked = 0;
    for (qsizetype at = 0; at < answer.size(); at += tokenLength) {
        // left() gives the whole text when asked for more than there is, so the last piece may be
        // shorter than tokenLength.
        const QString text = answer.left(at + tokenLength);
        streamed->setMarkdownText(text);
        if (text.size() - checked >= checkEvery) {
            QVERIFY2(same(text), qPrintable(QStringLiteral("after %1 characters").arg(text.size())));
            checked = text.size();
        }
    }
    // The last comparison in the loop may lie before the end. This one covers the finished text
    // and also leaves it in atOnce for the checks that follow.
    QVERIFY(same(answer));
    // A selection over everything reads the whole text, and so does a screen reader.
    streamed->selectAll();
    QCOMPARE(streamed->selectedText(), atOnce->toPlainText());
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(streamed);
    QVERIFY(spoken);
    // The description carries the text as shown, without Markdown signs and from beginning to end,
    // not just the part that was added last.
    QCOMPARE(spoken->text(QAccessible::Description), atOnce->toPlainText());
}

// Follows the thumbs from the click to the request and the thanks. A click is not the last word:
// the same answer can be rated again, and each click sends its own request.
void AiChatPageTest::feedbackWithAndWithoutChatLogId()
{
    ChatWorld w;
    w.server.on("POST", kChatPath, answerStream({tokenBlock(QStringLiteral("答")), doneBlock(77)}));
    w.server.on("POST", QStringLiteral("/api/kb/feedback/*"), FakeResponse::json(R"({"code":200})"));
    QVERIFY(w.open());
    w.ask(QStringLiteral("问"));
    QVERIFY(w.waitUntil([&] { return w.answerDone(); }));
    QTest::mouseClick(w.answerButtons("chatUseful").first(), Qt::LeftButton);
    // Waiting for the snack means the first feedback has been dealt with before the next clicks.
    QVERIFY(w.waitUntil([&] { return w.snacks.size() == 1; }));
    QCOMPARE(w.snacks.first(), QStringLiteral("感谢反馈，已记住这个回答 👍"));
    QCOMPARE(w.currentSnack()->durationMs(), 1000);
    QTest::mouseClick(w.answerButtons("chatNotUseful").first(), Qt::LeftButton);
    QTest::mouseClick(w.answerButtons("chatUseful").first(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.feedbacks().size() == 3; }));
    QStringList sent;
    for (const FakeRequest& r : w.feedbacks())
        sent << r.path + u' ' + QString::fromUtf8(r.body);
    // The first answer was awaited; the last two travel side by side and may arrive either way.
    QCOMPARE(sent.first(), QStringLiteral(R"(/api/kb/feedback/77 {"feedback":"useful"})"));
    // Sorting takes the order of arrival out of the comparison; "not_useful" sorts before
    // "useful".
    sent.sort();
    QCOMPARE(sent, (QStringList{R"(/api/kb/feedback/77 {"feedback":"not_useful"})", R"(/api/kb/feedback/77 {"feedback":"useful"})",
                                R"(/api/kb/feedback/77 {"feedback":"useful"})"}));
    // Snacks wait in a queue for the one before to go. Each round of the wait moves the queue on,
    // so the test does not sit through every display time.
    QVERIFY(w.waitUntil([&] {
        testsupport::showQueuedSnackNow(w.window.get());
        return w.snacks.size() == 3;
    }));
    QCOMPARE(w.snacks.at(1), QStringLiteral("收到，我们会改进 👎"));
}

void AiChatPageTest::sourcesDialog()
{
    ChatWorld w;
    w.server.on("POST", kChatPath, answerStream({kTwoSources, tokenBlock(QStringLiteral("见规程")), doneBlock(5)}));
    QVERIFY(w.open());
    w.ask(QStringLiteral("出车前检查什么？"));
    QVERIFY(w.waitUntil([&] { return w.answerDone(); }));
    const QList<QAbstractButton*> links = w.answerButtons("chatSources");
    // One answer has one link, however many sources it has; their number stands in the link's
    // text.
    QCOMPARE(links.size(), 1);
    QCOMPARE(links.first()->text(), QStringLiteral("📄 查看来源 (2)"));
    QTest::mouseClick(links.first(), Qt::LeftButton);
    ModalDialog* dialog = nullptr;
    // The dialog is looked up again in each round, because it need not exist right after the
    // click. The pointer found last is used below.
    QVERIFY(w.waitUntil([&] {
        dialog = w.window->findChild<ModalDialog*>(QStringLiteral("chatSourcesDialog"));
        return dialog && dialog->isVisible();
    }));
    QCOMPARE(dialog->title(), QStringLiteral("📄 参考来源"));
    // A title is the number, the file and, where there is one, the chapter after a dot. The second
    // source has neither, so it becomes "2. 未知文件" without the dot.
    QCOMPARE(labelTexts(dialog, QStringLiteral("chatSourceTitle")),
             (QStringList{QStringLiteral("1. 矿用车辆日常检查规程.pdf · 第二章 出车前检查"), QStringLiteral("2. 未知文件")}));
    QCOMPARE(labelTexts(dialog, QStringLiteral("chatSourcePreview")).last(), QStringLiteral("无名文件的摘录"));
}

void AiChatPageTest::answerTextCanBeCopied()
{
    ChatWorld w;
    w.server.on("POST", kChatPath, answerStream({tokenBlock(QStringLiteral("**胎压**：0.8 MPa")), doneBlock(5)}));
    QVERIFY(w.open());
    w.ask(QStringLiteral("胎压多少？"));
    QVERIFY(w.waitUntil([&] { return w.answerDone(); }));
    auto* view = w.chat()->findChild<ChatMarkdownView*>();
    // The view's text is what the reader sees: the bold signs are gone.
    QCOMPARE(view->toPlainText(), QStringLiteral("胎压：0.8 MPa"));
    // A double click takes a word; Ctrl+A and Ctrl+C copy the whole answer as text.
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(view->width() - 8, view->height() / 2));
    // The double click lands near the right edge at half height, within the single line of this
    // short answer.
    QVERIFY(!view->selectedText().isEmpty());
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // What is copied is the shown text, not the Markdown it was made from.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("胎压：0.8 MPa"));
}

void AiChatPageTest::speechText_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("spoken");
    // Heading and bold signs go, the link loses its square brackets but keeps its address, and
    // each bar becomes a comma. The ruler |---|---| loses its hyphens and keeps its three bars,
    // hence "，，，".
    QTest::newRow("bold, heading, link, table")
        << QStringLiteral("## 检查要点\n**制动**正常，见[规程](http://x)\n| 项目 | 标准 |\n|---|---|\n| 胎压 | 0.8 |")
        << QStringLiteral("检查要点\n制动正常，见规程(http://x)\n， 项目 ， 标准 ，\n，，，\n， 胎压 ， 0.8 ，");
    // A run of number signs is removed where a blank follows, even in the middle of a line: "###
    // 注意" becomes 注意, while #3 is left whole.
    QTest::newRow("number sign without a blank stays") << QStringLiteral("#3号车 ### 注意") << QStringLiteral("#3号车 注意");
    // Three hyphens in a row are taken out and leave an empty line. The single one in 3-5天 and the
    // one before the list item stay.
    QTest::newRow("single hyphens stay") << QStringLiteral("- 第一项\n---\n3-5天") << QStringLiteral("- 第一项\n\n3-5天");
    // Underscores are not among the signs removed, so the marker keeps them.
    QTest::newRow("stop marker") << AiAssistantChat::kStoppedMarker << QStringLiteral("_(已停止)_");
}

void AiChatPageTest::speechText()
{
    QFETCH(QString, content);
    QFETCH(QString, spoken);
    QCOMPARE(AiAssistantChat::speechText(content), spoken);
}

// There is one reading state for the whole chat, not one for each answer: starting any answer
// switches all the buttons to "停止", and any button then stops it.
void AiChatPageTest::readAloudIsOneFlagForEveryAnswer()
{
    ChatWorld w;
    w.server.onSequence("POST", kChatPath,
                        {answerStream({tokenBlock(QStringLiteral("**一**")), doneBlock(1)}),
                         answerStream({tokenBlock(QStringLiteral("二")), doneBlock(2)})});
    QVERIFY(w.open());
    w.ask(QStringLiteral("问一"));
    QVERIFY(w.waitUntil([&] { return w.answerDone(); }));
    w.ask(QStringLiteral("问二"));
    // As with the history test, the number of requests makes sure that it is the second answer
    // that is done.
    QVERIFY(w.waitUntil([&] { return w.chats() == 2 && w.answerDone(); }));
    const QList<QAbstractButton*> speak = w.answerButtons("chatSpeak");
    QCOMPARE(speak.size(), 2);
    // Reads the buttons anew at each call, so the same lambda serves before and after every
    // change.
    auto labels = [&] { return QStringList{speak.at(0)->text(), speak.at(1)->text()}; };
    QCOMPARE(labels(), (QStringList{"朗读", "朗读"}));

    QTest::mouseClick(speak.at(0), Qt::LeftButton);
    // Speaking does not have to begin within the click, so it is waited for; stopping below is
    // checked at once.
    QVERIFY(w.waitUntil([&] { return w.platform.textToSpeech.isSpeaking(); }));
    QCOMPARE(labels(), (QStringList{"停止", "停止"}));
    const FakeTextToSpeech::Spoken said = w.platform.textToSpeech.spoken.last();
    // The answer is **一**, but the engine gets it without the bold signs, as speechText() makes
    // it.
    QCOMPARE(said.text, QStringLiteral("一"));
    QCOMPARE(said.locale, QStringLiteral("zh-CN"));
    QCOMPARE(said.rate, 0.5);

    // Any of them stops the reading.
    QTest::mouseClick(speak.at(1), Qt::LeftButton);
    // The click on the other answer's button stopped the reading and did not start its own text.
    QCOMPARE(w.platform.textToSpeech.stops, 1);
    QVERIFY(!w.platform.textToSpeech.isSpeaking());
    QCOMPARE(labels(), (QStringList{"朗读", "朗读"}));

    // Read to its end: every button is back to "朗读".
    QTest::mouseClick(speak.at(1), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.platform.textToSpeech.isSpeaking(); }));
    // With nothing being read, the same button now starts its own answer.
    QCOMPARE(w.platform.textToSpeech.spoken.last().text, QStringLiteral("二"));
    // Plays the engine's report that it has come to the end; the page must switch the buttons back
    // without a click.
    w.platform.textToSpeech.finishSpeaking();
    QCOMPARE(labels(), (QStringList{"朗读", "朗读"}));
    QVERIFY(!w.chat()->isSpeaking());

    // Closing the chat while it reads stops the engine.
    QTest::mouseClick(speak.at(0), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.platform.textToSpeech.isSpeaking(); }));
    QVERIFY(w.close());
    QVERIFY(!w.platform.textToSpeech.isSpeaking());
}

// Goes through one listening after another in a single page: partial and final results, then the
// ways a listening can end, then one that cannot start. The fake recogniser keeps every listening
// in `listens`, which the counts at the end rely on.
void AiChatPageTest::voiceInput()
{
    ChatWorld w;
    FakeSpeechRecognition& stt = w.platform.speechRecognition;
    w.server.on("POST", kChatPath, answerStream({tokenBlock(QStringLiteral("好")), doneBlock(1)}));
    QVERIFY(w.openWithVoice());
    QAbstractButton* mic = w.button("chatMic");
    QVERIFY(mic->isVisible());
    QCOMPARE(mic->accessibleName(), QStringLiteral("语音输入"));

    QTest::mouseClick(mic, Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return stt.isListening(); }));
    QVERIFY(w.chat()->isListening());
    QCOMPARE(w.input()->placeholderText(), QStringLiteral("正在聆听..."));
    // Refers into the list of listenings, so it is read before the next listening adds to that
    // list.
    const SpeechRecognition::ListenOptions& o = stt.listens.last();
    QCOMPARE(o.locale, QStringLiteral("zh_CN"));
    QVERIFY(o.partialResults && o.autoPunctuation && !o.onDeviceOnly && !o.cancelOnError);
    QCOMPARE(o.mode, SpeechRecognition::Mode::Confirmation);
    QCOMPARE(o.listenForMs, 0);
    QCOMPARE(o.pauseForMs, 0);

    // A partial result is shown in the field but not sent.
    stt.result(QStringLiteral("胎压"), false);
    QCOMPARE(w.input()->text(), QStringLiteral("胎压"));
    // The final result ends the listening and is sent at once, without Enter and without the
    // blanks around it.
    stt.result(QStringLiteral(" 胎压多少合适 "), true);
    QVERIFY(!w.chat()->isListening());
    QVERIFY(w.waitUntil([&] { return w.answerDone(); }));
    QCOMPARE(w.chat()->messages().first().content, QStringLiteral("胎压多少合适"));
    // A second final result of the same listening is not sent again.
    stt.result(QStringLiteral("又一句"), true);
    // The question count stays at one although the page is idle and could have sent the sentence.
    QCOMPARE(w.chats(), 1);

    // A tap while listening stops; an error or the end of listening clears the state.
    QTest::mouseClick(mic, Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.chat()->isListening(); }));
    QTest::mouseClick(mic, Qt::LeftButton);
    // The second tap has stopped the recogniser instead of starting another listening.
    QCOMPARE(stt.stops, 1);
    QVERIFY(!w.chat()->isListening());
    QTest::mouseClick(mic, Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.chat()->isListening(); }));
    // Here the recogniser ends by itself, without any tap; the page has to follow its report.
    stt.status(SpeechRecognition::Status::Done);
    QVERIFY(!w.chat()->isListening());
    QTest::mouseClick(mic, Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.chat()->isListening(); }));
    stt.error(QStringLiteral("error_network"));
    QVERIFY(!w.chat()->isListening());
    // A result of an earlier listening changes nothing.
    stt.result(QStringLiteral("旧的"), false, 1);
    // The field is still empty, so the late partial result was not taken over.
    QCOMPARE(w.input()->text(), QString());

    // A start that fails only clears the listening state.
    stt.listenFails = true;
    QTest::mouseClick(mic, Qt::LeftButton);
    // Five taps have started a listening so far; the tap that stopped one does not count, while
    // the failing start does.
    QVERIFY(w.waitUntil([&] { return stt.listens.size() == 5; }));
    QVERIFY(w.waitUntil([&] { return !w.chat()->isListening(); }));
}

void AiChatPageTest::twoFinalVoiceResultsWhileStreaming()
{
    ChatWorld w;
    FakeSpeechRecognition& stt = w.platform.speechRecognition;
    // Holds the first answer so that both sentences are spoken while it is running.
    auto gate = FakeGate::create();
    w.server.onSequence("POST", kChatPath,
                        {answerStream({tokenBlock(QStringLiteral("一")), doneBlock(1)}).heldBy(gate),
                         answerStream({tokenBlock(QStringLiteral("二")), doneBlock(2)})});
    QVERIFY(w.openWithVoice());
    w.ask(QStringLiteral("第一问"));
    QVERIFY(w.chat()->isStreaming());
    QAbstractButton* mic = w.button("chatMic");
    // Each round is one complete listening with its own final result. The list size taken before
    // the click tells the new listening from the one before.
    for (const QString& said : {QStringLiteral("前一句"), QStringLiteral("后一句")}) {
        const qsizetype before = stt.listens.size();
        QTest::mouseClick(mic, Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return stt.listens.size() == before + 1 && w.chat()->isListening(); }));
        stt.result(said, true);
        // The sentence does not remain in the field: it is kept aside until the answer is done.
        QCOMPARE(w.input()->text(), QString());
    }
    // Nothing more was asked while the answer ran.
    QCOMPARE(w.chat()->messages().size(), 2);
    gate->open();
    // The request is made without any further tap once the first answer has ended.
    QVERIFY(w.waitUntil([&] { return w.chats() == 2 && w.answerDone(); }));
    const Json second = jr::parse(w.server.requests("POST", kChatPath).at(1).body);
    // Only one sentence is kept aside, and the later one replaces the earlier: 前一句 is never sent.
    QCOMPARE(jr::qstr(second["question"].get<std::string>()), QStringLiteral("后一句"));
}

// In voiceInput a click, pressed and released at once, leaves the microphone listening. Here the
// button is held until listening has begun, and letting go then ends it.
void AiChatPageTest::holdingTheMicrophone()
{
    ChatWorld w;
    FakeSpeechRecognition& stt = w.platform.speechRecognition;
    w.server.on("POST", kChatPath, answerStream({tokenBlock(QStringLiteral("好")), doneBlock(1)}));
    QVERIFY(w.openWithVoice());
    QAbstractButton* mic = w.button("chatMic");
    QTest::mousePress(mic, Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.chat()->isListening(); }));
    stt.result(QStringLiteral("换机油"), false);
    QTest::mouseRelease(mic, Qt::LeftButton);
    // The release stops the recogniser rather than cancelling it, so the result still to come is
    // accepted below.
    QCOMPARE(stt.stops, 1);
    QVERIFY(!w.chat()->isListening());
    // The final result after the release is what gets sent.
    stt.result(QStringLiteral("换机油周期"), true);
    QVERIFY(w.waitUntil([&] { return w.answerDone(); }));
    QCOMPARE(w.chat()->messages().first().content, QStringLiteral("换机油周期"));
    // Press and release together made one listening; the release did not count as a tap that
    // starts another.
    QCOMPARE(stt.listens.size(), 1);
}

void AiChatPageTest::closingMidAnswerAbortsIt()
{
    ChatWorld w;
    // The rest never comes.
    w.server.on("POST", kChatPath,
                FakeResponse::stream({{tokenBlock(QStringLiteral("一半")), 0}, {doneBlock(1), 0, FakeGate::create()}}));
    QVERIFY(w.openWithVoice());
    w.ask(QStringLiteral("说到一半"));
    // Waits until part of the answer is on the screen, so the page is closed in the middle of the
    // text and not before it.
    QVERIFY(w.waitUntil([&] { return w.lastAnswer() == u"一半"; }));
    // Other connections of the app may be open as well, so the test looks for fewer than before
    // and not for none.
    const int open = w.server.openConnections();
    QVERIFY(open >= 1);
    QVERIFY(w.close());
    QVERIFY(w.waitUntil([&] { return w.server.openConnections() < open; }));
    // Closing the page cancels the recogniser even though nothing was being listened to here.
    QVERIFY(w.platform.speechRecognition.cancels >= 1);
}

// Saves pictures of the page in its two main states, with an answer holding a heading, a list, a
// table, code and sources. The pictures are checked only for having been written and being
// readable.
void AiChatPageTest::rendersWelcomeAndFinishedAnswer()
{
    ChatWorld w;
    w.server.on("POST", kChatPath,
                answerStream({kTwoSources,
                              tokenBlock(QStringLiteral("## 出车前检查要点\\n\\n- **制动**：气压正常\\n- **轮胎**：无鼓包\\n\\n"
                                                        "| 项目 | 标准 |\\n|---|---|\\n| 胎压 | 0.8–0.9 MPa |\\n\\n"
                                                        "发现异常请先`报修`。")),
                              doneBlock(9)}));
    QVERIFY(w.open(fiveHotQuestions()));
    // Taken before the question is asked, because the welcome view gives way to the conversation.
    QVERIFY(!QImage(w.snapshot(QStringLiteral("ai_chat_welcome"))).isNull());
    w.ask(QStringLiteral("出车前要检查哪些项目？"));
    QVERIFY(w.waitUntil([&] { return w.answerDone(); }));
    // The scrolling to the newest message may come after the answer is done; the picture is taken
    // once the list has reached its end.
    QVERIFY(w.waitUntil([&] {
        QScrollBar* bar = w.chat()->findChild<QScrollArea*>(QStringLiteral("chatMessages"))->verticalScrollBar();
        return bar->value() == bar->maximum();
    }));
    QVERIFY(!QImage(w.snapshot(QStringLiteral("ai_chat_answer"))).isNull());
    // The bubble stays within 72 % of the window.
    auto* view = w.chat()->findChild<ChatMarkdownView*>();
    // The product is cut to whole pixels, so the bubble may not exceed the share even by part of a
    // pixel.
    QVERIFY(view->width() <= int(w.window->width() * AiAssistantChat::kBubbleShare));
}

// Supplies main(). The .moc include below covers both classes with Q_OBJECT in this file,
// AiChatPageTest and OpenedUrls.
VARDELO_TEST_MAIN(AiChatPageTest)
#include "ai_chat_page_test.moc"
