/*
 * Previews the app icon at three sizes and saves the largest as a PNG. save() runs exportIconNow()
 * on a worker thread, which paints the icon anew with the painter the previews use and reports
 * back through an IconSaveResult; no pixels are taken from the screen. setSaving() brackets the
 * work, and toast() tells the outcome.
 */
#include "pages/dev/icon_export_page.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "utils/app_icon_painter.h"
#include "utils/save_icon_io.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <exception>

namespace icon_export_page_detail {

// What the save did on its worker: the PNG could not be made, the file's path, or the failure.
struct IconSaveResult {
    // Tells an encoding failure from a saving one: false without a `failure` means no PNG was
    // made, true with a `failure` means the PNG existed but saving it threw.
    bool encoded = false;
    QString path;
    std::exception_ptr failure;
};

// Paints the icon at `edge` px straight into an image (one pixel per logical pixel, whatever
// the screen's scale), encodes it and saves it.
IconSaveResult exportIconNow(int edge)
{
    IconSaveResult out;
    try {
        // Declared before the buffer, which writes into it and so has to be destroyed first.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!AppIconPainter::image(edge).save(&buffer, "PNG") || png.isEmpty())
            return out;
        // Set before the save, so an exception from saveIconBytes() leaves it true.
        out.encoded = true;
        out.path = saveIconBytes(png);
    } catch (...) {
        // Carries the exception to the page as part of the result, so the text for it is made
        // there and not on the worker.
        out.failure = std::current_exception();
    }
    return out;
}

} // namespace icon_export_page_detail

using icon_export_page_detail::IconSaveResult;

namespace {

// Sets both the largest preview and the saved size. The button text, the caption and the success
// message spell out 1024 themselves and must change with it.
constexpr int kExportEdge = 1024;
const char16_t kDownloadText[] = u"Download 1024×1024 PNG";
const char16_t kSavingText[] = u"Saving...";

class ExportIconCanvas : public QWidget {
public:
    ExportIconCanvas(int edge, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("iconPreview%1").arg(edge));
        setAccessibleName(QStringLiteral("App icon %1×%1").arg(edge));
        // The painter works from size(), so fixing the widget at `edge` is what makes the preview
        // exactly that many logical pixels wide.
        setFixedSize(edge, edge);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        AppIconPainter(size()).paint(p);
    }
};

QLabel* exportCaption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("iconCaption"));
    l->setAccessibleName(text);
    l->setFont(appFont(14));
    // The page's background is fixed dark in every palette, so is its caption colour.
    l->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 138);"));
    return l;
}

} // namespace

IconExportPage::IconExportPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("iconExportPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("Export App Icon"), m_ctx.router, this);
    column->addWidget(m_bar);

    const ScrollColumn area = pageScrollColumn(QStringLiteral("iconExportScroll"), 8, QMargins(24, 24, 24, 32));
    QVBoxLayout* body = area.column;
    QWidget* content = body->parentWidget();
    for (const int edge : {kExportEdge, 256, 64}) {
        const QString caption = edge == kExportEdge ? QStringLiteral("1024×1024  source")
                                                    : QStringLiteral("%1×%1").arg(edge);
        body->addWidget(exportCaption(caption, content), 0, Qt::AlignHCenter);
        auto* canvas = new ExportIconCanvas(edge, content);
        // Only the full-size canvas is remembered; save() requires it to exist.
        if (edge == kExportEdge)
            m_captureRegion = canvas;
        body->addWidget(canvas, 0, Qt::AlignHCenter);
        body->addSpacing(24);
    }
    m_saveButton = new FilledActionButton(QString::fromUtf16(kDownloadText), ColorRole::Gold, 44, content);
    m_saveButton->setObjectName(QStringLiteral("iconSave"));
    m_saveButton->setAccessibleName(QString::fromUtf16(kDownloadText));
    m_saveButton->setLeadingIcon(QStringLiteral("download"));
    m_saveButton->setSpinningText(QString::fromUtf16(kSavingText));
    m_saveButton->setTextColor(ColorRole::Bg);
    m_saveButton->setFixedWidth(320);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { spawn(this, save()); });
    body->addWidget(m_saveButton, 0, Qt::AlignHCenter);
    body->addStretch(1);
    column->addWidget(area.scroll, 1);
}

// Runs on the page's thread up to the co_await and again after it; only the painting, encoding and
// file work happen elsewhere.
QCoro::Task<void> IconExportPage::save()
{
    // The flag is set before the first suspension, so a second call during a save stops here even
    // if it does not come through the disabled button.
    if (m_saving)
        co_return;
    const QPointer<IconExportPage> self(this);
    setSaving(true);
    // The pointer clears itself if the canvas is destroyed, and this exit resets the saving state
    // just as the normal one does.
    if (!m_captureRegion) {
        toast(QStringLiteral("Error: capture region not found"));
        setSaving(false);
        co_return;
    }
    // The worker gets just the edge length, so it touches no widget and does not depend on the
    // page staying open.
    const IconSaveResult result = co_await QtConcurrent::run(&icon_export_page_detail::exportIconNow, kExportEdge);
    // The page may have been destroyed during the wait; neither toast() nor setSaving() may run
    // then.
    if (!self)
        co_return;
    // The failure is tested first because `encoded` may be either value when something threw.
    if (result.failure)
        toast(QStringLiteral("Error: ") + errorText(result.failure));
    else if (!result.encoded)
        toast(QStringLiteral("Error: PNG encode failed"));
    else
        toast(QStringLiteral("Saved assets/icon/app_icon_1024.png: use it as the source image of the platform icons"));
    setSaving(false);
}

// Flag, spinner, enabled state and accessible name change together here, so set none of them
// elsewhere.
void IconExportPage::setSaving(bool saving)
{
    m_saving = saving;
    m_saveButton->setSpinning(saving);
    m_saveButton->setEnabled(!saving);
    m_saveButton->setAccessibleName(QString::fromUtf16(saving ? kSavingText : kDownloadText));
}

void IconExportPage::toast(const QString& text)
{
    SnackBarOptions options;
    options.durationMs = 3000;
    showSnackBar(this, text, options);
}

void IconExportPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A fixed colour, not a palette one, which the captions' fixed light text relies on.
    p.fillRect(rect(), QColor(0x1A, 0x1D, 0x23));
}

#include "moc_icon_export_page.cpp"
