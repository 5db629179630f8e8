/*
 * Shows the tables recognised from the scanned pages, one page at a time, and lets the user
 * recognise, correct and export them. The tables live in the app's scanTables() store keyed by
 * each page's raw path, not in this widget, so a recognition can still deliver its outcome after
 * the page has closed. Input and finished coroutines change the store or a few flags, then call
 * render(), which redraws the screen from that state. Since the session's list can change and the
 * widget can die during any co_await, the coroutines hold copies and check a guard before touching
 * members again.
 */
#include "features/camera/pages/scan/table_extract_page.h"
#include "features/camera/services/camera_services.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "features/camera/services/scan_pdf_service.h"
#include "features/camera/services/scan_tables.h"
#include "features/camera/services/table_ocr_service.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/busy_action_button.h"
#include "features/camera/widgets/table_grid.h"
#include "native_camera/native_tools.h"
#include "state/store.h"
#include "utils/file_read.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel* tableLabel(const QString& text, QWidget* parent, double pixels, int weight = QFont::Normal)
{
    auto* label = new QLabel(text, parent);
    label->setFont(cameraFont(parent, pixels, weight));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The accessible name is fixed to the first text, so code that changes the text later has to set
// the name again, as render() does for the recognise-all button. The variant is a dynamic property
// for the style to select on.
QPushButton* tableButton(const QString& text, const QString& name, const QString& variant, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("variant", variant);
    button->setMinimumHeight(40);
    button->setAccessibleName(text);
    return button;
}

// Starts without a picture: renderCurrent() sets the pixmap, because its tint comes from the
// colour scheme in force when the view is drawn.
QLabel* stateIcon(const QString& name, QWidget* parent)
{
    auto* icon = new QLabel(parent);
    icon->setObjectName(name);
    icon->setAlignment(Qt::AlignCenter);
    return icon;
}

// A centred column of the state views, with `margin` of space around it.
QVBoxLayout* centredColumn(QWidget* view, int margin)
{
    // Only the leading stretch is added here. The caller adds its widgets and then a closing
    // stretch of equal weight; without that one the content would sink to the bottom instead of
    // sitting in the middle.
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(0);
    column->addStretch(1);
    return column;
}

} // namespace

