/*
 * Shows one report from the store with its footer of actions, and the dialog that rejects it. The
 * page watches the report's provider, and render() turns the current state into loading, error or
 * data; a value that differs from the last one shown rebuilds both content and footer. The actions
 * run as coroutines that send the change through the store and do not touch the shown report
 * themselves: new content arrives through the watch. Flags for running requests live in the page
 * and not in the buttons, since a rebuild replaces the buttons. After each wait a coroutine checks
 * that its widget still exists before using it.
 */
#include "pages/digital_staff/report_detail_page.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/digital_staff/report_content_views.h"
#include "providers/digital_staff_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/expansion_tile.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace {

// A line in the border colour across the middle of 24 pixels.
class ReportDivider : public QWidget {
public:
    explicit ReportDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(24); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, height() / 2, width(), 1), AppColors::border());
    }
};

// Sets plain text explicitly, because a QLabel left to itself guesses the format and could read a
// title or reject reason containing tags as rich text.
QLabel* plainLabel(const QString& text, int px, const char* role, QWidget* parent, int weight = QFont::Normal)
{
    QLabel* label = roleLabel(text, px, role, parent, weight);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// "数字出处（数据快照）": the data written again with two blanks per level, in a monospace box.
ExpansionTile* buildSnapshotTile(const QString& dataJson, QWidget* parent)
{
    auto* tile = new ExpansionTile(parent);
    tile->setObjectName(QStringLiteral("snapshotTile"));
    const QString title = QStringLiteral("数字出处（数据快照）");
    ExpansionHeader* header = tile->header();
    header->setObjectName(QStringLiteral("snapshotHeader"));
    header->setAccessibleName(title);
    header->row()->setContentsMargins(0, 8, 0, 8);
    header->addWidget(plainLabel(title, 13, "text2", header), 1);

    QWidget* box = reportBox(ColorRole::Surface, 1.0, ColorRole::Border, 1.0, tile);
    box->setObjectName(QStringLiteral("snapshotBox"));
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(10, 10, 10, 10);
    QLabel* json = roleLabel(QString(), 12, "text2", box);
    json->setObjectName(QStringLiteral("snapshotText"));
    // The family comes from the system's fixed-width font, and the size is set again because that
    // font brings its own. Equal character widths keep the indentation of the JSON levels aligned.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    json->setFont(mono);
    json->setTextFormat(Qt::RichText);
    const QString pretty = prettyReportJson(dataJson);
    // Escaping has to come first; done later, it would turn the line breaks and non-breaking
    // blanks inserted below into visible text. Blanks are replaced because HTML collapses runs of
    // them, which would lose the two per level. The paragraph wrapper is added last, as the blanks
    // inside its own tag must stay ordinary ones.
    QString html = pretty.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    html.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    json->setText(QStringLiteral("<p style=\"margin:0; line-height:150%;\">%1</p>").arg(html));
    // The unescaped JSON serves as accessible name, without the tags of the displayed text.
    json->setAccessibleName(pretty);
    json->setWordWrap(true);
    json->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inner->addWidget(json);
    tile->body()->addWidget(box);
    return tile;
}

} // namespace

// ---- reject dialog -------------------------------------------------------------------------

ReportRejectDialog::ReportRejectDialog(Store* store, qint64 reportId, QWidget* parent)
    : ModalDialog(QStringLiteral("驳回报告"), parent), m_store(store), m_id(reportId)
{
    setObjectName(QStringLiteral("reportRejectDialog"));
    m_reason = new QLineEdit(panel());
    m_reason->setObjectName(QStringLiteral("rejectReasonInput"));
    m_reason->setPlaceholderText(QStringLiteral("填写驳回原因"));
    m_reason->setAccessibleName(QStringLiteral("驳回原因"));
    m_reason->setMinimumWidth(320);
    body()->addWidget(m_reason);
    setCancelButton(addButton(QStringLiteral("取消"), [this] { dismiss(); }, DialogButton::Text));
    m_confirm = addButton(QStringLiteral("确认驳回"), [this] { confirm(); }, DialogButton::Danger);
    m_confirm->setObjectName(QStringLiteral("rejectConfirmButton"));
    setDefaultButton(m_confirm);
    // Focus is set once control is back in the event loop, after the dialog's construction has
    // finished. With the field as context object, the call is dropped if the field is destroyed
    // before then.
    QTimer::singleShot(0, m_reason, [field = m_reason] { field->setFocus(Qt::OtherFocusReason); });
}

