/*
 * Runs a pick from choosing files to handing over references, as coroutines on a shared State.
 * run() asks for the source and goes on to pickPhotos() or pickVideo(); runPhotos() goes straight
 * to the photos. Photos pass through preparePicked(), which checks the size and has a worker
 * thread decode and shrink them, while a video is read and sent as it is. Both end in upload(),
 * and the collected references reach onPicked before the pending count returns to 0.
 * openCameraSingle() stands apart: it returns a watermarked photo and uploads nothing.
 */
#include "widgets/media_picker.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "theme/color_constants.h"
#include "core/clock.h"
#include "platform/file_picker.h"
#include "platform/geolocation.h"
#include "platform/platform.h"
#include "services/local_media_store.h"
#include "services/upload_service.h"
#include "utils/file_read.h"
#include "utils/photo_watermark.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

QString MediaPicker::uploadName(const QString& pathOrName, const QString& extension)
{
    // Windows and POSIX separators alike: the name never carries a folder.
    const qsizetype cut = std::max(pathOrName.lastIndexOf(QLatin1Char('/')), pathOrName.lastIndexOf(QLatin1Char('\\')));
    // With no separator both searches give -1, so cut + 1 is 0 and the whole name is kept.
    // "C:\pics\a" with ".jpg" gives "a.jpg"; "scan.2" already has a dot and gets nothing appended.
    QString name = pathOrName.mid(cut + 1);
    if (!name.contains(QLatin1Char('.')))
        name += extension;
    return name;
}

QCoro::Task<std::optional<CameraPhoto>> MediaPicker::openCameraSingle(AppContext& app)
{
    // Without a platform both pointers are null; the overload below then takes the missing picker
    // as an error, logs it and returns nothing.
    Platform* platform = app.platform();
    return openCameraSingle(platform ? platform->filePicker : nullptr, platform ? platform->geolocation : nullptr,
                            app.watermarkLocations());
}

QCoro::Task<std::optional<CameraPhoto>> MediaPicker::openCameraSingle(FilePicker* picker, Geolocation* geolocation,
                                                                      std::shared_ptr<WatermarkLocationCache> locations)
{
    // The whole sequence sits in the try, so a missing camera, an unreadable file and a failed
    // watermark all end in the same empty result instead of an exception in the caller.
    try {
        if (!picker)
            throw AppError(QStringLiteral("相机不可用"));
        const FilePicker::Picked shot = co_await picker->takePhoto(kCameraMaxWidth, kCameraQuality);
        if (shot.path.isEmpty())
            co_return std::nullopt; // cancelled
        // Asked for only after a photo exists, so a cancelled shot does not wait for a position.
        const std::optional<WatermarkLocation> location = co_await PhotoWatermark::fetchLocation(geolocation, std::move(locations));
        const std::optional<QByteArray> read = co_await readWholeFile(shot.path);
        if (!read || read->isEmpty())
            throw AppError(QStringLiteral("无法读取照片 %1").arg(shot.path));
        // One reading of the clock serves both the burnt-in text and the file name, so the two
        // cannot disagree.
        const QDateTime now = Clock::now();
        const QByteArray burnt = co_await PhotoWatermark::burn(*read, PhotoWatermark::buildText(now, location));
        CameraPhoto photo;
        photo.bytes = burnt;
        // The photo lives in memory only: a generated name, so it is never uploaded nameless.
        photo.name = QStringLiteral("camera_%1.jpg").arg(now.toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")));
        co_return photo;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("openCameraSingle: %1").arg(errorText(e));
    } catch (...) {
        qDebug().noquote() << QStringLiteral("openCameraSingle: unknown error");
    }
    co_return std::nullopt;
}

// ---- the pick ------------------------------------------------------------------------------

namespace {

const QColor kSheetColor(0x1E, 0x21, 0x29);

// One entry of the source sheet: gold icon, title, subtitle.
class SourceRow : public QAbstractButton {
public:
    // The title is also the button's text(), which paintEvent() draws; the subtitle is painted
    // only, so it is given to assistive tools as the description.
    SourceRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent)
        : QAbstractButton(parent), m_icon(icon), m_subtitle(subtitle)
    {
        setText(title);
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(64);
    }

protected:
    // Everything is drawn by hand, for the fixed height of 64: the icon's top is (64 - 26) / 2 =
    // 19, the title fills 12 to 34 and the subtitle 34 to 52. Text starts at 60 and its width of
    // width() - 76 leaves 16 at the right edge. Changing the height means moving the text lines
    // too.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Keyboard focus gets the same highlight as the mouse, since no other focus mark is drawn.
        if (underMouse() || hasFocus())
            p.fillRect(rect(), QColor(255, 255, 255, 14));
        AppIcons::paint(p, QRectF(16, (height() - 26) / 2.0, 26, 26), m_icon, AppColors::gold());
        QFont title = font();
        title.setPixelSize(15);
        p.setFont(title);
        p.setPen(Qt::white);
        p.drawText(QRectF(60, 12, width() - 76, 22), Qt::AlignLeft | Qt::AlignVCenter, text());
        QFont small = font();
        small.setPixelSize(12);
        p.setFont(small);
        p.setPen(QColor(255, 255, 255, 138));
        p.drawText(QRectF(60, 34, width() - 76, 18), Qt::AlignLeft | Qt::AlignVCenter, m_subtitle);
    }

private:
    QString m_icon;
    QString m_subtitle;
};

