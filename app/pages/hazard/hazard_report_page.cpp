/*
 * Builds the hazard form once, then keeps it in step with the store and with a locally kept draft.
 * User edits reach m_draft through scheduleDraftSave(), and the draft's callback collects the
 * fields with draftFields(); restoreDraft() goes the other way and writes a kept draft into the
 * widgets. renderPersons() and renderSubmit() redraw the parts that depend on providers. send()
 * reads the same fields, waits for the report call and drops the draft once the report was
 * accepted or queued. The page can be destroyed during that wait, which shapes the code after it.
 */
#include "pages/hazard/hazard_report_page.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/hazard/hazard_parts.h"
#include "providers/auth_provider.h"
#include "providers/hazard_provider.h"
#include "providers/safety_provider.h"
#include "services/api_response.h"
#include "services/form_draft.h"
#include "services/hazard_report_draft.h"
#include "state/store.h"
#include "widgets/media_section.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>


namespace {

// The severities keep their own colours whatever the palette.
QColor severityChoiceColor(const QString& severity)
{
    // Two grades have a colour of their own here; 高, 紧急 and any text that is not known fall
    // through to the red at the end.
    if (severity == u"低")
        return QColor(0x5A, 0x9E, 0x5F);
    if (severity == u"一般")
        return QColor(0xD4, 0xA0, 0x17);
    return QColor(0xE0, 0x55, 0x55);
}

// One severity: filled with its colour at 15 % with border and text in it while chosen, the
// surface3 fill, border colour and secondary text otherwise.
class SeverityChoice : public QPushButton {
public:
    // Checkable, so the exclusive button group can keep one choice lit. The visible text is also
    // the key paintEvent() looks the colour up by, so it has to be one of the severity strings.
    SeverityChoice(const QString& severity, QWidget* parent) : QPushButton(severity, parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(38);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(appFont(14, QFont::Medium));
        setAccessibleName(severity);
    }

protected:
    // Paints the whole button without calling the base class, so a state shows only if it is drawn
    // here; checked and focused are the two handled.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor own = severityChoiceColor(text());
        QColor fill = AppColors::surface3(), side = AppColors::border(), ink = AppColors::text2();
        if (isChecked()) {
            fill = own;
            // The alpha goes on the copy in fill; side and ink are taken from own afterwards and
            // stay opaque.
            fill.setAlphaF(0.15);
            side = own;
            ink = own;
        }
        // Moved in by half a pixel because a pen is centred on its path: a 1 px border at 0.5
        // covers exactly the first pixel, while at 0 half of it would fall outside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(side, isChecked() ? 1.5 : 1));
        p.setBrush(fill);
        p.drawRoundedRect(box, 8, 8);
        // The focus ring lies inside the border: box starts at 0.5, another 1.5 puts the path at
        // 2, and the 2 px pen then covers 1 to 3. The radius drops from 8 to 7 to follow the inner
        // corner.
        if (hasFocus()) {
            p.setPen(QPen(AppColors::gold(), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
        }
        p.setPen(ink);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    QLabel* label = roleLabel(text, 14, "text2", parent);
    return label;
}

} // namespace

// The position in this list is also the button id: buildSkeleton() numbers the buttons by index
// and chooseSeverity() finds them again with indexOf, so both follow a reordering here. The list
// is built at the first call and lives until the program ends, so the returned reference stays
// valid.
const QStringList& HazardReportPage::severities()
{
    static const QStringList list{QStringLiteral("低"), QStringLiteral("一般"), QStringLiteral("高"),
                                  QStringLiteral("紧急")};
    return list;
}

// The order of steps matters. m_draft must exist before buildSkeleton() connects the fields to
// scheduleDraftSave(), and the widgets must exist before the first render calls. The draft's
// callback reads those widgets too, so it must not run before buildSkeleton() is done.
HazardReportPage::HazardReportPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store)
{
    setObjectName(QStringLiteral("hazardReportPage"));
    // The draft belongs to the user the page was opened for, also when it closes on sign-out.
    const AuthState& auth = m_store.read(authProvider).state();
    // The key is computed once, here, and does not follow a later change of user. It takes both
    // the logged-in flag and a user to get an id; otherwise draftKey() turns the missing id into 0
    // and the key is "hazard_report_0".
    m_draft = new FormDraft(m_store.appContext().formDrafts(),
                            draftKey(auth.isLoggedIn && auth.user ? std::optional<qint64>(auth.user->id) : std::nullopt),
                            std::function<DraftFields()>([this] { return draftFields().fields(); }), this);
    connect(m_draft, &FormDraft::saved, this, &HazardReportPage::draftSaved);

    buildSkeleton();
    // The watchers handle later changes of the two providers; the direct calls after them draw the
    // state the store holds right now.
    m_store.watch(allUsersProvider, this, [this] { renderPersons(); });
    m_store.watch(hazardActionsProvider, this, [this] { renderSubmit(); });
    renderPersons();
    renderSubmit();
    // After the first frame, so the page is on screen before the notice.
    QTimer::singleShot(0, this, &HazardReportPage::restoreDraft);
}

HazardReportPage::~HazardReportPage()
{
    // A destructor body runs before QWidget deletes the child widgets, so the fields the draft's
    // callback reads, and m_draft itself, still exist at this point. Later than this they would
    // not.
    m_draft->flush();
}

QString HazardReportPage::draftKey(std::optional<qint64> userId)
{
    return QStringLiteral("hazard_report_%1").arg(userId.value_or(0));
}

QString HazardReportPage::deadline() const
{
    return m_deadline->deadline();
}

QStringList HazardReportPage::photos() const
{
    return m_media->photos();
}

bool HazardReportPage::isDraftSavePending() const
{
    return m_draft->isPending();
}

// ---- the skeleton ---------------------------------------------------------------------------

void HazardReportPage::buildSkeleton()
{
    // The app bar stays at the top while the scroll area takes the remaining height. The fields
    // are children of the scroll area's inner widget, not of the page directly.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("隐患上报"), m_ctx.router, this));

    const ScrollColumn page = pageScrollColumn(QStringLiteral("hazardReportScroll"), 8);
    outer->addWidget(page.scroll, 1);
    QWidget* body = page.scroll->widget();
    QVBoxLayout* col = page.column;

    // 1. The location.
    QLabel* locationLabel = fieldLabel(QStringLiteral("隐患地点"), body);
    col->addWidget(locationLabel);
    m_location = new QLineEdit(body);
    m_location->setObjectName(QStringLiteral("locationField"));
    m_location->setAccessibleName(QStringLiteral("隐患地点"));
    m_location->setPlaceholderText(QStringLiteral("如：3号矿坑边坡"));
    locationLabel->setBuddy(m_location);
    // textChanged fires for setText() as well as for typing, so a restore passes through here too;
    // restoreDraft() therefore brackets its writes with setRestoring().
    connect(m_location, &QLineEdit::textChanged, this, &HazardReportPage::scheduleDraftSave);
    col->addWidget(m_location);
    col->addSpacing(8);

    // 2. The severity.
    col->addWidget(fieldLabel(QStringLiteral("严重程度"), body));
    auto* severityRow = new QWidget(body);
    severityRow->setObjectName(QStringLiteral("severityRow"));
    severityRow->setAccessibleName(QStringLiteral("严重程度"));
    auto* severityLine = new QHBoxLayout(severityRow);
    severityLine->setContentsMargins(0, 0, 0, 0);
    severityLine->setSpacing(8);
    // The group holds no state the page relies on: m_severity is the value that is saved and sent,
    // and the lit button only mirrors it.
    m_severityGroup = new QButtonGroup(this);
    m_severityGroup->setExclusive(true);
    for (qsizetype i = 0; i < severities().size(); ++i) {
        auto* choice = new SeverityChoice(severities()[i], severityRow);
        choice->setObjectName(QStringLiteral("severity_%1").arg(i));
        // At this point m_severity still has its default 一般, so the button with id 1 starts out
        // lit.
        choice->setChecked(severities()[i] == m_severity);
        m_severityGroup->addButton(choice, int(i));
        severityLine->addWidget(choice);
    }
    // idClicked comes from a click, not from setChecked(), so chooseSeverity() can light a button
    // without calling itself again and without scheduling a save.
    connect(m_severityGroup, &QButtonGroup::idClicked, this, [this](int id) {
        chooseSeverity(severities().value(id));
        scheduleDraftSave();
    });
    col->addWidget(severityRow);
    col->addSpacing(8);

    // 3. The responsible person: a spinner while the list loads, the choice, or a disabled field
    // when it cannot be had. The label sits beside each, so screen readers name them by it.
    m_personSection = new QWidget(body);
    // All three widgets for the person are created here and stay in the layout; renderPersons()
    // decides which one is visible.
    m_personSection->setObjectName(QStringLiteral("personSection"));
    auto* personCol = new QVBoxLayout(m_personSection);
    personCol->setContentsMargins(0, 0, 0, 0);
    personCol->setSpacing(8);
    QLabel* personLabel = fieldLabel(QStringLiteral("指定整改人（可选）"), m_personSection);
    personCol->addWidget(personLabel);
    m_personsLoading = new BusyIndicator(20, m_personSection);
    m_personsLoading->setObjectName(QStringLiteral("personsLoading"));
    personCol->addWidget(m_personsLoading, 0, Qt::AlignLeft);
    m_persons = new QComboBox(m_personSection);
    m_persons->setObjectName(QStringLiteral("personCombo"));
    m_persons->setAccessibleName(QStringLiteral("指定整改人"));
    personLabel->setBuddy(m_persons);
    // activated is sent for a choice made by the user, not when code changes the index.
    // renderPersons() refills this combo box, so a signal that also reports programmatic changes
    // would lead back into it.
    connect(m_persons, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_persons->itemData(index);
        // An entry without item data stands for "nobody" and becomes nullopt, so an id of 0 is
        // never needed as a marker.
        m_responsibleId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
        renderPersons();
        scheduleDraftSave();
    });
    personCol->addWidget(m_persons);
    // Shown in place of the combo box after a failed load. It is disabled and stays empty, so its
    // placeholder is what the user reads.
    m_personsFailed = new QLineEdit(m_personSection);
    m_personsFailed->setObjectName(QStringLiteral("personsFailed"));
    m_personsFailed->setAccessibleName(QStringLiteral("指定整改人"));
    m_personsFailed->setPlaceholderText(QStringLiteral("加载失败"));
    m_personsFailed->setEnabled(false);
    personCol->addWidget(m_personsFailed);
    col->addWidget(m_personSection);
    col->addSpacing(8);

