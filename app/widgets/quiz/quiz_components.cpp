/*
 * Draws the parts of the quiz screens: answer rows, the score card, graded answers, leaderboard
 * rows with a like chip, an error view, a category tag and a progress bar. Data comes in through
 * constructors and a few setters, and user input goes out through the QuizAction callbacks. A
 * click doesn't change a row's state or a like count here; that is left to the callback's owner.
 * State and score are turned into colour roles, which are looked up at paint time or handed on to
 * labels and cards as roles.
 */
#include "widgets/quiz/quiz_components.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "core/app_error.h"
#include "utils/rank_text.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/focus_ring.h"
#include "widgets/ui/kit_accessibility.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kQuizTileGap = 10;
constexpr int kQuizBadge = 30;

QColor quizAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return c;
}

// Stores the name of the colour role in the "fg" property instead of setting a colour here.
// Wrapping is on by default, so callers that need a single line switch it off again.
QLabel* quizLabel(const QString& text, int px, ColorRole role, QWidget* parent, int weight = QFont::Normal)
{
    auto* label = new QLabel(text, parent);
    label->setFont(appFont(px, weight));
    label->setProperty("fg", AppPalette::roleName(role));
    label->setWordWrap(true);
    return label;
}

// A 2 px pen is centred on its path, so moving the path in by 1 px keeps the ring inside the box.
// The radius shrinks by the same 1 px to keep the ring parallel to the outline: 14.5 becomes 13.5.
void paintQuizFocusRing(QPainter& p, const QRectF& box, qreal radius)
{
    p.setPen(QPen(AppColors::gold(), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
}

// The round letter badge of an option row, drawn by the row's state.
class QuizOptionBadge : public QWidget {
public:
    // The badge reads state and letter from its tile at each paint and keeps no copy. The tile is
    // also its parent, so the pointer stays valid as long as the badge lives. Mouse events pass
    // through, so a click on the badge reaches the tile.
    explicit QuizOptionBadge(const QuizOptionTile* tile, QWidget* parent) : QWidget(parent), m_tile(tile)
    {
        setFixedSize(kQuizBadge, kQuizBadge);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QuizOptionState state = m_tile->state();
        const bool lit = quizOptionHighlighted(state);
        const QColor ring = AppColors::color(quizOptionStateColor(state));
        p.setPen(QPen(ring, 1.5));
        p.setBrush(lit ? ring : AppColors::surface2());
        // Half of the 1.5 px ring is 0.75, so an inset of 1 keeps the circle from being clipped at
        // the widget's edge.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        const QString letter = m_tile->letter();
        // A mark of more than one character gets a smaller font to fit the 30 px circle.
        p.setFont(appFont(letter.size() > 1 ? 11 : 14, QFont::Bold));
        p.setPen(lit ? AppColors::bg() : AppColors::text2());
        p.drawText(rect(), Qt::AlignCenter, letter);
    }

private:
    const QuizOptionTile* m_tile;
};

// Used as the accessible description. Normal gives an empty text, which clears the words of an
// earlier state.
QString quizStateWords(QuizOptionState state)
{
    switch (state) {
    case QuizOptionState::Selected:
        return QStringLiteral("已选择");
    case QuizOptionState::Correct:
        return QStringLiteral("正确答案");
    case QuizOptionState::Wrong:
        return QStringLiteral("答错");
    case QuizOptionState::Normal:
        break;
    }
    return {};
}

// A label and a value on one line: "你的答案：" and the answer.
QWidget* quizAnswerLine(const QString& caption, const QString& value, ColorRole valueRole, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QLabel* head = quizLabel(caption, 14, ColorRole::Text2, line);
    // The caption keeps to one line while the value wraps in the remaining width; top alignment
    // holds the caption beside the value's first line.
    head->setWordWrap(false);
    row->addWidget(head, 0, Qt::AlignTop);
    row->addWidget(quizLabel(value, 14, valueRole, line, QFont::Bold), 1);
    return line;
}

} // namespace

// One mapping for both the badge's ring and the row's outline, so the two can't disagree. Normal
// leaves the switch and ends at Border, as would a value outside the enum.
ColorRole quizOptionStateColor(QuizOptionState state)
{
    switch (state) {
    case QuizOptionState::Selected:
        return ColorRole::Gold;
    case QuizOptionState::Correct:
        return ColorRole::Success;
    case QuizOptionState::Wrong:
        return ColorRole::Danger;
    case QuizOptionState::Normal:
        break;
    }
    return ColorRole::Border;
}

// ---- option row ----

QuizOptionTile::QuizOptionTile(const QString& letter, const QString& text, QuizOptionState state, QuizAction onTap,
                               QWidget* parent)
    : QAbstractButton(parent), m_letter(letter), m_text(text), m_state(state), m_onTap(std::move(onTap))
{
    installKitAccessibility();
    setObjectName(QStringLiteral("quizOption_") + letter);
    auto* row = new QHBoxLayout(this);
    // The gap to the next row is part of this widget, so it is added to the bottom margin and
    // taken off again by boxRect(). With content as high as the 30 px badge the row is 12 + 30 +
    // 22 = 64 high and its box 54, with 12 px above and below the content.
    row->setContentsMargins(14, 12, 14, 12 + kQuizTileGap);
    row->setSpacing(12);
    m_badge = new QuizOptionBadge(this, this);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_label = quizLabel(text, 15, ColorRole::Text, this);
    // Without this the label could take the mouse events that the button beneath it needs.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_label, 1);
    // Whether the row answers is settled here, once: the cursor, focus policy and click connection
    // follow from having a callback.
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setDrawsOwnFocusRing(this); // round the answer's box, not the whole row
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_onTap)
                m_onTap();
        });
    } else {
        // Shows its state only: no focus, and clicks go to what lies beneath.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    describe();
}

