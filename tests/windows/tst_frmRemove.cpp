// SPDX-License-Identifier: MIT
#include "WindowTest.h"

#include "platform/ScriptedPlatform.h"
#include "support/TempDir.h"
#include "tools/StatusPanel.h"
#include "tools/frmRemove.h"

#include <QCheckBox>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace quillmark;
using namespace quillmark::test;

// TestFrmRemove drives the Remove window: three path rows for the address list, the remove list
// and the new list, two added check boxes, and three status panels. Panel 0 carries the removed
// count or the phase caption, panel 1 the new count, and panel 2 the time and the bar.
class TestFrmRemove : public QObject
{
    Q_OBJECT

private:
    static StatusPanel* panel(QWidget& window, int index)
    {
        // The panels are named SSPanel1_0 to SSPanel1_2.
        return control<StatusPanel>(window, QStringLiteral("SSPanel1_%1").arg(index));
    }
    // The next control that Tab reaches (the panels take no focus).
    static QWidget* nextTabStop(QWidget* from)
    {
        QWidget* next = from->nextInFocusChain();
        // Walks the circular focus chain past widgets without Tab focus. If none has it, the walk
        // comes back to from and returns it, so the loop always ends.
        while (next != from && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        return next;
    }
    static QStringList captions(QWidget& window)
    {
        // Captions of panels 0, 1 and 2, in that order.
        return { panel(window, 0)->caption(), panel(window, 1)->caption(), panel(window, 2)->caption() };
    }

private slots:
    void init() { failOnScriptWarnings(); }

    void designedControls()
    {
        ScriptedPlatform platform;
        frmRemove window(platform);
        QCOMPARE(window.windowTitle(), QStringLiteral("Remove Address"));
        // 6555 x 2715 twips at 96 dpi, grown by 660 twips for the two boxes below the designed controls.
        QCOMPARE(window.size(), QSize(437, 181 + 44));
        QCOMPARE(panel(window, 0)->geometry().top(), 164); // the designed controls keep their places
        // lowest becomes the bottom edge of the lowest visible direct child that is neither a
        // check box nor a dialog. Each check box must then sit wholly below it and inside the
        // window.
        int lowest = 0;
        for (QWidget* other : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!other->objectName().startsWith("chk") && !other->inherits("QDialog") && other->isVisibleTo(&window))
                lowest = std::max(lowest, other->geometry().bottom());
        }
        for (const char* name : { "chkWholeAddress", "chkIgnoreCase" }) {
            auto* box = control<QCheckBox>(window, name);
            QVERIFY(!box->isChecked());
            QVERIFY2(box->geometry().top() > lowest, name);
            QVERIFY2(window.rect().contains(box->geometry()), name);
        }
        // Both boxes start unchecked, as the loop above showed, which gives the designed rule of a
        // run.
        QCOMPARE(control<QCheckBox>(window, "chkWholeAddress")->text(), QStringLiteral("Whole addresses only"));
        QCOMPARE(control<QCheckBox>(window, "chkIgnoreCase")->text(), QStringLiteral("Ignore letter case"));
        const QStringList captions = { "&Address List File", "&Remove List File", "&New List File" };
        for (int i = 0; i < 3; ++i)
            QCOMPARE(control<QPushButton>(window, QStringLiteral("Command1_%1").arg(i))->text(), captions[i]);
        QCOMPARE(control<QPushButton>(window, "Command2_0")->text(), QStringLiteral("&Start"));
        QCOMPARE(control<QPushButton>(window, "Command2_1")->text(), QStringLiteral("&Close"));
        // 120, 750, 1410 x 300 twips, grown about its middle to hold its caption with a margin.
        QCOMPARE(
            control<QPushButton>(window, "Command1_1")->geometry().center().x(), QRect(8, 50, 94, 20).center().x());
        // The designed rect is 8, 50, 94 x 20 px (120, 750, 1410, 300 twips / 15); its centre x is
        // (8 + 101) / 2 = 54. With the top still 50 and the height 20, only the width may grow.
        QCOMPARE(control<QPushButton>(window, "Command1_1")->geometry().top(), 50);
        QCOMPARE(control<QPushButton>(window, "Command1_1")->height(), 20);
        QVERIFY(enabled(window, "Command2_0"));

        // Tab order: the three rows, then Start and Close, then the added boxes.
        const QStringList order = { "Command1_0", "txtListFile_0", "Command1_1", "txtListFile_1", "Command1_2",
            "txtListFile_2", "Command2_0", "Command2_1", "chkWholeAddress", "chkIgnoreCase", "Command1_0" };
        // The order list ends with its first name, so the last step checks that Tab wraps from the
        // last check box back to the first button.
        for (int i = 0; i + 1 < order.size(); ++i)
            QCOMPARE(nextTabStop(control<QWidget>(window, order[i]))->objectName(), order[i + 1]);
    }

