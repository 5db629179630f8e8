/*
 * Shows a chat with an assistant: a scrolling list of messages above an input row with a send
 * button and, where speech recognition works, a microphone. Typed, tapped and spoken questions all
 * meet in sendMessage, which adds a question row and an empty answer row and starts answerSteps.
 * That coroutine gathers the stream's events in an AnswerProgress, repaints through flush and ends
 * in finishAnswer. m_messages and m_rows run in parallel, so one index names a message and its
 * row. m_streaming admits one answer at a time; spoken words that come meanwhile wait in
 * m_pendingVoice. Coroutines hold the chat by QPointer and check gone(self) after a wait before
 * touching it.
 */
#include "widgets/ai_assistant_chat.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/clock.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "platform/platform.h"
#include "providers/ai_assistant_provider.h"
#include "state/store.h"
#include "services/transport_error.h"
#include "widgets/chat_markdown_view.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/fit_scroll_area.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Named, not anonymous: the chat's coroutines hold some of these.
namespace aichat_ui {

// These strings do double duty: they are the roles in the history handed to the service, and
// ChatMessageRow compares against the user's role to pick the side and look of a row.
const QString kUserRole = QStringLiteral("user");
const QString kAssistantRole = QStringLiteral("assistant");

QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// The fire of a hot question; older icon fonts call it "whatshot".
QString fireIcon()
{
    // The font is asked once, on the first call, and the answer is kept for the whole run, so the
    // first call has to come after the icon font is loaded.
    static const QString name = AppIcons::hasGlyph(QStringLiteral("local_fire_department"))
                                    ? QStringLiteral("local_fire_department")
                                    : QStringLiteral("whatshot");
    return name;
}

// A rounded box in palette colours holding one child (a question's text, an answer).
class Bubble : public QWidget {
public:
    Bubble(PaletteColor fill, PaletteColor border, QWidget* parent) : QWidget(parent), m_fill(fill), m_border(border)
    {
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(14, 10, 14, 10);
        // The bubble takes exactly the size hint of its content, so it shrinks and grows with the
        // text and is never stretched by the row. Whoever changes the width of the content thereby
        // sets the width of the bubble.
        box->setSizeConstraint(QLayout::SetFixedSize);
    }
    // The cast holds because the constructor installs a QVBoxLayout; giving the bubble another
    // kind of layout would break it.
    QVBoxLayout* box() const { return static_cast<QVBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_border.resolve(), 1));
        p.setBrush(m_fill.resolve());
        // Half a pixel inwards on each side puts the one pixel wide border on whole pixels; on the
        // bare rectangle half of the stroke would fall outside the widget and be cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    PaletteColor m_fill;
    PaletteColor m_border;
};

// The assistant's picture: the mascot on a gold disc.
class Avatar : public QWidget {
public:
    explicit Avatar(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(36, 36);
        setAccessibleName(QStringLiteral("缇波"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        p.fillPath(circle, AppColors::gold());
        // The disc is filled before the clip is set, and the clip then cuts the corners of the
        // square picture to the same circle.
        p.setClipPath(circle);
        // Loaded at the first paint and shared by all avatars. A QPixmap needs a running
        // QGuiApplication, which a static at namespace level could not count on.
        static const QPixmap mascot(QStringLiteral(":/tibbo/tibbo_normal.png"));
        p.drawPixmap(rect().adjusted(2, 2, -2, -2), mascot);
    }
};

// A hot question: the fire, the question and how often it was asked this week.
class HotQuestionCard : public QAbstractButton {
public:
    HotQuestionCard(const QString& question, const QString& count, QWidget* parent)
        : QAbstractButton(parent), m_question(question), m_count(count)
    {
        setObjectName(QStringLiteral("chatHotQuestion"));
        // paintEvent draws the question from m_question itself; the button's text and the
        // accessible name and description serve code and screen readers, which cannot see what is
        // painted. A count of "12次" is described as "本周12次".
        setText(question);
        setAccessibleName(question);
        setAccessibleDescription(QStringLiteral("本周%1").arg(count));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(48);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QString countText() const { return m_count; }
    QSize sizeHint() const override { return {320, 48}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(hasFocus() ? AppColors::gold() : AppColors::border(), hasFocus() ? 1.5 : 1));
        p.setBrush(isDown() ? AppColors::surface2() : AppColors::surface());
        p.drawRoundedRect(box, 10, 10);
        AppIcons::paint(p, QRectF(14, (height() - 20) / 2.0, 20, 20), fireIcon(), AppColors::warning());
        const QFont countFont = appFont(12);
        const int countWidth = QFontMetrics(countFont).horizontalAdvance(m_count);
        // The count is measured first and pinned to the right edge, because the question gets
        // whatever width is left over.
        const QRect countBox(width() - 14 - countWidth, 0, countWidth, height());
        p.setFont(countFont);
        p.setPen(AppColors::text2());
        p.drawText(countBox, Qt::AlignVCenter | Qt::AlignRight, m_count);
        const QFont questionFont = appFont(14);
        p.setFont(questionFont);
        p.setPen(AppColors::text());
        // The text starts at 44: 14 of margin, 20 of icon and 10 of gap. It stops 12 before the
        // count. On a card 320 wide with a count 40 wide, the count starts at 266 and the question
        // gets 266 - 12 - 44 = 210 pixels, running from 44 to 254; a longer question is elided.
        const QRect textBox(44, 0, countBox.left() - 12 - 44, height());
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(questionFont).elidedText(m_question, Qt::ElideRight, textBox.width()));
    }

private:
    QString m_question;
    QString m_count;
};

// The round button at the right of the input: a send arrow on gold, or a stop on the danger
// colour while an answer streams.
class SendButton : public QAbstractButton {
public:
    explicit SendButton(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("chatSend"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(44, 44);
        setStop(false);
    }
    bool isStop() const { return m_stop; }
    // Changes only the look and the name of the button. What a click does is decided by the chat
    // from its own m_streaming, so the two have to be kept in step, which updateInputArea does.
    void setStop(bool stop)
    {
        m_stop = stop;
        setAccessibleName(stop ? QStringLiteral("停止生成") : QStringLiteral("发送"));
        setToolTip(accessibleName());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF disc = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(hasFocus() ? QPen(AppColors::text(), 1.5) : Qt::NoPen);
        p.setBrush(m_stop ? AppColors::danger() : AppColors::gold());
        p.drawEllipse(disc);
        // The button is 44 wide, the disc 40 after its margin of 2, and the glyph 40 - 22 = 18.
        const QRectF glyph = disc.adjusted(11, 11, -11, -11);
        AppIcons::paint(p, glyph, m_stop ? QStringLiteral("stop") : QStringLiteral("send"),
                        m_stop ? QColor(Qt::white) : AppColors::bg());
    }

private:
    bool m_stop = false;
};

// The microphone: a tap toggles listening; pressing and holding listens until released.
class MicButton : public QAbstractButton {
public:
    // How long the left button must stay down before a press counts as a hold. Released after 300
    // ms it is a tap; released after 800 ms, listening began at 500 and ends at the release.
    static constexpr int kHoldMs = 500;