// m_state has to be set before describe(), which reads it, and before the repaints, in which the
// tile and its badge both ask for the current state.
void QuizOptionTile::setState(QuizOptionState state)
{
    if (state == m_state)
        return;
    m_state = state;
    describe();
    update();
    m_badge->update();
}

// The button's text is just the letter, and paintEvent() doesn't draw it; the visible words come
// from the badge and the label. The accessible name joins both parts, such as "B. " and the
// answer, and the state goes into the description.
void QuizOptionTile::describe()
{
    setText(m_letter);
    setAccessibleName(m_letter + QStringLiteral(". ") + m_text);
    setAccessibleDescription(quizStateWords(m_state));
}

QRect QuizOptionTile::boxRect() const { return rect().adjusted(0, 0, 0, -kQuizTileGap); }

void QuizOptionTile::keyPressEvent(QKeyEvent* event)
{
    int step = 0;
    // Arrow keys can arrive with the keypad modifier set, so that one is let through. With Shift,
    // Ctrl or another modifier the step stays 0 and the base class gets the key, as it does for
    // Space.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Left)
            step = -1;
        else if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Right)
            step = 1;
    }
    if (!step || !parentWidget()) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    // The options of one question share their parent; the arrows move among those that answer.
    QList<QuizOptionTile*> options;
    for (QuizOptionTile* tile : parentWidget()->findChildren<QuizOptionTile*>(Qt::FindDirectChildrenOnly))
        if (tile->isTappable() && tile->isVisible() && tile->isEnabled())
            options << tile;
    // Child order need not be the order on screen, so the rows are sorted by their top edge. With
    // rows at y 0, 64 and 128, Down on the second goes from index 1 to 2.
    std::sort(options.begin(), options.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    const qsizetype at = options.indexOf(this);
    const qsizetype to = at + step;
    // A tile that the filter left out has index -1, and a step down would turn that into 0, the
    // first row; testing "at" as well prevents the jump. At either end focus stays where it is,
    // with no wrapping.
    if (at >= 0 && to >= 0 && to < options.size())
        options[to]->setFocus(Qt::TabFocusReason);
    // Accepted even when focus didn't move, so an arrow pressed at the end isn't passed on to the
    // parent.
    event->accept();
}

void QuizOptionTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool lit = quizOptionHighlighted(m_state);
    const QColor stateColor = AppColors::color(quizOptionStateColor(m_state));
    const qreal width = lit ? 1.5 : 1.0;
    // Inset by half the pen, 0.75 or 0.5 px, so the outline stays within boxRect() whichever width
    // is in use.
    const QRectF box = QRectF(boxRect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    p.setPen(QPen(stateColor, width));
    p.setBrush(lit ? quizAlpha(stateColor, 0.10) : AppColors::surface());
    p.drawRoundedRect(box, 12, 12);
    if (hasFocus())
        paintFocusRing(p, QRectF(boxRect()), 12);
}

// ---- score card ----

