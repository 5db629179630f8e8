/*
 * Shows the global KPI thresholds as a table and lets ledger managers edit them in place. The
 * store drives the page: a change of sign-in redraws the action buttons, and a change of the
 * thresholds runs render(), which picks the rows and hands them to rebuildTable(). Editing works
 * on a copy of the rows, and typed text goes into that copy through fieldEdited(). Saving first
 * checks the fields, then sends the copy from a coroutine and invalidates the thresholds so that
 * they load again. The flags m_editing and m_saving decide which of these steps may run.
 */
#include "pages/ledger/threshold_config_page.h"

#include "theme/app_theme.h"
#include "core/spawn.h"
#include "pages/ledger/kpi_rules.h"
#include "pages/ledger/ledger_page_parts.h"
#include "providers/auth_provider.h"
#include "providers/ledger_provider.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/icon_button.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

using namespace kpirules;

namespace {

// Page indexes of m_pages. The constructor inserts the empty label first and the scrolled table
// second, and that order must match these values.
enum ThresholdBodyPage { ThresholdBodyEmpty, ThresholdBodyTable };

// The vehicle type that marks a threshold as global; render() drops rows with any other type.
const QString kGlobalVehicleType = QStringLiteral("__all__");

// The six columns' weights, as wide as their heads need relative to each other.
constexpr int kThresholdWeights[] = {2, 3, 1, 1, 1, 1};

// Heads of the four value columns, indexed by the Column value; the first two heads are set in the
// constructor. They are UTF-8 bytes, so readers convert them with fromUtf8.
const char* const kThresholdColumnHeads[] = {"优秀线", "达标+分", "合格线", "不达标-分"};

// Together with setThresholdValue() this is the one mapping from a column to its threshold member,
// so a new column needs a case in both.
double thresholdValue(const KpiThreshold& t, ThresholdConfigPage::Column column)
{
    switch (column) {
    case ThresholdConfigPage::Column::UpperLimit:
        return t.upperLimit;
    case ThresholdConfigPage::Column::RewardPoints:
        return t.rewardPoints;
    case ThresholdConfigPage::Column::LowerLimit:
        return t.lowerLimit;
    case ThresholdConfigPage::Column::PenaltyPoints:
        return t.penaltyPoints;
    }
    // Reached only by a value outside the enumerators.
    return 0;
}

void setThresholdValue(KpiThreshold& t, ThresholdConfigPage::Column column, double value)
{
    switch (column) {
    case ThresholdConfigPage::Column::UpperLimit:
        t.upperLimit = value;
        break;
    case ThresholdConfigPage::Column::RewardPoints:
        t.rewardPoints = value;
        break;
    case ThresholdConfigPage::Column::LowerLimit:
        t.lowerLimit = value;
        break;
    case ThresholdConfigPage::Column::PenaltyPoints:
        t.penaltyPoints = value;
        break;
    }
}

// A table row, ruled off from the next by a faint line.
class ThresholdRowWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor line = AppColors::border();
        line.setAlphaF(line.alphaF() * 0.3);
        // The line takes the bottom pixel row of the widget, inside the row's own lower margin, so
        // it needs no extra height.
        p.fillRect(QRect(0, height() - 1, width(), 1), line);
    }
};

// One row of the table: six cells whose widths follow the column weights only.
QHBoxLayout* thresholdRowLayout(QWidget* row)
{
    auto* h = new QHBoxLayout(row);
    // The head and the data rows share these margins and this spacing; with the same weights, that
    // keeps their columns aligned.
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(6);
    return h;
}

void addThresholdCell(QHBoxLayout* row, QWidget* cell, int column)
{
    // Ignored makes the layout disregard the cell's size hint, so a long text cannot widen its
    // column in one row and break the alignment. The weights add up to 9: a row 504 wide loses 24
    // to margins and 30 to gaps, and the remaining 450 splits into 100, 150 and four times 50.
    QSizePolicy policy = cell->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    cell->setSizePolicy(policy);
    row->addWidget(cell, kThresholdWeights[column]);
}

QLabel* thresholdText(const QString& text, ColorRole role, int weight, Qt::Alignment align, QWidget* parent)
{
    QLabel* l = ledgerLabel(text, role, 13, weight, parent);
    l->setAlignment(align | Qt::AlignVCenter);
    // Since the width is fixed by the weights, a long text has to grow downwards.
    l->setWordWrap(true);
    return l;
}

} // namespace

