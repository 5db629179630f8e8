#pragma once
// A picked file whose reading waits for the test: a named pipe that the program's reader blocks
// on (in open, on its worker) until release() writes the picture and closes it. Linux only,
// like the tests. While the reader waits, its worker counts as held: the test worlds settle
// without it (testsupport::holdWorker).
#include "support/wait.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class HeldPicture {
public:
    HeldPicture(QString path, QByteArray bytes) : m_path(std::move(path)), m_bytes(std::move(bytes))
    {
        m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
    }
    ~HeldPicture()
    {
        // Never leaves a reader waiting, and a late one finds no file.
        release();
        ::unlink(QFile::encodeName(m_path).constData());
    }
    HeldPicture(const HeldPicture&) = delete;
    HeldPicture& operator=(const HeldPicture&) = delete;

    bool made() const { return m_made; }
    const QString& path() const { return m_path; }
    // A reader has the file open and waits for its bytes.
    bool isBeingRead()
    {
        if (m_writer < 0 && !m_released) {
            m_writer = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
            if (m_writer >= 0)
                holdWorker(+1);
        }
        return m_writer >= 0;
    }
    // The reader gets the picture and its end.
    void release()
    {
        if (m_released || !isBeingRead())
            return;
        m_released = true;
        ::fcntl(m_writer, F_SETFL, ::fcntl(m_writer, F_GETFL) & ~O_NONBLOCK);
        qsizetype at = 0;
        while (at < m_bytes.size()) {
            const ssize_t n = ::write(m_writer, m_bytes.constData() + at, size_t(m_bytes.size() - at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            at += n;
        }
        ::close(m_writer);
        m_writer = -1;
        holdWorker(-1);
    }

private:
    QString m_path;
    QByteArray m_bytes;
    int m_writer = -1;
    bool m_made = false;
    bool m_released = false;
};

} // namespace testsupport
