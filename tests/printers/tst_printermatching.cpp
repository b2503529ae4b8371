/*
 * Checks, table by table, the pure helpers of the printer step. They pull maker and model out of
 * an IEEE 1284 device ID, decide whether a PPD's keywords name a given device, and turn a model
 * into a CUPS queue name that avoids taken names. They also read a main keyword out of PPD bytes
 * and build lpadmin command lines. Each _data slot fills rows of inputs and expected results, and
 * its paired slot fetches one row, calls the one function under test and compares.
 */
#include "printers/DeviceId.h"
#include "printers/PpdKeywords.h"
#include "printers/PrinterAdmin.h"
#include "support/TestMain.h"

#include <QTest>

using printers::PpdPrinter;

// What the printer step reads from other programs: device IDs from CUPS's backends, the
// keywords of PPDs, and the names it makes from them for CUPS and for a shell.
class TestPrinterMatching : public QObject
{
    Q_OBJECT

private slots:
    void deviceIds_data();
    void deviceIds();
    void ppdServesDevice_data();
    void ppdServesDevice();
    void queueNames_data();
    void queueNames();
    void keywords_data();
    void keywords();
    void commandsQuoteWhatAShellWouldRead_data();
    void commandsQuoteWhatAShellWouldRead();
};

void TestPrinterMatching::deviceIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QString>("model");
    // Parsing is expected to ignore key case and blanks around keys and values, and to give empty
    // maker and model when nothing parses, as with a URI or an empty string.
    QTest::newRow("short keys") << "MFG:Example Printworks;MDL:Example Laser 2100;CMD:PS;"
                                << "Example Printworks"
                                << "Example Laser 2100";
    QTest::newRow("long keys") << "MANUFACTURER:Other Maker;MODEL:Thing 9;"
                               << "Other Maker"
                               << "Thing 9";
    // MFG and MDL are taken over MANUFACTURER and MODEL whatever their order: here the long keys
    // come first, yet A and Short win.
    QTest::newRow("short wins over long") << "MODEL:Long;MFG:A;MDL:Short;MANUFACTURER:B;"
                                          << "A"
                                          << "Short";
    QTest::newRow("keys in any case, spaces around") << " mfg : A ; mdl: B 1 "
                                                     << "A"
                                                     << "B 1";
    // Of a repeated key the first value counts, so Z is ignored.
    QTest::newRow("first of a key counts") << "MFG:A;MFG:Z;MDL:B;"
                                           << "A"
                                           << "B";
    QTest::newRow("no model") << "MFG:A;CMD:PS;"
                              << "A"
                              << "";
    QTest::newRow("not an id at all") << "usb://A/B"
                                      << ""
                                      << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestPrinterMatching::deviceIds()
{
    QFETCH(QString, id);
    const printers::MakeAndModel found = printers::deviceIdMakeAndModel(id);
    QFETCH(QString, manufacturer);
    QFETCH(QString, model);
    QCOMPARE(found.manufacturer, manufacturer);
    QCOMPARE(found.model, model);
}

