#include "installation/PpdContent.h"

namespace installation {

std::optional<PpdContent> readPpd(const framework::FolderItem& item)
{
    const framework::BinaryStream stream = item.OpenBinaryFile(false);
    if (!stream)
        return std::nullopt;
    if (stream.Length() > MaxContent) {
        stream.Close();
        return PpdContent{{}, QStringLiteral("larger than 64 MiB, more than a PPD holds")};
    }
    const QByteArray bytes = stream.Read(stream.Length());
    stream.Close();
    return PpdContent{bytes, {}};
}

} // namespace installation
