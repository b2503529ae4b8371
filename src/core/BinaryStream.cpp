/*
 * Reads files through a shared Stream that holds a POSIX descriptor, where -1 means closed: Length
 * asks fstat, Read and ReadInto pull bytes from the current position, and Close releases the
 * descriptor.
 */
#include "core/FolderItemParts.h"
#include "core/NilObjectException.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace framework {

BinaryStream::BinaryStream(std::shared_ptr<Stream> stream) : m_stream(std::move(stream)) {}

BinaryStream::Stream& BinaryStream::stream() const
{
    return *nonNil(m_stream);
}

qint64 BinaryStream::Length() const
{
    struct stat status;
    const Stream& self = stream();
    if (self.fd < 0 || ::fstat(self.fd, &status) != 0)
        return 0;
    return status.st_size;
}

QByteArray BinaryStream::Read(qint64 count) const
{
    QByteArray data;
    ReadInto(data, count);
    // A result under half the request gives back the unused room, e.g. when 10 bytes are read of
    // 1000 asked.
    if (data.size() < count / 2)
        data.squeeze();
    return data;
}

void BinaryStream::ReadInto(QByteArray& buffer, qint64 count) const
{
    Stream& self = stream();
    buffer.resize(0);
    if (self.fd < 0 || count <= 0)
        return;
    // One buffer of the size asked for, filled in place: a whole file costs its size once.
    buffer.resize(qsizetype(count));
    qint64 done = 0;
    while (done < count) {
        // Each read asks for at most 1 GiB, so a 3 GiB request takes at least three calls; an
        // interrupted read is retried, and end of file or an error stops with what was read so
        // far.
        const size_t chunk = size_t(std::min<qint64>(count - done, qint64(1) << 30));
        const ssize_t got = ::read(self.fd, buffer.data() + done, chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    buffer.truncate(qsizetype(done));
}

void BinaryStream::Close() const
{
    Stream& self = stream();
    if (self.fd >= 0) {
        ::close(self.fd);
        self.fd = -1;
    }
}

} // namespace framework