ThresholdConfigPage::ThresholdConfigPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("thresholdConfigPage"));
    setProperty("bg", "bg");
    setAttribute(Qt::WA_StyledBackground);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("KPI阈值配置"), m_ctx.router, this);
    m_edit = new IconButton(QStringLiteral("edit"), ColorRole::Gold, QStringLiteral("编辑阈值"));
    m_edit->setObjectName(QStringLiteral("thresholdEdit"));
    // The three buttons are connected once and live as long as the bar; renderActions() only
    // shows, hides or relabels them.
    connect(m_edit, &QToolButton::clicked, this, [this] { startEditing(); });
    m_bar->addAction(m_edit);
    m_cancel = new QPushButton(QStringLiteral("取消"));
    m_cancel->setObjectName(QStringLiteral("thresholdCancel"));
    m_cancel->setProperty("variant", "text");
    m_cancel->setProperty("fg", "text2");
    m_cancel->setCursor(Qt::PointingHandCursor);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelEditing(); });
    m_bar->addAction(m_cancel);
    m_save = new QPushButton(QStringLiteral("保存"));
    m_save->setObjectName(QStringLiteral("thresholdSave"));
    m_save->setProperty("variant", "text");
    m_save->setProperty("fg", "gold");
    m_save->setCursor(Qt::PointingHandCursor);
    connect(m_save, &QPushButton::clicked, this, [this] { startSave(); });
    m_bar->addAction(m_save);
    column->addWidget(m_bar);

    // The stack switches between the empty label and the table, and the AsyncView around it covers
    // loading and errors.
    m_pages = new QStackedWidget;
    m_empty = ledgerLabel(QStringLiteral("暂无阈值配置"), ColorRole::Text2, 14, QFont::Normal, m_pages);
    m_empty->setObjectName(QStringLiteral("thresholdEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_pages->insertWidget(ThresholdBodyEmpty, m_empty);

    auto* scroll = new QScrollArea(m_pages);
    scroll->setObjectName(QStringLiteral("thresholdScroll"));
    scroll->setAccessibleName(QStringLiteral("阈值设置"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the table shrinks with the page and needs no
    // horizontal scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(16, 16, 16, 16);
    contentColumn->setSpacing(12);

    Card::Style noteStyle;
    noteStyle.color = PaletteColor(ColorRole::Surface2);
    noteStyle.withBorder = false;
    noteStyle.padding = 12;
    auto* note = new Card(noteStyle, content);
    note->setObjectName(QStringLiteral("thresholdNote"));
    QLabel* noteText = ledgerLabel(QStringLiteral("规则：达到优秀线 +N 分，低于合格线 \u2212N 分（全局统一，不分车型）"),
                                   ColorRole::Text2, 13, QFont::Normal, note);
    noteText->setWordWrap(true);
    note->body()->addWidget(noteText);
    contentColumn->addWidget(note);

    Card::Style tableStyle;
    tableStyle.padding = 0;
    auto* table = new Card(tableStyle, content);
    table->setObjectName(QStringLiteral("thresholdGroup"));
    QVBoxLayout* tableBody = table->body();
    tableBody->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(14, 12, 14, 10);
    titleRow->setSpacing(6);
    titleRow->addWidget(new IconView(QStringLiteral("directions_car"), 18, ColorRole::Gold, table));
    m_groupTitle = ledgerLabel(QString(), ColorRole::Gold, 15, QFont::DemiBold, table);
    m_groupTitle->setObjectName(QStringLiteral("thresholdGroupTitle"));
    titleRow->addWidget(m_groupTitle, 1);
    tableBody->addLayout(titleRow);

    auto* head = new QWidget(table);
    head->setObjectName(QStringLiteral("thresholdHead"));
    head->setProperty("bg", "surface2");
    head->setAttribute(Qt::WA_StyledBackground);
    QHBoxLayout* headRow = thresholdRowLayout(head);
    const QStringList heads{QStringLiteral("KPI指标"), QStringLiteral("说明")};
    for (int c = 0; c < 6; ++c) {
        // The first two heads come from the local list and the others from the shared array,
        // shifted by two: c = 2 reads entry 0.
        const QString text = c < 2 ? heads[c] : QString::fromUtf8(kThresholdColumnHeads[c - 2]);
        addThresholdCell(headRow, thresholdText(text, ColorRole::Text2, QFont::DemiBold,
                                                c < 2 ? Qt::AlignLeft : Qt::AlignHCenter, head), c);
    }
    tableBody->addWidget(head);
    // The data rows get a holder of their own, so rebuildTable() can empty it without touching the
    // title or the head.
    auto* rowsHolder = new QWidget(table);
    m_tableRows = new QVBoxLayout(rowsHolder);
    m_tableRows->setContentsMargins(0, 0, 0, 6);
    m_tableRows->setSpacing(0);
    tableBody->addWidget(rowsHolder);
    contentColumn->addWidget(table);
    contentColumn->addStretch(1);
    scroll->setWidget(content);
    m_pages->insertWidget(ThresholdBodyTable, scroll);

    m_body = new AsyncView(m_pages, this);
    m_body->setObjectName(QStringLiteral("thresholdBody"));
    column->addWidget(m_body, 1);

    // The watches come after all widgets exist, because both callbacks use them. The two direct
    // calls below draw the state the store holds now.
    m_ctx.store->watch(authProvider, this, [this] { renderActions(); });
    m_ctx.store->watch(thresholdsProvider, this, [this] { render(); });
    renderActions();
    render();
}

ThresholdConfigPage::~ThresholdConfigPage() = default;

bool ThresholdConfigPage::canEdit() const
{
    // The user is read from the store on each call, so a sign-out or a changed role counts at
    // once.
    const AuthState& auth = m_ctx.store->read(authProvider).state();
    return auth.user && auth.user->canManageLedger();
}

void ThresholdConfigPage::renderActions()
{
    const bool manager = canEdit();
    // The edit button depends on the role, while cancel and save depend only on the mode. A user
    // who loses the role while editing can therefore still cancel, and startSave() checks the role
    // again.
    m_edit->setVisible(manager && !m_editing);
    m_cancel->setVisible(m_editing);
    m_save->setVisible(m_editing);
    m_save->setText(m_saving ? QStringLiteral("保存中...") : QStringLiteral("保存"));
    // The accessible name is copied after the text is set, so a screen reader also hears the
    // saving state.
    m_save->setAccessibleName(m_save->text());
    m_save->setEnabled(!m_saving);
}

void ThresholdConfigPage::render()
{
    const auto& q = m_ctx.store->read(thresholdsProvider);
    // Loading and error return before m_rows is touched, so the rows of the last good load and any
    // edits in progress survive.
    if (q.isLoading()) {
        m_body->showLoading();
        return;
    }
    if (q.hasError()) {
        m_body->showError(q.errorMessage(), false);
        return;
    }
    // The groups follow each load only in view mode; while editing they stay as they began.
    if (!m_editing) {
        QList<KpiThreshold> global;
        for (const KpiThreshold& t : q.value().items)
            if (t.vehicleType == kGlobalVehicleType)
                global << t;
        m_rows = global;
    }
    // The table is brought up to date before showData() reveals it.
    rebuildTable();
    m_body->showData();
}

void ThresholdConfigPage::rebuildTable()
{
    // Without this early return a reload during editing would recreate the fields and lose the
    // focus and any text not yet valid. Mode and rows together describe what was built, and
    // m_built covers the first call, when an empty list would otherwise look already built.
    if (m_built && m_builtEditing == m_editing && m_builtRows == m_rows)
        return;
    m_built = true;
    m_builtEditing = m_editing;
    m_builtRows = m_rows;
    // The cells hold plain pointers to widgets that the loop below deletes, so they are dropped
    // first.
    m_fields.clear();
    // takeAt() hands over the layout item only; the widget and the item must each be deleted, and
    // the widget is read from the item before that goes.
    while (QLayoutItem* item = m_tableRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_pages->setCurrentIndex(m_rows.isEmpty() ? ThresholdBodyEmpty : ThresholdBodyTable);
    m_groupTitle->setText(m_rows.isEmpty() ? QString() : QStringLiteral("KPI 全局阈值（不分车型）"));
    QWidget* holder = m_tableRows->parentWidget();
    // While editing, the values come from the edit list. It began as a copy of m_rows, which stays
    // frozen in that mode, so the same index names the same threshold in both.
    for (int i = 0; i < m_rows.size(); ++i)
        m_tableRows->addWidget(buildRow(i, m_editing ? m_editList.value(i) : m_rows[i], holder));
}

// Builds one table row, either with value labels or with input fields. In edit mode it also adds
// an entry to m_fields, so rows must be built in index order from an empty list for
// m_fields[index] to match.
QWidget* ThresholdConfigPage::buildRow(int index, const KpiThreshold& t, QWidget* parent)
{
    auto* row = new ThresholdRowWidget(parent);
    row->setObjectName(QStringLiteral("thresholdRow"));
    row->setAccessibleName(t.kpiLabel());
    QHBoxLayout* h = thresholdRowLayout(row);
    QLabel* label = thresholdText(t.kpiLabel(), ColorRole::Text, QFont::Medium, Qt::AlignLeft, row);
    label->setObjectName(QStringLiteral("thresholdLabel"));
    addThresholdCell(h, label, 0);
    QLabel* desc = thresholdText(t.kpiDesc(), ColorRole::Text2, QFont::Normal, Qt::AlignLeft, row);
    desc->setFont(appFont(12));
    addThresholdCell(h, desc, 1);
    if (m_editing) {
        // The entry has to exist before buildFieldCell() runs, because that stores its widgets in
        // m_fields.last().
        m_fields.append(std::array<FieldCell, 4>{});
        for (int c = 0; c < 4; ++c)
            addThresholdCell(h, buildFieldCell(index, static_cast<Column>(c), t, row), c + 2);
        return row;
    }
    // Both arrays follow the order of Column; c + 2 skips the label and description columns.
    const QString texts[] = {limitText(t.upperLimit), rewardText(t.rewardPoints), limitText(t.lowerLimit),
                             penaltyText(t.penaltyPoints)};
    const ColorRole roles[] = {ColorRole::Text, ColorRole::Success, ColorRole::Text, ColorRole::Danger};
    for (int c = 0; c < 4; ++c) {
        QLabel* value = thresholdText(texts[c], roles[c], QFont::Normal, Qt::AlignHCenter, row);
        value->setObjectName(QStringLiteral("thresholdValue%1").arg(c));
        // The name joins the KPI, the column head and the value, since a lone number would mean
        // nothing to a screen reader.
        value->setAccessibleName(t.kpiLabel() + u' ' + QString::fromUtf8(kThresholdColumnHeads[c]) + u' ' + texts[c]);
        addThresholdCell(h, value, c + 2);
    }
    return row;
}

// Builds an input with its hidden error line below and registers the pair under the column's
// number. The field starts from the threshold passed in, which is the edit list's entry.
QWidget* ThresholdConfigPage::buildFieldCell(int index, Column column, const KpiThreshold& t, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    auto* v = new QVBoxLayout(cell);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    const int c = static_cast<int>(column);
    auto* input = new QLineEdit(fieldText(thresholdValue(t, column)), cell);
    input->setObjectName(QStringLiteral("thresholdField%1").arg(c));
    input->setAccessibleName(t.kpiLabel() + u' ' + QString::fromUtf8(kThresholdColumnHeads[c]));
    input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    input->setAlignment(Qt::AlignCenter);
    input->setFont(appFont(13));
    // Dense: the table's fields are smaller than a form's.
    input->setStyleSheet(QStringLiteral("QLineEdit { padding: 0px 4px; min-height: 30px; }"));
    input->setMinimumWidth(40);
    v->addWidget(input);
    QLabel* error = ledgerLabel(QStringLiteral("请输入数字"), ColorRole::Danger, 11, QFont::Normal, cell);
    error->setObjectName(QStringLiteral("thresholdFieldError"));
    error->setAlignment(Qt::AlignCenter);
    error->hide();
    v->addWidget(error);
    m_fields.last()[c] = FieldCell{input, error};
    // textEdited fires for typing but not for setText(), so filling a field from code does not
    // come back as an edit. The captured index stays right because a rebuild replaces the fields
    // and their connections together.
    connect(input, &QLineEdit::textEdited, this,
            [this, index, column](const QString& text) { fieldEdited(index, column, text); });
    return cell;
}

void ThresholdConfigPage::fieldEdited(int index, Column column, const QString& text)
{
    // Guards the index into the edit list, which is empty outside edit mode.
    if (!m_editing || index >= m_editList.size())
        return;
    const std::optional<double> value = readField(text);
    // A field that is not a number holds 0 until it is mended; the save refuses it.
    setThresholdValue(m_editList[index], column, value.value_or(0.0));
    const FieldCell& cell = m_fields[index][static_cast<int>(column)];
    // Typing can clear an error but never raises one; errors appear when saving is tried.
    // isVisibleTo() asks whether the label itself is hidden, whatever the state of the page around
    // it.
    if (value && cell.error->isVisibleTo(cell.error->parentWidget()))
        showFieldError(cell, false);
}

void ThresholdConfigPage::showFieldError(const FieldCell& cell, bool error)
{
    cell.error->setVisible(error);
    cell.input->setAccessibleDescription(error ? cell.error->text() : QString());
    // A style sheet does not re-evaluate property selectors by itself, so the field is unpolished
    // and polished again, but only when the flag really changes.
    if (cell.input->property("error").toBool() != error) {
        cell.input->setProperty("error", error);
        cell.input->style()->unpolish(cell.input);
        cell.input->style()->polish(cell.input);
    }
    if (error) {
        // Sent after the description is set, so assistive tools that react to it read the new
        // text.
        QAccessibleEvent changed(cell.input, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QLineEdit* ThresholdConfigPage::field(int row, Column column) const
{
    // In view mode m_fields is empty, so any row gives null.
    return row >= 0 && row < m_fields.size() ? m_fields[row][static_cast<int>(column)].input : nullptr;
}

QLabel* ThresholdConfigPage::fieldError(int row, Column column) const
{
    return row >= 0 && row < m_fields.size() ? m_fields[row][static_cast<int>(column)].error : nullptr;
}

void ThresholdConfigPage::startEditing()
{
    if (m_editing || !canEdit())
        return;
    m_editing = true;
    // The copy and the mode must both be set before rebuildTable(), which reads them to build the
    // fields.
    m_editList = m_rows;
    renderActions();
    rebuildTable();
}

void ThresholdConfigPage::cancelEditing()
{
    // A save under way cannot be cancelled; the press is ignored.
    if (!m_editing || m_saving)
        return;
    m_editing = false;
    m_editList.clear();
    renderActions();
    // A full render() is needed here, not just a rebuild: loads that arrived while editing were
    // not taken into m_rows.
    render();
}

void ThresholdConfigPage::startSave()
{
    // The role is checked again because it may have changed since editing began.
    if (!m_editing || m_saving || !canEdit())
        return;
    QLineEdit* firstBad = nullptr;
    for (const auto& cells : std::as_const(m_fields))
        for (const FieldCell& cell : cells) {
            // The check reads the field's text, not the edit list, where an unreadable entry is
            // stored as 0 and would pass as a number.
            const bool bad = !readField(cell.input->text());
            showFieldError(cell, bad);
            if (bad && !firstBad)
                firstBad = cell.input;
        }
    if (firstBad) {
        // All bad fields are marked, but the focus goes to the first one, counted row by row from
        // the left.
        firstBad->setFocus();
        return;
    }
    // Set before the coroutine starts, so a second press cannot send the list twice.
    m_saving = true;
    renderActions();
    spawn(this, save(m_editList));
}

// Sends the rows and then settles the page's state. The list is taken by value because the
// coroutine outlives the call that started it and m_editList may change meanwhile.
QCoro::Task<void> ThresholdConfigPage::save(QList<KpiThreshold> rows)
{
    // The page can be destroyed during the wait. The guard detects that, and the store pointer is
    // copied out beforehand because m_ctx would be gone with the page.
    QPointer<ThresholdConfigPage> self(this);
    Store* store = m_ctx.store;
    LedgerActions& actions = store->read(ledgerActionsProvider);
    const bool done = co_await runLedgerWrite(this, actions.saveThresholds(rows), QStringLiteral("阈值保存成功"));
    if (done)
        store->invalidate(thresholdsProvider); // saved whether or not the page still shows
    // Nothing below may run without the page, as it touches members.
    if (!self)
        co_return;
    m_saving = false;
    // When the write did not succeed, the page stays in edit mode with the typed values, ready for
    // another try.
    if (done) {
        // Back to view mode; the reload regroups the table.
        m_editing = false;
        m_editList.clear();
        // Must follow the change of mode, since render() takes new rows only when not editing.
        render();
    }
    renderActions();
}

#include "moc_threshold_config_page.cpp"