    // 4. The deadline.
    QLabel* deadlineLabel = fieldLabel(QStringLiteral("整改期限（可选）"), body);
    col->addWidget(deadlineLabel);
    m_deadline = new HazardDeadlineField(QStringLiteral("整改期限"), QStringLiteral("点击选择日期"), body);
    m_deadline->setObjectName(QStringLiteral("deadlineField"));
    connect(m_deadline, &HazardDeadlineField::chosen, this, &HazardReportPage::scheduleDraftSave);
    col->addWidget(m_deadline);
    col->addSpacing(8);

    // 5. The description.
    QLabel* descriptionLabel = fieldLabel(QStringLiteral("隐患描述 *"), body);
    col->addWidget(descriptionLabel);
    m_description = hazardTextArea(QStringLiteral("descriptionField"), QStringLiteral("隐患描述"),
                                   QStringLiteral("请详细描述隐患情况..."), 4, body);
    descriptionLabel->setBuddy(m_description);
    connect(m_description, &QPlainTextEdit::textChanged, this, &HazardReportPage::scheduleDraftSave);
    col->addWidget(m_description);
    col->addSpacing(8);

    // 6. The photos.
    col->addWidget(fieldLabel(QStringLiteral("隐患照片"), body));
    MediaSectionOptions mediaOptions;
    // The form deals in photos alone, which is why restoreDraft() passes an empty second list to
    // setMedia() and draftFields() stores nothing but photos().
    mediaOptions.photosOnly = true;
    mediaOptions.framed = false;
    m_media = new MediaSection(m_store.appContext(), mediaOptions, body);
    m_media->setObjectName(QStringLiteral("mediaSection"));
    m_media->setTabRoot(this);
    connect(m_media, &MediaSection::changed, this, &HazardReportPage::scheduleDraftSave);
    col->addWidget(m_media);
    col->addSpacing(16);

