/*
 * Collects vehicle numbers and yearly costs in a list of rows, imports them under a base year and
 * then has the current month's budget calculated. m_rows is the record of the rows: addRow() and
 * removeRow() change it and then call nameRows() to renew tab order and numbering. startImport()
 * turns the typed text into entries and hands them to runImport(), so later typing does not affect
 * a running import. The two server steps run one after the other; a failed import keeps the page
 * open, while a failed calculation is only added to the message.
 */
#include "pages/ledger/budget_import_page.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/ledger/ledger_page_parts.h"
#include "providers/auth_provider.h"
#include "providers/ledger_provider.h"
#include "state/store.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/card.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The three starting rows are added near the end because addRow() needs the row layout, and
// nameRows() needs the year chip and the add button.
BudgetImportPage::BudgetImportPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("budgetImportPage"));
    setProperty("bg", "bg");
    setAttribute(Qt::WA_StyledBackground);
    // The year before the current one: on any day of 2025 this gives 2024.
    m_baseYear = QString::number(Clock::now().date().year() - 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("导入基准数据"), m_ctx.router, this);
    m_import = new QPushButton(QStringLiteral("导入"));
    m_import->setObjectName(QStringLiteral("budgetImportSubmit"));
    m_import->setProperty("variant", "text");
    m_import->setProperty("fg", "gold");
    m_import->setCursor(Qt::PointingHandCursor);
    connect(m_import, &QPushButton::clicked, this, [this] { startImport(); });
    m_bar->addAction(m_import);
    outer->addWidget(m_bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 16);
    column->setSpacing(10);

    m_yearChip = new PickerChip(QString(), m_baseYear);
    m_yearChip->setObjectName(QStringLiteral("budgetBaseYearChip"));
    m_yearChip->setCaption(QStringLiteral("基准年份"));
    connect(m_yearChip, &QPushButton::clicked, this, [this] { spawn(this, pickYear()); });
    addLedgerChoiceBar(column, QStringLiteral("date_range"), QStringLiteral("基准年份"), m_yearChip);

    QLabel* hint = ledgerLabel(QStringLiteral("录入各车上一年度（维修费+配件领用费）总额，系统自动 ÷12 计算月基准"),
                               ColorRole::Text2, 12, QFont::Normal, content);
    hint->setWordWrap(true);
    column->addWidget(hint);

    auto* header = new QWidget(content);
    header->setObjectName(QStringLiteral("budgetImportHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    QColor strip = AppColors::active().border();
    strip.setAlphaF(0.3);
    // HexArgb writes the alpha too; the default form of name() would drop it and make the strip
    // opaque. The id selector keeps the background off the labels inside.
    header->setStyleSheet(QStringLiteral("#budgetImportHeader { background: %1; border-radius: 6px; }")
                              .arg(strip.name(QColor::HexArgb)));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 12, 8);
    headerRow->addWidget(ledgerLabel(QStringLiteral("车辆编号"), ColorRole::Gold, 13, QFont::DemiBold, header), 3);
    headerRow->addWidget(ledgerLabel(QStringLiteral("年度总费用(元)"), ColorRole::Gold, 13, QFont::DemiBold, header), 2);
    // Leaves room on the right, where each row below has its remove button, so that the headings
    // stay over their fields.
    headerRow->addSpacing(34);
    column->addWidget(header);

    // A layout of its own, so that rows added later still land above the add button.
    m_rowColumn = new QVBoxLayout;
    m_rowColumn->setSpacing(6);
    column->addLayout(m_rowColumn);

    m_addRow = new QPushButton(QStringLiteral("添加一行"), content);
    m_addRow->setObjectName(QStringLiteral("budgetImportAddRow"));
    m_addRow->setProperty("variant", "text");
    m_addRow->setProperty("fg", "gold");
    m_addRow->setIcon(AppIcons::icon(QStringLiteral("add"), 18, AppColors::gold()));
    m_addRow->setCursor(Qt::PointingHandCursor);
    connect(m_addRow, &QPushButton::clicked, this, [this] { addRow(); });
    column->addWidget(m_addRow, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    for (int i = 0; i < 3; ++i)
        addRow();
    // Only the import button depends on the login, so typed rows survive a change of user.
    m_ctx.store->watch(authProvider, this, [this] { renderAccess(); });
    renderAccess();
}

BudgetImportPage::~BudgetImportPage() = default;

bool BudgetImportPage::canWrite() const
{
    const AuthState& auth = m_ctx.store->read(authProvider).state();
    return auth.user && auth.user->canManageLedger();
}

// Derives the button from canWrite() and m_importing; whoever changes m_importing has to call this
// afterwards.
void BudgetImportPage::renderAccess()
{
    m_import->setVisible(canWrite());
    m_import->setEnabled(!m_importing);
    m_import->setText(m_importing ? QStringLiteral("导入中...") : QStringLiteral("导入"));
}

// Appends an empty row. The fields and the button are children of the card, so deleting the card
// deletes them and the pointers in its Row must go with it.
void BudgetImportPage::addRow()
{
    Card::Style style;
    style.padding = 6;
    auto* card = new Card(style);
    card->setObjectName(QStringLiteral("budgetImportRow"));
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* plate = new QLineEdit(card);
    plate->setObjectName(QStringLiteral("budgetImportPlate"));
    plate->setFrame(false);
    plate->setPlaceholderText(QStringLiteral("例: KT-001"));
    line->addWidget(plate, 3);
    auto* total = new QLineEdit(card);
    total->setObjectName(QStringLiteral("budgetImportTotal"));
    total->setFrame(false);
    total->setPlaceholderText(QStringLiteral("例: 50000"));
    total->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    line->addWidget(total, 2);
    auto* remove = new IconButton(QStringLiteral("close"), ColorRole::Danger, QString(), 30, card);
    remove->setObjectName(QStringLiteral("budgetImportRemove"));
    // Looks the row up by its card, since a number captured here would go stale: once row 0 of
    // three is removed, the last row is 1 and no longer 2. The loop tests the size on each pass,
    // so it also ends correctly after the removal.
    connect(remove, &QToolButton::clicked, this, [this, card] {
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].card == card)
                removeRow(i);
    });
    line->addWidget(remove);
    card->body()->addLayout(line);
    // The card was made without a parent; the layout gives it one.
    m_rowColumn->addWidget(card);
    m_rows.append({card, plate, total, remove});
    nameRows();
}