QuizScoreCard::QuizScoreCard(qint64 score, qint64 total, const QString& subtitle, std::optional<QString> note,
                             QWidget* parent)
    : QWidget(parent), m_color(colorFor(percentage(score, total)))
{
    installKitAccessibility();
    setObjectName(QStringLiteral("quizScoreCard"));
    // The same percentage that chose m_color in the initialiser now chooses the emoji, so the two
    // match. For 7 of 8 it is 87.5, rounded to 88: gold and 🎉.
    const qint64 percent = percentage(score, total);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 22, 20, 22);
    col->setSpacing(6);
    QLabel* emoji = quizLabel(emojiFor(percent), 40, ColorRole::Text, this);
    emoji->setObjectName(QStringLiteral("quizScoreEmoji"));
    emoji->setAlignment(Qt::AlignCenter);
    col->addWidget(emoji);

    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    // Equal stretches on both sides centre the pair, and the bottom alignment sets the small total
    // beside the foot of the large score.
    line->addStretch(1);
    QLabel* scoreText = quizLabel(QString::number(score), 40, m_color, this, QFont::Black);
    scoreText->setObjectName(QStringLiteral("quizScoreValue"));
    scoreText->setWordWrap(false);
    line->addWidget(scoreText, 0, Qt::AlignBottom);
    QLabel* totalText = quizLabel(QStringLiteral(" / ") + QString::number(total), 18, ColorRole::Text2, this);
    totalText->setObjectName(QStringLiteral("quizScoreTotal"));
    totalText->setWordWrap(false);
    line->addWidget(totalText, 0, Qt::AlignBottom);
    line->addStretch(1);
    col->addLayout(line);

    if (!subtitle.isEmpty()) {
        QLabel* sub = quizLabel(subtitle, 13, ColorRole::Text2, this);
        sub->setObjectName(QStringLiteral("quizScoreSubtitle"));
        sub->setAlignment(Qt::AlignCenter);
        col->addWidget(sub);
    }
    // Unlike the subtitle, which is dropped when empty, the note depends on the optional: a
    // present but empty string still adds a label.
    if (note) {
        QLabel* noteText = quizLabel(*note, 13, m_color, this);
        noteText->setObjectName(QStringLiteral("quizScoreNote"));
        noteText->setAlignment(Qt::AlignCenter);
        col->addWidget(noteText);
    }
    setAccessibleName(QStringLiteral("得分 %1 / %2").arg(score).arg(total));
}

// Gives whole percent without limiting it to 0..100. 1 of 8 is 12.5 and becomes 13, 12 of 10
// becomes 120, and a total below 1 gives 0, which also avoids dividing by zero.
qint64 QuizScoreCard::percentage(qint64 score, qint64 total)
{
    if (total < 1)
        return 0;
    // A half of the exact quotient is exact in a double, so round() breaks ties away from zero.
    const double p = std::round(100.0 * double(score) / double(total));
    // Converting a double beyond the range of qint64 is undefined, so large results are cut to its
    // limits first. A score near 9.2e18 with a total of 1 makes about 9.2e20 and ends at the
    // maximum.
    if (!(std::abs(p) < 9.0e18))
        return p < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return qint64(p);
}

// Success is for exactly 100. Below 60 is Danger, and the rest is Gold, including 60 itself and
// values above 100.
ColorRole QuizScoreCard::colorFor(qint64 percent)
{
    if (percent == 100)
        return ColorRole::Success;
    if (percent < 60)
        return ColorRole::Danger;
    return ColorRole::Gold;
}

// The limit of 60 is the same as in colorFor(), so 💪 goes with Danger and both 👍 and 🎉 with Gold.
// Tests run from the top down, so 80 already gives 🎉 and 79 gives 👍.
QString QuizScoreCard::emojiFor(qint64 percent)
{
    if (percent == 100)
        return QStringLiteral("🌟");
    if (percent >= 80)
        return QStringLiteral("🎉");
    if (percent >= 60)
        return QStringLiteral("👍");
    return QStringLiteral("💪");
}

void QuizScoreCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = AppColors::color(m_color);
    p.setPen(QPen(quizAlpha(c, 0.3), 1));
    // The fill and the outline use one role at different opacities, so the card's tone follows the
    // score's colour.
    p.setBrush(quizAlpha(c, 0.15));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// ---- graded answers ----