    // 7. Submit.
    m_submit = new FilledActionButton(QStringLiteral("提交上报"), ColorRole::Gold, 48, body);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submit->setAccessibleName(QStringLiteral("提交上报"));
    // FormSubmit gets send() as its action, and the public submit() goes through the same object,
    // so code that calls submit() takes the route of the form and does not skip it.
    m_formSubmit = new FormSubmit(this, [this] { return send(); });
    m_formSubmit->bind(m_submit);
    col->addWidget(m_submit);
    // Takes up the spare height on a tall window, so the fields stay together at the top.
    col->addStretch(1);
}

// ---- rendering ------------------------------------------------------------------------------

void HazardReportPage::renderPersons()
{
    // Runs on every change of the user list, after a choice and after a restore. While the list is
    // loading or failed, the combo box and m_responsibleId are left alone, so an id restored from
    // a draft survives until the list arrives and is matched then.
    const QueryState<QList<PersonChoice>>& q = m_store.read(allUsersProvider);
    if (q.hasValue() && !q.hasError()) {
        fillHazardPersons(m_persons, q.value(), QStringLiteral("暂不指定"), m_responsibleId);
        // A person no longer offered is no longer chosen.
        const QVariant chosen = m_persons->currentData();
        // Read back from the combo box after the refill: if the earlier id is not in the new list,
        // the current entry carries another value or none, and m_responsibleId follows it. What is
        // displayed and what is sent thus agree.
        m_responsibleId = chosen.isValid() ? std::optional<qint64>(chosen.toLongLong()) : std::nullopt;
        // The text colour depends on a dynamic property, and Qt does not re-evaluate style sheet
        // rules when a property changes, hence the repolish after it.
        m_persons->setProperty("fg", AppPalette::roleName(m_responsibleId ? ColorRole::Text : ColorRole::Text2));
        repolish(m_persons);
    }
    // failed needs an error and ready needs none, so they cannot both hold, and exactly one of the
    // three widgets is shown. A retry after an error (hasError and isReloading) is neither, so the
    // spinner appears instead of the failure text.
    const bool failed = q.hasError() && !q.isReloading();
    const bool ready = q.hasValue() && !q.hasError();
    m_persons->setVisible(ready);
    m_personsFailed->setVisible(failed);
    m_personsLoading->setVisible(!ready && !failed);
}