void TestPrinterMatching::ppdServesDevice_data()
{
    QTest::addColumn<QString>("ppdId");
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QString>("modelName");
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<bool>("serves");
    // Serves both as a PPD's 1284 ID and as the device's ID, so rows can vary one side against the
    // other.
    const QString laser = QStringLiteral("MFG:Example Printworks;MDL:Example Laser 2100;");
    QTest::newRow("same 1284 id") << laser << ""
                                  << "" << laser << true;
    // The maker and model of the two IDs are compared ignoring case, and keys the PPD lacks, such
    // as CMD, do not stop a match.
    QTest::newRow("1284 id, other case and extra keys")
        << laser << ""
        << ""
        << "mfg:EXAMPLE PRINTWORKS;mdl:example laser 2100;CMD:PS;" << true;
    QTest::newRow("1284 id of another model")
        << laser << ""
        << ""
        << "MFG:Example Printworks;MDL:Example Laser 2200;" << false;
    // A PPD that names its printer by ID is not matched by its other keywords.
    QTest::newRow("1284 id decides over the model name") << "MFG:Example Printworks;MDL:Laser X;"
                                                         << "Example Printworks"
                                                         << "Example Laser 2100" << laser << false;
    // With no 1284 ID in the PPD, its manufacturer and model name decide, and the model name may
    // repeat the maker in front.
    QTest::newRow("manufacturer and model name") << ""
                                                 << "Example Printworks"
                                                 << "Example Laser 2100" << laser << true;
    QTest::newRow("model name with the maker in front")
        << ""
        << "Example Printworks"
        << "Example Printworks Example Laser 2100" << laser << true;
    QTest::newRow("same model, other maker") << ""
                                             << "Other Maker"
                                             << "Example Laser 2100" << laser << false;
    // The device's long keys count here too, as they do in deviceIds.
    QTest::newRow("long keys of the device") << ""
                                             << "Other Maker"
                                             << "Thing 9"
                                             << "MANUFACTURER:Other Maker;MODEL:Thing 9;" << true;
    // A device ID without a model is served by nothing, even by a PPD whose ID has the same maker.
    QTest::newRow("device with no model") << laser << ""
                                          << ""
                                          << "MFG:Example Printworks;" << false;
    // A PPD with empty ID, manufacturer and model name must match nothing, or it would claim every
    // device.
    QTest::newRow("PPD that names nothing") << ""
                                            << ""
                                            << "" << laser << false;
}

void TestPrinterMatching::ppdServesDevice()
{
    QFETCH(QString, ppdId);
    QFETCH(QString, manufacturer);
    QFETCH(QString, modelName);
    QFETCH(QString, deviceId);
    QFETCH(bool, serves);
    // The braces fill PpdPrinter in field order, so these three values must keep the order ppdId,
    // manufacturer, modelName.
    QCOMPARE(printers::servesDevice(PpdPrinter{ppdId, manufacturer, modelName}, deviceId), serves);
}

void TestPrinterMatching::queueNames_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces") << "Example Laser 2100" << QStringList() << "Example-Laser-2100";
    // Each run of characters other than letters, digits, dash and underscore becomes one dash, and
    // dashes at either end go: " Laser/Jet  #5 (USB) " gives Laser-Jet-5-USB.
    QTest::newRow("runs of other characters, at the ends too")
        << " Laser/Jet  #5 (USB) " << QStringList() << "Laser-Jet-5-USB";
    QTest::newRow("dash and underscore stay") << "A_b-c" << QStringList() << "A_b-c";
    // A dash inside a run of spaces merges with it into a single dash.
    QTest::newRow("a dash beside a space") << "A - B" << QStringList() << "A-B";
    // ö and ß lie outside ASCII and sit side by side, so they become one dash: Größe gives Gr-e.
    QTest::newRow("letters beyond ASCII") << "Drucker Größe 2" << QStringList() << "Drucker-Gr-e-2";
    // Taken names are compared ignoring case; a clash adds -2, and -3 when -2 is taken as well.
    QTest::newRow("taken, in another case") << "Laser 1" << QStringList{"laser-1"} << "Laser-1-2";
    QTest::newRow("taken twice") << "Laser 1" << QStringList{"Laser-1", "Laser-1-2"} << "Laser-1-3";
    // 99 A's, a space and B would make a 101-character name; the expected result is cut at the
    // dash and keeps no dash at its end.
    QTest::newRow("cut at a dash")
        << QString(99, QLatin1Char('A')) + " B" << QStringList() << QString(99, QLatin1Char('A'));
    // When nothing usable is left, the name falls back to Printer.
    QTest::newRow("nothing usable") << "/// ###" << QStringList() << "Printer";
    QTest::newRow("a shell's characters")
        << "a;rm -rf $HOME`x`" << QStringList() << "a-rm-rf-HOME-x";
}

