#include "installation/ContentBuffers.h"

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

bool readWhole(const framework::FolderItem& item, QByteArray& content)
{
    const framework::BinaryStream stream = item.OpenBinaryFile(false);
    if (!stream)
        return false;
    stream.ReadInto(content, stream.Length());
    stream.Close();
    return true;
}