void HazardReportPage::renderSubmit()
{
    // The loading flag lives in the shared notifier, not in this page, so the button is also held
    // while the notifier is busy with a call this page did not start.
    const bool loading = m_store.read(hazardActionsProvider).state().loading;
    m_submit->setEnabled(!loading);
    m_submit->setSpinning(loading);
}

void HazardReportPage::chooseSeverity(const QString& severity)
{
    // Sets the value first and then the buttons. It schedules no save itself; the click handler
    // does that, while restoreDraft() must not.
    m_severity = severity;
    // indexOf gives -1 for a severity that is not in the list, and no button has that id, so
    // button() returns null and the else branch clears the lit one.
    if (QAbstractButton* b = m_severityGroup->button(int(severities().indexOf(severity))))
        b->setChecked(true);
    else if (QAbstractButton* checked = m_severityGroup->checkedButton()) {
        // A severity the form does not offer (an old draft): none of the four is lit.
        m_severityGroup->setExclusive(false);
        // An exclusive group refuses to uncheck its checked button, so this call would have no
        // effect without switching exclusivity off around it.
        checked->setChecked(false);
        m_severityGroup->setExclusive(true);
    }
}

// ---- the draft ------------------------------------------------------------------------------

void HazardReportPage::scheduleDraftSave()
{
    m_draft->schedule();
}

