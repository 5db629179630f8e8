#pragma once
// The camera section's files and shared capture state: the library's folders, the names of
// every file the section writes, reserved outputs, saving generated and edited images, listing
// the library, the library revision and the document-scan session that the capture, review and
// table pages share. One lives in the AppContext.
//
// Folders: the library "photos" (with "thumbs" and "collage") in the program's data folder;
// "capture" and "scan" in the program's own temporary folder, so clearing the scan folder
// never touches another program's files. Each folder is created, with its parents, whenever
// it is asked for; a folder that cannot be created throws AppError.
#include "app_export.h"
#include "features/camera/models/media_item.h"
#include "features/camera/services/camera_photo_saver.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

class AppContext;

// A reserved output; nothing is written when it is reserved.
struct APP_EXPORT PendingShot {
    QString name; // the file name
    QString path; // the full path
    bool isVideo = false;
};

// One page of the scan session.
struct APP_EXPORT ScanPage {
    QString path;    // the image shown: the raw photo until processed, then the processed one
    QString rawPath; // the photo as shot; identifies the page
    std::optional<QList<double>> corners; // detected at the shot: 8 normalised numbers
    bool crop = false;    // the options the shown image was made with
    bool enhance = false;
    bool processing = true; // from the shot until its processing has ended

    friend bool operator==(const ScanPage&, const ScanPage&) = default;
};

// A saved image and the album's answer to the copy asked for it.
struct APP_EXPORT SavedImage {
    QString path;
    AlbumSaveResult album = AlbumSaveResult::Unsupported;
};

class APP_EXPORT CaptureFlow : public QObject {
    Q_OBJECT
public:
    explicit CaptureFlow(AppContext* app, QObject* parent = nullptr);

    // Names and paths (pure).
    // prefix + local time "yyyyMMddhhmmss" + "_" + three-digit milliseconds + "." + extension.
    static QString buildName(const QDateTime& time, const QString& extension,
                             const QString& prefix = QStringLiteral("IMG_"));
    static QString buildEditName(const QDateTime& time);
    // The file's name + ".jpg": the thumbnail of a video.
    static QString thumbNameFor(const QString& file);
    // The name up to its last "."; unchanged without one or when its only "." leads.
    static QString stripExt(const QString& name);
    static bool isVideoPath(const QString& path);

    // Folders (created on every call; AppError when that fails).
    QString libraryDir() const;
    QString thumbsDir() const;
    QString collageDir() const;
    QString captureDir() const;
    QString scanDir() const;

    // A path in `dir` named buildName(now, extension, prefix) that no file on disk holds and no
    // earlier call of this run handed out: a taken name moves on by a millisecond. Every name
    // the section makes without an explicit target comes from here.
    QString claimPath(const QString& dir, const QString& extension, const QString& prefix = QStringLiteral("IMG_"));

    // In the library, or in the temporary capture folder when !toLibrary.
    PendingShot reserve(bool isVideo, bool toLibrary = true);
    PendingShot reserveScanPage();
    // Writes the bytes (durably) to `target`, replaced when it exists, or to a new name in the
    // collage folder; asks for an album copy; raises the revision. AppError when writing fails.
    SavedImage saveGenerated(const QByteArray& bytes, const std::optional<QString>& target = std::nullopt);
    // The same, as a new "EDIT_" file in the library.
    SavedImage saveEdited(const QByteArray& bytes);
    // Failed when the shot's file is missing or unreadable; never throws; the revision stays.
    AlbumSaveResult saveToAlbum(const PendingShot& shot) const;
    void markLibraryChanged();

    // Listing: direct ".jpg", ".mp4" and ".mov" files, newest first, each with its thumbnail
    // when one exists now; empty when the folder cannot be listed.
    QList<MediaItem> listMedia() const;
    QList<MediaItem> listCollages() const;
    // Videos with thumbnail, length and aspect from the native probe; the input unchanged
    // when it holds no video or anything fails.
    QCoro::Task<QList<MediaItem>> enrichVideos(QList<MediaItem> items);

    // Notified values.
    bool scanMode() const { return m_scanMode; }
    bool scanForTable() const { return m_scanForTable; }
    const QList<ScanPage>& scanPages() const { return m_scanPages; }
    int libraryRevision() const { return m_libraryRevision; }
    void setScanForTable(bool on);

    // The scan session. Each operation reads, changes and publishes the list in one step.
    // Clears the scan folder first when the session has no pages.
    void enterScanMode();
    void exitScanMode();
    void addScanPage(const QString& path, const std::optional<QList<double>>& corners, const QString& rawPath);
    // The page of rawPath now shows displayPath; a page removed meanwhile loses the new file.
    void updateScanPageDisplay(const QString& rawPath, bool crop, const QString& displayPath, bool enhance);
    void finishScanPageProcessing(const QString& rawPath);
    // Pages made again (with other options) into the list as it is now: each replaces the page
    // of its rawPath unless that page is processing again; every other page stays. A made page
    // whose page has gone loses its file.
    void mergeRemadeScanPages(const QList<ScanPage>& remade);
    // `to` is the page's final index, clamped.
    void moveScanPage(int from, int to);
    void removeScanPageAt(int index);
    // Publishes the empty list, then deletes every page's files.
    void clearScanPages();
    void clearScanSession();
    // Failures (missing files included) are ignored.
    static void deleteScanPages(const QStringList& paths);

Q_SIGNALS:
    void scanModeChanged(bool on);
    void scanForTableChanged(bool on);
    void scanPagesChanged(const QList<ScanPage>& pages);
    void libraryRevisionChanged(int revision);
    void cameraSessionStolenChanged(int value);

private:
    void publish(QList<ScanPage> pages);
    void setScanMode(bool on);
    void clearScanDir();
    SavedImage save(const QString& path, const QByteArray& bytes);

    AppContext* m_app;
    QSet<QString> m_handedOut;
    bool m_scanMode = false;
    bool m_scanForTable = false;
    QList<ScanPage> m_scanPages;
    int m_libraryRevision = 0;
    int m_cameraSessionStolen = 0;
};
