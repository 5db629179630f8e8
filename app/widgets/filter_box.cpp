/*
 * Stacks a spinner, a failure line and a combo box as three pages and shows one at a time. The
 * constructor builds the pages; showLoading(), showFailed() and setItems() switch between them, so
 * the box keeps its items while another page is in front. A pick by the user leaves through
 * chosen() with the item's data, and a click on the optional retry button leaves through
 * retryRequested().
 */
#include "widgets/filter_box.h"

#include "theme/color_constants.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/role_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

FilterBox::FilterBox(const QString& name, const QString& accessibleName, QWidget* parent)
    : QStackedWidget(parent), m_name(name), m_accessibleName(accessibleName)
{
    setObjectName(name + QStringLiteral("Filter"));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    m_busy = new QWidget(this);
    auto* busyLine = new QHBoxLayout(m_busy);
    busyLine->setContentsMargins(0, 0, 0, 0);
    auto* busy = new BusyIndicator(16, m_busy);
    busy->setAccessibleName(accessibleName + QStringLiteral("加载中"));
    busyLine->addWidget(busy, 0, Qt::AlignCenter);
    // The first page added becomes the current one, so a new filter starts on the spinner.
    addWidget(m_busy);

    m_failed = new QWidget(this);
    auto* failedLine = new QHBoxLayout(m_failed);
    failedLine->setContentsMargins(0, 0, 0, 0);
    failedLine->setSpacing(4);
    auto* failed = roleLabel(QStringLiteral("加载失败"), 12, "text2", m_failed);
    failed->setObjectName(name + QStringLiteral("Failed"));
    failed->setAlignment(Qt::AlignCenter);
    failed->setAccessibleName(accessibleName + QStringLiteral(" 加载失败"));
    // Stretch, label, stretch take indexes 0 to 2; enableRetry() relies on this when it inserts at
    // 2, before the closing stretch.
    failedLine->addStretch(1);
    failedLine->addWidget(failed);
    failedLine->addStretch(1);
    addWidget(m_failed);

    m_box = new QComboBox(this);
    m_box->setObjectName(name + QStringLiteral("Box"));
    m_box->setAccessibleName(accessibleName);
    m_box->setMinimumHeight(36);
    addWidget(m_box);
    addUnseenLabel(m_box, accessibleName);
    // activated fires on user picks only, so setCurrentIndex() in setItems() never comes back as
    // chosen().
    connect(m_box, &QComboBox::activated, this, [this](int index) { Q_EMIT chosen(m_box->itemData(index)); });
}

void FilterBox::enableRetry()
{
    if (m_retry)
        return;
    m_retry = new QPushButton(QStringLiteral("重试"), m_failed);
    m_retry->setObjectName(m_name + QStringLiteral("Retry"));
    m_retry->setProperty("variant", QStringLiteral("text"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setAccessibleName(QStringLiteral("重试") + m_accessibleName);
    m_retry->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Beside the text, the two centred together.
    static_cast<QHBoxLayout*>(m_failed->layout())->insertWidget(2, m_retry);
    connect(m_retry, &QPushButton::clicked, this, &FilterBox::retryRequested);
}

void FilterBox::showLoading()
{
    setCurrentWidget(m_busy);
}

void FilterBox::showFailed()
{
    setCurrentWidget(m_failed);
}

bool FilterBox::isLoadingShown() const
{
    return currentWidget() == m_busy;
}

bool FilterBox::isFailedShown() const
{
    return currentWidget() == m_failed;
}

void FilterBox::setItems(const QString& allText, const QList<Item>& items, const QVariant& chosen, bool allMuted)
{
    // Clearing and refilling moves the current index several times; blocking keeps listeners on
    // the box from seeing those steps.
    const QSignalBlocker block(m_box);
    m_box->clear();
    m_box->addItem(allText);
    if (allMuted)
        m_box->setItemData(0, AppColors::text2(), Qt::ForegroundRole);
    for (const Item& item : items)
        m_box->addItem(item.text, item.value);
    // With values 7 and 9 and `chosen` 9, findData() gives 2, as the "all" item holds index 0; a
    // value not found gives -1 and falls back to 0.
    const int index = chosen.isValid() ? m_box->findData(chosen) : 0;
    m_box->setCurrentIndex(index < 0 ? 0 : index);
    setCurrentWidget(m_box);
}

#include "moc_filter_box.cpp"
