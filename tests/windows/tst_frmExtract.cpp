// SPDX-License-Identifier: MIT
#include "WindowTest.h"

#include "platform/ScriptedPlatform.h"
#include "support/TempDir.h"
#include "tools/StatusPanel.h"
#include "tools/frmExtract.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QtTest>

using namespace quillmark;
using namespace quillmark::test;

class TestFrmExtract : public QObject
{
    Q_OBJECT

private:
    // Panel 0 carries the progress message and panel 1 the running total, as the run tests check.
    static QStringList captions(QWidget& window)
    {
        return { control<StatusPanel>(window, "SSPanel1_0")->caption(),
            control<StatusPanel>(window, "SSPanel1_1")->caption() };
    }
    static QStringList entries(QWidget& window) { return listTexts(window, "lstExtractFiles"); }
    static void clickEntry(QWidget& window, int row) { clickListEntry(window, "lstExtractFiles", row); }
    // The answer is queued before the click so it is waiting when Add asks for a file; an empty
    // path stands for a cancelled choice.
    static void add(ScriptedPlatform& platform, QWidget& window, const QString& path)
    {
        platform.answerFile(path);
        click(window, "Command1_1");
    }
    // Option 1 is the Un-Extract option; the window opens with option 0 chosen.
    static void chooseUnExtract(QWidget& window) { click(window, "optExtract_1"); }

private slots:
    void init() { failOnScriptWarnings(); }

    void designedControls()
    {
        ScriptedPlatform platform;
        frmExtract window(platform);
        QCOMPARE(window.windowTitle(), QStringLiteral("Extract Address "));
        QCOMPARE(window.size(), QSize(446, 324)); // 6690 x 4860 twips at 96 dpi
        QCOMPARE(control<QLabel>(window, "Label1")->text(), QStringLiteral("Output file to:"));
        QCOMPARE(control<QLabel>(window, "Label2")->text(), QStringLiteral("Files to extract from:"));
        QCOMPARE(control<QLabel>(window, "Label3")->text(), QStringLiteral("Keyword:"));
        QCOMPARE(control<QLabel>(window, "Label4")->text(),
            QStringLiteral("Please enter a domain name such as '.com' etc."));
        auto* frame = control<QGroupBox>(window, "SSFrame1");
        QCOMPARE(frame->title(), QStringLiteral("Extract Option"));
        QCOMPARE(frame->geometry(), QRect(5, 49, 432, 81));
        auto* extract = control<QRadioButton>(window, "optExtract_0");
        auto* unExtract = control<QRadioButton>(window, "optExtract_1");
        QCOMPARE(extract->text(), QStringLiteral("Extract"));
        QCOMPARE(unExtract->text(), QStringLiteral("Un-Extract"));
        QCOMPARE(extract->parentWidget(), frame);
        // The keyword box is a child of the frame, so its geometry is measured from the frame, not
        // from the window.
        QCOMPARE(control<QLineEdit>(window, "txtKeyword")->parentWidget(), frame);
        QCOMPARE(control<QLineEdit>(window, "txtKeyword")->geometry(), QRect(70, 47, 92, 19));
        QVERIFY(extract->isChecked());
        QVERIFY(!unExtract->isChecked());
        const QStringList buttons = { "Command1_0", "Command1_1", "Command1_2", "Command2_0", "Command2_1" };
        const QStringList texts = { "&Browse", "&Add", "&Remove", "&Start", "&Close" };
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(control<QPushButton>(window, buttons[i])->text(), texts[i]);
        QCOMPARE(control<StatusPanel>(window, "SSPanel1_1")->geometry(), QRect(308, 307, 141, 17));
        // Both panels start empty. Remove starts disabled, but Start is enabled even with an empty
        // list; problems are reported only when Start is clicked, as checkMessages shows.
        QCOMPARE(captions(window), QStringList({ "", "" }));
        QVERIFY(!enabled(window, "Command1_2"));
        QVERIFY(enabled(window, "Command2_0"));

        // Every caption shows whole in the face at hand.
        for (QLabel* label : window.findChildren<QLabel*>())
            QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width(),
                qPrintable(label->objectName()));