void TestPrinterMatching::queueNames()
{
    QFETCH(QString, model);
    QFETCH(QStringList, taken);
    QFETCH(QString, name);
    QCOMPARE(printers::queueNameFor(model, taken), name);
}

void TestPrinterMatching::keywords_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("keyword");
    QTest::addColumn<QString>("value");
    // The two NickName lines let a row check that the first one is returned.
    const QByteArray ppd = "*PPD-Adobe: \"4.3\"\n*ModelName: \"Laser 1\"\n"
                           "*NickName: \"Laser 1, 2.0\"\n*NickName: \"Second\"\n";
    QTest::newRow("found") << ppd << QByteArray("ModelName") << "Laser 1";
    QTest::newRow("the first of two") << ppd << QByteArray("NickName") << "Laser 1, 2.0";
    QTest::newRow("missing") << ppd << QByteArray("1284DeviceID") << "";
    // NickNameX comes first but must not count as NickName, so a keyword matches only whole, not
    // by its prefix.
    QTest::newRow("a longer keyword is another one")
        << QByteArray("*NickNameX: \"no\"\n*NickName: \"yes\"\n") << QByteArray("NickName")
        << "yes";
    QTest::newRow("CRLF lines") << QByteArray("*NickName: \"Laser\"\r\n") << QByteArray("NickName")
                                << "Laser";
    QTest::newRow("last line without end")
        << QByteArray("*A: \"1\"\n*NickName: \"end\"") << QByteArray("NickName") << "end";
    // An unquoted value, or one whose quote does not close on its line, gives an empty string, as
    // does a keyword not at the start of a line.
    QTest::newRow("not quoted") << QByteArray("*NickName: Laser\n") << QByteArray("NickName") << "";
    QTest::newRow("value runs on")
        << QByteArray("*NickName: \"Laser\n2\"\n") << QByteArray("NickName") << "";
    QTest::newRow("indented is not a main keyword")
        << QByteArray(" *NickName: \"no\"\n") << QByteArray("NickName") << "";
}

void TestPrinterMatching::keywords()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, keyword);
    QFETCH(QString, value);
    QCOMPARE(printers::mainKeyword(content, keyword), value);
}

void TestPrinterMatching::commandsQuoteWhatAShellWouldRead_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("ppd");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("setUp"); // a new printer, NAME and URI left to fill in
    // Words that need no quoting stay bare, as Office and laser.ppd show.
    QTest::newRow("plain") << "Office"
                           << "laser.ppd"
                           << "lpadmin -p Office -m laser.ppd"
                           << "lpadmin -p NAME -E -v URI -m laser.ppd";
    QTest::newRow("spaces") << "Office"
                            << "Example Laser 2100.ppd"
                            << "lpadmin -p Office -m 'Example Laser 2100.ppd'"
                            << "lpadmin -p NAME -E -v URI -m 'Example Laser 2100.ppd'";
    // A single quote inside a quoted word is written as '\'' (close the quote, an escaped quote,
    // reopen), so a shell reads it's back as one word; $( ) inside single quotes stays literal.
    QTest::newRow("a quote and a dollar") << "it's"
                                          << "$(reboot).ppd"
                                          << "lpadmin -p 'it'\\''s' -m '$(reboot).ppd'"
                                          << "lpadmin -p NAME -E -v URI -m '$(reboot).ppd'";
}

void TestPrinterMatching::commandsQuoteWhatAShellWouldRead()
{
    QFETCH(QString, queue);
    QFETCH(QString, ppd);
    QFETCH(QString, command);
    // Both commands get the same ppd, so each row checks that the two quote it alike.
    QCOMPARE(printers::lpadminCommand(queue, ppd), command);
    QFETCH(QString, setUp);
    QCOMPARE(printers::lpadminSetUpCommand(ppd), setUp);
}

PPD_TEST_MAIN(TestPrinterMatching)
#include "tst_printermatching.moc"