// The modal sheet offering photos and (unless photos only) a video, on its own dark colour.
class SourceSheet : public BottomSheet {
public:
    // Each row finishes the sheet with its Source value as an int, which run() compares with the
    // same enum. `remaining` is only shown here; pickPhotos() enforces it.
    SourceSheet(int remaining, bool photosOnly)
    {
        setObjectName(QStringLiteral("mediaSourceSheet"));
        setTitle(QStringLiteral("添加照片/视频"));
        auto* photos = new SourceRow(QStringLiteral("photo_library"), QStringLiteral("选择照片"),
                                     QStringLiteral("还可选%1张").arg(remaining), panel());
        photos->setObjectName(QStringLiteral("pickPhotos"));
        connect(photos, &QAbstractButton::clicked, this, [this] { finish(int(MediaPicker::Source::Photos)); });
        body()->addWidget(photos);
        if (!photosOnly) {
            auto* video = new SourceRow(QStringLiteral("videocam"), QStringLiteral("选择视频"),
                                        QStringLiteral("单个不超过50MB"), panel());
            video->setObjectName(QStringLiteral("pickVideo"));
            connect(video, &QAbstractButton::clicked, this, [this] { finish(int(MediaPicker::Source::Video)); });
            body()->addWidget(video);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(0, 0, 0, 138));
        const QRectF box = panel()->geometry();
        QPainterPath path;
        // The shape reaches 16 px below the panel and the clip cuts that part off, so only the top
        // corners look round and the bottom edge stays straight.
        path.addRoundedRect(box.adjusted(0, 0, 0, 16), 16, 16);
        p.setClipRect(box);
        p.fillPath(path, kSheetColor);
    }
};

} // namespace

// Named, not anonymous: a coroutine frame holds it (GCC's -Wsubobject-linkage in a batch).
namespace media_picker_detail {

// "上传中，请勿退出..." over the page while a video uploads; neither Esc nor a click closes it.
class UploadProgressDialog : public OverlayEntry {
public:
    UploadProgressDialog()
    {
        setObjectName(QStringLiteral("mediaUploadProgress"));
        setTitle(QStringLiteral("上传中，请勿退出..."));
        setBarrierDismissible(false);
        setBlocksBack(true);
        auto* col = new QVBoxLayout(panel());
        col->setContentsMargins(24, 24, 24, 20);
        col->setSpacing(14);
        auto* spinner = new BusyIndicator(36, panel());
        col->addWidget(spinner, 0, Qt::AlignHCenter);
        auto* text = new QLabel(QStringLiteral("上传中，请勿退出..."), panel());
        text->setObjectName(QStringLiteral("uploadProgressText"));
        col->addWidget(text, 0, Qt::AlignHCenter);
    }

protected:
    QRect panelGeometry(const QRect& area) const override
    {
        const QSize size(220, 132);
        // Centres the fixed panel: its top left lies 110 px left of and 66 px above the centre of
        // the area. The size does not follow the content, so a longer text needs a larger one.
        return QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
    }
    // Cancel requests are dropped on purpose; pickVideo() closes the dialog with finish() once the
    // upload is over.
    void cancelRequested() override {}
};

} // namespace media_picker_detail

