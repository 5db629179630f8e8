/*
 * Issues a new notice or, when the route carries an id, edits a stored one and submits it again.
 * The constructor builds all fields at once; in the edit case they stay hidden behind a progress
 * page until load() has fetched the record and fill() has put it into them. The person list
 * arrives separately from the store, so the chosen person is kept as an id in m_targetId and the
 * box is selected from it at each refill. Submitting goes through FormSubmit to send(), which
 * checks the input, waits for the store's action and leaves the page on success.
 */
#include "pages/safety/assessment_form_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "providers/safety_provider.h"
#include "services/safety_service.h"
#include "state/store.h"
#include "widgets/date_time_picker.h"
#include "widgets/media_section.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>


namespace {

constexpr int kFormFieldHeight = 42;
constexpr int kFormColumnMaxWidth = 720;

// The date box: the calendar icon and the day, filled with surface2 and outlined in the border
// colour (gold while focused). Painted, so the palette is read at each paint.
class AssessmentDateBox : public QAbstractButton {
public:
    explicit AssessmentDateBox(QWidget* parent) : QAbstractButton(parent)
    {
        // Strong focus takes both Tab and a click, so the box can be reached from the keyboard
        // like the text fields.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kFormFieldHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void showDay(const QString& text)
    {
        setText(text);
        // The spoken name carries the day as well, and has to be renewed with every change of the
        // text.
        setAccessibleName(nameWithValue(QStringLiteral("考核日期"), text));
        update();
    }
    QSize sizeHint() const override { return {200, kFormFieldHeight}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(hasFocus() ? AppColors::gold() : AppColors::border(), 1));
        p.setBrush(AppColors::surface2());
        // The half pixel puts the 1 px outline on pixel centres and keeps it inside the widget: at
        // a height of 42 it runs from 0.5 to 41.5 instead of being cut at the edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // The 18 px icon is centred vertically, at a height of 42 from 12 to 30. It also ends at x
        // = 30, so the text starting at 40 keeps a gap of 10.
        AppIcons::paint(p, QRectF(12, height() / 2.0 - 9, 18, 18), QStringLiteral("calendar_today"), AppColors::text2());
        p.setPen(AppColors::text());
        p.setFont(appFont(14));
        p.drawText(rect().adjusted(40, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    return roleLabel(text, 13, "text2", parent);
}

} // namespace

// ---- the day -----------------------------------------------------------------------------------

AssessmentDay AssessmentDay::fromStored(const QString& text, QDate today)
{
    // A record without a date starts on today, and today is then what gets sent.
    if (text.isEmpty())
        return {today, {}};
    // The pattern checks the shape alone and isValid() the calendar: "20240230" has eight digits
    // but is no day, so it falls through to the end. Being static, the expression is built once.
    static const QRegularExpression eightDigits(QStringLiteral("^\\d{8}$"));
    if (eightDigits.match(text).hasMatch()) {
        if (const QDate d = QDate::fromString(text, QStringLiteral("yyyyMMdd")); d.isValid())
            return {d, {}};
    }
    static const QRegularExpression dashed(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}(?:[ T].*)?$"));
    // A time after the date is accepted and dropped: of "2024-05-01T08:30" the first ten
    // characters are parsed.
    if (dashed.match(text).hasMatch()) {
        if (const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")); d.isValid())
            return {d, {}};
    }
    // Text that is no day is kept as it is, so shown() displays it and sent() returns it unchanged
    // unless the user picks a day.
    return {std::nullopt, text};
}

QString AssessmentDay::shown() const
{
    return day ? day->toString(QStringLiteral("yyyy-MM-dd")) : stored;
}

QString AssessmentDay::sent() const
{
    // A day is sent as eight digits whichever form it was stored in: "2024-05-01" is shown like
    // that but goes out as "20240501".
    return day ? day->toString(QStringLiteral("yyyyMMdd")) : stored;
}

// ---- page --------------------------------------------------------------------------------------

AssessmentFormPage::AssessmentFormPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_day{Clock::now().date(), {}}
{
    setObjectName(QStringLiteral("assessmentFormPage"));
    // Has to come before the widgets are built: the bar's title, the submit text and the first
    // page of the stack depend on isEdit(), and load() and send() dereference m_id when editing.
    if (ctx.params.contains(QStringLiteral("assessmentId")))
        m_id = ctx.intParam(QStringLiteral("assessmentId"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(isEdit() ? QStringLiteral("编辑考核通报") : QStringLiteral("下发考核通报"), m_ctx.router, this));

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("assessmentFormBody"));
    auto* loading = new QWidget(m_stack);
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new BusyIndicator(32, loading), 0, Qt::AlignCenter);
    m_stack->addWidget(loading);
    m_form = buildForm();
    m_stack->addWidget(m_form);
    // Page 0 is the progress indicator and page 1 the form. A new notice can be filled in at once;
    // an edited one waits for fill().
    m_stack->setCurrentIndex(isEdit() ? 0 : 1);
    column->addWidget(m_stack, 1);

    Store& store = *m_ctx.store;
    // Registered after buildForm(), because both callbacks work on widgets made there.
    store.watch(allUsersProvider, this, [this] { renderPeople(); });
    store.watch(safetyActionsProvider, this, [this] { renderSubmit(); });
    // The first state is drawn by hand, so the form is right even if the store does not change
    // afterwards.
    renderPeople();
    renderSubmit();
    renderDate();
    if (isEdit())
        spawn(this, load());
}

QWidget* AssessmentFormPage::buildForm()
{
    auto* scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("assessmentFormScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* centre = new QHBoxLayout(inner);
    centre->setContentsMargins(16, 16, 16, 24);
    auto* form = new QWidget(inner);
    form->setMaximumWidth(kFormColumnMaxWidth);
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    centre->addWidget(form, 1);

    QLabel* personLabel = fieldLabel(QStringLiteral("被考核人 *"), form);
    col->addWidget(personLabel);
    // renderPeople() switches these pages by number, so the order of adding them is fixed: 0
    // progress, 1 failure, 2 the list.
    m_personArea = new QStackedWidget(form);
    m_personArea->setObjectName(QStringLiteral("assessmentPersonArea"));
    auto* personLoading = new QWidget(m_personArea);
    personLoading->setFixedHeight(kFormFieldHeight);
    auto* loadingRow = new QHBoxLayout(personLoading);
    loadingRow->setContentsMargins(12, 0, 12, 0);
    loadingRow->addWidget(new BusyIndicator(18, personLoading), 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_personArea->addWidget(personLoading);
    // A disabled field whose placeholder tells of the failure; it keeps the place and height of
    // the box.
    m_personFailed = new QLineEdit(m_personArea);
    m_personFailed->setObjectName(QStringLiteral("assessmentPersonFailed"));
    m_personFailed->setPlaceholderText(QStringLiteral("加载失败"));
    m_personFailed->setAccessibleName(QStringLiteral("被考核人"));
    m_personFailed->setEnabled(false);
    m_personFailed->setFixedHeight(kFormFieldHeight);
    m_personArea->addWidget(m_personFailed);
    m_personBox = new QComboBox(m_personArea);
    m_personBox->setObjectName(QStringLiteral("assessmentPerson"));
    m_personBox->setPlaceholderText(QStringLiteral("请选择被考核人"));
    m_personBox->setAccessibleName(QStringLiteral("被考核人"));
    m_personBox->setFixedHeight(kFormFieldHeight);
    // activated is emitted for a choice by the user, not for setCurrentIndex(), so refilling the
    // list cannot overwrite m_targetId.
    connect(m_personBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_targetId = m_personBox->itemData(index).toLongLong();
    });
    m_personArea->addWidget(m_personBox);
    // The visible label is not the box's sibling, so a screen reader would hear only its value.
    personLabel->setBuddy(m_personBox);
    addUnseenLabel(m_personBox, QStringLiteral("被考核人"));
    // One height for the three pages, so the fields below do not jump when the list arrives.
    m_personArea->setFixedHeight(kFormFieldHeight);
    col->addWidget(m_personArea);
    col->addSpacing(8);

    QLabel* titleLabel = fieldLabel(QStringLiteral("标题 *"), form);
    col->addWidget(titleLabel);
    m_title = new QLineEdit(form);
    m_title->setObjectName(QStringLiteral("assessmentTitle"));
    m_title->setPlaceholderText(QStringLiteral("如：雨季行车安全通报"));
    m_title->setAccessibleName(QStringLiteral("标题"));
    m_title->setFixedHeight(kFormFieldHeight);
    titleLabel->setBuddy(m_title);
    col->addWidget(m_title);
    col->addSpacing(8);

    QLabel* dateLabel = fieldLabel(QStringLiteral("考核日期"), form);
    col->addWidget(dateLabel);
    auto* dateBox = new AssessmentDateBox(form);
    dateBox->setObjectName(QStringLiteral("assessmentDate"));
    connect(dateBox, &QAbstractButton::clicked, this, [this] { spawn(this, pickDate()); });
    m_dateBox = dateBox;
    dateLabel->setBuddy(dateBox);
    col->addWidget(dateBox);
    col->addSpacing(8);

    QLabel* contentLabel = fieldLabel(QStringLiteral("内容"), form);
    col->addWidget(contentLabel);
    m_content = new QPlainTextEdit(form);
    m_content->setObjectName(QStringLiteral("assessmentContent"));
    m_content->setPlaceholderText(QStringLiteral("请详细描述考核内容..."));
    m_content->setAccessibleName(QStringLiteral("内容"));
    // Tab moves on to the next field; by default it would be typed into the text.
    m_content->setTabChangesFocus(true);
    // Room for four lines plus 26 px for the frame and margins: with a line spacing of 20 that
    // makes 106 px.
    m_content->setFixedHeight(m_content->fontMetrics().lineSpacing() * 4 + 26);
    contentLabel->setBuddy(m_content);
    col->addWidget(m_content);
    col->addSpacing(8);

    col->addWidget(fieldLabel(QStringLiteral("相关照片"), form));
    MediaSectionOptions media;
    media.maximum = 6;
    media.photosOnly = true;
    media.framed = false; // the form's own label heads it, as for the other fields
    m_media = new MediaSection(m_ctx.store->appContext(), media, form);
    m_media->setObjectName(QStringLiteral("assessmentMedia"));
    m_media->setTabRoot(form);
    col->addWidget(m_media);
    col->addSpacing(16);

    m_submit = new FilledActionButton(isEdit() ? QStringLiteral("重新提交") : QStringLiteral("下发通报"), ColorRole::Gold, 44, form);
    m_submit->setObjectName(QStringLiteral("assessmentSubmit"));
    m_submit->setFont(appFont(16, QFont::DemiBold));
    m_submit->setAccessibleName(m_submit->text());
    // The send step is handed over as a function, so that the button and submit() take the same
    // way into it.
    m_formSubmit = new FormSubmit(this, [this] { return send(); });
    m_formSubmit->bind(m_submit);
    col->addWidget(m_submit);
    col->addStretch(1);

    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    // Done when all fields are in the layout, as the order is derived from it.
    orderTabByLayout(form);
    return scroll;
}

QStringList AssessmentFormPage::photos() const
{
    return m_media->photos();
}

// Shows the page for the list's state and, once loaded, refills the box and selects m_targetId
// again. It runs at each change of the list and from fill(), so the record and the list may arrive
// in either order.
void AssessmentFormPage::renderPeople()
{
    const QueryState<QList<PersonChoice>>& q = m_ctx.store->read(allUsersProvider);
    if (q.isLoading()) {
        m_personArea->setCurrentIndex(0);
        return;
    }
    if (q.hasError()) {
        m_personArea->setCurrentIndex(1);
        return;
    }
    // Clearing and refilling move the current index several times; blocked, these steps are not
    // announced as changes.
    const QSignalBlocker block(m_personBox);
    m_personBox->clear();
    // A person without an integer id (a text, a fraction, out of range) is no entry.
    for (const PersonChoice& person : q.value())
        if (person.id)
            m_personBox->addItem(person.label(), *person.id);
    // With id 7 missing from the list, the added entry carries the name from the record, or "7" if
    // the record has none.
    if (m_targetId && m_personBox->findData(*m_targetId) < 0) {
        // The loaded target stays chosen and is sent even when the list no longer has them.
        m_personBox->addItem(m_loadedTargetName.isEmpty() ? QString::number(*m_targetId) : m_loadedTargetName, *m_targetId);
    }
    // Index -1 selects nothing and lets the placeholder ask for a person.
    m_personBox->setCurrentIndex(m_targetId ? m_personBox->findData(*m_targetId) : -1);
    m_personArea->setCurrentIndex(2);
}

// Follows the loading state of the shared actions, not a flag of the page, so the button is
// released after success and failure alike.
void AssessmentFormPage::renderSubmit()
{
    const bool loading = m_ctx.store->read(safetyActionsProvider).state().loading;
    m_submit->setSpinning(loading);
    m_submit->setEnabled(!loading);
}

void AssessmentFormPage::renderDate()
{
    // The cast holds because buildForm() puts nothing but an AssessmentDateBox into m_dateBox.
    static_cast<AssessmentDateBox*>(m_dateBox)->showDay(m_day.shown());
}

// Copies the record into the fields and the members that have no field, such as m_type, which is
// sent back unchanged. The members come first, since renderPeople() and renderDate() below draw
// from them.
void AssessmentFormPage::fill(const Assessment& a)
{
    m_loaded = true;
    m_title->setText(a.title);
    m_content->setPlainText(a.content);
    m_targetId = a.targetId;
    m_loadedTargetName = a.targetName.value_or(QString());
    m_type = a.assessType;
    // The list handed over is the section's present photos followed by those of the record; a
    // record without a list adds none.
    m_media->setMedia(m_media->photos() + a.photos.value_or(QStringList()), {});
    m_day = AssessmentDay::fromStored(a.assessDate, Clock::now().date());
    renderPeople();
    renderDate();
    // The form is uncovered last, so the user does not see it half filled.
    m_stack->setCurrentWidget(m_form);
}

// Started by the constructor in the edit case only, where m_id is set.
QCoro::Task<void> AssessmentFormPage::load()
{
    QPointer<AssessmentFormPage> self(this);
    SafetyService service = m_ctx.store->read(safetyServiceProvider);
    std::optional<Assessment> record;
    try {
        record = co_await service.getAssessmentDetail(*m_id);
    } catch (...) {
        // The log entry is written even if the page has gone; the snack bar needs the page and is
        // skipped then.
        qDebug().noquote() << QStringLiteral("[AssessmentForm] 加载考核内容失败: %1").arg(errorText(std::current_exception()));
        if (self)
            showSnackBar(this, QStringLiteral("加载考核内容失败"));
        co_return;
    }
    // Without a record the form stays on its progress indicator; the user goes back.
    if (self && record)
        fill(*record);
}

QCoro::Task<void> AssessmentFormPage::pickDate()
{
    QPointer<AssessmentFormPage> self(this);
    const QDate today = Clock::now().date();
    // Opens on the chosen day, or on today when the stored text was no day. The range passed ends
    // today, so a future day is not offered.
    const std::optional<QDate> picked =
        co_await showDatePicker(this, m_day.day.value_or(today), QDate(2020, 1, 1), today);
    // Nothing picked means the dialog was left without an answer, and the day stays as it was.
    if (!self || !picked)
        co_return;
    // Replaces the stored text too, so an unreadable date from the record is gone once a day has
    // been picked.
    m_day = {*picked, {}};
    renderDate();
}

QCoro::Task<void> AssessmentFormPage::submit()
{
    return m_formSubmit->submit();
}

// Checks the input, then issues or resubmits. Both checks come before the first wait, so a refused
// form starts no action and keeps its entries.
QCoro::Task<void> AssessmentFormPage::send()
{
    // Trimmed before the check, so a title of blanks counts as empty.
    const QString title = m_title->text().trimmed();
    if (title.isEmpty()) {
        showSnackBar(this, QStringLiteral("请填写标题"));
        co_return;
    }
    // Set by a choice in the box or by the loaded record; it must hold a value before it is
    // dereferenced below.
    if (!m_targetId) {
        showSnackBar(this, QStringLiteral("请选择被考核人"));
        co_return;
    }
    // The page may be closed while the action runs; after the wait no member is used before this
    // pointer has been checked.
    QPointer<AssessmentFormPage> self(this);
    SafetyActionsNotifier& actions = m_ctx.store->read(safetyActionsProvider);
    const QString content = m_content->toPlainText().trimmed();
    SafetyActionsState outcome;
    if (isEdit())
        outcome = co_await actions.resubmitAssessment(*m_id, title, content, m_type, photos(), *m_targetId, m_day.sent());
    else
        outcome = co_await actions.issueAssessment(title, content, m_type, photos(), *m_targetId, m_day.sent());
    if (!self)
        co_return;
    // On failure the page stays open with everything typed, so the user can try again.
    if (outcome.error) {
        showSnackBar(this, errorText(*outcome.error));
        co_return;
    }
    showSnackBar(this, isEdit() ? QStringLiteral("已重新提交，待处室领导审批") : QStringLiteral("已提交，待处室领导审批"));
    // Comes last, because leaving the page may end its life.
    if (m_ctx.router)
        m_ctx.router->pop();
}

void AssessmentFormPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_assessment_form_page.cpp"