void ReportRejectDialog::confirm()
{
    // A reason of blanks only counts as empty, and confirming then does nothing and leaves the
    // dialog open. m_sending keeps a second confirmation from starting another request while one
    // is running.
    const QString reason = m_reason->text().trimmed();
    if (reason.isEmpty() || m_sending)
        return;
    // Both are set before send() is called, because a QCoro task starts running at the call and
    // not when it is awaited.
    m_sending = true;
    m_confirm->setEnabled(false);
    spawn(this, send(reason));
}

// Takes the reason by value so that the coroutine owns a copy; a reference to confirm()'s local
// would dangle after the first suspension.
QCoro::Task<void> ReportRejectDialog::send(QString reason)
{
    // The dialog can be deleted while the request runs. The QPointer then turns null, and members
    // may be used after the wait only once it has been checked.
    QPointer<ReportRejectDialog> self(this);
    Store* store = m_store;
    const qint64 id = m_id;
    QCoro::Task<void> request = rejectDigitalStaffReport(store, id, reason);
    // An empty optional means success; otherwise it holds the message to show.
    const std::optional<QString> failure = co_await runDialogRequest(this, std::move(request));
    // Taken away by a navigation meanwhile: the runner showed a failure on the window.
    if (!self || self->isClosed())
        co_return;
    if (!failure) {
        showSnackBar(self, QStringLiteral("已驳回"));
        self->finish(true);
        co_return;
    }
    // On failure the dialog stays open with the typed reason, and the button is enabled again so
    // that the user can retry.
    showSnackBar(self, *failure);
    self->m_sending = false;
    self->m_confirm->setEnabled(true);
}

// ---- page ----------------------------------------------------------------------------------

