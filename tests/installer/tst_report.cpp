// The report an installation run writes: its sections, their order and their texts.

#include "installation/InstallationReport.h"

#include <QTest>

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the added, replaced, unchanged and failed names, then the exact lines
    // expected. Across the rows, the added and replaced sections always appear, either as a
    // heading with indented names or as a "No PPDs were ..." line. The unchanged and failed
    // sections appear only when they hold names, and they follow replaced in that order. In the
    // last row a backslash is doubled, and tab, CR, LF, 0x01 and 0x7f are written as escapes.
    void report_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("replaced");
        QTest::addColumn<QStringList>("unchanged");
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<QStringList>("lines");

        // These fixed texts are shared by the rows, so a change of wording has to be made here
        // only once.
        const QString noneAdded = QStringLiteral("No PPDs were added.");
        const QString noneReplaced = QStringLiteral("No PPDs were replaced.");
        const QString addedHeading = QStringLiteral("These PPDs were added:");
        const QString replacedHeading =
            QStringLiteral("These PPDs were replaced with versions from the CD:");
        const QString unchangedHeading =
            QStringLiteral("These PPDs match the versions on the CD and were not changed:");
        const QString failedHeading = QStringLiteral("These PPDs could not be installed:");

        // Names keep their case and their order: "b.PPD" stays as given, and each name is indented
        // by four spaces under its heading.
        QTest::newRow("first run, all added")
            << QStringList{"a.ppd", "b.PPD"} << QStringList{} << QStringList{} << QStringList{}
            << QStringList{addedHeading, "    a.ppd", "    b.PPD", noneReplaced};
        QTest::newRow("second run, all unchanged")
            << QStringList{} << QStringList{} << QStringList{"a.ppd", "b.PPD"} << QStringList{}
            << QStringList{noneAdded, noneReplaced, unchangedHeading, "    a.ppd", "    b.PPD"};
        QTest::newRow("one of each, six lines")
            << QStringList{"new.ppd"} << QStringList{"changed.ppd"} << QStringList{"same.ppd"}
            << QStringList{} << QStringList{addedHeading,      "    new.ppd",    replacedHeading,
                                            "    changed.ppd", unchangedHeading, "    same.ppd"};
        QTest::newRow("failures come last, in the same style")
            << QStringList{} << QStringList{"changed.ppd"} << QStringList{}
            << QStringList{"denied.ppd", "full disk.ppd"}
            << QStringList{noneAdded,     replacedHeading,  "    changed.ppd",
                           failedHeading, "    denied.ppd", "    full disk.ppd"};
        // With every list empty, only the two lines for the added and replaced sections remain.
        QTest::newRow("nothing at all") << QStringList{} << QStringList{} << QStringList{}
                                        << QStringList{} << QStringList{noneAdded, noneReplaced};
        // Spaces, quotes, a leading dash and non-ASCII letters all pass through unchanged.
        QTest::newRow("names are kept as they are")
            << QStringList{"-x \"q\" caf\u00e9.ppd"} << QStringList{} << QStringList{}
            << QStringList{}
            << QStringList{addedHeading, "    -x \"q\" caf\u00e9.ppd", noneReplaced};
        // A control character would break the line it is on, so it is written out.
        QTest::newRow("control characters are written out")
            << QStringList{"a\\b\tc.ppd"} << QStringList{} << QStringList{}
            << QStringList{QString("two\nlines\r\x01\x7f.ppd")}
            << QStringList{addedHeading, "    a\\b\\tc.ppd", noneReplaced, failedHeading,
                           "    two\\nlines\\r\\x01\\x7f.ppd"};
    }

    void report()
    {
        QFETCH(QStringList, added);
        QFETCH(QStringList, replaced);
        QFETCH(QStringList, unchanged);
        QFETCH(QStringList, failed);
        QFETCH(QStringList, lines);
        // The fifth member of the aggregate is always left empty; the rows only vary the four name
        // lists.
        QCOMPARE(installationReport({added, replaced, unchanged, failed, {}}), lines);
    }
};

// There is no application object, so installationReport is checked purely as a function from lists
// to lines.
QTEST_APPLESS_MAIN(TestReport)
#include "tst_report.moc"
