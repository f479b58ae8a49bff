// SPDX-License-Identifier: MIT
#include "WindowTest.h"

#include "platform/ScriptedPlatform.h"
#include "support/TempDir.h"
#include "tools/StatusPanel.h"
#include "tools/frmStatistics.h"

#include "core/statistics.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>

using namespace quillmark;
using namespace quillmark::test;

// Qt Test runs init before every private slot and feeds each slot ending in _data the rows its
// namesake fetches; each test builds its own ScriptedPlatform and frmStatistics window, so no
// state carries over between tests.
class TestFrmStatistics : public QObject
{
    Q_OBJECT

private:
    // Reads the caption of status panel SSPanel1_<i>; after a run, panel 0 holds the status
    // message and panel 1 the elapsed time.
    static QString panel(QWidget& window, int i)
    {
        return control<StatusPanel>(window, QStringLiteral("SSPanel1_%1").arg(i))->caption();
    }
    // The file answer is queued before the Add click because the chooser that the click opens
    // takes the queued answer.
    static void add(ScriptedPlatform& platform, QWidget& window, const QString& path)
    {
        platform.answerFile(path);
        click(window, "Command1_0");
    }
    // The table's rows as "count|share|bar|domain", the bar as its fraction of the cell.
    static QStringList rows(QWidget& window)
    {
        auto* table = control<QTableWidget>(window, "tblDomains");
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row) {
            // The bar cell's fraction is printed with two decimals, so a bar two thirds as long as
            // the top one reads "0.67".
            texts << table->item(row, 0)->text() + "|" + table->item(row, 1)->text() + "|"
                    + QString::number(table->item(row, 2)->data(Qt::UserRole).toDouble(), 'f', 2) + "|"
                    + table->item(row, 3)->text();
        }
        return texts;
    }

