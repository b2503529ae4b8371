#pragma once

#include <QString>
#include <QStringList>

// IEEE 1284 device IDs ("MFG:Example Printworks;MDL:Example Laser 2100;CMD:PS;") and the
// names CUPS's tools give queues.
namespace printers {

struct MakeAndModel
{
    QString manufacturer;
    QString model;
    bool isEmpty() const { return manufacturer.isEmpty() || model.isEmpty(); }
};

// The manufacturer and model a device ID names, by the short keys or the long ones.
MakeAndModel deviceIdMakeAndModel(const QString& deviceId);

// What a PPD says it serves: its *1284DeviceID, else its *Manufacturer and *ModelName.
struct PpdPrinter
{
    QString deviceId;
    QString manufacturer;
    QString modelName;
};

// Whether the PPD names the printer of the device ID: the same manufacturer and model,
// ignoring case and spaces at either end.
bool servesDevice(const PpdPrinter& ppd, const QString& deviceId);

// A queue name as CUPS's tools make one from a model: letters, digits, '-' and '_', each run
// of other characters and dashes turned into one '-', and a number added when the name is taken
// (CUPS's names ignore case).
QString queueNameFor(const QString& model, const QStringList& taken);

} // namespace printers
