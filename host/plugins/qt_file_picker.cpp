/*
 * Shows Qt's file dialog without blocking and hands the chosen files back from a coroutine. pick()
 * sets up the dialog with the filter from nameFilter(), opens it and waits on a Completion that
 * the dialog's finished signal or its destruction resolves. The handlers write to locals of the
 * suspended coroutine; the Completion is the context of both connections, so they end together
 * with those locals.
 */
#include "host/plugins/qt_file_picker.h"

#include "core/app_error.h"
#include "host/plugins/completion.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace {

const QStringList kImagePatterns{
    QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"), QStringLiteral("*.gif"),
    QStringLiteral("*.bmp"), QStringLiteral("*.webp"), QStringLiteral("*.heic"), QStringLiteral("*.heif")};
const QStringList kVideoPatterns{
    QStringLiteral("*.mp4"), QStringLiteral("*.mov"), QStringLiteral("*.avi"), QStringLiteral("*.mkv"),
    QStringLiteral("*.wmv"), QStringLiteral("*.m4v"), QStringLiteral("*.3gp")};

// Upper and lower case: the dialog matches case-sensitively on some platforms.
QString patterns(const QStringList& lower)
{
    QStringList all;
    // "*.jpg" gives "*.jpg *.JPG"; a mixed form such as "*.Jpg" is not listed.
    for (const QString& p : lower)
        all << p << p.toUpper();
    return all.join(QLatin1Char(' '));
}

} // namespace

QString QtFilePicker::nameFilter(Kind kind, const QStringList& extensions)
{
    switch (kind) {
    case Kind::Image:
        return QStringLiteral("图片 (%1)").arg(patterns(kImagePatterns));
    case Kind::Video:
        return QStringLiteral("视频 (%1)").arg(patterns(kVideoPatterns));
    case Kind::Media:
        return QStringLiteral("图片和视频 (%1)").arg(patterns(kImagePatterns + kVideoPatterns));
    // The one kind that looks at the caller's extensions.
    case Kind::Any:
        break;
    }
    QStringList wanted;
    for (QString ext : extensions) {
        ext = ext.trimmed();
        // "pdf", ".pdf" and "*.pdf" all end up as "*.pdf"; an entry of only dots and stars is
        // dropped.
        while (ext.startsWith(QLatin1Char('.')) || ext.startsWith(QLatin1Char('*')))
            ext.remove(0, 1);
        if (!ext.isEmpty())
            wanted << QStringLiteral("*.") + ext.toLower();
    }
    if (wanted.isEmpty())
        return QStringLiteral("所有文件 (*)");
    return QStringLiteral("文件 (%1)").arg(patterns(wanted));
}

QCoro::Task<QList<FilePicker::Picked>> QtFilePicker::pick(Kind kind, bool multiple, QStringList extensions)
{
    // The dialog can be deleted by closing or with its parent, so it is watched, not held by a
    // plain pointer.
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("filePickerDialog"));
    dialog->setWindowTitle(multiple ? QStringLiteral("选择文件") : QStringLiteral("选择一个文件"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(nameFilter(kind, extensions));
    if (kind == Kind::Image || kind == Kind::Media) {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (!pictures.isEmpty())
            dialog->setDirectory(pictures);
    }

    Completion done;
    bool accepted = false;
    QStringList files;
    // The selection is read here, while the dialog still exists; after the wait it may be gone.
    QObject::connect(dialog, &QFileDialog::finished, &done, [&accepted, &files, &done, dialog](int result) {
        accepted = result == QDialog::Accepted;
        if (accepted && dialog)
            files = dialog->selectedFiles();
        done.finish();
    });
    // The dialog goes with its parent window; a picker closed that way counts as cancelled.
    QObject::connect(dialog, &QObject::destroyed, &done, &Completion::finish);
    dialog->open();
    co_await done.wait();

    QList<Picked> picked;
    if (!accepted)
        co_return picked;
    for (const QString& path : files) {
        const QFileInfo info(path);
        // Leaves out a path that is no longer a file by the time the dialog closes.
        if (!info.isFile())
            continue;
        picked.append(Picked{info.absoluteFilePath(), info.fileName(), info.size()});
        if (!multiple)
            break;
    }
    co_return picked;
}

QCoro::Task<FilePicker::Picked> QtFilePicker::takePhoto(int, int)
{
    throw AppError(QStringLiteral("此设备没有可用的相机"));
    // Makes the body a coroutine, so the error reaches whoever awaits the task instead of leaving
    // the call itself.
    co_return Picked{};
}