QuizAnswerReviewList::QuizAnswerReviewList(const QList<QuizAnswerDetail>& answers, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quizAnswerReview"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    for (int i = 0; i < answers.size(); ++i) {
        const QuizAnswerDetail& a = answers[i];
        // One tone marks the card's fill, its border and the user's own answer.
        const ColorRole tone = a.correct ? ColorRole::Success : ColorRole::Danger;
        Card::Style style;
        style.color = PaletteColor(tone, 0.06);
        style.borderColor = PaletteColor(tone, 0.4);
        style.radius = 12;
        style.padding = 14;
        auto* card = new Card(style, this);
        card->setObjectName(QStringLiteral("quizAnswerCard"));
        card->body()->setSpacing(6);
        // The number is filled in before the question, so a percent sign followed by a digit in
        // the question text is not taken for a placeholder.
        card->body()->addWidget(quizLabel(QStringLiteral("%1. %2").arg(i + 1).arg(a.question), 15, ColorRole::Text,
                                          card, QFont::DemiBold));
        // The replacement is for display; whether the answer counts as right still comes from
        // a.correct.
        const QString mine = a.userAnswer.isEmpty() ? QStringLiteral("未答") : a.userAnswer;
        card->body()->addWidget(quizAnswerLine(QStringLiteral("你的答案："), mine, tone, card));
        // For a right answer the line would repeat the one above, so it is left out.
        if (!a.correct)
            card->body()->addWidget(
                quizAnswerLine(QStringLiteral("正确答案："), a.correctAnswer, ColorRole::Success, card));
        // The explanation sits in a borderless card inside the answer's card, and no empty box is
        // added when there is none.
        if (!a.explanation.isEmpty()) {
            Card::Style inset;
            inset.color = PaletteColor(ColorRole::Surface2);
            inset.withBorder = false;
            inset.padding = 10;
            auto* box = new Card(inset, card);
            box->setObjectName(QStringLiteral("quizExplanation"));
            box->body()->addWidget(quizLabel(QStringLiteral("💡 ") + a.explanation, 13, ColorRole::Text2, box));
            card->body()->addWidget(box);
        }
        col->addWidget(card);
    }
}

// ---- leaderboard row ----

