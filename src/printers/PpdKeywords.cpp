#include "printers/PpdKeywords.h"

namespace printers {

QString mainKeyword(const QByteArray& content, const QByteArray& keyword)
{
    const QByteArray start = '*' + keyword + ':';
    qsizetype line = 0;
    while (line < content.size()) {
        qsizetype end = content.indexOf('\n', line);
        if (end < 0)
            end = content.size();
        const QByteArray text = content.mid(line, end - line);
        if (text.startsWith(start)) {
            const QByteArray value = text.mid(start.size()).trimmed();
            // PPD strings are quoted and may not hold a quote; a value running onto the
            // next line is not one a driver lister would take either. Bytes as CUPS hands them on.
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                return QString::fromUtf8(value.mid(1, value.size() - 2));
            return QString();
        }
        line = end + 1;
    }
    return QString();
}

} // namespace printers