using media_picker_detail::UploadProgressDialog;

namespace {

// A size of 0 or less counts as not reported by the picker, and the file on disk is asked instead.
qint64 fileSize(const FilePicker::Picked& file)
{
    return file.size > 0 ? file.size : QFileInfo(file.path).size();
}

// The picker's name comes first, else the last part of the path. No extension is added here;
// callers that upload pass the result through uploadName() again.
QString displayName(const FilePicker::Picked& file)
{
    return file.name.isEmpty() ? MediaPicker::uploadName(file.path, {}) : file.name;
}

} // namespace

// What a pick needs while it runs. The coroutines take the shared_ptr by value, so their frames
// keep this alive after the MediaPicker is gone. The page and form are QPointers because either
// may be destroyed during an await; they must be tested again after each one.
struct MediaPicker::State {
    QPointer<QWidget> page;
    QPointer<FormSubmit> form; // the form the page is part of: it waits for these uploads
    MediaPickerEnv env;
    PickedCallback onPicked;
    std::function<void(int)> onPending;
    std::function<void(QByteArray, QString, bool)> onFailed;
    int currentCount = 0;
    int maximum = kDefaultMaximum;
    bool photosOnly = false;

    // May be zero or negative when the form already holds `maximum` or more, so callers test for
    // <= 0.
    int remaining() const { return maximum - currentCount; }
    // Reports to the form and to the page's own callback, each only if present. A pick that has
    // reported a count must come back with 0, or the form goes on waiting for it.
    void pending(int count) const
    {
        if (form)
            form->setUploads(this, count);
        if (onPending)
            onPending(count);
    }
    void message(const QString& text) const
    {
        if (page)
            showSnackBar(page, text, SnackBarOptions{.durationMs = kMessageMs});
    }
};

// The form is looked up only here, and currentCount is not raised by a pick: remaining() gives the
// same answer afterwards. A later pick needs a picker built with the new count.
MediaPicker::MediaPicker(QWidget* page, MediaPickerEnv env, PickedCallback onPicked, int currentCount, int maximum,
                         bool photosOnly)
    : m_state(std::make_shared<State>())
{
    m_state->page = page;
    m_state->form = FormSubmit::of(page);
    m_state->env = env;
    m_state->onPicked = std::move(onPicked);
    m_state->currentCount = currentCount;
    m_state->maximum = maximum;
    m_state->photosOnly = photosOnly;
}

int MediaPicker::remaining() const
{
    return m_state->remaining();
}

// Stored in the shared State and read at each report, so a callback set during a pick takes effect
// from the next report.
void MediaPicker::setOnPending(std::function<void(int pending)> onPending)
{
    m_state->onPending = std::move(onPending);
}

void MediaPicker::setOnFailed(std::function<void(QByteArray bytes, QString name, bool video)> onFailed)
{
    m_state->onFailed = std::move(onFailed);
}

// Not a coroutine itself: it hands the State to a static one, whose frame never refers to this
// object.
QCoro::Task<void> MediaPicker::openGallery()
{
    return run(m_state);
}

QCoro::Task<void> MediaPicker::openPhotos()
{
    return runPhotos(m_state);
}

QCoro::Task<void> MediaPicker::runPhotos(std::shared_ptr<State> state)
{
    if (state->remaining() <= 0) {
        state->message(QStringLiteral("最多只能上传%1个照片/视频").arg(state->maximum));
        co_return;
    }
    co_await pickPhotos(state);
}

