/*
 * Collects four star scores and an optional comment for one piece of business and posts them. The
 * business type picks an entry of a fixed table, which supplies the texts that the constructor
 * lays out. Star clicks go through setScore into m_scores, where 0 means not rated yet, and edits
 * of the comment go through limitComment, which holds it to the length limit. submit() needs a
 * score in each dimension and keeps m_submitting set while the request runs. It then either closes
 * the sheet with true or shows the failure and enables the button for another try.
 */
#include "widgets/rating_sheet.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "providers/rating_provider.h"
#include "state/store.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/fit_scroll_area.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>

namespace {

// Built on the first call and kept unchanged for the rest of the program, so the references that
// ratingDimEntry hands out stay valid. Names and hints are paired by index, and the same index
// places a score in m_scores: reordering the names of an entry would change what a submitted score
// means.
const QHash<QString, RatingDimEntry>& dimTable()
{
    static const QHash<QString, RatingDimEntry> table{
        {QStringLiteral("repair"),
         {{QStringLiteral("响应速度"), QStringLiteral("维修质量"), QStringLiteral("维修时效"), QStringLiteral("服务态度")},
          {QStringLiteral("报修后接单、进场快不快"), QStringLiteral("修得彻不彻底、有无返工"), QStringLiteral("工期拖没拖"),
           QStringLiteral("沟通配合")},
          QStringLiteral("为提升维修服务质量，请对本次维修进行真实评价（评价对修理厂匿名）")}},
        {QStringLiteral("dispatch_driver"),
         {{QStringLiteral("准时性"), QStringLiteral("配合度"), QStringLiteral("车况"), QStringLiteral("作业效率/质量")},
          {QStringLiteral("按约定时间到位没有"), QStringLiteral("现场配合、听从指挥"), QStringLiteral("车辆状态是否良好"),
           QStringLiteral("活儿利不利索")},
          QStringLiteral("为提高Velmor服务质量，请对本次派车进行真实评价（评价对司机匿名）")}},
        {QStringLiteral("dispatch_applicant"),
         {{QStringLiteral("车辆利用率"), QStringLiteral("现场安全管理"), QStringLiteral("沟通/指挥效率"),
           QStringLiteral("安全交底")},
          {QStringLiteral("到现场后是否长时间空置等待"), QStringLiteral("作业票、警戒线、监护/指挥是否到位"),
           QStringLiteral("指挥沟通是否清晰高效"), QStringLiteral("作业票开具与风险隐患告知")},
          QStringLiteral("为保障作业安全、提升车辆利用率，请对本次用车方进行真实评价（评价对申请人匿名）")}},
    };
    return table;
}

QLabel* label(const QString& text, int px, int weight, ColorRole role, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(appFont(px, weight));
    // The colour goes in as a role name in a dynamic property, not as a fixed colour value.
    l->setProperty("fg", AppPalette::roleName(role));
    return l;
}

} // namespace

