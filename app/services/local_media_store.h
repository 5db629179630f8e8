#pragma once
// Photos kept on disk while the network is down ("offline_media" in the program's data
// folder), referenced from forms and queued posts as "local://<stored name>". A reference
// is replaced by a real upload when its post is sent, at once or from the offline queue.
#include "app_export.h"
#include "services/http_hooks.h"
#include "utils/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class APP_EXPORT LocalMediaStore : public LocalMediaSource {
public:
    // Files older than this are removed by the clean-up unless something still refers to them.
    static constexpr qint64 retentionSeconds = 604800;

    explicit LocalMediaStore(QString folder);
    ~LocalMediaStore() override;

    const QString& folder() const { return m_folder; }

    // Writes the bytes to a new file, synced to disk before it answers; none on any failure.
    QCoro::Task<std::optional<QString>> save(QByteArray bytes, QString filename);
    // None when the text is not a local reference, its file is gone or cannot be read.
    QCoro::Task<std::optional<QByteArray>> read(QString reference) override;
    QString fileName(const QString& reference) const override { return name(reference); }
    // Whether the reference's file is there (false for a text that is not a reference).
    bool exists(const QString& reference) const;

    static bool isLocal(const QString& text) { return isLocalReference(text); }
    // The stored file name of a reference: only its last path segment, with every character
    // outside A-Z a-z 0-9 . _ - replaced by "_", so a reference never leads out of the folder.
    static QString name(const QString& reference);
    // The stored name a new file of this upload name gets.
    static QString newStoredName(const QString& filename);
    // Adds the stored names of every "local://" text anywhere in the value.
    static void collectReferences(const Json& value, QSet<QString>* names);
    // The same for raw text that may not decode (a damaged copy of the queue).
    static void collectReferencesInText(const QByteArray& text, QSet<QString>* names);

    // Who may still need a stored file (queued posts, form drafts): their names are kept by
    // the clean-up whatever their age. A source that cannot tell (none) stops the clean-up.
    using ReferenceSource = std::function<std::optional<QSet<QString>>()>;
    void addReferenceSource(ReferenceSource source);

    // Deletes the files (not folders) last modified more than seven days ago that no
    // reference source names; stops quietly at the first failure.
    QCoro::Task<void> cleanupOlderThan();

private:
    QString pathOf(const QString& storedName) const;

    QString m_folder;
    QList<ReferenceSource> m_sources;
};