    MicButton(std::function<void()> onTap, std::function<void()> onHoldStart, std::function<void()> onHoldEnd,
              QWidget* parent)
        : QAbstractButton(parent), m_onHoldStart(std::move(onHoldStart)), m_onHoldEnd(std::move(onHoldEnd))
    {
        setObjectName(QStringLiteral("chatMic"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(44, 44);
        m_hold.setSingleShot(true);
        m_hold.setInterval(kHoldMs);
        // Only the timer turns a press into a hold. m_holding is set before the callback runs, so
        // that the release that follows is taken as the end of the hold.
        QObject::connect(&m_hold, &QTimer::timeout, this, [this] {
            m_holding = true;
            m_onHoldStart();
        });
        // A tap comes through the clicked signal, so the keyboard toggles listening too. The hold
        // exists for the mouse alone, since the timer starts in mousePressEvent.
        QObject::connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
        setListening(false);
    }
    void setListening(bool listening)
    {
        m_listening = listening;
        setAccessibleName(listening ? QStringLiteral("停止聆听") : QStringLiteral("语音输入"));
        setToolTip(accessibleName());
        update();
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        QAbstractButton::mousePressEvent(e);
        if (e->button() == Qt::LeftButton)
            m_hold.start();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Stopped before anything else: a short tap must not turn into a hold after the button is
        // already up.
        m_hold.stop();
        if (m_holding && e->button() == Qt::LeftButton) {
            // The end of a long press, not a tap.
            m_holding = false;
            // The base class is skipped here because its release handling would emit clicked, and
            // the tap handler would then toggle listening right after the hold ended. The pressed
            // look it would have cleared is therefore cleared by hand.
            setDown(false);
            m_onHoldEnd();
            return;
        }
        QAbstractButton::mouseReleaseEvent(e);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF disc = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(QPen(hasFocus() ? AppColors::gold() : AppColors::border(), hasFocus() ? 1.5 : 1));
        p.setBrush(m_listening ? AppColors::danger() : AppColors::bg());
        p.drawEllipse(disc);
        AppIcons::paint(p, disc.adjusted(11, 11, -11, -11), m_listening ? QStringLiteral("mic") : QStringLiteral("mic_none"),
                        m_listening ? QColor(Qt::white) : AppColors::text2());
    }

private:
    std::function<void()> m_onHoldStart;
    std::function<void()> m_onHoldEnd;
    QTimer m_hold;
    bool m_holding = false;
    bool m_listening = false;
};

// One message of the list: a question at the right, or an answer at the left with the
// mascot, its actions and the link to its sources.
class ChatMessageRow : public QWidget {
public:
    // What the buttons under an answer do. The row knows neither its index nor the services;
    // appendMessage supplies functions that carry the index.
    struct Actions {
        std::function<void()> speak;
        std::function<void(QString)> feedback;
        std::function<void()> sources;
    };

    // Any role other than the user's is drawn as an answer. The constructor builds only the frame
    // of the row; the content comes from the call to update at its end, the same path that later
    // repaints take.
    ChatMessageRow(const AiAssistantChat::ChatMessage& message, Actions actions, QWidget* parent)
        : QWidget(parent), m_actions(std::move(actions)), m_isAnswer(message.role != kUserRole)
    {
        setObjectName(m_isAnswer ? QStringLiteral("chatAnswer") : QStringLiteral("chatQuestion"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        if (!m_isAnswer) {
            m_bubble = new Bubble(PaletteColor(ColorRole::Gold, 0.15), PaletteColor(ColorRole::Gold, 0.3), this);
            m_question = new QLabel(m_bubble);
            m_question->setObjectName(QStringLiteral("chatQuestionText"));
            m_question->setFont(appFont(14));
            m_question->setProperty("fg", QStringLiteral("text"));
            m_question->setWordWrap(true);
            // Without this QLabel would guess the format, and a question that looks like markup
            // would be rendered instead of shown as typed.
            m_question->setTextFormat(Qt::PlainText);
            m_question->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_bubble->box()->addWidget(m_question);
            row->addStretch(1);
            row->addWidget(m_bubble, 0, Qt::AlignTop);
        } else {
            row->addWidget(new Avatar(this), 0, Qt::AlignTop);
            auto* column = new QVBoxLayout;
            column->setSpacing(4);
            m_bubble = new Bubble(ColorRole::Surface, ColorRole::Border, this);
            column->addWidget(m_bubble, 0, Qt::AlignLeft);
            m_footer = new QWidget(this);
            m_footerRow = new QHBoxLayout(m_footer);
            m_footerRow->setContentsMargins(0, 0, 0, 0);
            m_footerRow->setSpacing(2);
            // Stays hidden while the answer streams; buildFooter fills and shows it once the
            // message is finished.
            m_footer->hide();
            column->addWidget(m_footer, 0, Qt::AlignLeft);
            row->addLayout(column);
            row->addStretch(1);
        }
        update(message);
    }

    // Brings the row to the state of the given message, as often as needed while an answer
    // streams: first the thinking line, then the growing text, at last the footer. The name hides
    // QWidget::update, so a plain repaint of a row has to be asked for through the base class.
    void update(const AiAssistantChat::ChatMessage& message)
    {
        // Stored first, because buildFooter reads the text, the sources and the id from m_message
        // and not from the argument.
        m_message = message;
        if (!m_isAnswer) {
            m_question->setText(message.content);
            fitQuestion();
            return;
        }
        if (message.content.isEmpty()) {
            showThinking();
        } else {
            if (!m_markdown) {
                // The first text replaces the thinking line. It is deleted at once, not later, so
                // that the bubble's layout has dropped it before the text view is added; deleting
                // a null pointer does nothing if there was no such line.
                delete m_thinking;
                m_markdown = new ChatMarkdownView(m_bubble);
                m_markdown->setMaximumTextWidth(textWidthLimit());
                m_bubble->box()->addWidget(m_markdown);
            }
            m_markdown->setMarkdownText(message.content);
        }
        if (!message.streaming)
            buildFooter();
    }

    // Sets the widest the bubble may get, padding included. It is called for every row on each
    // resize of the chat, so an unchanged width returns before any text is laid out again.
    void setBubbleLimit(int width)
    {
        if (width == m_limit)
            return;
        m_limit = width;
        if (m_markdown)
            m_markdown->setMaximumTextWidth(textWidthLimit());
        if (m_question)
            fitQuestion();
    }

    void setSpeaking(bool speaking)
    {
        // Remembered even while there is no button yet, since questions and unfinished answers
        // have none; changeEvent passes the remembered value back in to redraw the icon.
        m_speaking = speaking;
        if (!m_speak)
            return;
        m_speak->setText(speaking ? QStringLiteral("停止") : QStringLiteral("朗读"));
        m_speak->setAccessibleName(m_speak->text());
        m_speak->setIcon(AppIcons::icon(speaking ? QStringLiteral("stop") : QStringLiteral("volume_up"), 16,
                                        AppColors::text2()));
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        // The speaker's icon is drawn in the palette's colour of the moment.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            setSpeaking(m_speaking);
    }

private:
    // The text inside the bubble may take the bubble's limit less its padding.
    int textWidthLimit() const { return std::max(m_limit - 28, 40); }

    // A word-wrapping QLabel chooses a width of its own liking for its size hint, so the width is
    // measured and fixed here. It has to run again whenever the text or the limit changes.
    void fitQuestion()
    {
        // As wide as the text, at most the limit; wrapped beyond it.
        const QFontMetrics fm(m_question->font());
        // The rectangle is as wide as the limit and practically endless in height, so the result
        // is the width of the longest wrapped line.
        const int natural = fm.boundingRect(QRect(0, 0, textWidthLimit(), 100000), Qt::TextWordWrap,
                                            m_question->text()).width();
        // Two spare pixels keep the label from wrapping a line that just fits. With a limit of
        // 452, a measured 100 gives 102, and a measured 451 gives 452.
        m_question->setFixedWidth(std::min(natural + 2, textWidthLimit()));
    }

    void showThinking()
    {
        // An empty answer may be repainted several times, for instance when its sources arrive
        // before its first token; one thinking line is enough. The QPointer goes null by itself
        // when update deletes the line.
        if (m_thinking)
            return;
        m_thinking = new QWidget(m_bubble);
        m_thinking->setObjectName(QStringLiteral("chatThinking"));
        auto* line = new QHBoxLayout(m_thinking);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new BusyIndicator(16, m_thinking));
        auto* label = new QLabel(QStringLiteral("思考中..."), m_thinking);
        label->setFont(appFont(14));
        label->setProperty("fg", QStringLiteral("text2"));
        line->addWidget(label);
        m_bubble->box()->addWidget(m_thinking);
    }

    // Adds the buttons of a finished answer, once: a second finished update would otherwise add
    // them again. Sources and id are taken as they are at that moment, so the first update with
    // streaming off must already carry both.
    void buildFooter()
    {
        if (m_footerBuilt)
            return;
        m_footerBuilt = true;
        const bool withActions = !m_message.content.isEmpty();
        if (withActions) {
            m_speak = new QToolButton(m_footer);
            m_speak->setObjectName(QStringLiteral("chatSpeak"));
            m_speak->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            m_speak->setFont(appFont(12));
            m_speak->setProperty("fg", QStringLiteral("text2"));
            m_speak->setCursor(Qt::PointingHandCursor);
            m_speak->setAutoRaise(true);
            // Gives the new button its text and icon. This also resets m_speaking, which is why
            // replaceMessage passes the chat's real state to the row after the update.
            setSpeaking(false);
            QObject::connect(m_speak, &QToolButton::clicked, m_speak, [this] { m_actions.speak(); });
            m_footerRow->addWidget(m_speak);
            // Feedback needs the server's id of the answer: without one the thumbs would do nothing.
            for (const auto& [icon, name, value] :
                 {std::tuple{QStringLiteral("thumb_up"), QStringLiteral("有用"), QStringLiteral("useful")},
                  std::tuple{QStringLiteral("thumb_down"), QStringLiteral("没用"), QStringLiteral("not_useful")}}) {
                if (!m_message.chatLogId)
                    break;
                auto* thumb = new IconButton(icon, ColorRole::Text2, name, 30, m_footer);
                thumb->setObjectName(value == u"useful" ? QStringLiteral("chatUseful") : QStringLiteral("chatNotUseful"));
                QObject::connect(thumb, &QToolButton::clicked, thumb, [this, v = value] { m_actions.feedback(v); });
                m_footerRow->addWidget(thumb);
            }
        }
        if (!m_message.sources.isEmpty()) {
            auto* link = new QPushButton(QStringLiteral("📄 查看来源 (%1)").arg(m_message.sources.size()), m_footer);
            link->setObjectName(QStringLiteral("chatSources"));
            link->setProperty("variant", QStringLiteral("text"));
            link->setProperty("fg", QStringLiteral("gold"));
            link->setFont(appFont(12));
            link->setCursor(Qt::PointingHandCursor);
            QObject::connect(link, &QPushButton::clicked, link, [this] { m_actions.sources(); });
            m_footerRow->addWidget(link);
        }
        m_footerRow->addStretch(1);
        // An answer with neither text nor sources keeps its footer hidden, so no empty strip takes
        // up space under the bubble.
        m_footer->setVisible(withActions || !m_message.sources.isEmpty());
    }

    Actions m_actions;
    // Fixed for the life of the row: it decides which of the pointers below are set. A question
    // has m_question; an answer has the footer and, once text came, m_markdown.
    bool m_isAnswer;
    AiAssistantChat::ChatMessage m_message{QString(), QString()};
    Bubble* m_bubble = nullptr;
    QLabel* m_question = nullptr;
    QPointer<QWidget> m_thinking;
    ChatMarkdownView* m_markdown = nullptr;
    QWidget* m_footer = nullptr;
    QHBoxLayout* m_footerRow = nullptr;
    bool m_footerBuilt = false;
    QToolButton* m_speak = nullptr;
    bool m_speaking = false;
    // Stands in until appendMessage sets the real limit right after construction; the constructor
    // already lays out text with it.
    int m_limit = 480;
};

// One source in the sources dialog: its number, file and chapter in gold, its preview below.
QWidget* sourceCard(int number, const ChatSource& source, QWidget* parent)
{
    auto* card = new Bubble(ColorRole::Bg, ColorRole::Border, parent);
    card->setObjectName(QStringLiteral("chatSourceCard"));
    // Undoes the fixed size that Bubble sets for itself: a source card has to take the width of
    // the dialog, and its title wraps within it.
    card->box()->setSizeConstraint(QLayout::SetDefaultConstraint);
    card->box()->setSpacing(6);
    const QVariant file = source.value(QStringLiteral("file"));
    // The second source with the file "a.pdf" and the chapter "3" is headed "2. a.pdf · 3". A
    // source without a file still gets its number, and one without a chapter drops the dot as
    // well.
    QString head = QStringLiteral("%1. %2").arg(number).arg(file.isNull() ? QStringLiteral("未知文件") : file.toString());
    const QVariant chapter = source.value(QStringLiteral("chapter"));
    if (!chapter.isNull())
        head += QStringLiteral(" · ") + chapter.toString();
    auto* title = new QLabel(head, card);
    title->setObjectName(QStringLiteral("chatSourceTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(appFont(13, QFont::DemiBold));
    title->setProperty("fg", QStringLiteral("gold"));
    card->box()->addWidget(title);
    auto* preview = new ElidedLabel(source.value(QStringLiteral("preview")).toString(), 5, card);
    preview->setObjectName(QStringLiteral("chatSourcePreview"));
    preview->setFont(appFont(13));
    preview->setProperty("fg", QStringLiteral("text2"));
    card->box()->addWidget(preview);
    return card;
}

} // namespace aichat_ui

using namespace aichat_ui;

// What an answer has gathered so far; shared by the stream's handler and the steps after it.
struct AiAssistantChat::AnswerProgress {
    // The answer as shown so far. Markers for a stopped or cut off answer, or the reason for a
    // failure, are put in here too, so the final message needs nothing but this text.
    QString text;
    QList<ChatSource> sources;
    // Comes with the done event and is handed on in finishAnswer; without it the finished row has
    // no thumbs.
    std::optional<qint64> chatLogId;
    // The time of the last repaint, against which flush measures whether the next one is due.
    qint64 lastPaintMs = 0;
    bool trailingPaint = false; // the last tokens' repaint is due
    bool closed = false;        // the stream is over: only the final message paints
    bool ended = false; // a done or error event came
    bool failed = false;
    QString errorText;
};

AiAssistantChat::ChatMessage::ChatMessage(QString role, QString content, QList<ChatSource> sources, bool streaming,
                                          std::optional<qint64> chatLogId)
    : role(std::move(role)), content(std::move(content)), sources(std::move(sources)), streaming(streaming),
      chatLogId(chatLogId)
{
}

// The list and its content must exist before buildWelcome, which puts its widget into them, and
// the input row before initSpeechSteps, which shows the microphone when recognition turns out to
// work.
AiAssistantChat::AiAssistantChat(Store& store, HotQuestionList hotQuestions, QWidget* parent)
    : QWidget(parent), m_service(store.read(aiAssistantServiceProvider)), m_hotQuestions(std::move(hotQuestions))
{
    setObjectName(QStringLiteral("aiAssistantChat"));
    // Without a platform both engines stay null: the microphone is never shown, and reading aloud
    // does nothing.
    if (Platform* platform = store.appContext().platform()) {
        m_recogniser = platform->speechRecognition;
        m_speech = platform->textToSpeech;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("chatMessages"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listContent = new QWidget(m_scroll);
    m_listContent->setObjectName(QStringLiteral("chatMessageList"));
    m_list = new QVBoxLayout(m_listContent);
    m_list->setContentsMargins(16, 16, 16, 16);
    m_list->setSpacing(14);
    // The stretch stays the last item of the list. It pushes a short conversation to the top, and
    // appendMessage inserts in front of it.
    m_list->addStretch(1);
    m_scroll->setWidget(m_listContent);
    column->addWidget(m_scroll, 1);

    buildWelcome();
    buildInputArea(column);
    if (m_recogniser)
        spawn(this, initSpeechSteps(this, m_recogniser));
}

AiAssistantChat::~AiAssistantChat()
{
    // Nothing may be painted from here on: late results, events and notices find the chat gone.
    m_closing = true;
    // voiceResult accepts results bearing the current number only, so raising the counter disowns
    // the listening that may still be running.
    ++m_listenCounter;
    m_pendingVoice.reset();
    if (m_recogniser && m_speechAvailable)
        spawn(nullptr, m_recogniser->cancel());
    if (m_speech && m_speaking)
        m_speech->stop();
    // A running answer is of no use to anyone once the chat is closed.
    if (m_running)
        m_running->cancel();
}

// ---- building ------------------------------------------------------------------------------

void AiAssistantChat::buildWelcome()
{
    // With no hot questions there is no greeting either: m_welcome stays null and the chat opens
    // empty.
    if (m_hotQuestions.isEmpty())
        return;
    m_welcome = new QWidget(m_listContent);
    m_welcome->setObjectName(QStringLiteral("chatWelcome"));
    auto* col = new QVBoxLayout(m_welcome);
    col->setContentsMargins(0, 24, 0, 0);
    col->setSpacing(12);
    auto* greeting = new QLabel(QStringLiteral("👋 你好师傅！缇波来了~\n　　　有什么可以帮你？"), m_welcome);
    greeting->setObjectName(QStringLiteral("chatGreeting"));
    greeting->setFont(appFont(20, QFont::DemiBold));
    greeting->setProperty("fg", QStringLiteral("text"));
    col->addWidget(greeting);
    col->addSpacing(8);
    auto* caption = new QLabel(QStringLiteral("热门问题"), m_welcome);
    caption->setObjectName(QStringLiteral("chatHotCaption"));
    caption->setFont(appFont(13));
    caption->setProperty("fg", QStringLiteral("text2"));
    col->addWidget(caption);
    // At most four questions are shown. mid copes with a shorter list, and a missing count reads
    // "0次".
    for (const HotQuestion& hot : m_hotQuestions.mid(0, 4)) {
        const QString question = hot.value(QStringLiteral("question")).toString();
        const QVariant count = hot.value(QStringLiteral("count_week"));
        auto* card = new HotQuestionCard(question, (count.isNull() ? QStringLiteral("0") : count.toString()) + u'次',
                                         m_welcome);
        connect(card, &QAbstractButton::clicked, this, [this, question] { tapHotQuestion(question); });
        col->addWidget(card);
    }
    m_list->insertWidget(0, m_welcome);
}

void AiAssistantChat::buildInputArea(QVBoxLayout* column)
{
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("chatInputArea"));
    area->setProperty("bg", QStringLiteral("surface"));
    area->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    // A tap toggles, while a hold starts and stops explicitly. All three end in the same two
    // methods, so a hold and a tap leave the chat in the same state.
    m_mic = new MicButton([this] { isListening() ? stopListening() : startListening(); },
                          [this] { startListening(); }, [this] { stopListening(); }, area);
    m_mic->hide();
    row->addWidget(m_mic);
    m_input = new QLineEdit(area);
    m_input->setObjectName(QStringLiteral("chatInput"));
    m_input->setAccessibleName(QStringLiteral("输入问题"));
    m_input->setFont(appFont(15));
    m_input->setMinimumHeight(44);
    connect(m_input, &QLineEdit::returnPressed, this, [this] { sendMessage(); });
    row->addWidget(m_input, 1);
    m_send = new SendButton(area);
    // The button's meaning is looked up at the moment of the click. Return in the input always
    // means send, and sendMessage refuses it while an answer streams.
    connect(m_send, &QAbstractButton::clicked, this, [this] { m_streaming ? stopGeneration() : sendMessage(); });
    row->addWidget(m_send);
    column->addWidget(area);
    // Comes last because it touches the microphone, the input and the send button, which must all
    // exist by then.
    updateInputArea();
}

// Derives the whole look of the input row from m_speechAvailable, m_listening and m_streaming. A
// change to one of them has to be followed by this call, which the setters below take care of.
void AiAssistantChat::updateInputArea()
{
    m_mic->setVisible(m_speechAvailable);
    m_mic->setListening(m_listening);
    m_input->setPlaceholderText(m_listening ? QStringLiteral("正在聆听...") : QStringLiteral("输入问题..."));
    m_send->setStop(m_streaming);
}

// Adds the message and its row together, so that m_messages and m_rows keep the same length and
// the same index. The first message removes the welcome for good.
void AiAssistantChat::appendMessage(ChatMessage message)
{
    if (m_welcome) {
        m_welcome->hide();
        // Hidden first, since deleteLater leaves the widget in the list until the event loop runs,
        // and it would share the space with the first message until then.
        m_welcome->deleteLater();
        m_welcome = nullptr;
    }
    const int index = int(m_messages.size());
    ChatMessageRow::Actions actions;
    // The actions keep the index and not the message: an answer row is created while its text is
    // still empty, and a click has to read the text, the id and the sources as they are by then.
    actions.speak = [this, index] { speak(m_messages.at(index).content); };
    actions.feedback = [this, index](const QString& value) { submitFeedback(index, value); };
    actions.sources = [this, index] { showSources(index); };
    auto* row = new ChatMessageRow(message, std::move(actions), m_listContent);
    row->setBubbleLimit(int(window()->width() * kBubbleShare));
    row->setSpeaking(m_speaking);
    m_messages << std::move(message);
    m_rows << row;
    // One before the end, in front of the closing stretch.
    m_list->insertWidget(m_list->count() - 1, row);
}

// Repaints one row and stores its new message; an index outside the list is ignored. The row is
// updated before its speaking state is set, because the update may create the read-aloud button,
// which starts out as not speaking.
void AiAssistantChat::replaceMessage(int index, ChatMessage message)
{
    if (index < 0 || index >= m_messages.size())
        return;
    m_rows.at(index)->update(message);
    m_rows.at(index)->setSpeaking(m_speaking);
    // A finished answer gains its buttons: Tab reaches them in reading order, before the input.
    if (!message.streaming)
        orderTabByLayout(this);
    m_messages[index] = std::move(message);
}

// The limit is a share of the whole window, not of the chat, so it is worked out afresh whenever
// the chat is resized.
void AiAssistantChat::updateBubbleWidths()
{
    const int limit = int(window()->width() * kBubbleShare);
    for (ChatMessageRow* row : std::as_const(m_rows))
        row->setBubbleLimit(limit);
}

void AiAssistantChat::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateBubbleWidths();
}

// Before the chat is shown, window() may be the chat itself at a provisional size; rows added by
// then get their proper limit here.
void AiAssistantChat::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateBubbleWidths();
}

void AiAssistantChat::setStreaming(bool streaming)
{
    m_streaming = streaming;
    updateInputArea();
}

void AiAssistantChat::setSpeaking(bool speaking)
{
    m_speaking = speaking;
    // One flag for the whole list: every read-aloud button follows it.
    for (ChatMessageRow* row : std::as_const(m_rows))
        row->setSpeaking(speaking);
}

void AiAssistantChat::setListening(bool listening)
{
    m_listening = listening;
    updateInputArea();
}

// ---- a question and its answer -------------------------------------------------------------

void AiAssistantChat::sendMessage()
{
    const QString question = m_input->text().trimmed();
    if (question.isEmpty() || m_streaming)
        return;
    m_input->clear();
    // Set before anything else happens, so that no second question can start while this one is
    // being prepared.
    setStreaming(true);
    appendMessage(ChatMessage(kUserRole, question));
    m_history << ChatTurn(kUserRole, question);
    // The empty text with streaming on is what makes the new row show the thinking line. For the
    // first question the list now holds two messages, and the answer has index 1.
    appendMessage(ChatMessage(kAssistantRole, QString(), {}, true));
    const int index = int(m_messages.size()) - 1;
    scrollToBottom();
    CancelToken token;
    // Kept so that stopGeneration and the destructor can cancel the request; finishAnswer clears
    // it.
    m_running = token;
    // The history as it stands now, ending with this question.
    spawn(this, answerSteps(this, m_service, question, m_history, token, index));
}

// Shows the text gathered so far, at most once per period unless forced. Repainting the whole
// message for each token would lay out the growing text again and again; a token that comes too
// early only adds to the text and leaves the painting to a timer.
void AiAssistantChat::flush(const QPointer<AiAssistantChat>& self, const std::shared_ptr<AnswerProgress>& answer,
                            int index, bool force)
{
    const qint64 now = Clock::nowMs();
    if (!force && now - answer->lastPaintMs <= kRepaintEveryMs) {
        // Tokens held back are painted one period after the last repaint, also when no
        // further token comes to carry them.
        if (!answer->trailingPaint && !gone(self)) {
            // One timer is enough for any number of early tokens: it paints the text as it stands
            // when it fires, not as it was when it was set.
            answer->trailingPaint = true;
            // With a period of 80 and 30 ms gone since the last repaint, the wait is 81 - 30 = 51
            // ms. The upper bound matters when the clock was set back: the time gone is then
            // negative, and the wait would otherwise grow with the jump.
            const qint64 wait = kRepaintEveryMs + 1 - (now - answer->lastPaintMs);
            QTimer::singleShot(int(std::clamp<qint64>(wait, 1, kRepaintEveryMs + 1)), self, [self, answer, index] {
                answer->trailingPaint = false;
                // The timer may fire after the stream is over. Painting then would put a streaming
                // message without an id over the finished one.
                if (!answer->closed)
                    flush(self, answer, index, true);
            });
        }
        return;
    }
    answer->lastPaintMs = now;
    if (gone(self))
        return;
    self->replaceMessage(index, ChatMessage(kAssistantRole, answer->text, answer->sources, true));
    self->scrollToBottom();
}

// Runs one question from request to final message. The parameters are taken by value because the
// coroutine's frame keeps them across the wait; references could dangle once sendMessage has
// returned. It speaks to the chat only through self, which may be gone by the time an event
// arrives.
QCoro::Task<> AiAssistantChat::answerSteps(QPointer<AiAssistantChat> self, AiAssistantService service,
                                           QString question, QList<ChatTurn> history, CancelToken token, int index)
{
    auto answer = std::make_shared<AnswerProgress>();
    AiAssistantService::EventHandler onEvent = [self, answer, index](const StreamEvent& event) {
        switch (event.type) {
        case StreamEvent::Type::Meta:
            answer->sources = event.sources;
            // Forced, so the sources are stored in the message at once, even before the first
            // token. The row itself still shows the thinking line while the text is empty.
            flush(self, answer, index, true);
            return true;
        case StreamEvent::Type::Token:
            answer->text += event.token;
            flush(self, answer, index, false);
            return true;
        case StreamEvent::Type::Done:
            answer->chatLogId = event.chatLogId;
            if (event.aborted)
                answer->text += kStoppedMarker;
            answer->ended = true;
            // The two events that end an answer return false, the others true. Nothing is painted
            // here: finishAnswer shows the last tokens together with the final state.
            return false;
        case StreamEvent::Type::Error:
            answer->errorText = event.message.isEmpty() ? QStringLiteral("生成失败") : errorText(event.message);
            answer->failed = true;
            answer->ended = true;
            return false;
        }
        return true;
    };
    std::exception_ptr failure;
    try {
        co_await service.chatStream(question, history, token, onEvent);
    } catch (...) {
        failure = std::current_exception();
    }
    // Set on both ways out of the stream before anything else, so that a repaint still waiting in
    // a timer cannot touch the row any more. The exception is kept aside until then.
    answer->closed = true;
    if (failure) {
        bool transport = false;
        try {
            std::rethrow_exception(failure);
        } catch (const TransportError&) {
            transport = true;
        } catch (...) {
        }
        // A stop by the user breaks the connection and surfaces as a transport error; the
        // cancelled token tells it from a real network failure. With "abc" received, a stop gives
        // "abc" plus the stopped marker, a lost connection "abc" plus the cut-off marker.
        if (transport && token.isCancelled()) {
            answer->text += kStoppedMarker;
        } else {
            answer->failed = true;
            answer->errorText = QStringLiteral("网络异常，请稍后重试");
        }
    } else if (!answer->ended) {
        // The body ended without a done or an error: not a thinking row for ever, nor a
        // partial answer that reads as a whole one.
        answer->failed = true;
        answer->errorText = QStringLiteral("生成失败");
    }
    // A failed answer that holds text keeps it, marked as cut off; an empty one shows why it
    // failed.
    if (answer->failed)
        answer->text = answer->text.isEmpty() ? answer->errorText : answer->text + kCutOffMarker;
    if (gone(self))
        co_return;
    self->finishAnswer(index, *answer);
    // Has to follow finishAnswer: while m_streaming is still set, sendMessage would refuse the
    // waiting words.
    self->flushPendingVoice();
}

// The one place where an answer ends, be it complete, stopped or failed. Its text joins the
// history after the question, so the next request carries both, and turning streaming off lets the
// next question in.
void AiAssistantChat::finishAnswer(int index, const AnswerProgress& answer)
{
    replaceMessage(index, ChatMessage(kAssistantRole, answer.text, answer.sources, false, answer.chatLogId));
    m_history << ChatTurn(kAssistantRole, answer.text);
    m_running.reset();
    setStreaming(false);
    scrollToBottom();
}

// Only asks for the end. The send button keeps its stop look until answerSteps has seen the stream
// break off, added the marker and called finishAnswer.
void AiAssistantChat::stopGeneration()
{
    if (m_running)
        m_running->cancel();
}

void AiAssistantChat::scrollToBottom()
{
    // The delay gives the layout time to take in the new row or text; read right away, the bar's
    // maximum would still be that of the old height.
    QTimer::singleShot(50, this, [this] {
        QScrollBar* bar = m_scroll->verticalScrollBar();
        // A repaint every 80 ms while an answer streams: the newest slide takes over.
        if (m_slide)
            m_slide->stop();
        // With no start value given, the slide begins wherever the bar stands, so a slide that
        // takes over from another goes on without a jump.
        m_slide = new QPropertyAnimation(bar, "value", this);
        m_slide->setDuration(200);
        m_slide->setEasingCurve(QEasingCurve::OutCubic);
        m_slide->setEndValue(bar->maximum());
        m_slide->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// Goes by way of the input field, so a tapped question is trimmed and checked just like a typed
// one.
void AiAssistantChat::tapHotQuestion(const QString& question)
{
    m_input->setText(question);
    sendMessage();
}

void AiAssistantChat::submitFeedback(int index, const QString& feedback)
{
    // An index outside the list yields an empty message, which has no id and so ends here as well.
    const std::optional<qint64> id = m_messages.value(index, ChatMessage(QString(), QString())).chatLogId;
    if (!id)
        return;
    // Runs on its own: the thanks below appear at once and do not wait for the server's reply.
    spawn(this, m_service.submitFeedback(*id, feedback));
    SnackBarOptions options;
    options.durationMs = 1000;
    options.background = PaletteColor(ColorRole::Surface);
    showSnackBar(this, feedback == u"useful" ? QStringLiteral("感谢反馈，已记住这个回答 👍")
                                             : QStringLiteral("收到，我们会改进 👎"),
                 options);
}

void AiAssistantChat::showSources(int index)
{
    if (index < 0 || index >= m_messages.size())
        return;
    auto* dialog = new ModalDialog(QStringLiteral("📄 参考来源"));
    dialog->setObjectName(QStringLiteral("chatSourcesDialog"));
    auto* scroll = new FitScrollArea(dialog);
    auto* list = new QVBoxLayout(scroll->widget());
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    // A reference into m_messages is good only as long as the list does not change, so it is used
    // up while the cards are built and not captured for later.
    const QList<ChatSource>& sources = m_messages.at(index).sources;
    for (int i = 0; i < sources.size(); ++i)
        list->addWidget(sourceCard(i + 1, sources.at(i), scroll->widget()));
    dialog->body()->addWidget(scroll);
    dialog->setDefaultButton(dialog->addButton(QStringLiteral("关闭"), QVariant()));
    spawn(this, showOverlay(this, dialog));
}

// ---- reading aloud -------------------------------------------------------------------------

QString AiAssistantChat::speechText(const QString& content)
{
    static const QRegularExpression headingMarks(QStringLiteral("#+\\s"));
    static const QRegularExpression rules(QStringLiteral("-{2,}"));
    QString text = content;
    text.remove(QLatin1Char('*'));
    text.remove(headingMarks);
    text.remove(QLatin1Char('['));
    text.remove(QLatin1Char(']'));
    text.replace(QLatin1Char('|'), QStringLiteral("，"));
    text.remove(rules);
    return text.trimmed();
}

// A press while anything is being read stops it, whichever row it came from; it takes a second
// press to read another answer. The flag is cleared here directly instead of waiting for the
// engine to report the end.
void AiAssistantChat::speak(const QString& content)
{
    if (m_speaking) {
        if (m_speech)
            m_speech->stop();
        setSpeaking(false);
        return;
    }
    if (!m_speech)
        return;
    // Set before the engine is asked, so the buttons change at once; speakSteps takes it back if
    // the engine cannot start.
    setSpeaking(true);
    spawn(this, speakSteps(this, m_speech, speechText(content)));
}

QCoro::Task<> AiAssistantChat::speakSteps(QPointer<AiAssistantChat> self, TextToSpeech* engine, QString text)
{
    // The engine may call this long after the coroutine is done and the chat closed, hence the
    // QPointer captured by value.
    std::function<void()> onFinished = [self] {
        if (!gone(self))
            self->setSpeaking(false);
    };
    const bool started = co_await engine->speak(text, QStringLiteral("zh-CN"), 0.5, onFinished);
    // An engine that could not start reads nothing: the buttons do not stay on "停止".
    if (!started && !gone(self))
        self->setSpeaking(false);
}

// ---- voice input ---------------------------------------------------------------------------

QCoro::Task<> AiAssistantChat::initSpeechSteps(QPointer<AiAssistantChat> self, SpeechRecognition* recogniser)
{
    std::function<void(QString)> onError = [self](const QString&) {
        if (!gone(self))
            self->setListening(false);
    };
    std::function<void(SpeechRecognition::Status)> onStatus = [self](SpeechRecognition::Status status) {
        if (!gone(self)
            && (status == SpeechRecognition::Status::Done || status == SpeechRecognition::Status::NotListening))
            self->setListening(false);
    };
    bool available = false;
    try {
        available = co_await recogniser->initialize(onError, onStatus);
    } catch (const std::exception&) {
        available = false;
    }
    if (gone(self))
        co_return;
    self->m_speechAvailable = available;
    self->updateInputArea();
}

void AiAssistantChat::startListening()
{
    if (!m_speechAvailable || !m_recogniser)
        return;
    spawn(this, startListeningSteps(this, m_recogniser));
}

// Starts a new listening, ending one that still runs first. The check after the cancel is needed
// because the chat may be closed during that wait.
QCoro::Task<> AiAssistantChat::startListeningSteps(QPointer<AiAssistantChat> self, SpeechRecognition* recogniser)
{
    if (recogniser->isListening()) {
        co_await recogniser->cancel();
        if (gone(self))
            co_return;
    }
    // Each listening gets its own number. If number 1 is replaced by number 2, a late result of
    // the first still carries 1 and is dropped by voiceResult.
    const int mine = ++self->m_listenCounter;
    self->m_voiceHandled = false;
    // Shown before the recogniser has answered, so the button reacts at once; a failed start takes
    // it back below.
    self->setListening(true);
    SpeechRecognition::ListenOptions options(QStringLiteral("zh_CN"));
    std::function<void(QString, bool)> onResult = [self, mine](const QString& words, bool isFinal) {
        if (!gone(self))
            self->voiceResult(mine, words, isFinal);
    };
    bool started = false;
    try {
        started = co_await recogniser->listen(options, onResult);
    } catch (const std::exception&) {
        started = false;
    }
    if (!started && !gone(self))
        self->setListening(false);
}

void AiAssistantChat::voiceResult(int listening, const QString& words, bool isFinal)
{
    // A result of an earlier listening, or a second final result of this one, changes nothing.
    if (listening != m_listenCounter || m_voiceHandled)
        return;
    if (isFinal) {
        // Marked as handled before the words are passed on, since a recogniser may deliver its
        // final result more than once and the question must be sent one time.
        m_voiceHandled = true;
        setListening(false);
        handleVoiceText(words);
    } else {
        // Interim words are only shown in the field; each one replaces the last, and
        // handleVoiceText clears them when the final result comes.
        m_input->setText(words);
    }
}

// Leaves m_listenCounter and m_voiceHandled as they are, so a final result that follows the stop
// is still accepted and sent. That is what makes releasing a held microphone ask the question.
void AiAssistantChat::stopListening()
{
    if (m_recogniser)
        m_recogniser->stop();
    setListening(false);
}

void AiAssistantChat::handleVoiceText(const QString& text)
{
    const QString words = text.trimmed();
    // Removes the interim words even when the final result is blank; otherwise a half-heard phrase
    // would stay in the field.
    m_input->clear();
    if (words.isEmpty())
        return;
    if (m_streaming) {
        // There is room for one waiting question: words spoken later during the same answer
        // replace the earlier ones.
        m_pendingVoice = words;
        return;
    }
    m_input->setText(words);
    sendMessage();
}

void AiAssistantChat::flushPendingVoice()
{
    if (!m_pendingVoice)
        return;
    // Taken out before sending, so the words are sent once and the next answer starts with nothing
    // waiting.
    const QString words = *std::exchange(m_pendingVoice, std::nullopt);
    m_input->setText(words);
    // Sent from the event loop and not from here, so that answerSteps can finish before the next
    // question starts. With the chat as context, the call is dropped if the chat is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { sendMessage(); });
}

#include "moc_ai_assistant_chat.cpp"