    void browseFillsOnlyOnAChoiceWithTheFourFilters()
    {
        ScriptedPlatform platform;
        frmRemove window(platform);
        // Two answers are queued: the first click fills the box, and the second, cancelled, leaves
        // that text as it was.
        platform.answerFile("/data/list.txt");
        platform.answerFile("");
        click(window, "Command1_0");
        click(window, "Command1_0");
        QCOMPARE(text(window, "txtListFile_0"), QStringLiteral("/data/list.txt"));
        QCOMPARE(platform.choosers().size(), 2);
        for (const auto& chooser : platform.choosers()) {
            // Every chooser offers the same four filters, each written as description|pattern.
            QCOMPARE(chooser.filters,
                QStringList({ "All Files (*.*)|*.*", "Text files (*.txt)|*.txt", "Address File (*.adr)|*.adr",
                    "Newsgroup File (*.nsg)|*.nsg" }));
            QCOMPARE(chooser.filterIndex, 1);
            QCOMPARE(chooser.dialogType, 1);
        }
        QVERIFY(platform.boxes().isEmpty());
    }

    void checkMessages_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("removeList");
        QTest::addColumn<QString>("message");
        // An empty box gives "name." and a missing path or a folder gives "name ." with a space.
        // The address list is judged first: a missing address list is reported even when the
        // remove list is empty.
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Invalid path or file name.";
        QTest::newRow("list missing") << "missing"
                                      << "remove"
                                      << "Invalid path or file name .";
        QTest::newRow("list missing, remove list empty") << "missing"
                                                         << ""
                                                         << "Invalid path or file name .";
        QTest::newRow("remove list empty") << "list"
                                           << ""
                                           << "Invalid path or file name.";
        QTest::newRow("remove list missing") << "list"
                                             << "missing"
                                             << "Invalid path or file name .";
        QTest::newRow("list is a folder") << "."
                                          << "remove"
                                          << "Invalid path or file name .";
    }

    void checkMessages()
    {
        QFETCH(QString, list);
        QFETCH(QString, removeList);
        QFETCH(QString, message);
        TempDir dir;
        dir.write("list", "a\r\n");
        dir.write("remove", "b\r\n");
        // Empty names stay empty so an empty box is tested; every other name becomes a path in the
        // temp folder.
        auto resolve = [&](const QString& name) { return name.isEmpty() ? name : q(dir.file(name.toStdString())); };
        ScriptedPlatform platform;
        frmRemove window(platform);
        fill(window, "txtListFile_0", resolve(list));
        fill(window, "txtListFile_1", resolve(removeList));
        fill(window, "txtListFile_2", q(dir.file("new")));
        click(window, "Command2_0");
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, message);
        QCOMPARE(platform.boxes()[0].style, 48);
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Remove File"));
        QVERIFY(enabled(window, "Command2_0"));
        // A failed check never changes the pointer and never creates the new list.
        QVERIFY(platform.pointerChanges().isEmpty());
        QVERIFY(!QFile::exists(q(dir.file("new"))));
    }

    // Each file button leaves room either side of its caption and stays clear of its text box, at 96 and 192 dpi.
    void fileButtonsHoldTheirCaptionsWithAMargin_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::newRow("96 dpi") << 96.0;
        QTest::newRow("192 dpi") << 192.0;
    }

    void fileButtonsHoldTheirCaptionsWithAMargin()
    {
        QFETCH(double, dpi);
        ScriptedPlatform platform;
        // The same layout must hold when pixels per twip double at 192 dpi.
        platform.setScreen({ 2048, 1536 }, dpi);
        frmRemove window(platform);
        for (int i = 0; i < 3; ++i) {
            auto* button = control<QPushButton>(window, QStringLiteral("Command1_%1").arg(i));
            auto* box = control<QLineEdit>(window, QStringLiteral("txtListFile_%1").arg(i));
            QString caption = button->text();
            // The '&' only marks the access key and is not drawn, so it is left out of the
            // measured width.
            caption.remove(QLatin1Char('&'));
            const int captionWidth = button->fontMetrics().horizontalAdvance(caption);
            // The button must be at least 12 px wider than its caption, whatever the dpi.
            QVERIFY2(button->width() >= captionWidth + 12,
                qPrintable(
                    QStringLiteral("%1: %2 for a caption of %3").arg(caption).arg(button->width()).arg(captionWidth)));
            QVERIFY(button->x() >= 0);
            // The button's right edge must end left of its text box's left edge.
            QVERIFY(button->geometry().right() < box->x());
        }
    }

    // The remove list's phase has its own caption and moves the bar; the address list's phase starts again from
    // the designed caption and an empty bar. Each state is taken as the window's thread handles its next event (a
    // report or a frame). The window takes the running values once a frame, so how often the bar moves during the
    // phase depends on how many frames it spans: only the order is held to.
    void removeListPhaseShowsItsCaptionAndMovesTheBar()
    {
        // 200000 lines make the remove list's phase long enough for the watch to catch states
        // during it.
        TempDir dir;
        std::string removeList;
        for (int i = 0; i < 200000; ++i)
            removeList += "user" + std::to_string(i) + "@example.com\r\n";
        ScriptedPlatform platform;
        frmRemove window(platform);
        fill(window, "txtListFile_0", q(dir.write("list.txt", "a@x\r\nuser5@example.com\r\n")));
        fill(window, "txtListFile_1", q(dir.write("remove.txt", removeList)));
        fill(window, "txtListFile_2", q(dir.file("new.txt")));

        // One sample: panel 0's caption with panel 2's percent.
        struct State
        {
            QString caption;
            double percent;
        };
        QList<State> states;
        // Filtering the whole application sees every queued call (MetaCall) and timer event. The
        // state is taken before the event is handled, and returning false lets the event through
        // unchanged.
        struct Watch : QObject
        {
            std::function<void()> take;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::MetaCall || event->type() == QEvent::Timer)
                    take();
                return false;
            }
        } watch;
        watch.take = [&] { states.append({ panel(window, 0)->caption(), panel(window, 2)->percent() }); };
        // The filter is removed as soon as click returns, so the checks below read a finished run.
        QCoreApplication::instance()->installEventFilter(&watch);
        click(window, "Command2_0");
        QCoreApplication::instance()->removeEventFilter(&watch);

        // The third caption is the time, which varies, so it is compared with itself.
        QCOMPARE(captions(window), QStringList({ "Removed:  1", "New Address:  1", captions(window)[2] }));
        QList<double> phase;
        qsizetype removing = -1;
        // Percents are collected while the caption reads "Reading remove list .....". removing
        // marks the first "Removing ....." state after that phase.
        for (qsizetype i = 0; i < states.size(); ++i) {
            if (states[i].caption == QLatin1String("Reading remove list ....."))
                phase.append(states[i].percent);
            else if (states[i].caption == QLatin1String("Removing .....") && !phase.isEmpty() && removing < 0)
                removing = i;
        }
        QVERIFY(!phase.isEmpty());
        // Within the phase the bar only moves forward.
        QVERIFY(std::is_sorted(phase.begin(), phase.end()));
        QVERIFY(removing > 0);
        // The address list's phase starts from a reset bar.
        QCOMPARE(states[removing].percent, 0.0);
        // Once Removing shows, the reading caption never returns.
        for (qsizetype i = removing; i < states.size(); ++i)
            QCOMPARE(states[i].caption, QStringLiteral("Removing ....."));
    }

    void runShowsCountsTimeAndWritesTheNewList()
    {
        TempDir dir;
        // With the designed rule a list address goes when it occurs within a remove entry: "b@y"
        // lies in "xb@y". The line b@y, "c@z" gives two addresses: b@y is removed and c@z is
        // written without quotes. The empty line writes nothing, and B@Y stays since case counts.
        const auto list = dir.write("list.txt", "a@x\r\nb@y, \"c@z\"\r\n\r\nB@Y\r\n");
        const auto removeList = dir.write("remove.txt", "xb@y\r\n");
        ScriptedPlatform platform;
        platform.setClock(QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)), 3725); // 1 h 2 min 5 s
        frmRemove window(platform);
        fill(window, "txtListFile_0", q(list));
        fill(window, "txtListFile_1", q(removeList));
        fill(window, "txtListFile_2", q(dir.file("new.txt")));
        click(window, "Command2_0");

        QVERIFY(platform.boxes().isEmpty());
        // Removed 1 (b@y), written 3 (a@x, c@z, B@Y), and 3725 s shown as 02:05.
        QCOMPARE(captions(window), QStringList({ "Removed:  1", "New Address:  3", "Time: 02:05" }));
        QCOMPARE(readFile(dir.file("new.txt")), "a@x\r\nc@z\r\nB@Y\r\n");
        QCOMPARE(panel(window, 2)->barStyle(), 0);
        QCOMPARE(panel(window, 2)->percent(), 0.0);
        // The pointer changes twice, true then false, around the run.
        QCOMPARE(platform.pointerChanges(), QList<bool>({ true, false }));
        QVERIFY(!enabled(window, "Command2_0"));
        QCOMPARE(readFile(list), "a@x\r\nb@y, \"c@z\"\r\n\r\nB@Y\r\n");
    }

    void boxesChangeTheRuleOfARun_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<QString>("expected");
        QTest::newRow("designed") << false << false << "Aron@Debian.org\r\n";
        QTest::newRow("whole addresses") << true << false << "ron@debian.org\r\nAron@Debian.org\r\n";
        QTest::newRow("ignore case") << false << true << "";
        QTest::newRow("both") << true << true << "ron@debian.org\r\n";
    }

    void boxesChangeTheRuleOfARun()
    {
        QFETCH(bool, whole);
        QFETCH(bool, ignoreCase);
        QFETCH(QString, expected);
        TempDir dir;
        ScriptedPlatform platform;
        frmRemove window(platform);
        fill(window, "txtListFile_0",
            q(dir.write("list.txt", "ron@debian.org\r\naron@debian.org\r\nAron@Debian.org\r\n")));
        fill(window, "txtListFile_1", q(dir.write("remove.txt", "aron@debian.org\r\n")));
        fill(window, "txtListFile_2", q(dir.file("new.txt")));
        click(window, "Command2_0");
        // In the designed row no box is clicked, so Start stays disabled and new.txt keeps the
        // first run's result.
        QVERIFY(!enabled(window, "Command2_0"));
        // A change of either box brings Start back, as a path change does.
        if (whole)
            click(window, "chkWholeAddress");
        // Clicking a box re-enables Start, and the second run rewrites new.txt under the new rule.
        if (ignoreCase)
            click(window, "chkIgnoreCase");
        QCOMPARE(enabled(window, "Command2_0"), whole || ignoreCase);
        if (whole || ignoreCase)
            click(window, "Command2_0");
        QVERIFY(platform.boxes().isEmpty());
        QCOMPARE(QString::fromStdString(readFile(dir.file("new.txt"))), expected);
    }

    void suppressionListIsNamedInTheFirstPanel()
    {
        TempDir dir;
        ScriptedPlatform platform;
        frmRemove window(platform);
        fill(window, "txtListFile_0", q(dir.write("list.txt", "Bob@Example.org\r\nalice@x.org\r\n")));
        // md5("bob@example.org")
        fill(window, "txtListFile_1", q(dir.write("remove.txt", "10ac39056a4b6f1f6804d724518ff2dc\r\n")));
        fill(window, "txtListFile_2", q(dir.file("new.txt")));
        // The first panel's caption as the window's thread handles each report of the run.
        QStringList firstCaptions;
        // Unlike the filter above, this one sits on the window only and samples at each queued
        // call delivered to it.
        struct Watch : QObject
        {
            std::function<void()> take;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::MetaCall)
                    take();
                return false;
            }
        } watch;
        watch.take = [&] { firstCaptions << panel(window, 0)->caption(); };
        window.installEventFilter(&watch);
        click(window, "Command2_0");
        window.removeEventFilter(&watch);
        QVERIFY(firstCaptions.contains(QStringLiteral("MD5 suppression list")));
        QCOMPARE(readFile(dir.file("new.txt")), "alice@x.org\r\n");
        // The final panels replace the suppression-list caption with the counts.
        QCOMPARE(captions(window), QStringList({ "Removed:  1", "New Address:  1", "Time: 00:00" }));
    }

    void emptyAddressListGivesZeroCountsAndNoPercentage()
    {
        TempDir dir;
        ScriptedPlatform platform;
        frmRemove window(platform);
        const RunAtOnce atOnce(window);
        fill(window, "txtListFile_0", q(dir.write("list.txt", "")));
        fill(window, "txtListFile_1", q(dir.write("remove.txt", "a")));
        // new.txt holds old text, so the empty result shows the run truncates it.
        fill(window, "txtListFile_2", q(dir.write("new.txt", "old content that must go")));
        click(window, "Command2_0");
        QCOMPARE(captions(window), QStringList({ "Removed:  0", "New Address:  0", "Time: 00:00" }));
        // The remove list read and indexed (its two reports reach the bar together, as the last of them), the
        // reset as the address list's phase starts, the reset at the end.
        QCOMPARE(panel(window, 2)->percentUpdates(), 1 + 1 + 1);
        // An empty address list still writes an empty new list.
        QCOMPARE(readFile(dir.file("new.txt")), "");
    }

    // The engine reports on the first item and every five hundred written (the engine's own tests hold it to
    // that); the window takes the reports of a phase together, once a frame. A run whose reports all wait for the
    // window gives the bar one value per phase, whatever the length of the list, and ends as always.
    void percentageReachesTheBarOncePerPhaseWhenTheWindowIsBusy_data()
    {
        QTest::addColumn<int>("items");
        // One address is removed, so 1199 or 39999 are written: the first item plus 500 and 1000
        // gives three reports, and the first plus 79 multiples of 500 gives eighty.
        QTest::newRow("1200 items, three reports") << 1200;
        QTest::newRow("40000 items, eighty reports") << 40000;
    }
    void percentageReachesTheBarOncePerPhaseWhenTheWindowIsBusy()
    {
        QFETCH(int, items);
        TempDir dir;
        std::string list;
        for (int i = 0; i < items; ++i)
            list += "user" + std::to_string(i) + "@example.com\r\n";
        ScriptedPlatform platform;
        frmRemove window(platform);
        const RunAtOnce atOnce(window);
        fill(window, "txtListFile_0", q(dir.write("list.txt", list)));
        fill(window, "txtListFile_1", q(dir.write("remove.txt", "user7@example.com\r\n")));
        fill(window, "txtListFile_2", q(dir.file("new.txt")));
        click(window, "Command2_0");
        // The remove list indexed, the reset as the address list's phase starts, the last value of that phase, the
        // reset at the end.
        QCOMPARE(panel(window, 2)->percentUpdates(), 1 + 1 + 1 + 1);
        // Four updates whatever the list length, and the bar ends reset.
        QCOMPARE(panel(window, 2)->percent(), 0.0);
        QCOMPARE(panel(window, 2)->barStyle(), 0);
        QCOMPARE(captions(window),
            QStringList({ "Removed:  1", "New Address:  " + QString::number(items - 1), "Time: 00:00" }));
    }

    void startComesBackOnlyWhenAPathBoxChanges()
    {
        TempDir dir;
        ScriptedPlatform platform;
        frmRemove window(platform);
        fill(window, "txtListFile_0", q(dir.write("list.txt", "a\r\n")));
        fill(window, "txtListFile_1", q(dir.write("remove.txt", "")));
        fill(window, "txtListFile_2", q(dir.file("new.txt")));
        click(window, "Command2_0");
        QVERIFY(!enabled(window, "Command2_0"));
        platform.answerFile("");
        // A cancelled chooser leaves the path box, and so Start, unchanged.
        click(window, "Command1_2"); // a cancelled chooser changes nothing
        QVERIFY(!enabled(window, "Command2_0"));
        fill(window, "txtListFile_2", q(dir.file("other.txt")));
        // Filling the box with another path is a change and brings Start back.
        QVERIFY(enabled(window, "Command2_0"));
    }

    void runFailureShowsTheErrorAndKeepsThePanels()
    {
        TempDir dir;
        ScriptedPlatform platform;
        frmRemove window(platform);
        fill(window, "txtListFile_0", q(dir.write("list.txt", "a\r\n")));
        fill(window, "txtListFile_1", q(dir.write("remove.txt", "")));
        // An empty new-list path gets past the check and fails only when the run opens it.
        fill(window, "txtListFile_2", "");
        click(window, "Command2_0");
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, QStringLiteral("(no file name): No such file or directory"));
        QCOMPARE(platform.boxes()[0].style, 48);
        // Run failures use the title "Remove"; check failures use "Remove File".
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Remove"));
        // The panels keep the running state: the Removing caption, empty counts and the bar style
        // set during the run.
        QCOMPARE(captions(window), QStringList({ "Removing .....", "", "" }));
        QCOMPARE(panel(window, 2)->barStyle(), 1);
        // The pointer is restored after a failure as after success.
        QCOMPARE(platform.pointerChanges(), QList<bool>({ true, false }));
        QVERIFY(!enabled(window, "Command2_0"));
    }

    void fullDiskFailsAfterWhatFitted()
    {
        TempDir dir;
        ScriptedPlatform platform;
        frmRemove window(platform);
        fill(window, "txtListFile_0", q(dir.write("list.txt", "a\r\n")));
        fill(window, "txtListFile_1", q(dir.write("remove.txt", "")));
        // /dev/full opens but refuses every write with "No space left on device".
        fill(window, "txtListFile_2", "/dev/full");
        click(window, "Command2_0");
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, QStringLiteral("/dev/full: No space left on device"));
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Remove"));
    }

    void inputThatVanishesAfterTheCheckFailsTheRun()
    {
        TempDir dir;
        const QString gone = q(dir.file("gone.txt"));
        ScriptedPlatform platform;
        platform.setExisting(gone, true); // the lookup still saw it
        frmRemove window(platform);
        fill(window, "txtListFile_0", gone);
        fill(window, "txtListFile_1", q(dir.write("remove.txt", "")));
        fill(window, "txtListFile_2", q(dir.file("new.txt")));
        click(window, "Command2_0");
        QCOMPARE(platform.boxes().size(), 1);
        // The run's open fails and reports the path with the system text.
        QCOMPARE(platform.boxes()[0].text, gone + ": No such file or directory");
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Remove"));
        QCOMPARE(platform.pointerChanges(), QList<bool>({ true, false }));
    }

    void newListThatIsAnInputIsRefusedBeforeAnythingIsOpened()
    {
        TempDir dir;
        const auto list = dir.write("list.txt", "a\r\nb\r\n");
        ScriptedPlatform platform;
        frmRemove window(platform);
        fill(window, "txtListFile_0", q(list));
        fill(window, "txtListFile_1", q(dir.write("remove.txt", "")));
        fill(window, "txtListFile_2", q(list));
        click(window, "Command2_0");
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, "The output file is the same file as one of the input files:\r" + q(list));
        QCOMPARE(platform.boxes()[0].style, 48);
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Remove File"));
        QVERIFY(enabled(window, "Command2_0"));
        // The refusal comes before any file is opened, so the list keeps its bytes and Start stays
        // enabled.
        QCOMPARE(readFile(list), "a\r\nb\r\n");
    }
};

QTEST_MAIN(TestFrmRemove)
#include "tst_frmRemove.moc"