HazardReportDraft HazardReportPage::draftFields() const
{
    // Takes the text untrimmed, so a restored draft looks exactly as it was typed; send() does the
    // trimming for the report.
    HazardReportDraft draft;
    draft.description = m_description->toPlainText();
    draft.location = m_location->text();
    draft.severity = m_severity;
    draft.responsibleId = m_responsibleId;
    draft.deadline = m_deadline->deadline();
    draft.photos = m_media->photos();
    return draft;
}

void HazardReportPage::restoreDraft()
{
    // No kept draft means the form stays as buildSkeleton() left it, with no notice.
    const std::optional<DraftFields> kept = m_draft->loadFields();
    if (!kept)
        return;
    const HazardReportDraft draft = HazardReportDraft::fromFields(*kept);
    // Only a severity, a person or a deadline is not worth a notice.
    if (draft.description.isEmpty() && draft.location.isEmpty() && draft.photos.isEmpty())
        return;

    // The setters below send the same change signals as the user's edits. The flag tells the draft
    // that they come from a restore, so it has to be set before the first setter and taken back
    // after the last.
    m_draft->setRestoring(true);
    m_description->setPlainText(draft.description);
    m_location->setText(draft.location);
    // A draft without a severity leaves the default 一般 lit.
    if (draft.severity)
        chooseSeverity(*draft.severity);
    // Must be set before renderPersons() is called below. If the user list is already there, that
    // call selects the person; if not, the id waits for the provider's watcher.
    m_responsibleId = draft.responsibleId;
    m_deadline->setDeadline(draft.deadline);
    m_media->setMedia(draft.photos, {});
    renderPersons();
    m_draft->setRestoring(false);
    showSnackBar(this, QStringLiteral("已恢复上次未提交的隐患草稿"));
}

// ---- submitting -----------------------------------------------------------------------------

QCoro::Task<void> HazardReportPage::submit()
{
    return m_formSubmit->submit();
}

QCoro::Task<void> HazardReportPage::send()
{
    // The notifier is taken from the store before anything is awaited. A report already under way
    // ends this call at once, so a second trigger does not send the hazard twice.
    HazardActionsNotifier& actions = m_store.read(hazardActionsProvider);
    if (actions.state().loading)
        co_return;
    // Trimmed before the check, so a description of nothing but spaces or line breaks counts as
    // empty. It is the one field that is required here.
    const QString description = m_description->toPlainText().trimmed();
    if (description.isEmpty()) {
        showSnackBar(this, QStringLiteral("请填写隐患描述"));
        co_return;
    }
    // What is stored now is what this report was made from; a draft saved after it (a form
    // opened again meanwhile) is another report's and stays.
    const FormDraft::SubmitMark mark = m_draft->beginSubmit();
    // The user can leave while the call runs, and then neither this nor m_store may be touched.
    // The two guarded pointers sit in the coroutine's own frame and turn null when their object is
    // destroyed.
    QPointer<HazardReportPage> self(this);
    QPointer<Store> store(&m_store);
    // The arguments are read from the widgets before the coroutine suspends. After it resumes,
    // outcome, mark, self and store are locals and can be used even if the page is gone.
    const HazardActionOutcome outcome =
        co_await actions.reportHazard(m_location->text().trimmed(), description, m_severity, m_responsibleId,
                                      m_deadline->deadline(), m_media->photos());
    // On an error the draft is not cleared, so the input is still there for another try, in this
    // form or after reopening it.
    if (outcome.state.error) {
        if (self)
            showSnackBar(this, errorText(*outcome.state.error));
        co_return;
    }
    if (!self) {
        // Accepted after the form went: its draft must not offer the same report again.
        if (store)
            FormDraft::clearSubmitted(store->appContext().formDrafts(), mark);
        co_return;
    }
    // The page still exists, so its own draft object does the clearing. This comes before the pop,
    // as leaving the page leads to the destructor and its flush().
    m_draft->clear();
    // A report in the offline queue has not reached the server yet.
    showSnackBar(this, outcome.queued ? ApiResponse::queuedText()
                                      : outcome.state.successMsg.value_or(QStringLiteral("上报成功")));
    // Kept as the last step: popping may take this page away, so nothing after it should use a
    // member.
    if (m_ctx.router)
        m_ctx.router->pop();
}

#include "moc_hazard_report_page.cpp"