ReportDetailPage::ReportDetailPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_store(ctx.store), m_id(ctx.intParam(QStringLiteral("id")))
{
    setObjectName(QStringLiteral("reportDetailPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("报告详情"), ctx.router, this));

    // Scroll area and footer sit together inside the AsyncView's data widget. Only the scroll area
    // stretches, so the footer with its actions stays in place below while the report scrolls.
    auto* data = new QWidget;
    auto* dataColumn = new QVBoxLayout(data);
    dataColumn->setContentsMargins(0, 0, 0, 0);
    dataColumn->setSpacing(0);
    ScrollColumn scroll = pageScrollColumn(QStringLiteral("reportScroll"), 0, QMargins(14, 14, 14, 14));
    m_contentColumn = scroll.column;
    dataColumn->addWidget(scroll.scroll, 1);
    m_footer = new QWidget(data);
    m_footer->setObjectName(QStringLiteral("reportFooter"));
    m_footerColumn = new QVBoxLayout(m_footer);
    m_footerColumn->setContentsMargins(12, 8, 12, 8);
    m_footerColumn->setSpacing(8);
    // Hidden until buildFooter() has something to put in it.
    m_footer->hide();
    dataColumn->addWidget(m_footer);

    m_view = new AsyncView(data, this);
    m_view->setObjectName(QStringLiteral("reportDetailBody"));
    column->addWidget(m_view, 1);

    Store* store = m_store;
    const qint64 id = m_id;
    // The lambda holds the store and id by value and only invalidates; what follows reaches the
    // page through the watch below.
    connect(m_view, &AsyncView::retryRequested, this,
            [store, id] { store->invalidate(digitalStaffReportDetailProvider(id)); });
    // The watch is set up before the invalidation below, so the refetch it causes is already
    // observed. The render() at the end draws the state the page opens with.
    store->watch(digitalStaffReportDetailProvider(id), this, [this] { render(); });
    // A report kept with a failure is asked for again: opening the page is the user's retry.
    if (store->read(digitalStaffReportDetailProvider(id)).hasError())
        store->invalidate(digitalStaffReportDetailProvider(id));
    render();
}

ReportDetailPage::~ReportDetailPage() = default;

void ReportDetailPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

void ReportDetailPage::render()
{
    const auto& q = m_store->read(digitalStaffReportDetailProvider(m_id));
    // A failure that is being fetched again shows the loading state, so a retry gives visible
    // feedback instead of leaving the old error in place. This test must therefore stand before
    // the plain error test.
    if (q.isLoading() || (q.hasError() && q.isReloading())) {
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        m_view->showError(errorText(q.errorMessage()));
        return;
    }
    // An answer like the one shown keeps the page as it is (tiles opened stay open).
    if (!m_shown || *m_shown != q.value()) {
        // Keeps the page's own copy, which serves as the comparison for the next answer and as the
        // source for the rebuild.
        m_shown = q.value();
        showReport(*m_shown);
    }
    m_view->showData();
}

void ReportDetailPage::showReport(const DigitalStaffReport& r)
{
    // The snapshot tile is a child of m_content and dies with it on the next line, so its pointer
    // is cleared first.
    m_snapshot = nullptr;
    delete m_content;
    m_content = new QWidget(m_contentColumn->parentWidget());
    m_content->setObjectName(QStringLiteral("reportContent"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Inserted at the front so that a rebuilt report lands above the stretch left from the first
    // time.
    m_contentColumn->insertWidget(0, m_content);
    // Adds the stretch once. In a column that starts empty, the count is 1 on the first build;
    // later the old content has left the layout when it was deleted but the stretch remains, so
    // the count is 2 and no second stretch is added.
    if (m_contentColumn->count() == 1)
        m_contentColumn->addStretch(1);

    QLabel* title = plainLabel(r.title, 16, "text", m_content, QFont::DemiBold);
    title->setObjectName(QStringLiteral("reportDetailTitle"));
    column->addWidget(title);
    column->addSpacing(6);
    QLabel* meta = plainLabel(r.reportTypeLabel() + QStringLiteral(" · ") + r.period + QStringLiteral(" · ")
                                  + r.statusLabel(),
                              12, "text2", m_content);
    meta->setObjectName(QStringLiteral("reportDetailMeta"));
    column->addWidget(meta);
    column->addWidget(new ReportDivider(m_content));

    const ReportDocument document = reportDataDocument(r.dataJson);
    // reportMetricsBlock returns null when the report has no tiles, and the space below is then
    // left out as well.
    if (QWidget* metrics = reportMetricsBlock(reportMetricsFor(r.reportType, document), m_content)) {
        column->addWidget(metrics);
        column->addSpacing(8);
    }
    const QList<ReportRuleGroup> groups = document.ruleGroups();
    // Rule groups replace the written text: with at least one group only the anomaly section is
    // shown, otherwise the text without its repeated title, followed by the folded groups.
    if (!groups.isEmpty()) {
        column->addWidget(reportAnomalySection(groups, m_content));
    } else {
        column->addWidget(new MarkdownLite(stripLeadingTitle(r.content, r.title), m_content));
        for (QWidget* tile : reportFoldedTiles(reportFoldedGroups(r.dataJson), m_content))
            column->addWidget(tile);
    }
    if (!r.dataJson.isEmpty()) {
        column->addSpacing(16);
        m_snapshot = buildSnapshotTile(r.dataJson, m_content);
        column->addWidget(m_snapshot);
    }
    // The footer is built before the tab order is set, because its new buttons have to be part of
    // that order.
    buildFooter(r);
    orderTabByLayout(this);
}

void ReportDetailPage::buildFooter(const DigitalStaffReport& r)
{
    // takeAt() only removes the item from the layout; the widget remains a child of the footer and
    // would stay on screen unless deleted here. The draft state adds its two buttons in a nested
    // row, so that layout's widgets are deleted first. For such an item widget() is null, and
    // deleting null does nothing.
    while (QLayoutItem* item = m_footerColumn->takeAt(0)) {
        if (item->layout()) {
            while (QLayoutItem* inner = item->layout()->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
    // The buttons these pointed to have just been deleted. Each branch below sets only the ones it
    // creates, and updateButtons() relies on null for the rest.
    m_approve = nullptr;
    m_reject = nullptr;
    m_regenerate = nullptr;
    if (r.status == u"rejected") {
        QWidget* banner = reportBox(ColorRole::Danger, 0.12, ColorRole::Danger, 0.40, m_footer);
        banner->setObjectName(QStringLiteral("rejectBanner"));
        auto* inner = new QVBoxLayout(banner);
        inner->setContentsMargins(10, 10, 10, 10);
        QLabel* reason = plainLabel(QStringLiteral("驳回原因：") + r.rejectReason, 13, "danger", banner);
        reason->setObjectName(QStringLiteral("rejectReasonText"));
        inner->addWidget(reason);
        m_footerColumn->addWidget(banner);
        auto* regenerate = new QPushButton(AppIcons::icon(QStringLiteral("refresh"), 18, AppColors::gold()),
                                           QStringLiteral("🔄 重新生成"), m_footer);
        regenerate->setObjectName(QStringLiteral("regenerateButton"));
        regenerate->setProperty("variant", QStringLiteral("outlined"));
        regenerate->setProperty("fg", QStringLiteral("gold"));
        // Names the button without its emoji, which a screen reader would otherwise read out.
        regenerate->setAccessibleName(QStringLiteral("重新生成"));
        regenerate->setCursor(Qt::PointingHandCursor);
        regenerate->setMinimumHeight(40);
        connect(regenerate, &QPushButton::clicked, this, &ReportDetailPage::regenerate);
        m_footerColumn->addWidget(regenerate);
        m_regenerate = regenerate;
    } else if (r.status == u"approved") {
        QLabel* line = plainLabel(QStringLiteral("已审批发布 · ") + TimeFmt::display(r.approvedAt), 13, "success",
                                  m_footer);
        line->setObjectName(QStringLiteral("approvedLine"));
        m_footerColumn->addWidget(line);
    } else if (r.status == u"draft") {
        // A draft is the only status offering approval and rejection; they share the width
        // equally.
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* approve = new FilledActionButton(QStringLiteral("✅ 通过"), ColorRole::Success, 44, m_footer);
        approve->setObjectName(QStringLiteral("approveButton"));
        approve->setTextColor(ColorRole::Bg);
        approve->setAccessibleName(QStringLiteral("通过"));
        connect(approve, &QPushButton::clicked, this, &ReportDetailPage::approve);
        row->addWidget(approve, 1);
        auto* reject = new QPushButton(QStringLiteral("❌ 驳回"), m_footer);
        reject->setObjectName(QStringLiteral("rejectButton"));
        reject->setProperty("variant", QStringLiteral("outlined"));
        reject->setProperty("fg", QStringLiteral("danger"));
        reject->setAccessibleName(QStringLiteral("驳回"));
        reject->setCursor(Qt::PointingHandCursor);
        reject->setMinimumHeight(44);
        connect(reject, &QPushButton::clicked, this, &ReportDetailPage::showReject);
        row->addWidget(reject, 1);
        m_footerColumn->addLayout(row);
        m_approve = approve;
        m_reject = reject;
    }
    // A status outside the three above adds nothing, and the empty footer is hidden so that its
    // margins take no room.
    m_footer->setVisible(m_footerColumn->count() > 0);
    // New buttons start enabled, so a rebuild during a running request has to apply the flags
    // again.
    updateButtons();
}

// Approving blocks both draft buttons, so a rejection cannot be opened while an approval is under
// way. Regenerating has its own flag.
void ReportDetailPage::updateButtons()
{
    if (m_approve)
        m_approve->setEnabled(!m_approving);
    if (m_reject)
        m_reject->setEnabled(!m_approving);
    if (m_regenerate)
        m_regenerate->setEnabled(!m_regenerating);
}

void ReportDetailPage::approve()
{
    if (m_approving)
        return;
    // Flag and buttons change before act() is called, since the coroutine starts at once. If it
    // finished without suspending, setting the flag afterwards would leave the button disabled.
    m_approving = true;
    updateButtons();
    spawn(this, act(false));
}

void ReportDetailPage::regenerate()
{
    if (m_regenerating)
        return;
    m_regenerating = true;
    updateButtons();
    spawn(this, act(true));
}

// Serves both actions; the argument selects the request, the success message and the flag to
// reset.
QCoro::Task<void> ReportDetailPage::act(bool regenerating)
{
    QPointer<ReportDetailPage> self(this);
    Store* store = m_store;
    const qint64 id = m_id;
    std::optional<QString> failure;
    try {
        if (regenerating)
            co_await regenerateDigitalStaffReport(store, id);
        else
            co_await approveDigitalStaffReport(store, id);
    } catch (...) {
        // The message is taken inside the handler, where current_exception() is valid. It is shown
        // further down, so success and failure share the check for a deleted page and the reset of
        // the flag.
        failure = errorText(std::current_exception());
    }
    // The store has taken the change already; only what the page shows waits for it.
    if (!self)
        co_return;
    if (failure)
        showSnackBar(self, *failure);
    else
        showSnackBar(self, regenerating ? QStringLiteral("已重新生成，请重新审批")
                                        : QStringLiteral("已审批发布，摘要已推企业微信"));
    (regenerating ? self->m_regenerating : self->m_approving) = false;
    // Works on whichever buttons exist now, as the footer may have been rebuilt while the request
    // ran.
    self->updateButtons();
}

void ReportDetailPage::showReject()
{
    // Each opening creates a new dialog, so no earlier reason or sending state carries over. Its
    // result is not used here; the page follows the store's report instead.
    spawn(this, showOverlay(this, new ReportRejectDialog(m_store, m_id)));
}

#include "moc_report_detail_page.cpp"