// A number out of range is ignored. The row leaves m_rows at once, so an import no longer sees it
// although its card still exists for a moment. The last remaining row can be removed too.
void BudgetImportPage::removeRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Later: the row's own button is still delivering its click.
    m_rows.takeAt(row).card->deleteLater();
    nameRows();
}

// Has to run after each change of m_rows. setTabOrder() links just two widgets, so previous
// carries the chain on: year chip, then number, cost and remove button of each row, then the add
// button.
void BudgetImportPage::nameRows()
{
    // Rows come after the add button was built: Tab runs through them in row order first.
    QWidget* previous = m_yearChip;
    for (const Row& row : std::as_const(m_rows))
        for (QWidget* w : {static_cast<QWidget*>(row.plate), static_cast<QWidget*>(row.total), static_cast<QWidget*>(row.remove)}) {
            setTabOrder(previous, w);
            previous = w;
        }
    setTabOrder(previous, m_addRow);
    // Spoken numbers start at 1 and are given out afresh, so when the second of three rows goes,
    // the third is announced as the second.
    for (int i = 0; i < m_rows.size(); ++i) {
        const QString n = QString::number(i + 1);
        m_rows[i].plate->setAccessibleName(QStringLiteral("车辆编号 第%1行").arg(n));
        m_rows[i].total->setAccessibleName(QStringLiteral("年度总费用(元) 第%1行").arg(n));
        m_rows[i].remove->setToolTip(QStringLiteral("删除第%1行").arg(n));
        m_rows[i].remove->setAccessibleName(m_rows[i].remove->toolTip());
    }
}

// A row that does not parse is left out without a message: with three rows of which one parses,
// one entry is sent. If none does, the import does not start.
void BudgetImportPage::startImport()
{
    if (!canWrite() || m_importing)
        return;
    QList<BaselineEntry> records;
    for (const Row& row : std::as_const(m_rows))
        if (const std::optional<BaselineEntry> entry = BaselineEntry::parse(row.plate->text(), row.total->text()))
            records << *entry;
    if (records.isEmpty()) {
        showColoredSnackBar(this, QStringLiteral("请至少填写一条有效数据"), ColorRole::Warning);
        return;
    }
    spawn(this, runImport(m_baseYear, records));
}

// The parameters are taken by value so that the coroutine owns them; a year picked during the
// import does not change the request.
QCoro::Task<void> BudgetImportPage::runImport(QString baseYear, QList<BaselineEntry> records)
{
    QPointer<BudgetImportPage> self(this);
    // Router and store are kept as locals because the page may be gone after a wait. The
    // calculation still runs in that case.
    Router* router = m_ctx.router;
    Store* store = m_ctx.store;
    m_importing = true;
    renderAccess();
    std::optional<QString> failure;
    QString message;
    try {
        message = co_await store->read(ledgerActionsProvider).importBaselines(baseYear, records);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // Nothing is calculated after a failed import, and the typed rows stay for another try.
    if (failure) {
        if (self) {
            showColoredSnackBar(this, *failure, ColorRole::Danger);
            m_importing = false;
            renderAccess();
        }
        co_return;
    }
    // The month calculated is the current one, not one of the base year: an import for 2024 made
    // in March 2025 calculates March 2025.
    const QString month = ledgerMonthOf(Clock::now().date());
    // Kept apart from failure because the import itself has succeeded by now. The message stays a
    // success and gives the reason in brackets.
    std::optional<QString> calculationFailure;
    try {
        co_await store->read(ledgerActionsProvider).calculateBudget(month);
    } catch (...) {
        calculationFailure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    const QString text = calculationFailure
                             ? message + QStringLiteral("（") + month + QStringLiteral(" 预算计算失败：") + *calculationFailure
                                   + QStringLiteral("，可到预算页手动点「计算预算」）")
                             : message + QStringLiteral("，已按基准算出 ") + month + QStringLiteral(" 预算");
    showColoredSnackBar(this, text, ColorRole::Success);
    m_importing = false;
    renderAccess();
    // Handed over even when the calculation failed; BudgetPage::openImport() then drops its cached
    // budget for that month and shows it.
    router->pop(month);
}

// A whole date is picked but only its year counts: 14 May 2023 gives 2023. Days run from the start
// of 2020 to today, and a cancelled dialog leaves the year as it was.
QCoro::Task<void> BudgetImportPage::pickYear()
{
    QPointer<BudgetImportPage> self(this);
    const QDate today = Clock::now().date();
    const std::optional<QDate> day = co_await showDatePicker(this, today.addDays(-365), QDate(2020, 1, 1), today,
                                                             QStringLiteral("选择基准年份"));
    if (!self || !day)
        co_return;
    // Field and chip change together, as startImport() reads the field and not the chip.
    m_baseYear = QString::number(day->year());
    m_yearChip->setChipText(m_baseYear);
}

#include "moc_budget_import_page.cpp"
