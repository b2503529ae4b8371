#pragma once

#include "core/FolderItem.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What CUPS reads of a PPD file, never more than MaxContent bytes.
namespace installation {

constexpr qint64 MaxContent = qint64(64) << 20;

struct PpdContent
{
    QByteArray bytes;
    QString problem; // why there is no content; empty when there is
};

// The file's content as CUPS reads it; nothing when the file cannot be opened (gone, or
// not readable).
std::optional<PpdContent> readPpd(const framework::FolderItem& item);

} // namespace installation