        // From Close upwards; Close has the focus when the window opens.
        const QStringList order = { "Command2_1", "Command2_0", "Command1_2", "Command1_1", "Command1_0",
            "lstExtractFiles", "txtExtractFile", "optExtract_0", "optExtract_1", "txtKeyword" };
        // Consecutive pairs are checked, so the ten names give nine checks, each that Tab from one
        // control lands on the next.
        for (int i = 0; i + 1 < order.size(); ++i)
            QCOMPARE(nextTabStop(window, order[i]), order[i + 1]);
        window.show();
        QCOMPARE(window.focusWidget()->objectName(), QStringLiteral("Command2_1"));

        // One group: choosing one option clears the other.
        chooseUnExtract(window);
        QVERIFY(unExtract->isChecked());
        QVERIFY(!extract->isChecked());
    }

    void checkMessages_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("title");
        QTest::newRow("empty list") << QStringList() << "You must add the files you want to extract." << 0
                                    << "Extracting";
        // File "a" exists, so the entry reported is "missing"; each "@" in the expected text is
        // replaced by the temporary folder before comparing.
        QTest::newRow("missing") << QStringList({ "a", "missing" }) << "Invalid path or file name for: \r@missing" << 48
                                 << "Remove File";
        // "." names the folder itself rather than a file, and it is reported because it comes
        // first in the list, although "missing" is also bad; only one box appears.
        QTest::newRow("first bad entry in list order")
            << QStringList({ ".", "missing" }) << "Invalid path or file name for: \r@." << 48 << "Remove File";
    }

    void checkMessages()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, message);
        QFETCH(int, style);
        QFETCH(QString, title);
        TempDir dir;
        dir.write("a", "a\r\n");
        const QString folder = q(dir.path()) + "/";
        ScriptedPlatform platform;
        frmExtract window(platform);
        for (const QString& file : files)
            add(platform, window, folder + file);
        // An output path is filled in so that only the file list's problems can produce the box.
        fill(window, "txtExtractFile", q(dir.file("out.txt")));
        click(window, "Command2_0");
        // Exactly one box appears: the check stops at the first problem it finds.
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, QString(message).replace("@", folder));
        QCOMPARE(platform.boxes()[0].style, style);
        QCOMPARE(platform.boxes()[0].title, title);
        // The refusal comes before any work: Start stays enabled, the pointer never changes and no
        // output file is created.
        QVERIFY(enabled(window, "Command2_0"));
        QVERIFY(platform.pointerChanges().isEmpty());
        QVERIFY(!QFile::exists(q(dir.file("out.txt"))));
    }

    void runWritesTheKeptItemsAndTheTotal_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("unExtract");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("total");
        QTest::newRow(".com, Extract") << ".com" << false
                                       << QByteArray("a@x.com\r\nb.com@y.org\r\nd@w.com\r\na@x.com\r\n")
                                       << "Total new addresses:  4";
        QTest::newRow(".com, Un-Extract")
            << ".com" << true << QByteArray("c@Z.COM\r\n\r\n") << "Total new addresses:  2";
        // An empty keyword matches every item under Extract and none under Un-Extract.
        QTest::newRow("empty keyword, Extract")
            << "" << false << QByteArray("a@x.com\r\nb.com@y.org\r\nc@Z.COM\r\n\r\nd@w.com\r\na@x.com\r\n")
            << "Total new addresses:  6";
        QTest::newRow("empty keyword, Un-Extract") << "" << true << QByteArray() << "Total new addresses:  0";
        // The keyword is not trimmed; a single space matches nothing, because the items carry no
        // surrounding spaces or quotes, as the empty-keyword row shows.
        QTest::newRow("keyword as typed, blank included") << " " << false << QByteArray() << "Total new addresses:  0";
        QTest::newRow("case counts") << "Z.C" << false << QByteArray("c@Z.COM\r\n") << "Total new addresses:  1";
    }

    void runWritesTheKeptItemsAndTheTotal()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, unExtract);
        QFETCH(QByteArray, written);
        QFETCH(QString, total);
        TempDir dir;
        const auto first = dir.write("first.txt", "a@x.com, b.com@y.org\r\n  \"c@Z.COM\"\r\n\r\n");
        const auto second = dir.write("second.txt", "d@w.com");
        ScriptedPlatform platform;
        // The caption below shows 02:05 for this 3725 s run, so the hour is not written.
        platform.setClock(QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)), 3725); // 1 h 2 min 5 s
        frmExtract window(platform);
        add(platform, window, q(first));
        add(platform, window, q(second));
        add(platform, window, q(first));
        // Row 2 is the second copy of first.txt; removing it leaves first and second, and
        // third.txt is added after them.
        clickEntry(window, 2);
        click(window, "Command1_2");
        add(platform, window, q(dir.write("third.txt", "a@x.com\r\n")));
        // The output already holds 900 bytes, yet the expected content is exactly the kept items,
        // so the file is replaced rather than appended to; an empty result leaves an empty file.
        fill(window, "txtExtractFile", q(dir.write("new.txt", std::string(900, 'z'))));
        fill(window, "txtKeyword", keyword);
        if (unExtract)
            chooseUnExtract(window);
        click(window, "Command2_0");

        QVERIFY(platform.boxes().isEmpty());
        QCOMPARE(QByteArray::fromStdString(readFile(dir.file("new.txt"))), written);
        QCOMPARE(captions(window), QStringList({ "Extract file done. Time: 02:05", total }));
        // The pointer is switched to busy once and back once during the run.
        QCOMPARE(platform.pointerChanges(), QList<bool>({ true, false }));
        QVERIFY(!enabled(window, "Command2_0"));
        // The input file must be left byte for byte as written.
        QCOMPARE(readFile(first), "a@x.com, b.com@y.org\r\n  \"c@Z.COM\"\r\n\r\n");
    }

    // After a run, only Browse, Add and Remove bring Start back: not typing, not the options.
    void startComesBackThroughTheButtons()
    {
        TempDir dir;
        ScriptedPlatform platform;
        frmExtract window(platform);
        add(platform, window, q(dir.write("a.txt", "a\r\n")));
        fill(window, "txtExtractFile", q(dir.file("out.txt")));
        // Each run must leave Start disabled, and the later steps check what enables it again.
        const auto runOnce = [&] {
            click(window, "Command2_0");
            QVERIFY(!enabled(window, "Command2_0"));
        };
        runOnce();
        // Editing the output path, the keyword or the option after a run leaves Start disabled.
        fill(window, "txtExtractFile", q(dir.file("other.txt")));
        fill(window, "txtKeyword", "x");
        chooseUnExtract(window);
        QVERIFY(!enabled(window, "Command2_0"));

        // A cancelled Add still enables Start again, while the list keeps its single entry.
        add(platform, window, ""); // even a cancelled Add
        QVERIFY(enabled(window, "Command2_0"));
        QCOMPARE(entries(window).size(), 1);
        runOnce();
        // Remove with no selection also enables Start again and removes nothing.
        click(window, "Command1_2"); // Remove with nothing selected
        QVERIFY(enabled(window, "Command2_0"));
        QCOMPARE(entries(window).size(), 1);
        runOnce();
        platform.answerFile("");
        // A cancelled Browse empties the output path and enables Start again; none of these steps
        // raises a box.
        click(window, "Command1_0");
        QCOMPARE(text(window, "txtExtractFile"), QString());
        QVERIFY(enabled(window, "Command2_0"));
        QCOMPARE(platform.boxes().size(), 0);
    }

    void runFailureKeepsThePanelsAndThePreviousTotal()
    {
        TempDir dir;
        ScriptedPlatform platform;
        frmExtract window(platform);
        add(platform, window, q(dir.write("a.txt", "a.com\r\nb.com\r\n")));
        fill(window, "txtExtractFile", q(dir.file("out.txt")));
        fill(window, "txtKeyword", ".com");
        click(window, "Command2_0");
        // The first run succeeds with two addresses, which is the total that must survive the
        // failing run.
        QCOMPARE(captions(window)[1], QStringLiteral("Total new addresses:  2"));

        platform.answerFile("");
        click(window, "Command1_0"); // empties the output path and brings Start back
        click(window, "Command2_0");
        QCOMPARE(platform.boxes().size(), 1);
        // The empty output path fails only when the file is opened, and the box names it as "(no
        // file name)".
        QCOMPARE(platform.boxes()[0].text, QStringLiteral("(no file name): No such file or directory"));
        QCOMPARE(platform.boxes()[0].style, 48);
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Extract File"));
        // The progress caption is left at the reading message from the start of the run, and the
        // total still shows the previous run's 2.
        QCOMPARE(captions(window), QStringList({ "Reading address list files .....", "Total new addresses:  2" }));
        // Each run, the failing one included, switches the pointer to busy and back, giving two
        // pairs in all.
        QCOMPARE(platform.pointerChanges(), QList<bool>({ true, false, true, false }));
        // Start stays disabled after a failed run as well.
        QVERIFY(!enabled(window, "Command2_0"));
    }

    void outputThatIsAnInputIsRefused()
    {
        TempDir dir;
        const auto a = dir.write("a.txt", "a\r\n");
        ScriptedPlatform platform;
        frmExtract window(platform);
        add(platform, window, q(a));
        // The output path is set to the very file already in the list.
        fill(window, "txtExtractFile", q(a));
        click(window, "Command2_0");
        QCOMPARE(platform.boxes().size(), 1);
        // The message puts the path after a carriage return; the input file is left unchanged and
        // Start stays enabled.
        QCOMPARE(platform.boxes()[0].text, "The output file is the same file as one of the input files:\r" + q(a));
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Extracting"));
        QVERIFY(enabled(window, "Command2_0"));
        QCOMPARE(readFile(a), "a\r\n");
    }

    // The option buttons are at least as tall as their circles, at 96 and 192 dpi, and stay inside their frame.
    void optionButtonsHoldTheirCircles_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::newRow("96 dpi") << 96.0;
        QTest::newRow("192 dpi") << 192.0;
    }

    void optionButtonsHoldTheirCircles()
    {
        QFETCH(double, dpi);
        ScriptedPlatform platform;
        platform.setScreen({ 2048, 1536 }, dpi);
        frmExtract window(platform);
        auto* frame = control<QGroupBox>(window, "SSFrame1");
        for (const char* name : { "optExtract_0", "optExtract_1" }) {
            auto* option = control<QRadioButton>(window, name);
            QStyleOptionButton circle;
            circle.initFrom(option);
            // The circle's height comes from the style's indicator rectangle for this button at
            // the current dpi.
            const int circleHeight
                = option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &circle, option).height();
            QVERIFY2(option->height() >= option->sizeHint().height(),
                qPrintable(
                    QStringLiteral("%1: %2 < %3").arg(name).arg(option->height()).arg(option->sizeHint().height())));
            QVERIFY(option->height() >= circleHeight);
            // The frame's own rectangle and the option's geometry are both measured from the
            // frame, so this checks that the option lies wholly inside it.
            QVERIFY(frame->rect().contains(option->geometry()));
        }
        // Still side by side on one row.
        QCOMPARE(control<QRadioButton>(window, "optExtract_0")->geometry().center().y() / 4,
            control<QRadioButton>(window, "optExtract_1")->geometry().center().y() / 4);
    }
};

QTEST_MAIN(TestFrmExtract)
#include "tst_frmExtract.moc"
