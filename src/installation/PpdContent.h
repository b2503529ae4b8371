#pragma once

#include "core/FolderItem.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What CUPS reads of a PPD file: the bytes of a ".ppd", the decompressed bytes of a
// ".ppd.gz". Never more than MaxContent either way: a 1 MB ".ppd.gz" can hold gigabytes.
namespace installation {

constexpr qint64 MaxContent = qint64(64) << 20;
// Why a file over MaxContent is refused unread.
inline QString tooLargeProblem()
{
    return QStringLiteral("larger than 64 MiB, more than a PPD holds");
}

// Whether the name is that of a compressed PPD, ".ppd.gz" in any case.
bool compressedName(const QString& name);

struct PpdContent
{
    QByteArray bytes;
    QString problem; // why there is no content; empty when there is
};

// The file's content as CUPS reads it, by its name's form; nothing when the file cannot
// be opened (gone, or not readable).
std::optional<PpdContent> readPpd(const framework::FolderItem& item);

// The decompressed content of gzip data, or the problem, within MaxContent bytes.
PpdContent gunzip(const QByteArray& compressed);

} // namespace installation
