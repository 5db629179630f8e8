/*
 * Shows one notice as a scrolling column of cards and follows the store: a change of the notice's
 * query or of the signed-in user runs render(). That method picks between progress, failure, "no
 * such record" and the notice itself, and for the last showNotice() throws the column away and
 * builds it again from the record. The copy of the notice kept there is what the PDF download
 * works from later, so the download does not depend on the query's state at the time of the click.
 */
#include "pages/safety/assessment_detail_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/safety/assessment_card.h"
#include "providers/auth_provider.h"
#include "providers/safety_provider.h"
#include "services/safety_service.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/media_thumbnail.h"
#include "widgets/status_badge.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/painted_text.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Serves as the grid column's minimum and as each label's fixed width, so that all values start at
// the same x.
constexpr int kDetailLabelWidth = 72;
constexpr int kDetailColumnMaxWidth = 760;

// Lays out one grid row per entry, the label at the left and the value at the right. The object
// names follow the position, not the meaning: the decision's time is "info_8" after an approver's
// row, but "info_7" when the notice has no approver.
QWidget* infoCard(const QList<AssessmentInfoRow>& rows, QWidget* parent)
{
    auto* card = new Card(Card::Style{.radius = 8}, parent);
    card->setObjectName(QStringLiteral("assessmentInfo"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    grid->setColumnMinimumWidth(0, kDetailLabelWidth);
    grid->setColumnStretch(1, 1);
    for (int i = 0; i < rows.size(); ++i) {
        const AssessmentInfoRow& row = rows[i];
        auto* label = roleLabel(row.label, 14, "text2", card);
        label->setFixedWidth(kDetailLabelWidth);
        grid->addWidget(label, i, 0, Qt::AlignTop);
        QWidget* value = nullptr;
        // A coloured value is painted text; a plain one is a label that wraps and can be selected
        // with the mouse, so a long title grows downwards and a number can be copied.
        if (row.valueColor) {
            value = new PaintedText(row.value, 14, *row.valueColor, QFont::Normal, card);
        } else {
            auto* text = roleLabel(row.value, 14, "text", card);
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            value = text;
        }
        value->setObjectName(QStringLiteral("info_%1").arg(i));
        value->setAccessibleName(row.label + QStringLiteral("：") + row.value);
        grid->addWidget(value, i, 1, Qt::AlignTop);
    }
    card->body()->addLayout(grid);
    return card;
}

// "相关照片": 80 px tiles, 6 apart; a tap opens the viewer on all of them.
QWidget* photoCard(const QStringList& photos, const MediaServices& services, QWidget* parent)
{
    auto* card = new Card(Card::Style{.radius = 8}, parent);
    card->setObjectName(QStringLiteral("assessmentPhotos"));
    card->setTitle(QStringLiteral("相关照片"));
    auto* tiles = new QWidget(card);
    auto* flow = new FlowLayout(tiles, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (qsizetype i = 0; i < photos.size(); ++i) {
        // Every tile gets the whole list and its own place in it, so that the viewer can start at
        // the tapped photo and still reach the others.
        MediaThumbnailOptions options;
        options.size = 80;
        options.allPaths = photos;
        options.index = int(i);
        auto* tile = new MediaThumbnail(photos[i], services, options, tiles);
        tile->setObjectName(QStringLiteral("photo_%1").arg(i));
        // Object names count from 0 and spoken names from 1: "photo_0" is read out as "照片 1".
        tile->setAccessibleName(QStringLiteral("照片 %1").arg(i + 1));
        flow->addWidget(tile);
    }
    card->body()->addWidget(tiles);
    return card;
}

FilledActionButton* wideButton(const QString& text, const QString& icon, PaletteColor fill, const QString& name,
                               QWidget* parent)
{
    auto* b = new FilledActionButton(text, fill, 44, parent);
    b->setObjectName(name);
    b->setLeadingIcon(icon);
    b->setFont(appFont(15, QFont::DemiBold));
    b->setAccessibleName(text);
    return b;
}

} // namespace

QList<AssessmentInfoRow> AssessmentDetailPage::infoRows(const Assessment& a)
{
    // Text of at least 16 characters, such as "2024-05-01T08:30", has a date and minutes to
    // format; anything shorter, such as the 10 characters of "2024-05-01", is shown as stored.
    const QString issuedAt = a.createdAt.size() >= 16 ? TimeFmt::displayUtc(a.createdAt) : a.createdAt;
    QList<AssessmentInfoRow> rows{
        {QStringLiteral("通报编号"), a.assessNo, std::nullopt},
        {QStringLiteral("考核类型"), assessmentTypeLabel(a.assessType), assessmentTypeColor(a.assessType)},
        {QStringLiteral("审批状态"), a.statusLabel(), assessmentStatusColor(a.status)},
        {QStringLiteral("标题"), a.title, std::nullopt},
        {QStringLiteral("被考核人"), a.targetName.value_or(QString()), std::nullopt},
        {QStringLiteral("下发人"), a.issuerName.value_or(QString()), std::nullopt},
        {QStringLiteral("下发时间"), issuedAt, std::nullopt},
    };
    // The seven rows above are always there, even with an empty value; the two below are left out
    // when the record has nothing for them.
    if (!a.approverName.isEmpty())
        rows.append({QStringLiteral("审批人"), a.approverName, std::nullopt});
    if (!a.approvedAt.isEmpty())
        rows.append({QStringLiteral("审批时间"), TimeFmt::display(a.approvedAt), std::nullopt});
    return rows;
}

QString AssessmentDetailPage::pdfFileName(const Assessment& a)
{
    return QStringLiteral("考核通报_") + a.assessNo + QStringLiteral(".pdf");
}

AssessmentDetailPage::AssessmentDetailPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_id(ctx.intParam(QStringLiteral("assessmentId")))
{
    setObjectName(QStringLiteral("assessmentDetailPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("考核详情"), m_ctx.router, this));

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("assessmentDetailScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* centre = new QHBoxLayout(inner);
    centre->setContentsMargins(16, 12, 16, 24);
    m_body = new QWidget(inner);
    m_body->setMaximumWidth(kDetailColumnMaxWidth);
    m_sections = new QVBoxLayout(m_body);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(10);
    centre->addWidget(m_body, 1);
    scroll->setWidget(inner);
    // Lets the background painted by the page show through behind the cards.
    scroll->viewport()->setAutoFillBackground(false);

    m_view = new AsyncView(scroll, this);
    m_view->setObjectName(QStringLiteral("assessmentDetailView"));
    column->addWidget(m_view, 1);

    // Both watches lead to the same render(). The user is watched as well because the edit button
    // depends on who is signed in.
    m_ctx.store->watch(assessmentDetailProvider(m_id), this, [this] { render(); });
    m_ctx.store->watch(authProvider, this, [this] { render(); });
    // Gives the first picture from whatever the store holds now; m_view and m_sections have to
    // exist by this point.
    render();
}

qint64 AssessmentDetailPage::signedInUserId() const
{
    // -1 stands for nobody signed in, which matches no issuer with a positive id, so the edit
    // button stays away.
    const AuthState& auth = m_ctx.store->read(authProvider).state();
    return auth.isLoggedIn && auth.user ? auth.user->id : -1;
}

// The order of the checks matters: the value is looked at only after loading and failure are ruled
// out, so an empty value at the end means that the record does not exist.
void AssessmentDetailPage::render()
{
    const auto& q = m_ctx.store->read(assessmentDetailProvider(m_id));
    if (q.isLoading()) {
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        // No retry: the user goes back.
        m_view->showError(prefixedFailure(QStringLiteral("加载失败: "), q.errorMessage()), false);
        return;
    }
    if (!q.value()) {
        // Without a notice downloadPdf() returns at once, and no rows of an earlier record are
        // reported as shown.
        m_notice.reset();
        m_rows.clear();
        m_view->showError(QStringLiteral("记录不存在"), false, ColorRole::Text2);
        return;
    }
    showNotice(*q.value());
    m_view->showData();
}

// Rebuilds the whole column for the notice, top to bottom. The optional sections depend on its
// state: a rejected one may get the reason box and the edit button, an approved one the PDF
// button.
void AssessmentDetailPage::showNotice(const Assessment& a)
{
    clearAssessmentColumn(m_sections);
    // The old widgets are about to be deleted, so the pointers are dropped first; each is set
    // again only if its section is built below.
    m_reasonBox = nullptr;
    m_pdf = nullptr;
    m_edit = nullptr;
    // downloadPdf() takes the id and the file name from this copy.
    m_notice = a;
    m_rows = infoRows(a);
    m_sections->addWidget(infoCard(m_rows, m_body));

    // A rejection without a reason gets no box, since it would have nothing to say.
    if (a.isRejected() && !a.rejectReason.isEmpty()) {
        auto* box = new NoticeBox(QStringLiteral("error_outline"), a.rejectReason, ColorRole::Danger, ColorRole::Danger, m_body);
        box->setObjectName(QStringLiteral("assessmentReasonBox"));
        box->setTitle(QStringLiteral("驳回原因"));
        m_reasonBox = box;
        m_sections->addWidget(box);
    }

    auto* content = new Card(Card::Style{.radius = 8}, m_body);
    content->setObjectName(QStringLiteral("assessmentContent"));
    content->setTitle(QStringLiteral("考核内容"));
    // An empty text is replaced by a placeholder in the dimmer colour, so that it is not taken for
    // the notice's own words.
    auto* text = roleLabel(a.content.isEmpty() ? QStringLiteral("无详细内容") : a.content, 14,
                           a.content.isEmpty() ? "text2" : "text", content);
    text->setObjectName(QStringLiteral("assessmentContentText"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content->body()->addWidget(text);
    m_sections->addWidget(content);

    // A missing list and an empty one are treated alike: no photo card.
    if (a.photos && !a.photos->isEmpty())
        m_sections->addWidget(photoCard(*a.photos, mediaServicesOf(m_ctx.store->appContext()), m_body));

    if (a.status == u"approved") {
        auto* pdf = wideButton(QStringLiteral("下载 PDF 通报单"), QStringLiteral("picture_as_pdf"), ColorRole::Surface2,
                               QStringLiteral("assessmentPdf"), m_body);
        pdf->setBorderColor(ColorRole::Gold);
        pdf->setTextColor(ColorRole::Gold);
        connect(pdf, &QPushButton::clicked, this, [this] { spawn(this, downloadPdf()); });
        m_pdf = pdf;
        m_sections->addWidget(pdf);
    }
    // Needs both a rejected notice and its own issuer; for another user, or for a pending or
    // approved notice, m_edit stays null.
    if (a.isRejected() && a.issuerId == signedInUserId()) {
        auto* edit = wideButton(QStringLiteral("编辑重新提交"), QStringLiteral("edit"), ColorRole::Gold,
                                QStringLiteral("assessmentEdit"), m_body);
        edit->setTextColor(ColorRole::Bg);
        // Copied because the click comes long after this call, when the reference `a` may no
        // longer be valid.
        const qint64 id = a.id;
        connect(edit, &QPushButton::clicked, this, [this, id] {
            if (m_ctx.router)
                m_ctx.router->push(QStringLiteral("/safety/assessment/edit/%1").arg(id));
        });
        m_edit = edit;
        m_sections->addWidget(edit);
    }
    // Takes up the spare height, so that a short notice stays at the top instead of being spread
    // over the page.
    m_sections->addStretch(1);
    // Comes after the last section, so that the widgets built above are all in place when the tab
    // order is set.
    orderTabByLayout(this);
}

// Runs the download and reports its result in a snack bar. The id, the file name and the service
// are locals of the coroutine, so a rebuild of the page while it waits does not change what is
// being fetched.
QCoro::Task<void> AssessmentDetailPage::downloadPdf()
{
    if (!m_notice)
        co_return;
    // The user may leave the page during the download; the pointer then turns null and nothing of
    // the page may be touched.
    QPointer<AssessmentDetailPage> self(this);
    SafetyService service = m_ctx.store->read(safetyServiceProvider);
    const qint64 id = m_notice->id;
    const QString fileName = pdfFileName(*m_notice);
    // The exception is kept rather than reported in the handler, so that one check of `self`
    // covers success and failure alike.
    std::exception_ptr failure;
    try {
        co_await service.downloadAssessmentPdf(id, fileName);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    SnackBarOptions options;
    if (failure) {
        options.background = PaletteColor(ColorRole::Danger);
        options.textColor = PaletteColor(Qt::white);
        showSnackBar(this, prefixedFailure(QStringLiteral("下载失败: "), errorText(failure)), options);
        co_return;
    }
    options.background = PaletteColor(ColorRole::Success);
    options.textColor = PaletteColor(ColorRole::Text);
    showSnackBar(this, QStringLiteral("已保存到下载目录，可打开打印"), options);
}

void AssessmentDetailPage::paintEvent(QPaintEvent*)
{
    // The colour is read at each paint, so a repaint after a theme change picks up the new one.
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_assessment_detail_page.cpp"
