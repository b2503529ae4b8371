#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// What one installation run did with each file, in the order the files were processed.
struct InstallationOutcome
{
    QStringList added;
    QStringList replaced;
    QStringList unchanged;
    // Copies that did not leave the installed file equal to the source.
    QStringList failed;
    // Why each failed file failed, by name: the copy's message or what CUPS found wrong.
    QMap<QString, QString> reasons;
};

// A file's name as the log and the report show it: control characters are written out
// (a line feed as \n), so that a name stays on its one line. JSON keeps names exact.
QString shownName(const QString& name);

// The report the run writes to the log, one entry per line.
QStringList installationReport(const InstallationOutcome& outcome);