// One star of a dimension, filled up to the dimension's score.
class StarButton : public QAbstractButton {
public:
    StarButton(const QString& accessibleName, QWidget* parent) : QAbstractButton(parent)
    {
        setAccessibleName(accessibleName);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    void setFilled(bool filled)
    {
        // setScore calls this on all five stars of a row at each click; the ones that keep their
        // look skip the repaint.
        if (m_filled == filled)
            return;
        m_filled = filled;
        // The button is not checkable, so the description is what tells a screen reader that the
        // star is filled.
        setAccessibleDescription(filled ? QStringLiteral("已选") : QString());
        update();
    }
    bool isFilled() const { return m_filled; }
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        AppIcons::paint(p, box, m_filled ? QStringLiteral("star") : QStringLiteral("star_border"), AppColors::gold());
        if (hasFocus()) {
            p.setPen(QPen(AppColors::gold(), 1, Qt::DotLine));
            // The half pixel inset centres the one pixel pen on the outermost pixels, so the focus
            // frame is not clipped at the edge.
            p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }

private:
    bool m_filled = false;
};

const RatingDimEntry& ratingDimEntry(const QString& bizType)
{
    const QHash<QString, RatingDimEntry>& table = dimTable();
    const auto it = table.constFind(bizType);
    // The fallback is dereferenced without a check, so the "repair" key must stay in the table.
    // Both branches yield table entries, so the returned reference never points to a temporary.
    return it != table.constEnd() ? *it : *table.constFind(QStringLiteral("repair"));
}

QStringList ratingDimNames(const QString& bizType)
{
    return ratingDimEntry(bizType).dims;
}

RatingSheet::RatingSheet(Store* store, QString bizType, qint64 bizId, QWidget* parent)
    : BottomSheet(QString(), parent), m_store(store), m_bizType(std::move(bizType)), m_bizId(bizId)
{
    setObjectName(QStringLiteral("ratingSheet"));
    setTitle(QStringLiteral("评价"));
    const RatingDimEntry& entry = ratingDimEntry(m_bizType);

    auto* scroll = new FitScrollArea(panel());
    QWidget* content = scroll->widget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(14);

    QLabel* prompt = label(QString(), 13, QFont::Normal, ColorRole::Text2, content);
    prompt->setObjectName(QStringLiteral("ratingPrompt"));
    prompt->setTextFormat(Qt::RichText);
    // Rich text is used for the line height. The prompt is escaped first so that characters such
    // as < or & in it show as themselves, and the accessible name gets the plain text without the
    // markup.
    prompt->setText(QStringLiteral("<p style=\"line-height:140%\">%1</p>").arg(entry.prompt.toHtmlEscaped()));
    prompt->setAccessibleName(entry.prompt);
    prompt->setWordWrap(true);
    column->addWidget(prompt);

    for (int d = 0; d < 4; ++d) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        // value() gives an empty string when an entry has fewer than four names, where indexing
        // would be out of range.
        QLabel* name = label(entry.dims.value(d), 14, QFont::DemiBold, ColorRole::Text, content);
        name->setObjectName(QStringLiteral("dimName"));
        QLabel* hint = label(entry.hints.value(d), 11, QFont::Normal, ColorRole::Text2, content);
        hint->setObjectName(QStringLiteral("dimHint"));
        hint->setWordWrap(true);
        names->addWidget(name);
        names->addWidget(hint);
        row->addLayout(names, 1);
        auto* stars = new QHBoxLayout;
        stars->setSpacing(0);
        for (int k = 1; k <= 5; ++k) {
            auto* star = new StarButton(QStringLiteral("%1 %2星").arg(entry.dims.value(d)).arg(k), content);
            // The name counts dimensions from 0 and stars from 1: the fourth star of the third row
            // is star_2_4 and sits in m_stars[2][3].
            star->setObjectName(QStringLiteral("star_%1_%2").arg(d).arg(k));
            connect(star, &QAbstractButton::clicked, this, [this, d, k] { setScore(d, k); });
            m_stars[d][k - 1] = star;
            stars->addWidget(star);
        }
        row->addLayout(stars);
        column->addLayout(row);
    }

    m_comment = new QPlainTextEdit(content);
    m_comment->setObjectName(QStringLiteral("ratingComment"));
    m_comment->setPlaceholderText(QStringLiteral("说点什么吧（选填，对对方匿名）"));
    m_comment->setAccessibleName(QStringLiteral("评价内容"));
    m_comment->setTabChangesFocus(true);
    m_comment->setFont(appFont(14));
    // Room for three lines of text plus 22 pixels. It is measured from the field's own font, so
    // the font has to be set first.
    m_comment->setFixedHeight(QFontMetrics(m_comment->font()).lineSpacing() * 3 + 22);
    connect(m_comment, &QPlainTextEdit::textChanged, this, [this] { limitComment(); });
    auto* commentBox = new QVBoxLayout;
    commentBox->setSpacing(2);
    commentBox->addWidget(m_comment);
    m_counter = label(QStringLiteral("0/%1").arg(kMaxComment), 11, QFont::Normal, ColorRole::Text2, content);
    m_counter->setObjectName(QStringLiteral("ratingCounter"));
    m_counter->setAlignment(Qt::AlignRight);
    commentBox->addWidget(m_counter);
    column->addLayout(commentBox);

    m_submit = new QPushButton(QStringLiteral("提交评价"), content);
    m_submit->setObjectName(QStringLiteral("ratingSubmit"));
    m_submit->setFixedHeight(46);
    m_submit->setFont(appFont(15, QFont::DemiBold));
    m_submit->setCursor(Qt::PointingHandCursor);
    // The flag is tested here as well as disabling the button, so a second click cannot start
    // another request while one is running.
    connect(m_submit, &QPushButton::clicked, this, [this] {
        if (!m_submitting)
            spawn(this, submit());
    });
    column->addWidget(m_submit);
    setDefaultButton(m_submit);

