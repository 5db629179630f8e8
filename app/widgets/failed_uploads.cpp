/*
 * Keeps the files whose upload failed and draws a tile for each, with buttons to retry or drop it.
 * Every change to the list follows the same order: the list first, then report() to tell the form
 * the new count, then changed(), on which the owner calls placeTiles() again. Tiles are thrown
 * away and rebuilt at each call, so the list is the only lasting state and a button's action has
 * to find its file in it anew.
 */
#include "widgets/failed_uploads.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "widgets/ui/form_submit.h"

#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace {

// The place of a chosen file whose upload failed: "上传失败", "重试" and a corner button that
// drops it.
class FailedTile : public QWidget {
public:
    FailedTile(const QString& name, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("failedUploadTile"));
        setAccessibleName(QStringLiteral("上传失败 %1").arg(name));
        setToolTip(name);
        setFixedSize(80, 80);
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(4, 8, 4, 6);
        box->setSpacing(4);
        auto* label = new QLabel(QStringLiteral("上传失败"), this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(appFont(12));
        label->setProperty("fg", AppPalette::roleName(ColorRole::Danger));
        box->addWidget(label, 0, Qt::AlignCenter);
        retry = new QPushButton(QStringLiteral("重试"), this);
        retry->setObjectName(QStringLiteral("retryUpload"));
        retry->setAccessibleName(QStringLiteral("重试上传 %1").arg(name));
        retry->setFont(appFont(12));
        box->addWidget(retry, 0, Qt::AlignCenter);
        remove = new QToolButton(this);
        remove->setObjectName(QStringLiteral("removeFailedUpload"));
        remove->setText(QStringLiteral("×"));
        remove->setAccessibleName(QStringLiteral("删除 %1").arg(name));
        remove->setAutoRaise(true);
        // Placed by hand, outside the layout, so that it can overlap the corner: 58 + 22 reaches
        // the right edge of the 80 pixel tile.
        remove->setGeometry(58, 0, 22, 22);
    }

    QPushButton* retry;
    QToolButton* remove;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::danger(), 1));
        p.setBrush(AppColors::surface2());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

FailedUploads::FailedUploads(QWidget* owner, Retry retry)
    : QObject(owner), m_owner(owner), m_retry(std::move(retry))
{
}

FailedUploads::~FailedUploads()
{
    // Gone with its tiles, the files no longer hold the form back.
    if (m_reportedTo)
        m_reportedTo->setFailed(this, 0);
}

void FailedUploads::add(FailedUpload upload)
{
    m_items << std::move(upload);
    report();
    Q_EMIT changed();
}

// The form is looked up at each report and remembered, because the destructor may run while the
// owner is being destroyed, when it can no longer be asked for its form.
void FailedUploads::report()
{
    if (FormSubmit* form = m_owner ? FormSubmit::of(m_owner) : nullptr) {
        form->setFailed(this, count());
        m_reportedTo = form;
    }
}

void FailedUploads::placeTiles(QWidget* row, QLayout* flow)
{
    // Later: a tile's own button may be what asked for this.
    for (const QPointer<QWidget>& tile : std::as_const(m_tiles)) {
        // Null when the tile was already destroyed, for example together with its row.
        if (!tile)
            continue;
        tile->hide();
        flow->removeWidget(tile);
        tile->deleteLater();
    }
    m_tiles.clear();
    for (int i = 0; i < m_items.size(); ++i) {
        auto* tile = new FailedTile(m_items[i].name, row);
        // This copy shares its buffer with the item, so equal data pointers mean the same file
        // without comparing contents. Holding it also keeps the address from being reused while
        // the tile's buttons exist.
        const QByteArray bytes = m_items[i].bytes;
        const QString name = m_items[i].name;
        // By content, not by place: the list may change before a press is handled.
        const auto take = [this, bytes, name]() -> std::optional<FailedUpload> {
            // Searches the list as it is now: if the first of three files has been dropped, the
            // third is found at index 1, not 2.
            for (qsizetype k = 0; k < m_items.size(); ++k)
                if (m_items[k].name == name && m_items[k].bytes.constData() == bytes.constData())
                    return m_items.takeAt(k);
            return std::nullopt;
        };
        // Queued: the owner's redraw deletes the tile whose button is still handling its click.
        connect(tile->retry, &QAbstractButton::clicked, this, [this, take] {
            // Queued on this object and not on the tile, so the call still arrives after the tile
            // is deleted.
            QMetaObject::invokeMethod(this, [this, take] {
                std::optional<FailedUpload> item = take();
                // A second press queued before the redraw finds its file already taken and ends
                // here, so one file is not uploaded twice.
                if (!item)
                    return;
                report();
                Q_EMIT changed();
                if (m_retry && m_owner)
                    runForForm(m_owner, [retry = m_retry, file = std::move(*item)] { return retry(file); });
            }, Qt::QueuedConnection);
        });
        connect(tile->remove, &QAbstractButton::clicked, this, [this, take] {
            QMetaObject::invokeMethod(this, [this, take] {
                if (!take())
                    return;
                report();
                Q_EMIT changed();
            }, Qt::QueuedConnection);
        });
        flow->addWidget(tile);
        // A child added to a row that is already on screen stays hidden until it is shown.
        tile->show();
        m_tiles << tile;
    }
}

#include "moc_failed_uploads.cpp"
