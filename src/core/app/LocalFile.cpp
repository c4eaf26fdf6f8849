/*
 * Reads a whole file under a byte cap and reports why it could not, as a LocalFileFault plus,
 * where available, the system's own message. On Unix the read goes through a raw descriptor so
 * that type and size are checked on the opened file itself and the buffer grows within the cap;
 * elsewhere QFileInfo checks the path and QFile reads at most maxBytes + 1 bytes.
 * LocalFileFaultText turns a failed result into a short German or English reason, as ReadTextFile
 * uses it.
 */
#include "app/LocalFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace oxel {

namespace {

#ifdef Q_OS_UNIX
QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Opens without blocking (a FIFO without a writer would block open() itself),
// then checks on the open descriptor what it is, so that nothing can be
// swapped in between the check and the read.
LocalFileRead readPosix(const QString& path, qint64 maxBytes)
{
    LocalFileRead r;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        // Only a missing file or a missing folder on the path counts as Missing; every other
        // errno, such as EACCES, is Unreadable.
        r.fault = (e == ENOENT || e == ENOTDIR) ? LocalFileFault::Missing : LocalFileFault::Unreadable;
        r.detail = systemText(e);
        return r;
    }
    struct stat st {};
    // A failed fstat is reported as NotRegular as well, with no detail text.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.fault = LocalFileFault::NotRegular;
        ::close(fd);
        return r;
    }
    // A size above the cap is refused before any byte is read.
    if (st.st_size > maxBytes) {
        r.fault = LocalFileFault::TooLarge;
        ::close(fd);
        return r;
    }
    // The size may change while reading: read at most limit + 1 and refuse then.
    r.bytes.resize(static_cast<qsizetype>(st.st_size) + 1);
    qint64 got = 0;
    for (;;) {
        // The buffer grows to twice its fill plus 4096, capped at maxBytes + 1: with maxBytes 1024
        // and 11 bytes read, min(1025, 4118) gives 1025. Once a buffer of maxBytes + 1 is full,
        // the loop stops, having seen one byte more than allowed.
        if (got == r.bytes.size()) {
            if (got > maxBytes)
                break;
            r.bytes.resize(static_cast<qsizetype>(std::min<qint64>(maxBytes + 1, got * 2 + 4096)));
        }
        const ssize_t n = ::read(fd, r.bytes.data() + got, static_cast<size_t>(r.bytes.size() - got));
        if (n < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR)
                continue;
            r.fault = LocalFileFault::Unreadable;
            r.detail = systemText(errno);
            r.bytes.clear();
            ::close(fd);
            return r;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    // Having read maxBytes + 1 bytes means the file exceeds the cap, however it changed after
    // fstat.
    if (got > maxBytes) {
        r.fault = LocalFileFault::TooLarge;
        r.bytes.clear();
        return r;
    }
    // Drops the spare room at the end of the buffer.
    r.bytes.resize(static_cast<qsizetype>(got));
    return r;
}
#endif

} // namespace

LocalFileRead ReadLocalFile(const QString& path, qint64 maxBytes)
{
#ifdef Q_OS_UNIX
    return readPosix(path, maxBytes);
#else
    LocalFileRead r;
    // QFileInfo follows links, so a link to a regular file is read like the file itself.
    const QFileInfo info(path);
    if (!info.exists()) {
        r.fault = LocalFileFault::Missing;
        return r;
    }
    if (!info.isFile()) {
        r.fault = LocalFileFault::NotRegular;
        return r;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.fault = LocalFileFault::Unreadable;
        r.detail = f.errorString();
        return r;
    }
    // Asking for one byte past the cap tells a file of exactly maxBytes, which is kept, from a
    // larger one, which is refused.
    r.bytes = f.read(maxBytes + 1);
    if (f.error() != QFile::NoError) {
        r.fault = LocalFileFault::Unreadable;
        r.detail = f.errorString();
        r.bytes.clear();
    } else if (r.bytes.size() > maxBytes) {
        r.fault = LocalFileFault::TooLarge;
        r.bytes.clear();
    }
    return r;
#endif
}

QString LocalFileFaultText(const LocalFileRead& read, qint64 maxBytes, int language)
{
    // Only language 1 gives English; any other value gives German.
    const bool en = language == 1;
    switch (read.fault) {
    case LocalFileFault::None:
        return {};
    case LocalFileFault::Missing:
        return en ? QStringLiteral("file not found") : QStringLiteral("Datei nicht gefunden");
    case LocalFileFault::NotRegular:
        return en ? QStringLiteral("is not a regular file") : QStringLiteral("ist keine gewöhnliche Datei");
    case LocalFileFault::TooLarge:
        return en ? QStringLiteral("is larger than %1 bytes").arg(maxBytes)
                  : QStringLiteral("ist größer als %1 Bytes").arg(maxBytes);
    case LocalFileFault::Unreadable:
        // The system's message is passed on untranslated; the generic phrase appears only when
        // there is none, as on the non-Unix path when QFile gives no text.
        return read.detail.isEmpty() ? (en ? QStringLiteral("cannot be read") : QStringLiteral("nicht lesbar"))
                                     : read.detail;
    }
    // Reached only for a fault value outside the enumerators.
    return {};
}

} // namespace oxel