private slots:
    // Runs before each test, so a script warning raised by any window fails the test that caused
    // it.
    void init() { failOnScriptWarnings(); }

    void designedControls()
    {
        ScriptedPlatform platform;
        frmStatistics window(platform);
        QCOMPARE(window.windowTitle(), QStringLiteral("List Statistics"));
        // Each button is paired with its caption by index; both lists hold seven entries.
        const QStringList buttons
            = { "Command1_0", "Command1_1", "cmdBrowse_0", "cmdBrowse_1", "cmdBrowse_2", "Command2_0", "Command2_1" };
        const QStringList captions = { "&Add", "&Remove", "&Browse", "Br&owse", "Bro&wse", "&Start", "&Close" };
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(control<QPushButton>(window, buttons[i])->text(), captions[i]);
        QVERIFY(!enabled(window, "Command1_1"));
        QVERIFY(!enabled(window, "Command2_2")); // nothing to copy yet
        // Each label's text, measured in the label's own font, must fit the label's width.
        for (QLabel* label : window.findChildren<QLabel*>())
            QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width(),
                qPrintable(label->objectName()));
    }

    // Figures of lists with billions of items still show whole: each line fits the label's width, and the label
    // is tall enough for its lines.
    void summaryOfHugeListsFits()
    {
        ScriptedPlatform platform;
        frmStatistics window(platform);
        core::StatisticsResult result;
        // These counts lie above the 32-bit range, so summaryText has to keep and print them
        // whole.
        result.items = 9'999'999'999;
        result.validAddresses = 8'888'888'888;
        result.invalidItems = 1'111'111'111;
        result.emptyItems = 1'000'000'000;
        result.distinctAddresses = 4'444'444'444;
        const QString text = frmStatistics::summaryText(result);
        auto* label = control<QLabel>(window, "lblSummary");
        const QFontMetrics metrics(label->font());
        const QStringList lines = text.split('\n');
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= label->width(), qPrintable(line));
        // Two lines of text need at least twice the font's line spacing in label height.
        QVERIFY(lines.size() * metrics.lineSpacing() <= label->height());
        // Duplicates here equal valid minus distinct: 8,888,888,888 − 4,444,444,444 =
        // 4,444,444,444.
        QVERIFY(text.endsWith(QStringLiteral("Duplicates: 4444444444")));
    }

    void checkMessages_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<QString>("message");
        // Each row lists the input files, the three output boxes and the one message expected; "@"
        // stands for the temporary folder and "\r" is part of the message text.
        QTest::newRow("empty list") << QStringList() << QStringList({ "", "", "" })
                                    << "Please add the lists you want to count.";
        QTest::newRow("missing") << QStringList({ "a", "missing" }) << QStringList({ "", "", "" })
                                 << "Invalid path or file name for: \r@missing";
        QTest::newRow("output is an input") << QStringList({ "a" }) << QStringList({ "", "@a", "" })
                                            << "The output file is the same file as one of the input files:\r@a";
        QTest::newRow("two outputs alike") << QStringList({ "a" }) << QStringList({ "@o", "", "@o" })
                                           << "The report and the lists need a file each: \r@o";
    }

    // Every invalid setup must show exactly one box with the window's title, leave Start enabled
    // and leave the summary empty.
    void checkMessages()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, outputs);
        QFETCH(QString, message);
        TempDir dir;
        // Only "a" exists in the folder, so in the "missing" row it passes the path check and
        // "missing" does not.
        dir.write("a", "a@b.c\r\n");
        const QString folder = q(dir.path()) + "/";
        ScriptedPlatform platform;
        frmStatistics window(platform);
        for (const QString& file : files)
            add(platform, window, folder + file);
        for (int i = 0; i < 3; ++i)
            fill(window, QStringLiteral("txtOutput_%1").arg(i), QString(outputs[i]).replace("@", folder));
        click(window, "Command2_0");
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, QString(message).replace("@", folder));
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("List Statistics"));
        QVERIFY(enabled(window, "Command2_0"));
        QCOMPARE(control<QLabel>(window, "lblSummary")->text(), QString());
    }

    // a.txt yields 6 items (one empty, "no address" invalid) and b.txt 2, giving 8. The two
    // spellings of anna count as one address, so 5 of 6 valid are distinct. Domains count every
    // valid item: example.com 3, mail.org 2, third.net 1. Shares are of 6 and bars are relative to
    // the top count.
    void runShowsTheFiguresTheTopDomainsAndWritesTheOutputs()
    {
        TempDir dir;
        const auto a = dir.write("a.txt",
            "Anna@Example.COM, bob@example.com\r\n\r\n\"anna@EXAMPLE.com\" x\r\n"
            "carl@mail.org,no address\r\n");
        const auto b = dir.write("b.txt", "dora@Mail.ORG\nerik@third.net\n");
        ScriptedPlatform platform;
        // The clock's 65 shows in the time panel as "01:05".
        platform.setClock(QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)), 65);
        frmStatistics window(platform);
        add(platform, window, q(a));
        add(platform, window, q(b));
        // The report path comes through the Browse chooser and the invalid list is typed in. The
        // valid list box stays empty, so no valid.txt is written.
        platform.answerFile(q(dir.file("report.txt")));
        click(window, "cmdBrowse_0");
        fill(window, "txtOutput_2", q(dir.file("invalid.txt")));
        click(window, "Command2_0");

        QVERIFY(platform.boxes().isEmpty());
        QCOMPARE(control<QLabel>(window, "lblSummary")->text(),
            QStringLiteral("Items: 8   Empty: 1   Invalid: 1\nValid: 6   Distinct: 5   Duplicates: 1"));
        QCOMPARE(rows(window),
            QStringList({ "3|50.00%|1.00|example.com", "2|33.33%|0.67|mail.org", "1|16.67%|0.33|third.net" }));
        QCOMPARE(panel(window, 1), QStringLiteral("Time: 01:05"));
        QCOMPARE(panel(window, 0), QStringLiteral("Statistics done."));
        // The invalid list holds only the invalid item, ended with CRLF.
        QCOMPARE(readFile(dir.file("invalid.txt")), "no address\r\n");
        // The report separates fields with tabs and ends lines with CRLF. The clipboard copy below
        // uses LF and adds a header row.
        QVERIFY(readFile(dir.file("report.txt")).find("2\t33.33%\tmail.org\r\n") != std::string::npos);
        QVERIFY(!QFile::exists(q(dir.file("valid.txt"))));

        QVERIFY(enabled(window, "Command2_2"));
        // Clearing first means a matching clipboard can only come from this click.
        QApplication::clipboard()->clear();
        click(window, "Command2_2");
        QCOMPARE(QApplication::clipboard()->text(),
            QStringLiteral(
                "Count\tShare\tDomain\n3\t50.00%\texample.com\n2\t33.33%\tmail.org\n1\t16.67%\tthird.net\n"));
    }

    void theTableHoldsTheTopTwentyDomains()
    {
        TempDir dir;
        std::string list;
        // Domain dN gets N+1 addresses, so d24 has 25 and d0 has 1.
        for (int domain = 0; domain < 25; ++domain) {
            for (int i = 0; i <= domain; ++i)
                list += "u" + std::to_string(i) + "@d" + std::to_string(domain) + ".org\n";
        }
        ScriptedPlatform platform;
        frmStatistics window(platform);
        add(platform, window, q(dir.write("list.txt", list)));
        click(window, "Command2_0");
        const QStringList shown = rows(window);
        // Twenty rows run from d24 (25) down to d5 (6); d5's bar is 6/25 = 0.24.
        QCOMPARE(shown.size(), frmStatistics::kTopDomains);
        QVERIFY2(shown.first().startsWith("25|") && shown.first().endsWith("|1.00|d24.org"), qPrintable(shown.first()));
        QVERIFY2(shown.last().startsWith("6|") && shown.last().endsWith("|0.24|d5.org"), qPrintable(shown.last()));
    }

    // A write failure surfaces as one box reading "path: system error". It leaves the table empty
    // and the copy button disabled.
    void aFailedRunShowsTheErrorAndNoTable()
    {
        TempDir dir;
        ScriptedPlatform platform;
        frmStatistics window(platform);
        add(platform, window, q(dir.write("a.txt", "a@b.c\r\n")));
        // Writes to /dev/full fail with "No space left on device", so the report output cannot be
        // written.
        fill(window, "txtOutput_0", "/dev/full");
        click(window, "Command2_0");
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, QStringLiteral("/dev/full: No space left on device"));
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("List Statistics"));
        QCOMPARE(rows(window), QStringList());
        QVERIFY(!enabled(window, "Command2_2"));
    }
};

QTEST_MAIN(TestFrmStatistics)
#include "tst_frmStatistics.moc"
