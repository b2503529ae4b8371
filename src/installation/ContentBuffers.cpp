#include "installation/ContentBuffers.h"

#include "installation/PpdContent.h"

#include <utility>

namespace {

// Buffers that grew beyond this for a very large file are let go rather than kept.
constexpr qsizetype KeptCapacity = qsizetype(8) << 20;

std::array<QByteArray, 2> s_kept;

} // namespace

ContentBuffers::ContentBuffers() : m_buffers(std::exchange(s_kept, {}))
{
    for (QByteArray& buffer : m_buffers)
        buffer.resize(0);
}

ContentBuffers::~ContentBuffers()
{
    for (QByteArray& buffer : m_buffers) {
        if (buffer.capacity() > KeptCapacity)
            buffer = QByteArray();
    }
    s_kept = std::move(m_buffers);
}

bool readWhole(const framework::FolderItem& item, QByteArray& content, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    const framework::BinaryStream stream = item.OpenBinaryFile(false);
    if (!stream)
        return false;
    // The length is the open file's own; a file that grows after it is read only so far.
    const qint64 length = stream.Length();
    if (length > installation::MaxContent) {
        stream.Close();
        if (tooLarge)
            *tooLarge = true;
        return false;
    }
    stream.ReadInto(content, length);
    stream.Close();
    return true;
}