QCoro::Task<void> MediaPicker::run(std::shared_ptr<State> state)
{
    // Checked before the sheet opens, so a full form gets the message instead of a choice it
    // cannot use.
    if (state->remaining() <= 0) {
        state->message(QStringLiteral("最多只能上传%1个照片/视频").arg(state->maximum));
        co_return;
    }
    if (!state->page)
        co_return;
    const std::optional<QVariant> answer = co_await showOverlay(state->page, new SourceSheet(state->remaining(), state->photosOnly));
    // No answer means the sheet was closed without choosing a row; nothing has been reported as
    // pending yet, so there is nothing to undo.
    if (!answer)
        co_return;
    if (answer->toInt() == int(Source::Photos))
        co_await pickPhotos(state);
    else if (answer->toInt() == int(Source::Video) && !state->photosOnly)
        co_await pickVideo(state);
}

bool MediaPicker::isPhotoFormat(const QByteArray& format)
{
    // These are Qt's format names, not file extensions. preparePhoto() passes what the reader
    // found in the content, so renaming a file does not change the outcome.
    static const QList<QByteArray> formats{"jpeg", "jpg", "png", "gif", "bmp", "webp"};
    return formats.contains(format.toLower());
}

namespace {

// The file holds the whole picture: the decoders fill a cut-off JPEG or PNG up with grey and
// report success, so their end markers are looked for.
bool isWhole(const QByteArray& bytes, const QByteArray& format)
{
    // Zero bytes and line breaks after the picture are tolerated, then the last two bytes must be
    // the JPEG end marker FF D9. `format` is compared as it stands, so the caller passes it in
    // lower case.
    if (format == "jpeg" || format == "jpg") {
        qsizetype end = bytes.size();
        while (end > 0 && (bytes[end - 1] == '\0' || bytes[end - 1] == '\n' || bytes[end - 1] == '\r'))
            --end;
        return end >= 2 && uchar(bytes[end - 2]) == 0xFF && uchar(bytes[end - 1]) == 0xD9;
    }
    // The name of PNG's closing chunk is searched for anywhere in the data, so bytes after it do
    // no harm. Formats other than JPEG and PNG are not checked.
    if (format == "png")
        return bytes.lastIndexOf("IEND") >= 0;
    return true;
}

QString notAPicture()
{
    return QStringLiteral("不是有效的图片");
}

} // namespace

// `ok` is set last, so each early return leaves a refused result with its error text. The name
// changes only together with the bytes: they must agree on the format.
MediaPicker::PreparedPhoto MediaPicker::preparePhotoFile(QString path, QString name, int maxWidth, int quality)
{
    PreparedPhoto out;
    out.name = name;
    const std::optional<QByteArray> read = readWholeFileNow(path);
    if (!read) {
        out.error = QStringLiteral("无法读取文件 %1").arg(name);
        return out;
    }
    bool reencoded = false;
    out.bytes = preparePhoto(*read, maxWidth, quality, &reencoded);
    if (out.bytes.isEmpty()) {
        out.error = notAPicture();
        return out;
    }
    if (reencoded) {
        // "scan.png" becomes "scan.jpg" and "a.b.png" becomes "a.b.jpg", because
        // completeBaseName() drops only the last suffix. "IMG.JPEG" is kept.
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg"))
            out.name = QFileInfo(name).completeBaseName() + QStringLiteral(".jpg");
    }
    out.ok = true;
    return out;
}

// Checks go from cheap to costly: format, end marker, header size, and only then the decoding. An
// empty result means refused; `reencoded` is true only when the returned bytes are a new JPEG.
QByteArray MediaPicker::preparePhoto(QByteArray bytes, int maxWidth, int quality, bool* reencoded)
{
    if (reencoded)
        *reencoded = false;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The content decides, not a name: a PNG saved as "photo.jpg" is treated as a PNG.
    reader.setDecideFormatFromContent(true);
    // Applies the orientation stored in the file while decoding. The new JPEG is written from the
    // pixels alone, so without this a phone photo could end up on its side.
    reader.setAutoTransform(true);
    const QByteArray format = reader.format().toLower();
    if (!isPhotoFormat(format) || !isWhole(bytes, format))
        return {};
    // The size from the header, before anything is decoded: a small file may claim a huge picture.
    const QSize size = reader.size();
    // The cast keeps the product from overflowing int. 8000 × 6000 is 48,000,000 and passes; 10000
    // × 6000 is 60,000,000 and is refused.
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxPixels)
        return {};
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Only the width is limited and the height follows: 4000 × 3000 at 1280 becomes 1280 × 960.
    // Nothing is enlarged, but a narrow JPEG still goes on to be re-encoded at `quality`.
    if (image.width() > maxWidth)
        image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    else if (format != "jpeg" && format != "jpg")
        return bytes; // small and not a JPEG: nothing to gain from re-encoding
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, "jpeg");
    writer.setQuality(quality);
    // JPEG has no transparency, so an image with an alpha channel is converted to plain RGB first.
    if (!writer.write(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image))
        return {};
    if (reencoded)
        *reencoded = true;
    return out;
}