QuizLikeChip::QuizLikeChip(const QString& userName, qint64 likes, bool liked, QuizAction onLike, QWidget* parent)
    : QAbstractButton(parent), m_liked(liked)
{
    installKitAccessibility();
    setObjectName(QStringLiteral("quizLikeChip"));
    setText(QString::number(likes));
    setAccessibleName((liked ? QStringLiteral("取消点赞 %1，%2 个赞") : QStringLiteral("给 %1 点赞，%2 个赞"))
                          .arg(userName)
                          .arg(likes));
    setAccessibleDescription(liked ? QStringLiteral("已点赞") : QStringLiteral("未点赞"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Fixed in both directions, so a layout keeps the chip at the size sizeHint() works out from
    // the count.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The callback moves into the connection and lives as long as it does. With an empty one the
    // chip still takes focus and clicks, but a click does nothing.
    connect(this, &QAbstractButton::clicked, this, [onLike = std::move(onLike)] {
        if (onLike)
            onLike();
    });
}

QSize QuizLikeChip::sizeHint() const
{
    // Must be the font that paintEvent() sets, or the measured count wouldn't fit. A 20 px count
    // gives 12 + 16 + 4 + 20 + 12 = 64; the painter then starts the text at 32 and has 22 px for
    // it.
    const QFontMetrics fm(appFont(13, QFont::DemiBold));
    return QSize(12 + 16 + 4 + fm.horizontalAdvance(text()) + 12, 30);
}

void QuizLikeChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height makes the ends full half circles; at 30 px the inset box is 29 high and the
    // radius 14.5.
    const qreal radius = box.height() / 2;
    const QColor gold = AppColors::gold();
    const QColor ink = m_liked ? gold : AppColors::text2();
    p.setPen(QPen(m_liked ? quizAlpha(gold, 0.3) : AppColors::border(), 1));
    p.setBrush(m_liked ? quizAlpha(gold, 0.12) : AppColors::surface2());
    p.drawRoundedRect(box, radius, radius);
    if (hasFocus())
        paintQuizFocusRing(p, QRectF(rect()), radius);
    const QRectF icon(12, (height() - 16) / 2.0, 16, 16);
    AppIcons::paint(p, icon, m_liked ? QStringLiteral("thumb_up") : QStringLiteral("thumb_up_off_alt"), ink);
    p.setFont(appFont(13, QFont::DemiBold));
    p.setPen(ink);
    p.drawText(QRectF(icon.right() + 4, 0, width() - icon.right() - 4 - 10, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

QuizLeaderboardTile::QuizLeaderboardTile(int rankIndex, const QuizLeaderboardEntry& entry, QuizAction onLike,
                                         QWidget* parent)
    : Card(parent), m_rankIndex(rankIndex)
{
    setObjectName(QStringLiteral("quizLeaderboardTile"));
    Style style;
    style.padding = 12;
    setStyle(style);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    body()->addLayout(row);

    // rankMark() depends on m_rankIndex, which the initialiser has already set.
    const QString mark = rankMark();
    // rankIndex counts from 0, so indexes 0 to 2, the first three places, get the larger mark.
    QLabel* rank = quizLabel(mark, rankIndex < 3 ? 22 : 16, ColorRole::Text2, this, QFont::Bold);
    rank->setObjectName(QStringLiteral("quizRank"));
    rank->setWordWrap(false);
    rank->setAlignment(Qt::AlignCenter);
    // A fixed width makes the names start at the same x in each row, whatever the mark's own
    // width.
    rank->setFixedWidth(36);
    row->addWidget(rank);

    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    QLabel* name = quizLabel(entry.name, 15, ColorRole::Text, this, QFont::DemiBold);
    name->setObjectName(QStringLiteral("quizName"));
    who->addWidget(name);
    QLabel* figures = quizLabel(QStringLiteral("%1分 · %2天").arg(entry.totalScore).arg(entry.days), 12,
                                ColorRole::Text2, this);
    figures->setObjectName(QStringLiteral("quizFigures"));
    who->addWidget(figures);
    row->addLayout(who, 1);

    m_chip = new QuizLikeChip(entry.name, entry.likes, entry.likedByMe, std::move(onLike), this);
    row->addWidget(m_chip, 0, Qt::AlignVCenter);
    setAccessibleName(QStringLiteral("第 %1 名 %2").arg(rankIndex + 1).arg(entry.name));
}

// Widened before adding 1, so even the largest int can't overflow. Index 0 asks for the text of
// rank 1.
QString QuizLeaderboardTile::rankMark() const { return rankText(qint64(m_rankIndex) + 1); }

// ---- error view, category tag ----

QuizErrorView::QuizErrorView(const QString& message, QuizAction onRetry, QWidget* parent)
    : EmptyState(errorText(message), QStringLiteral("error_outline"), parent)
{
    setObjectName(QStringLiteral("quizErrorView"));
    m_retry = new QPushButton(QStringLiteral("重试"));
    m_retry->setObjectName(QStringLiteral("quizRetry"));
    m_retry->setAccessibleName(QStringLiteral("重试"));
    m_retry->setCursor(Qt::PointingHandCursor);
    // A click runs the callback and nothing else: the view neither hides nor shows progress by
    // itself, so that is up to onRetry.
    connect(m_retry, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
    addAction(m_retry);
}

QuizCategoryTag::QuizCategoryTag(const QString& category, QWidget* parent)
    : Pill(category, ColorRole::Gold, Kind::Tinted, parent)
{
    setObjectName(QStringLiteral("quizCategoryTag"));
    setFillOpacity(0.12);
    setBorderOpacity(0.2);
    setRadius(4);
    setFontPixelSize(11);
}

// ---- progress ----

QuizProgressBar::QuizProgressBar(int durationMs, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quizProgress"));
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(durationMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // m_share is the part now painted and m_target the part being headed for; m_share follows the
    // animation step by step.
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_share = v.toReal();
        update();
    });
}

// position counts from 0 and the current question counts as reached: position 2 of 10 fills 0.3.
// Positions outside the range are held to 0..1, and a count of 0 or less empties the bar and
// clears its accessible name.
void QuizProgressBar::setProgress(int position, int count)
{
    const qreal target = count > 0 ? qBound(0.0, qreal(position + 1) / count, 1.0) : 0.0;
    // Set before the early return because the words can change while the share doesn't: the first
    // of 2 and the second of 4 both fill half.
    setAccessibleName(count > 0 ? QStringLiteral("第 %1 题，共 %2 题").arg(position + 1).arg(count) : QString());
    // qFuzzyCompare works relative to the size of its values and is no use next to 0, hence the 1
    // added to both sides. Returning here also lets a slide to the same target run on instead of
    // starting over.
    if (qFuzzyCompare(target + 1, m_target + 1))
        return;
    m_target = target;
    m_slide->stop();
    // Starts from the painted share, not the old target, so a change in mid-slide doesn't jump. If
    // the bar has got to 0.25 on its way to 0.3 and the new target is 0.4, it slides from 0.25 to
    // 0.4.
    m_slide->setStartValue(m_share);
    m_slide->setEndValue(target);
    m_slide->start();
}

void QuizProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::surface2());
    // The filled part is painted over the full track, in fractional pixels, so its width is not
    // rounded to whole steps.
    p.fillRect(QRectF(0, 0, width() * m_share, height()), AppColors::gold());
}

#include "moc_quiz_components.cpp"
