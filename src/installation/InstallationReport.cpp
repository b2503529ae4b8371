/*
 * Builds the report one run writes to the log, as a list of lines: each outcome group gets a
 * heading, then its file names indented four spaces and passed through shownName, so a control
 * character cannot split an entry. The added and replaced groups always produce a line, even when
 * empty. The unchanged and failed groups appear only when they hold names.
 */
#include "installation/InstallationReport.h"

namespace {

void section(QStringList& lines, const QString& heading, const QStringList& names)
{
    lines.append(heading);
    for (const QString& name : names)
        lines.append(QStringLiteral("    ") + shownName(name));
}

} // namespace

QString shownName(const QString& name)
{
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        // Codes below 0x20 other than line feed, carriage return and tab, and also 0x7f, become \x
        // and two hex digits, so escape (0x1b) shows as \x1b. Every other character, non-ASCII
        // included, is kept as it is.
        const char16_t code = c.unicode();
        if (code == '\n')
            shown += QStringLiteral("\\n");
        else if (code == '\r')
            shown += QStringLiteral("\\r");
        else if (code == '\t')
            shown += QStringLiteral("\\t");
        else if (code < 0x20 || code == 0x7f)
            shown += QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QStringList installationReport(const InstallationOutcome& outcome)
{
    QStringList lines;
    if (outcome.added.isEmpty())
        lines.append(QStringLiteral("No PPDs were added."));
    else
        section(lines, QStringLiteral("These PPDs were added:"), outcome.added);

    if (outcome.replaced.isEmpty())
        lines.append(QStringLiteral("No PPDs were replaced."));
    else
        section(lines, QStringLiteral("These PPDs were replaced with versions from the CD:"),
                outcome.replaced);

    if (!outcome.unchanged.isEmpty())
        section(lines,
                QStringLiteral("These PPDs match the versions on the CD and were not changed:"),
                outcome.unchanged);

    if (!outcome.failed.isEmpty())
        section(lines, QStringLiteral("These PPDs could not be installed:"), outcome.failed);
    return lines;
}