// Parameters are taken by value because the coroutine frame must still own them after the await.
QCoro::Task<MediaPicker::PreparedPhoto> MediaPicker::preparePicked(QString path, qint64 size, QString name,
                                                                   int maxWidth, int quality)
{
    if (size <= 0)
        size = QFileInfo(path).size();
    // Exactly kMaxBytes is still accepted.
    if (size > kMaxBytes) {
        PreparedPhoto refused;
        refused.name = name;
        refused.error = QStringLiteral("照片 %1 超过50MB，已跳过").arg(name);
        co_return refused;
    }
    // Reading, decoding and scaling block, so they run on the thread pool while the caller's
    // thread stays free.
    PreparedPhoto prepared = co_await QtConcurrent::run(&preparePhotoFile, path, name, maxWidth, quality);
    // The first check relied on a reported size. This one counts the actual bytes, which matters
    // for a picture passed through unchanged.
    if (prepared.ok && prepared.bytes.size() > kMaxBytes) {
        prepared.ok = false;
        prepared.error = QStringLiteral("照片 %1 超过50MB，已跳过").arg(name);
    }
    co_return prepared;
}

QCoro::Task<std::optional<MediaPicker::PreparedPhoto>> MediaPicker::pickImageFile(FilePicker* picker, int maxWidth,
                                                                                  int quality)
{
    QList<FilePicker::Picked> files;
    try {
        if (!picker)
            throw AppError(QStringLiteral("没有可用的文件选择器"));
        // The try covers only the picker. Refusals from preparePicked() come back as a result that
        // is not ok, so the form can show their text.
        files = co_await picker->pick(FilePicker::Kind::Image, false);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("image file: %1").arg(errorText(e));
        co_return std::nullopt;
    }
    if (files.isEmpty())
        co_return std::nullopt;
    const FilePicker::Picked file = files.first();
    // The name is the file's own, without any folder, whatever separator the path uses.
    const QString name = uploadName(file.name.isEmpty() ? file.path : file.name, QString());
    PreparedPhoto prepared = co_await preparePicked(file.path, file.size, name, maxWidth, quality);
    co_return prepared;
}

// Picks several photos, then prepares and uploads them one by one. A failed photo is left out, and
// the others still reach the form in the order picked.
QCoro::Task<void> MediaPicker::pickPhotos(std::shared_ptr<State> state)
{
    QList<FilePicker::Picked> files;
    try {
        if (!state->env.filePicker)
            throw AppError(QStringLiteral("没有可用的文件选择器"));
        files = co_await state->env.filePicker->pick(FilePicker::Kind::Image, true);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("MediaPicker images: %1").arg(errorText(e));
        co_return;
    }
    if (files.isEmpty())
        co_return;
    // With a maximum of 6 and 4 already there, the first 2 of 5 chosen files are used and the rest
    // are dropped without a message.
    const int remaining = state->remaining();
    if (files.size() > remaining)
        files = files.mid(0, remaining);
    // Reported once for the whole batch; the count does not go down file by file.
    state->pending(int(files.size()));

    QStringList results;
    for (const FilePicker::Picked& file : files) {
        // The try is inside the loop, so an exception costs one photo and not the rest of the
        // batch.
        try {
            const PreparedPhoto prepared = co_await preparePicked(
                file.path, fileSize(file), uploadName(displayName(file), QStringLiteral(".jpg")), kPhotoMaxWidth,
                kPhotoQuality);
            if (!prepared.ok) {
                state->message(prepared.error);
                continue;
            }
            const std::optional<QString> reference = co_await upload(state, prepared.bytes, prepared.name, false);
            if (reference)
                results << *reference;
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("[MediaPicker] 照片处理失败 %1: %2").arg(file.path, errorText(e));
            state->message(QStringLiteral("照片处理失败，请重拍"));
        }
    }
    // References go out before the count drops to 0, so a form waiting for the uploads already
    // holds them when it is told they are done. The callback is skipped when nothing succeeded,
    // but the 0 is always sent.
    if (!results.isEmpty() && state->onPicked)
        state->onPicked(results, {});
    state->pending(0);
}

