#include "printers/DeviceId.h"

#include <QMap>

namespace printers {
namespace {

QMap<QString, QString> fields(const QString& deviceId)
{
    QMap<QString, QString> found;
    for (const QString& field : deviceId.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = field.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString key = field.left(colon).trimmed().toUpper();
        // The first of a key counts, as in CUPS's own reading.
        if (!found.contains(key))
            found.insert(key, field.mid(colon + 1).trimmed());
    }
    return found;
}

bool same(const QString& a, const QString& b)
{
    return !a.trimmed().isEmpty() && a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

MakeAndModel deviceIdMakeAndModel(const QString& deviceId)
{
    const QMap<QString, QString> found = fields(deviceId);
    const auto either = [&found](const char* shortKey, const char* longKey) {
        const QString value = found.value(QLatin1String(shortKey));
        return value.isEmpty() ? found.value(QLatin1String(longKey)) : value;
    };
    return {either("MFG", "MANUFACTURER"), either("MDL", "MODEL")};
}

bool servesDevice(const PpdPrinter& ppd, const QString& deviceId)
{
    const MakeAndModel device = deviceIdMakeAndModel(deviceId);
    if (device.isEmpty())
        return false;
    const MakeAndModel named = deviceIdMakeAndModel(ppd.deviceId);
    if (!named.isEmpty())
        return same(named.manufacturer, device.manufacturer) && same(named.model, device.model);
    // A *ModelName often starts with the maker's name; a device's MDL seldom does.
    return same(ppd.manufacturer, device.manufacturer) &&
           (same(ppd.modelName, device.model) ||
            same(ppd.modelName, device.manufacturer + QLatin1Char(' ') + device.model));
}

QString queueNameFor(const QString& model, const QStringList& taken)
{
    QString name;
    for (const QChar c : model) {
        const bool kept = (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_');
        // Every other character, a '-' among them, joins one run of dashes.
        if (kept)
            name += c;
        else if (!name.isEmpty() && !name.endsWith(QLatin1Char('-')))
            name += QLatin1Char('-');
    }
    // CUPS takes names of up to 127 bytes; room is kept for a number. Cut first, so the cut
    // leaves no dash at the end.
    name.truncate(100);
    while (name.endsWith(QLatin1Char('-')))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("Printer");
    const auto isTaken = [&taken](const QString& candidate) {
        return taken.contains(candidate, Qt::CaseInsensitive);
    };
    QString unique = name;
    for (int number = 2; isTaken(unique); ++number)
        unique = name + QLatin1Char('-') + QString::number(number);
    return unique;
}

} // namespace printers
