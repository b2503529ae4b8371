#pragma once

#include <QList>
#include <QString>

// What CUPS says of its queues and of the printers it can reach.
namespace printers {

struct Queue
{
    QString name;
    QString makeAndModel; // the *NickName of the queue's own copy of its PPD
    QString deviceUri;
    QString info;
    QString location;
};

struct Device
{
    QString uri;
    QString id; // IEEE 1284 device ID: MFG:...;MDL:...;
    QString makeAndModel;
    QString info;
};

// A list CUPS gave, or why there is none.
template <typename T> struct Listed
{
    QList<T> items;
    QString problem; // empty when CUPS answered
};

} // namespace printers