// Builds the fixed widgets first, then connects to the session and picks the page to show. Route
// parameters decide the start: focus=last selects the newest page, and the ocr flag begins
// recognition without a tap.
TableExtractPage::TableExtractPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_app(&context.store->appContext()),
      m_focusLast(context.queryParam(QStringLiteral("focus")) == QStringLiteral("last")),
      m_autoRecognize(context.flag(QStringLiteral("ocr"))), m_ticker(new QTimer(this))
{
    setObjectName(QStringLiteral("tableExtractPage"));
    m_ticker->setInterval(1000);
    connect(m_ticker, &QTimer::timeout, this, [this] {
        // Counts on while another page is being viewed, so returning to the busy page shows the
        // true number of seconds.
        ++m_elapsed;
        // Only the progress display shows the count: a table on screen stays as it is.
        if (view() == View::Busy)
            renderCurrent();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("表格提取"), context.router, this);
    m_recognizeAll = tableButton(QStringLiteral("全部识别"), QStringLiteral("tableRecognizeAll"),
                                 QStringLiteral("text"), m_bar);
    connect(m_recognizeAll, &QPushButton::clicked, this, [this] { spawn(this, recognizeAll()); });
    m_bar->addAction(m_recognizeAll);
    column->addWidget(m_bar);

    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);

    m_empty = new EmptyState(QStringLiteral("还没有扫描页"), QStringLiteral("document_scanner"), m_body);
    m_empty->setObjectName(QStringLiteral("tableExtractEmpty"));
    auto* back = tableButton(QStringLiteral("回去拍一页"), QStringLiteral("tableExtractBack"), QStringLiteral("tonal"),
                             nullptr);
    // Pops only while the router still holds this page, so a click that arrives after the page has
    // left the stack does not pop again.
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_context.router && m_context.router->holds(this))
            m_context.router->pop();
    });
    m_empty->addAction(back);
    m_body->addWidget(m_empty);

    auto* pages = new QWidget(m_body);
    auto* pagesColumn = new QVBoxLayout(pages);
    pagesColumn->setContentsMargins(0, 0, 0, 0);
    pagesColumn->setSpacing(0);
    // The page chips: one strip that scrolls sideways.
    m_chipStrip = new QScrollArea(pages);
    m_chipStrip->setObjectName(QStringLiteral("tablePageChips"));
    m_chipStrip->setFixedHeight(56);
    m_chipStrip->setFrameShape(QFrame::NoFrame);
    m_chipStrip->setWidgetResizable(true);
    m_chipStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* chipBody = new QWidget;
    chipBody->setObjectName(QStringLiteral("tablePageChipsBody"));
    chipBody->setProperty("transparentViewport", true);
    m_chipRow = new QHBoxLayout(chipBody);
    m_chipRow->setContentsMargins(12, 8, 12, 8);
    m_chipRow->setSpacing(8);
    // Keeps the chips packed to the left. renderChips() inserts each chip at its own index, which
    // puts it before this stretch, so the stretch stays last.
    m_chipRow->addStretch(1);
    m_chipStrip->setWidget(chipBody);
    pagesColumn->addWidget(m_chipStrip);
    m_divider = new QWidget(pages);
    m_divider->setObjectName(QStringLiteral("tableExtractDivider"));
    m_divider->setFixedHeight(1);
    m_divider->setAttribute(Qt::WA_StyledBackground);
    pagesColumn->addWidget(m_divider);
    pagesColumn->addWidget(buildStates(), 1);
    m_bottom = buildBottomBar();
    pagesColumn->addWidget(m_bottom);
    m_body->addWidget(pages);

    // Start: follow the session, drop tables of pages gone, pick the starting page.
    connect(&flow(), &CaptureFlow::scanPagesChanged, this, [this] {
        // Handled on the next turn of the event loop, not inside the signal, so chips are not
        // rebuilt while the sender is still in the middle of its change. With this page as context
        // the call is dropped if the page is destroyed first.
        QTimer::singleShot(0, this, [this] { onPagesChanged(); });
    });
    pruneCache();
    const int count = int(flow().scanPages().size());
    // With four pages this gives index 3. An empty session leaves the index alone, and render()
    // then shows the empty view.
    if (m_focusLast && count > 0)
        m_index = count - 1;
    // Deferred until construction is over. The lambda reads m_index when it runs, not when it is
    // queued, so it works on the page selected at that moment.
    if (m_autoRecognize && count > 0)
        QTimer::singleShot(0, this, [this] { spawn(this, recognize(m_index)); });
    render();
}

TableExtractPage::~TableExtractPage()
{
    // A recognize-all run starts no further page; every recognition this page started ends as
    // cancelled (its outcome still goes into the tables).
    m_closed = true;
    // Both flags have to be set before the tokens are cancelled: a cancel can resume a waiting
    // coroutine at once, and m_closed is what keeps it from rendering a half-destroyed page.
    m_stopBatch = true;
    // The tokens are moved into a local map first, so nothing resumed by a cancel can alter the
    // container this loop walks.
    const QHash<QString, CancelToken> tokens = std::exchange(m_tokens, {});
    for (const CancelToken& token : tokens)
        token.cancel();
    m_ticker->stop();
}

CaptureFlow& TableExtractPage::flow() const { return CameraServices::of(*m_app).captureFlow(); }

// Keyed by the raw path and not by position, so a table stays with its page when the session is
// reordered. Use this where a state is to be written; the drawing code uses find() and copes with
// null.
ScanTableState& TableExtractPage::stateOf(const ScanPage& page)
{
    return CameraServices::of(*m_app).scanTables().stateOf(page.rawPath);
}

// The checks run in the same order as in view(), so a chip and the view below it agree. An error
// outranks rows kept from an earlier run. For example, position 3 with twelve rows gives "第 3 页 ·
// 12 行", while rows that are present but empty mean recognition ran and found nothing.
QString TableExtractPage::chipText(int position, const ScanTableState& state)
{
    QString status;
    if (state.busy)
        status = QStringLiteral("识别中");
    else if (state.error)
        status = QStringLiteral("失败");
    else if (!state.rows)
        status = QStringLiteral("未识别");
    else if (state.rows->isEmpty())
        status = QStringLiteral("无表格");
    else
        status = QStringLiteral("%1 行").arg(state.rows->size());
    return QStringLiteral("第 %1 页 · %2").arg(position).arg(status);
}