    body()->addWidget(scroll);
}

QAbstractButton* RatingSheet::star(int dim, int k) const
{
    if (dim < 0 || dim > 3 || k < 1 || k > 5)
        return nullptr;
    return m_stars[dim][k - 1];
}

void RatingSheet::setScore(int dim, int score)
{
    // The indexes are not checked: the star clicks pass only 0 to 3 and 1 to 5. A score of 3 fills
    // stars 1 to 3 and clears 4 and 5. No click brings a score back to 0.
    m_scores[dim] = score;
    for (int k = 1; k <= 5; ++k)
        m_stars[dim][k - 1]->setFilled(k <= score);
}

void RatingSheet::limitComment()
{
    const QString text = m_comment->toPlainText();
    if (text.size() > kMaxComment) {
        // Refuse what goes beyond the limit, keeping the cursor where the typing stopped.
        const QSignalBlocker block(m_comment);
        // The excess is taken from just before the cursor, where typed or pasted text ends.
        // Pasting 10 characters at position 50 of a 195 character comment gives 205 with the
        // cursor at 60: excess is 5, cut is 55, and characters 55 to 59 go, leaving 200.
        int cursorAt = m_comment->textCursor().position();
        const int excess = int(text.size()) - kMaxComment;
        const int cut = std::clamp(cursorAt - excess, 0, kMaxComment);
        const QString kept = text.left(cut) + text.mid(cut + excess);
        // With signals blocked this does not call limitComment again. Replacing the text sends the
        // cursor to the start and clears the undo history, so the cursor is put back below.
        m_comment->setPlainText(kept);
        QTextCursor cursor = m_comment->textCursor();
        cursor.setPosition(cut);
        m_comment->setTextCursor(cursor);
    }
    // The text is read again because it may just have been cut. The size counts UTF-16 units, so
    // an emoji can count as two.
    m_counter->setText(QStringLiteral("%1/%2").arg(m_comment->toPlainText().size()).arg(kMaxComment));
}

void RatingSheet::updateButton()
{
    m_submit->setText(m_submitting ? QStringLiteral("提交中...") : QStringLiteral("提交评价"));
    m_submit->setEnabled(!m_submitting);
}

QCoro::Task<void> RatingSheet::submit()
{
    // This runs before m_submitting is set, so an incomplete rating leaves the button usable.
    if (std::any_of(m_scores.begin(), m_scores.end(), [](int s) { return s == 0; })) {
        showSnackBar(this, QStringLiteral("请完成全部四个维度的评分"));
        co_return;
    }
    QPointer<RatingSheet> self(this);
    // The sheet may be destroyed during the wait, so the store is kept in a local that can be used
    // afterwards without touching a member.
    Store* store = m_store;
    m_submitting = true;
    updateButton();
    const QList<int> dims(m_scores.begin(), m_scores.end());
    RatingActions& actions = store->read(ratingActionsProvider);
    QCoro::Task<void> request = actions.submit(m_bizId, m_bizType, m_comment->toPlainText().trimmed(), dims);
    const std::optional<QString> failure = co_await runDialogRequest(this, std::move(request));
    // The rating is stored whether or not the sheet is still there.
    if (!failure)
        store->invalidate(myRatingTodosProvider);
    // The pointer is tested before isClosed(), which would otherwise be called on a destroyed
    // sheet. A sheet that is closed but still exists gets no message either.
    if (!self || isClosed())
        co_return;
    if (!failure) {
        SnackBarOptions success;
        success.background = ColorRole::Success;
        success.textColor = Qt::white;
        showSnackBar(this, QStringLiteral("评价成功，感谢反馈"), success);
        // m_submitting stays true on this path, so the button remains disabled while the sheet
        // closes.
        finish(true);
        co_return;
    }
    const QString message = *failure;
    SnackBarOptions danger;
    danger.background = ColorRole::Danger;
    danger.textColor = Qt::white;
    showSnackBar(this, message, danger);
    m_submitting = false;
    updateButton();
}

// The result of the overlay is dropped, so the caller cannot tell from this task whether a rating
// was given.
QCoro::Task<void> showRatingSheet(QWidget* context, Store* store, qint64 bizId, QString bizType)
{
    auto* sheet = new RatingSheet(store, std::move(bizType), bizId);
    co_await showOverlay(context, sheet);
}

#include "moc_rating_sheet.cpp"
