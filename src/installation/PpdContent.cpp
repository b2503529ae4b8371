#include "installation/PpdContent.h"

#include <zlib.h>

namespace installation {

bool compressedName(const QString& name)
{
    return name.endsWith(QLatin1String(".ppd.gz"), Qt::CaseInsensitive);
}

PpdContent gunzip(const QByteArray& compressed)
{
    z_stream stream{};
    // 16 + window bits: gzip only, with its header and checksum.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {{}, QStringLiteral("cannot decompress: out of memory")};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());

    QByteArray content;
    constexpr qint64 Chunk = 1 << 16;
    int status = Z_OK;
    while (status == Z_OK) {
        // One byte past the budget tells a file that fits exactly from one that grows on.
        if (content.size() > MaxContent) {
            inflateEnd(&stream);
            return {{}, QStringLiteral("decompresses to more than 64 MiB, more than a PPD holds")};
        }
        const qint64 used = content.size();
        content.resize(used + qMin(Chunk, MaxContent + 1 - used));
        stream.next_out = reinterpret_cast<Bytef*>(content.data() + used);
        stream.avail_out = uInt(content.size() - used);
        // There is always room for output here, so anything but progress or the end is
        // damaged or cut-short data.
        status = inflate(&stream, Z_NO_FLUSH);
        content.resize(content.size() - qint64(stream.avail_out));
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return {{}, QStringLiteral("not valid gzip data")};
    if (content.size() > MaxContent)
        return {{}, QStringLiteral("decompresses to more than 64 MiB, more than a PPD holds")};
    return {content, {}};
}

std::optional<PpdContent> readPpd(const framework::FolderItem& item)
{
    const framework::BinaryStream stream = item.OpenBinaryFile(false);
    if (!stream)
        return std::nullopt;
    if (stream.Length() > MaxContent) {
        stream.Close();
        return PpdContent{{}, tooLargeProblem()};
    }
    const QByteArray bytes = stream.Read(stream.Length());
    stream.Close();
    return compressedName(item.Name()) ? gunzip(bytes) : PpdContent{bytes, {}};
}

} // namespace installation