// Derives the view from the store on each call instead of remembering it. Busy comes first,
// because a page being recognised again still has its old rows, and the error comes before the
// rows for the same reason. An index outside the list, or a page without a state, counts as not
// recognised.
TableExtractPage::View TableExtractPage::view() const
{
    const QList<ScanPage>& pages = flow().scanPages();
    if (m_index < 0 || m_index >= pages.size())
        return View::NotRecognized;
    const ScanTableState* state = CameraServices::of(*m_app).scanTables().find(pages[m_index].rawPath);
    if (!state)
        return View::NotRecognized;
    if (state->busy)
        return View::Busy;
    if (state->error)
        return View::Error;
    if (!state->rows)
        return View::NotRecognized;
    return state->rows->isEmpty() ? View::NoTable : View::Table;
}

bool TableExtractPage::isTickerRunning() const { return m_ticker->isActive(); }

void TableExtractPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The camera theme is known once the page sits in its frame.
    render();
}

// ---- recognition ----------------------------------------------------------------------------

QCoro::Task<std::optional<QByteArray>> TableExtractPage::prepareImage(AppContext* app, ScanPage page)
{
    // Works only from the app and its own copy of the page, so it touches no widget member after a
    // co_await. Each failure, thrown or returned, becomes nullopt, which recognize() turns into
    // one message for the user.
    try {
        // Has to finish before the file is read, because it rewrites that same file; the bytes
        // loaded next are the shrunken picture.
        co_await NativeImageTools::shrinkInPlace(app, page.rawPath);
        const std::optional<QByteArray> bytes = co_await readWholeFile(page.rawPath);
        if (!bytes)
            co_return std::nullopt;
        // The crop option is read here, after two awaits, so a switch flipped in the meantime
        // counts. The picture is made for this recognition alone and handed back as bytes.
        ScanJob job(*bytes, page.corners, CameraServices::of(*app).scanOptions().crop, false, ScanPdfService::kTableSide);
        std::optional<QByteArray> made = co_await ScanPdfService::processInWorker(std::move(job));
        if (!made || made->isEmpty())
            co_return std::nullopt;
        co_return made;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Runs one page through preparation and recognition and stores the outcome under its raw path. A
// result replaces the rows, merges and labels, a failure sets the error, and a cancel leaves
// whatever was there before. Without an engine the service receives an empty optional. An index
// outside the list does nothing.
QCoro::Task<void> TableExtractPage::recognize(int index, std::optional<QString> engine)
{
    QPointer<TableExtractPage> guard(this);
    AppContext* app = m_app;
    const QList<ScanPage> pages = flow().scanPages();
    if (index < 0 || index >= pages.size())
        co_return;
    // A copy, because after the first co_await the list may have been reordered or shortened and
    // the index could name another page.
    const ScanPage page = pages[index];
    // Allows one run per page at a time. It also keeps the insert below from replacing the token
    // of a run still going, which cancel() could then no longer reach.
    if (stateOf(page).busy)
        co_return;
    CancelToken token;
    m_tokens.insert(page.rawPath, token);
    startTicker();
    {
        // The reference is confined to this block on purpose: the entry can be pruned during the
        // awaits below, so the state is looked up again afterwards.
        ScanTableState& state = stateOf(page);
        // The old table stays, so a cancelled re-recognition shows it again.
        state.busy = true;
        // Cleared at the start, so a cancelled retry falls back to the old table or the idle view,
        // not to the earlier error.
        state.error.reset();
    }
    render();

    std::optional<TableOcrResult> result;
    bool cancelled = false;
    QString failure;
    try {
        const std::optional<QByteArray> image = co_await prepareImage(app, page);
        if (!image)
            throw AppError(QStringLiteral("这一页图片读不出来"));
        result = co_await TableOcrService::recognizePage(app, *image, token, engine);
    } catch (const TableOcrCancelled&) {
        // Kept apart from other failures: a cancel is the user's choice and leaves no error text
        // behind.
        cancelled = true;
    } catch (...) {
        failure = ::errorText(std::current_exception());
    }
    // Into the tables even when the page has closed meanwhile; not when the scan page has
    // left the session.
    if (ScanTableState* state = CameraServices::of(*app).scanTables().find(page.rawPath)) {
        // A new result overwrites the rows, including cells the user had edited by hand.
        if (result) {
            state->rows = result->rows;
            state->merges = result->merges;
            state->providerLabel = result->providerLabel();
            state->provider = result->provider;
            state->note = result->note;
        } else if (!cancelled) {
            state->error = failure;
        }
        // Reset for all three outcomes. A state left busy would make recognize() turn the page
        // away from then on.
        state->busy = false;
    }
    // A cancel from the page's own closing may resume this at once, inside its destructor.
    if (!guard || m_closed)
        co_return;
    // The entry is removed only if its signal is the one this run created, so a finishing run
    // cannot drop a token that another run has stored under the same path.
    const auto mine = m_tokens.constFind(page.rawPath);
    if (mine != m_tokens.cend() && mine->signal() == token.signal()) {
        m_tokens.erase(mine);
        stopTicker();
    }
    render();
}

// Works through the pages one after another, waiting for each. recognize() stores a page's failure
// itself, so one unreadable page does not end the run. Pages that are busy or already have a table
// are skipped; pages 1 and 3 of four having tables means only 2 and 4 are sent.
QCoro::Task<void> TableExtractPage::recognizeAll()
{
    QPointer<TableExtractPage> guard(this);
    if (m_batchRunning)
        co_return;
    // Clears the stop left by an earlier cancel, which would otherwise end this run before its
    // first page.
    m_stopBatch = false;
    m_batchRunning = true;
    render();
    try {
        // The guard is tested first because the page may have been destroyed during the last
        // await, and the members after it could not be read then. The list and its size are
        // fetched again for each step, so pages added during the run are included.
        for (int position = 0; guard && !m_closed && !m_stopBatch && position < flow().scanPages().size(); ++position) {
            const ScanTableState& state = stateOf(flow().scanPages()[position]);
            if (state.busy || state.hasTable())
                continue;
            co_await recognize(position);
        }
    } catch (...) {
        // The flag is cleared before the exception goes on, since the button would otherwise stay
        // disabled and read "识别中…".
        if (guard && !m_closed) {
            m_batchRunning = false;
            render();
        }
        throw;
    }
    if (!guard || m_closed)
        co_return;
    m_batchRunning = false;
    render();
}

// Cancels the shown page's recognition and also ends a recognise-all run, whichever page that run
// has reached. It changes no state itself: recognize() clears busy and redraws when it sees the
// cancel.
void TableExtractPage::cancel()
{
    // Set before the token is cancelled, because the cancel can resume the batch loop at once, and
    // the loop would then move on to the next page.
    m_stopBatch = true;
    const QList<ScanPage>& pages = flow().scanPages();
    if (m_index < 0 || m_index >= pages.size())
        return;
    const auto token = m_tokens.constFind(pages[m_index].rawPath);
    if (token != m_tokens.cend())
        token->cancel();
}

void TableExtractPage::startTicker()
{
    // Starts the display at 0 seconds; the first tick, a second later, makes it 1.
    m_elapsed = 0;
    m_ticker->start();
}

void TableExtractPage::stopTicker()
{
    m_ticker->stop();
}

// ---- export ---------------------------------------------------------------------------------

QCoro::Task<void> TableExtractPage::exportTables()
{
    // The page may close while the file is being written. The export then still runs to its end,
    // but no message is shown.
    QPointer<TableExtractPage> guard(this);
    AppContext* app = m_app;
    if (m_exporting)
        co_return;
    TableExportRequest exported;
    // Sheets are built from copies of the tables before the first await, so edits made during the
    // export do not reach the file.
    const QList<ScanPage> pages = flow().scanPages();
    for (int i = 0; i < pages.size(); ++i) {
        const ScanTableState* state = CameraServices::of(*app).scanTables().find(pages[i].rawPath);
        if (!state || !state->hasTable())
            continue;
        TableSheet sheet;
        // Named by the page's place in the document, not by a running count: with tables on pages
        // 1 and 3 the sheets are "第1页" and "第3页".
        sheet.name = QStringLiteral("第%1页").arg(i + 1);
        sheet.rows = *state->rows;
        // Normalises the sheet's own copy; the rows in the store stay as the user left them.
        TableGrid::normalize(sheet.rows);
        sheet.merges = state->merges;
        exported.sheets.append(std::move(sheet));
    }
    if (exported.sheets.isEmpty()) {
        toast(QStringLiteral("还没有可导出的表格"));
        co_return;
    }
    // Taken now because the request is moved into the service below and its sheets can't be
    // counted afterwards.
    const int count = int(exported.sheets.size());
    m_exporting = true;
    render();
    std::optional<QString> failure;
    try {
        // The service fails, rather than answering without a path, when the file was not
        // written: only a file that exists is reported as exported.
        const QString fileName = TableOcrService::exportFileName(Clock::now());
        (void)co_await TableOcrService::exportTables(app, std::move(exported), fileName);
    } catch (...) {
        failure = ::errorText(std::current_exception());
    }
    if (!guard)
        co_return;
    if (failure)
        toast(prefixedFailure(QStringLiteral("导出失败："), *failure), true);
    else
        toast(QStringLiteral("已导出 %1 张表格").arg(count));
    m_exporting = false;
    render();
}

void TableExtractPage::toast(const QString& text, bool error)
{
    const ColorScheme scheme = colorSchemeOf(this);
    SnackBarOptions options;
    // Background and text are chosen by the same test, so they come from one pair: the error
    // container colours when the scheme has them, otherwise the plain error colours. Normal
    // messages keep the default look.
    if (error) {
        options.background = PaletteColor(scheme.errorContainer.isValid() ? scheme.errorContainer : scheme.error);
        options.textColor = PaletteColor(scheme.errorContainer.isValid() ? scheme.onErrorContainer : scheme.onError);
    }
    showSnackBar(this, text, options);
}

// ---- session --------------------------------------------------------------------------------

void TableExtractPage::onPagesChanged()
{
    // The index is a position. Past the new end it returns to the first page: index 2 in a list
    // cut to two pages becomes 0, which also suits an empty list.
    if (m_index >= flow().scanPages().size())
        m_index = 0;
    pruneCache();
    render();
}

void TableExtractPage::pruneCache()
{
    // A recognition still running for a pruned page finds no entry when it ends, and its result is
    // dropped.
    CameraServices::of(*m_app).scanTables().prune(flow().scanPages());
}

// ---- screen ---------------------------------------------------------------------------------

QWidget* TableExtractPage::buildStates()
{
    // The order in which views are added is their index in the stack, and renderCurrent() casts
    // the View value to that index. A view added or moved here needs the same change in the enum:
    // busy, error, not recognised, no table, table.
    m_states = new QStackedWidget(this);
    m_states->setObjectName(QStringLiteral("tableExtractStates"));

    // Busy.
    auto* busy = new QWidget(m_states);
    busy->setObjectName(QStringLiteral("tableBusyView"));
    QVBoxLayout* busyColumn = centredColumn(busy, 0);
    m_spinner = new BusyIndicator(32, busy);
    m_spinner->setObjectName(QStringLiteral("tableBusySpinner"));
    busyColumn->addWidget(m_spinner, 0, Qt::AlignHCenter);
    busyColumn->addSpacing(14);
    m_progressText = tableLabel(QString(), busy, 14);
    m_progressText->setObjectName(QStringLiteral("tableProgressText"));
    busyColumn->addWidget(m_progressText);
    busyColumn->addSpacing(6);
    m_progressHint = tableLabel(QStringLiteral("识别一张大约十几秒到几十秒，可取消"), busy, 12);
    busyColumn->addWidget(m_progressHint);
    busyColumn->addSpacing(12);
    m_cancel = tableButton(QStringLiteral("取消识别"), QStringLiteral("tableCancel"), QStringLiteral("text"), busy);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    busyColumn->addWidget(m_cancel, 0, Qt::AlignHCenter);
    busyColumn->addStretch(1);
    m_states->addWidget(busy);

    // Failed.
    auto* failed = new QWidget(m_states);
    failed->setObjectName(QStringLiteral("tableErrorView"));
    QVBoxLayout* failedColumn = centredColumn(failed, 24);
    m_errorIcon = stateIcon(QStringLiteral("tableErrorIcon"), failed);
    failedColumn->addWidget(m_errorIcon);
    failedColumn->addSpacing(12);
    m_errorText = tableLabel(QString(), failed, 14);
    m_errorText->setObjectName(QStringLiteral("tableErrorText"));
    failedColumn->addWidget(m_errorText);
    failedColumn->addSpacing(16);
    m_retry = tableButton(QStringLiteral("重试"), QStringLiteral("tableRetry"), QStringLiteral("tonal"), failed);
    // The index is read at the click, so the button acts on the page shown then, not the one shown
    // when it was built.
    connect(m_retry, &QPushButton::clicked, this, [this] { spawn(this, recognize(m_index)); });
    failedColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    m_states->addWidget(failed);

    // Never recognised.
    auto* idle = new QWidget(m_states);
    idle->setObjectName(QStringLiteral("tableIdleView"));
    QVBoxLayout* idleColumn = centredColumn(idle, 0);
    m_idleIcon = stateIcon(QStringLiteral("tableIdleIcon"), idle);
    idleColumn->addWidget(m_idleIcon);
    idleColumn->addSpacing(12);
    m_idleText = tableLabel(QStringLiteral("还没识别这一页"), idle, 14);
    idleColumn->addWidget(m_idleText);
    idleColumn->addSpacing(16);
    m_recognizeThis = tableButton(QStringLiteral("识别这一页"), QStringLiteral("tableRecognize"),
                                  QStringLiteral("tonal"), idle);
    connect(m_recognizeThis, &QPushButton::clicked, this, [this] { spawn(this, recognize(m_index)); });
    idleColumn->addWidget(m_recognizeThis, 0, Qt::AlignHCenter);
    idleColumn->addStretch(1);
    m_states->addWidget(idle);

    // No table found.
    auto* none = new QWidget(m_states);
    none->setObjectName(QStringLiteral("tableNoTableView"));
    QVBoxLayout* noneColumn = centredColumn(none, 24);
    m_noTableIcon = stateIcon(QStringLiteral("tableNoTableIcon"), none);
    noneColumn->addWidget(m_noTableIcon);
    noneColumn->addSpacing(12);
    m_noTableText = tableLabel(QStringLiteral("这一页没找到表格"), none, 14);
    noneColumn->addWidget(m_noTableText);
    noneColumn->addSpacing(6);
    m_noTableHint = tableLabel(QStringLiteral("请确认纸张平整、表格在取景框内，然后重拍"), none, 12);
    noneColumn->addWidget(m_noTableHint);
    noneColumn->addSpacing(16);
    m_noTableRetry = tableButton(QStringLiteral("重新识别"), QStringLiteral("tableNoTableRetry"),
                                 QStringLiteral("tonal"), none);
    connect(m_noTableRetry, &QPushButton::clicked, this, [this] { spawn(this, recognize(m_index)); });
    noneColumn->addWidget(m_noTableRetry, 0, Qt::AlignHCenter);
    noneColumn->addSpacing(4);
    m_qwen = tableButton(QStringLiteral("用千问再试一次"), QStringLiteral("tableTryQwen"), QStringLiteral("text"), none);
    connect(m_qwen, &QPushButton::clicked, this,
            [this] { spawn(this, recognize(m_index, QStringLiteral("qwen"))); });
    noneColumn->addWidget(m_qwen, 0, Qt::AlignHCenter);
    noneColumn->addStretch(1);
    m_states->addWidget(none);

    // The table.
    auto* table = new QWidget(m_states);
    table->setObjectName(QStringLiteral("tableView"));
    auto* tableColumn = new QVBoxLayout(table);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(0);
    auto* info = new QHBoxLayout;
    info->setContentsMargins(16, 10, 16, 4);
    info->setSpacing(8);
    m_provider = new Pill(QString(), ColorRole::Gold, Pill::Kind::Tinted, table);
    m_provider->setObjectName(QStringLiteral("tableProvider"));
    m_provider->setFontPixelSize(11);
    info->addWidget(m_provider, 0, Qt::AlignVCenter);
    m_note = new QLabel(table);
    m_note->setObjectName(QStringLiteral("tableNote"));
    m_note->setFont(cameraFont(table, 11));
    m_note->setWordWrap(true);
    // Limits the note to two lines of its own font plus two pixels: a line spacing of 15 gives 32.
    // Longer notes are cut off so that they can't push the grid down.
    m_note->setMaximumHeight(QFontMetrics(m_note->font()).lineSpacing() * 2 + 2);
    info->addWidget(m_note, 1);
    tableColumn->addLayout(info);
    // The grid works on a page's table by the page's raw path (the shown page's without one),
    // looked up afresh each time.
    m_grid = new TableGrid(table);
    // Hands the grid pointers into the store, not copies, so its edits change the table that is
    // later exported. They hold only while the entry exists, hence the lookup per call. The
    // resolved path is returned too, which tells a caller that passed an empty key which page it
    // got.
    m_grid->setSource([this](const QString& key) -> TableData {
        QString path = key;
        if (path.isEmpty()) {
            const QList<ScanPage>& pages = flow().scanPages();
            if (m_index < 0 || m_index >= pages.size())
                return {};
            path = pages[m_index].rawPath;
        }
        ScanTableState* state = CameraServices::of(*m_app).scanTables().find(path);
        if (!state || !state->rows)
            return {};
        return {&*state->rows, &state->merges, path};
    });
    // An edit can change the row count shown in the chip and the note. This render calls the
    // grid's refresh(), so refresh() must not emit changed, or the two would call each other
    // without end.
    connect(m_grid, &TableGrid::changed, this, [this] { render(); });
    tableColumn->addWidget(m_grid, 1);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(12, 4, 12, 8);
    m_addRow = tableButton(QStringLiteral("加一行"), QStringLiteral("tableAddRow"), QStringLiteral("text"), table);
    connect(m_addRow, &QPushButton::clicked, m_grid, &TableGrid::addRow);
    actions->addWidget(m_addRow);
    actions->addStretch(1);
    m_rerecognize = tableButton(QStringLiteral("重新识别"), QStringLiteral("tableRerecognize"),
                                QStringLiteral("text"), table);
    connect(m_rerecognize, &QPushButton::clicked, this, [this] { spawn(this, recognize(m_index)); });
    actions->addWidget(m_rerecognize);
    tableColumn->addLayout(actions);
    m_states->addWidget(table);
    return m_states;
}

QWidget* TableExtractPage::buildBottomBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("tableExportBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(16, 10, 16, 16);
    m_export = new BusyActionButton(QStringLiteral("tableExport"), QStringLiteral("tableExportRing"), bar);
    connect(m_export, &QPushButton::clicked, this, [this] { spawn(this, exportTables()); });
    column->addWidget(m_export);
    return bar;
}

// Redraws everything from the store and the flags, so it can be called after any change and as
// often as needed. Colours are fetched anew each time, which is how the views take on the theme
// once the page is in its frame.
void TableExtractPage::render()
{
    const int count = int(flow().scanPages().size());
    m_recognizeAll->setVisible(count >= 2);
    m_recognizeAll->setText(m_batchRunning ? QStringLiteral("识别中…") : QStringLiteral("全部识别"));
    m_recognizeAll->setAccessibleName(m_recognizeAll->text());
    m_recognizeAll->setEnabled(!m_batchRunning);
    // Index 0 is the empty view and 1 the pages, in the order the constructor added them.
    m_body->setCurrentIndex(count > 0 ? 1 : 0);
    if (count == 0)
        return;
    const ColorScheme scheme = colorSchemeOf(this);
    m_divider->setStyleSheet(QStringLiteral("background: %1;").arg(scheme.outlineVariant.name(QColor::HexArgb)));
    renderChips();
    renderCurrent();
    renderBottom();
    // Comes last, because renderChips() may just have created chips that need their place in the
    // tab order.
    orderTabByLayout(this);
}

void TableExtractPage::renderChips()
{
    const QList<ScanPage>& pages = flow().scanPages();
    const int n = int(pages.size());
    // Chips are removed and added only at the end, so chip i stays at position i and the index
    // captured by its click handler remains right. Going from five pages to three drops chips 4
    // and 3; the rest are merely relabelled.
    while (m_chips.size() > n)
        discardWidget(m_chips.takeLast(), this);
    while (m_chips.size() < n) {
        const int i = int(m_chips.size());
        auto* chip = new ChipButton(QString(), m_chipStrip->widget());
        chip->setObjectName(QStringLiteral("tablePageChip%1").arg(i));
        chip->setFont(cameraFont(this, 12));
        connect(chip, &QPushButton::clicked, this, [this, i] {
            m_index = i;
            render();
        });
        m_chipRow->insertWidget(i, chip);
        m_chips << chip;
    }
    for (int i = 0; i < n; ++i) {
        const ScanTableState* state = CameraServices::of(*m_app).scanTables().find(pages[i].rawPath);
        // A page without an entry is described by a default state, which reads "未识别".
        const QString text = chipText(i + 1, state ? *state : ScanTableState());
        m_chips[i]->setText(text);
        m_chips[i]->setAccessibleName(text);
        m_chips[i]->setChecked(i == m_index);
    }
}

void TableExtractPage::renderCurrent()
{
    const QList<ScanPage>& pages = flow().scanPages();
    if (m_index < 0 || m_index >= pages.size())
        return;
    const ColorScheme scheme = colorSchemeOf(this);
    // A copy with a default for a missing entry, so the cases below need no null checks.
    const ScanTableState state = [&] {
        const ScanTableState* found = CameraServices::of(*m_app).scanTables().find(pages[m_index].rawPath);
        return found ? *found : ScanTableState();
    }();
    const View shown = view();
    m_states->setCurrentIndex(int(shown));
    switch (shown) {
    case View::Busy:
        m_progressText->setText(QStringLiteral("正在识别表格… %1s").arg(m_elapsed));
        setLabelColour(m_progressText, scheme.onSurface);
        setLabelColour(m_progressHint, scheme.onSurfaceVariant);
        break;
    case View::Error:
        m_errorIcon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), 40, scheme.error));
        m_errorText->setText(state.error.value_or(QString()));
        setLabelColour(m_errorText, scheme.onSurface);
        break;
    case View::NotRecognized:
        m_idleIcon->setPixmap(AppIcons::pixmap(QStringLiteral("table_chart"), 44, scheme.outline));
        setLabelColour(m_idleText, scheme.onSurface);
        break;
    case View::NoTable:
        m_noTableIcon->setPixmap(AppIcons::pixmap(QStringLiteral("search_off"), 44, scheme.outline));
        setLabelColour(m_noTableText, scheme.onSurface);
        setLabelColour(m_noTableHint, scheme.onSurfaceVariant);
        // Offering the second engine makes no sense when the empty result already came from it.
        m_qwen->setVisible(state.provider != u"qwen");
        break;
    case View::Table:
        m_provider->setText(state.providerLabel);
        m_provider->setAccessibleName(state.providerLabel);
        m_provider->setColor(PaletteColor(scheme.primary));
        // The rows can be dereferenced here because view() answers Table only when they exist and
        // are not empty. A note from the recognition takes the place of the row count and editing
        // hint.
        m_note->setText(state.note.isEmpty() ? QStringLiteral("%1 行 · 点格子可修改").arg(state.rows->size())
                                             : state.note);
        setLabelColour(m_note, scheme.onSurfaceVariant);
        m_addRow->setIcon(AppIcons::icon(QStringLiteral("add"), 18, scheme.primary));
        m_rerecognize->setIcon(AppIcons::icon(QStringLiteral("refresh"), 18, scheme.primary));
        m_grid->refresh();
        break;
    }
}

void TableExtractPage::renderBottom()
{
    // Looks at all pages, not just the shown one, since the export covers the whole document.
    bool anyTable = false;
    for (const ScanPage& page : flow().scanPages())
        if (const ScanTableState* state = CameraServices::of(*m_app).scanTables().find(page.rawPath); state && state->hasTable())
            anyTable = true;
    const ColorScheme scheme = colorSchemeOf(this);
    // The selector names the bar by its object name, so the border and background don't spread to
    // the button inside it.
    m_bottom->setStyleSheet(QStringLiteral("#tableExportBar { background: %1; border-top: 1px solid %2; }")
                                .arg(scheme.surfaceContainer.name(QColor::HexArgb),
                                     scheme.outlineVariant.name(QColor::HexArgb)));
    const bool enabled = anyTable && !m_exporting;
    m_export->setContent(QStringLiteral("download"),
                         m_exporting ? QStringLiteral("正在导出…") : QStringLiteral("导出 Excel"), m_exporting, enabled);
}

#include "moc_table_extract_page.cpp"