QCoro::Task<void> MediaPicker::pickVideo(std::shared_ptr<State> state)
{
    QList<FilePicker::Picked> files;
    try {
        if (!state->env.filePicker)
            throw AppError(QStringLiteral("没有可用的文件选择器"));
        files = co_await state->env.filePicker->pick(FilePicker::Kind::Video, false);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("MediaPicker video: %1").arg(errorText(e));
        co_return;
    }
    if (files.isEmpty())
        co_return;
    files = files.mid(0, 1);
    state->pending(1);

    // A QPointer, because the overlay may be destroyed with its page while the upload is awaited.
    QPointer<UploadProgressDialog> progress;
    if (state->page) {
        progress = new UploadProgressDialog;
        OverlayHost::of(state->page)->push(progress);
    }
    QStringList results;
    try {
        for (const FilePicker::Picked& file : files) {
            // Checked before reading, since the whole video is loaded into memory. `continue`
            // instead of a return lets the code below close the dialog and clear the pending
            // count.
            if (fileSize(file) > kMaxBytes) {
                state->message(QStringLiteral("视频 %1 压缩后仍超过50MB，无法上传").arg(displayName(file)));
                continue;
            }
            const std::optional<QByteArray> read = co_await readWholeFile(file.path);
            if (!read)
                throw AppError(QStringLiteral("无法读取文件"));
            const std::optional<QString> reference =
                co_await upload(state, *read, uploadName(displayName(file), QStringLiteral(".mp4")), true);
            if (reference)
                results << *reference;
        }
    } catch (const std::exception& e) {
        // Covers a file that cannot be read; upload() reports its own failures and returns nothing
        // instead of throwing them.
        qDebug().noquote() << QStringLiteral("[MediaPicker] 视频处理失败: %1").arg(errorText(e));
        state->message(QStringLiteral("视频处理失败，请重试"));
    }
    // Closed before the references are handed over, and only if both the dialog and the page still
    // exist.
    if (progress && state->page)
        progress->finish(QVariant());
    if (!results.isEmpty() && state->onPicked)
        state->onPicked({}, results);
    state->pending(0);
}

// Sends one file and turns a failure into an empty result, so the loops above can go on. `bytes`
// and `name` are held by value: they are still needed for onFailed after the upload has failed.
QCoro::Task<std::optional<QString>> MediaPicker::upload(std::shared_ptr<State> state, QByteArray bytes, QString name,
                                                        bool video)
{
    QString failure;
    try {
        if (!state->env.app)
            throw AppError(QStringLiteral("上传服务不可用"));
        const QString reference = co_await state->env.app->uploads().uploadImage(bytes, name);
        // A local reference is a success too: the user is told of the delay, and the form receives
        // it like a server address.
        if (LocalMediaStore::isLocal(reference))
            state->message(QStringLiteral("网络不稳，照片已暂存；提交后联网自动补传"));
        co_return reference;
    } catch (const std::exception& e) {
        // A refused file is not attached: the user has to know.
        failure = errorText(e);
    }
    state->message(prefixedFailure(QStringLiteral("上传失败: "), failure));
    // Gets the bytes exactly as they were to be sent, already prepared in the case of a photo, so
    // a retry need not read the file again.
    if (state->onFailed)
        state->onFailed(bytes, name, video);
    co_return std::nullopt;
}
