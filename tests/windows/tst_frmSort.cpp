// SPDX-License-Identifier: MIT
#include "WindowTest.h"

#include "platform/ScriptedPlatform.h"
#include "shell/ProgramState.h"
#include "support/TempDir.h"
#include "tools/StatusPanel.h"
#include "tools/frmSort.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QtTest>

#include <filesystem>

using namespace quillmark;
using namespace quillmark::test;

// Each test drives frmSort through a ScriptedPlatform, which answers file choosers from a script
// and records message boxes, choosers, pointer changes and its own current directory. The checks
// therefore read those records rather than real dialogs or the process state.
class TestFrmSort : public QObject
{
    Q_OBJECT

private:
    // Finds a status panel by its designed name SSPanel1_<index>. The tests read panel 0 for the
    // progress or done text, and panel 1 for a second caption that a finished run leaves empty.
    static StatusPanel* panel(QWidget& window, int index)
    {
        return control<StatusPanel>(window, QStringLiteral("SSPanel1_%1").arg(index));
    }
    // The box of files to sort. Because sorting is off, its rows keep the order in which they were
    // added.
    static QListWidget* list(QWidget& window) { return control<QListWidget>(window, "lstSortFiles"); }
    // Adds paths through the Add button, as a user would: each path is scripted as the answer to
    // the next file chooser, then Add is clicked. An empty path stands for a cancelled chooser,
    // which adds no row.
    static void addFiles(frmSort& window, ScriptedPlatform& platform, const QStringList& paths)
    {
        for (const QString& path : paths) {
            platform.answerFile(path);
            click(window, "Command1_1");
        }
    }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    // The process working directory when each test starts. Runs may move only the scripted
    // platform's directory, so several tests compare against this value.
    QString m_startDirectory;

private slots:
    // QtTest calls this before each test. Any script warning then fails the test, and the working
    // directory is noted afresh.
    void init()
    {
        failOnScriptWarnings();
        m_startDirectory = QDir::currentPath();
    }

    // Checks the designed captions, sizes, positions, starting states and tab order of the window.
    void designedControls()
    {
        ScriptedPlatform platform;
        frmSort window(platform);
        QCOMPARE(window.windowTitle(), QStringLiteral("Sort and De-duplicate Addresses"));
        // 6690 x 3675 twips at 96 dpi, grown by 360 twips for the box below the designed controls.
        QCOMPARE(window.size(), QSize(446, 245 + 24));
        auto* ignoreCase = control<QCheckBox>(window, "chkIgnoreCase");
        QCOMPARE(ignoreCase->text(), QStringLiteral("Ignore letter case"));
        QVERIFY(!ignoreCase->isChecked());
        // The ignore-case box must lie wholly below panel 1 and still inside the window, in the
        // strip that the extra height provides.
        QVERIFY(ignoreCase->geometry().top() > panel(window, 1)->geometry().bottom());
        QVERIFY(window.rect().contains(ignoreCase->geometry()));
        QCOMPARE(control<QLabel>(window, "Label1")->text(), QStringLiteral("Output sort file to:"));
        QCOMPARE(control<QLabel>(window, "Label2")->text(), QStringLiteral("Files to sort and De-duplicate"));
        const QStringList captions = { "&Browse", "&Add", "&Remove" };
        for (int i = 0; i < 3; ++i)
            QCOMPARE(control<QPushButton>(window, QStringLiteral("Command1_%1").arg(i))->text(), captions[i]);
        QCOMPARE(control<QPushButton>(window, "Command2_0")->text(), QStringLiteral("&Start"));
        QCOMPARE(control<QPushButton>(window, "Command2_1")->text(), QStringLiteral("&Close"));
        QCOMPARE(control<QListWidget>(window, "lstSortFiles")->geometry(), QRect(4, 68, 365, 147));
        QCOMPARE(panel(window, 1)->geometry(), QRect(196, 228, 249, 16));
        // At start, Start is enabled and Remove is disabled, since no row is selected yet.
        QVERIFY(enabled(window, "Command2_0"));
        QVERIFY(!enabled(window, "Command1_2"));
        QVERIFY(!list(window)->isSortingEnabled());
        QCOMPARE(control<QLabel>(window, "Label1")->focusPolicy(), Qt::NoFocus);
        for (const char* name : { "Label1", "Label2" }) {
            // A label narrower than its caption cuts the caption off.
            auto* label = control<QLabel>(window, name);
            QVERIFY(label->width() >= label->sizeHint().width());
            QCOMPARE(label->pos(), name == QStringLiteral("Label1") ? QPoint(4, 8) : QPoint(4, 52));
        }
        QCOMPARE(panel(window, 0)->focusPolicy(), Qt::NoFocus);

        // The tab order as object names. The ignore-case box comes last, after both status panels.
        const QStringList order = { "Label1", "txtSortFile", "lstSortFiles", "Label2", "Command1_0", "Command1_1",
            "Command1_2", "Command2_0", "Command2_1", "SSPanel1_0", "SSPanel1_1", "chkIgnoreCase" };
        for (int i = 0; i + 1 < order.size(); ++i) {
            // The list box's own viewport follows it in the chain; the next control of the window is what counts.
            QWidget* next = control<QWidget>(window, order[i])->nextInFocusChain();
            while (next->parentWidget() != &window)
                next = next->nextInFocusChain();
            QCOMPARE(next->objectName(), order[i + 1]);
        }
    }

    // Add keeps duplicates and the order of adding, and drops cancelled answers. For example, the
    // answers b, empty, a, b give three rows: b, a, b.
    void listButtonsKeepTheOrderAddedAndDuplicates()
    {
        ScriptedPlatform platform;
        frmSort window(platform);
        addFiles(window, platform, { "/data/b.txt", "", "/data/a.txt", "/data/b.txt" });
        QCOMPARE(list(window)->count(), 3);
        QCOMPARE(list(window)->item(0)->text(), QStringLiteral("/data/b.txt"));
        QCOMPARE(list(window)->item(2)->text(), QStringLiteral("/data/b.txt"));
        QVERIFY(enabled(window, "Command1_2"));

        // Remove takes the selected entry and disables itself; a click on an entry enables it again.
        list(window)->setCurrentRow(1);
        click(window, "Command1_2");
        QCOMPARE(list(window)->count(), 2);
        // Removing row 1 (a.txt) leaves b and b, so the second b is now row 1.
        QCOMPARE(list(window)->item(1)->text(), QStringLiteral("/data/b.txt"));
        QVERIFY(!enabled(window, "Command1_2"));
        QListWidget* box = list(window);
        // A real mouse click at the centre of row 0 runs the list's own click handling, not just a
        // change of the current row.
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(0)).center());
        QVERIFY(enabled(window, "Command1_2"));

        // Browse fills the box even with a cancel, which empties it.
        platform.answerFile("/data/out.txt");
        click(window, "Command1_0");
        QCOMPARE(text(window, "txtSortFile"), QStringLiteral("/data/out.txt"));
        platform.answerFile("");
        click(window, "Command1_0");
        QCOMPARE(text(window, "txtSortFile"), QString());
        // Six choosers were shown: four from addFiles and two from Browse. Every one uses the same
        // dialog type.
        QCOMPARE(platform.choosers().size(), 6);
        for (const auto& chooser : platform.choosers())
            QCOMPARE(chooser.dialogType, 1);
    }

    // Each row gives an output path, the input paths, the one expected message and its style; @
    // becomes the temporary folder. Where two checks fail, the row shows which one is reported. A
    // missing output folder comes before an empty list. Only the second input is missing, so the
    // message names that one. merglist.tmp is a name the sort uses for its own work file.
    void checkMessages_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("style");
        QTest::newRow("missing output folder")
            << "@/no/out.txt" << QStringList { "@/a.txt" } << "Invalid path for: @/no/out.txt" << 48;
        QTest::newRow("missing folder before empty list")
            << "@/no/out.txt" << QStringList {} << "Invalid path for: @/no/out.txt" << 48;
        QTest::newRow("empty list") << "@/out.txt" << QStringList {} << "You must add the files you want to sort." << 0;
        QTest::newRow("second input missing")
            << "@/out.txt" << QStringList { "@/a.txt", "@/b.txt" } << "Invalid path or file name for: \r@/b.txt" << 48;
        QTest::newRow("folder as input") << "@/out.txt" << QStringList { "@" } << "Invalid path or file name for: \r@"
                                         << 48;
        QTest::newRow("output is an input")
            << "@/a.txt" << QStringList { "@/a.txt" }
            << "The output file is the same file as one of the input files:\r@/a.txt" << 48;
        QTest::newRow("work file as input")
            << "@/out.txt" << QStringList { "@/merglist.tmp" }
            << "A work file of the sort is one of the files to sort:\r@/merglist.tmp" << 48;
        QTest::newRow("output is a work file")
            << "@/merglist.tmp" << QStringList { "@/a.txt" }
            << "The output file cannot be a work file of the sort:\r@/merglist.tmp" << 48;
    }

    // A failed check shows exactly one box, titled Sorting, and changes nothing. Start stays
    // enabled, the pointer never changes, the platform's directory stays put, no merge list path
    // is stored, the old work file keeps its text and no output is made.
    void checkMessages()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, inputs);
        QFETCH(QString, message);
        QFETCH(int, style);
        TempDir dir;
        // a.txt is the only input that exists. merglist.tmp holds old text so the test can prove
        // that the checks never rewrite it.
        dir.write("a.txt", "a\r\n");
        dir.write("merglist.tmp", "old\r\n");
        const QString root = q(dir.path());
        ScriptedPlatform platform;
        ProgramState state;
        frmSort window(platform);
        // ProgramState follows the window so that the merge list path can be checked afterwards.
        state.follow(window);
        fill(window, "txtSortFile", QString(output).replace('@', root));
        // Rows are added directly, bypassing Add and its chooser, so that paths which do not exist
        // can be listed.
        for (QString input : inputs)
            list(window)->addItem(input.replace('@', root));
        click(window, "Command2_0");
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, message.replace('@', root));
        QCOMPARE(platform.boxes()[0].style, style);
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Sorting"));
        QVERIFY(enabled(window, "Command2_0"));
        QVERIFY(platform.pointerChanges().isEmpty());
        QCOMPARE(platform.currentDirectory(), m_startDirectory);
        QVERIFY(state.sMergeListPath.isEmpty());
        QCOMPARE(readFile(dir.file("merglist.tmp")), "old\r\n");
        QVERIFY(!exists(dir.file("out.txt")));
    }

    // Both rows run the same sort, with budget 0 ("in memory") and 64 ("spilled runs"). The
    // outputs must match exactly, and no run files may be left behind.
    void runJoinsSortsAndReportsOnlyAfterTheSorter_data()
    {
        QTest::addColumn<qulonglong>("budget");
        QTest::newRow("in memory") << qulonglong(0);
        QTest::newRow("spilled runs") << qulonglong(64);
    }

    // Worked trace: the joined text splits at \r\n, lone \r and lone \n into the lines b@x,
    // (empty), a@x, c@xd@x, b@x and b@x. The empty line is dropped. Each distinct line is written
    // once, sorted and ended by \r\n. The two extra b@x lines go to the duplicate list.
    void runJoinsSortsAndReportsOnlyAfterTheSorter()
    {
        QFETCH(qulonglong, budget);
        TempDir dir;
        std::filesystem::create_directory(dir.file("out"));
        // The first file's last line has no line end and joins the second file's first line.
        const auto first = dir.write("first.txt", "b@x\r\n\r\na@x\nc@x");
        const auto second = dir.write("second.txt", "d@x\rb@x\r\nb@x\r\n");
        ScriptedPlatform platform;
        platform.setClock(QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)), 3725); // 1 h 2 min 5 s
        ProgramState state;
        frmSort window(platform);
        state.follow(window);
        window.setMemoryBudget(budget);
        fill(window, "txtSortFile", q(dir.file("out/sorted.txt")));
        addFiles(window, platform, { q(first), q(second) });
        click(window, "Command2_0");

        QVERIFY(platform.boxes().isEmpty());
        // The clock moves 3725 s during the run, yet the caption reads 02:05, so only minutes and
        // seconds are shown.
        QCOMPARE(panel(window, 0)->caption(), QStringLiteral("Sort file done. Time: 02:05"));
        QCOMPARE(panel(window, 1)->caption(), QString());
        QCOMPARE(panel(window, 0)->barStyle(), 0);
        // The merge list is the plain join of the inputs, byte for byte. Work files go beside the
        // output, in out/.
        QCOMPARE(readFile(dir.file("out/merglist.tmp")), readFile(first) + readFile(second));
        QCOMPARE(readFile(dir.file("out/sorted.txt")), "a@x\r\nb@x\r\nc@xd@x\r\n");
        QCOMPARE(readFile(dir.file("out/duplist.tmp")), "b@x\r\nb@x\r\n");
        // Only the file name of the output is kept, without its folder.
        QCOMPARE(window.sSortFileName, QStringLiteral("sorted.txt"));
        QCOMPARE(state.sMergeListPath, q(dir.file("out/merglist.tmp")));
        QCOMPARE(state.sDupListPath, q(dir.file("out/duplist.tmp")));
        // The run moves the platform's current directory to the output folder.
        QCOMPARE(platform.currentDirectory(), q(dir.file("out")));
        QCOMPARE(QDir::currentPath(), m_startDirectory); // the scripted platform's directory is its own
        // The pointer changes once each way around the run.
        QCOMPARE(platform.pointerChanges(), QList<bool>({ true, false }));
        // After a successful run, Start stays disabled until a change brings it back.
        QVERIFY(!enabled(window, "Command2_0"));
        QCOMPARE(readFile(first), "b@x\r\n\r\na@x\nc@x");
        QVERIFY(std::distance(std::filesystem::directory_iterator(dir.file("out")),
                    std::filesystem::directory_iterator())
            == 3); // no run files left behind
    }

    // With the box clear, the sort compares exact text, so Bob@X sorts before alice@x and bob@x.
    // With the box ticked, bob@x and Bob@X count as one address. The first spelling, bob@x, is
    // kept, and Bob@X goes to the duplicate list.
    void ignoreCaseBoxKeepsTheFirstSpelling()
    {
        TempDir dir;
        const auto list = dir.write("list.txt", "bob@x\r\nBob@X\r\nalice@x\r\n");
        ScriptedPlatform platform;
        ProgramState state;
        frmSort window(platform);
        state.follow(window);
        fill(window, "txtSortFile", q(dir.file("sorted.txt")));
        addFiles(window, platform, { q(list) });
        click(window, "Command2_0");
        QCOMPARE(readFile(dir.file("sorted.txt")), "Bob@X\r\nalice@x\r\nbob@x\r\n");
        QVERIFY(!enabled(window, "Command2_0"));
        // A tick brings Start back, as a change of the files does.
        click(window, "chkIgnoreCase");
        QVERIFY(enabled(window, "Command2_0"));
        click(window, "Command2_0");
        QVERIFY(platform.boxes().isEmpty());
        QCOMPARE(readFile(dir.file("sorted.txt")), "alice@x\r\nbob@x\r\n");
        QCOMPARE(readFile(dir.file("duplist.tmp")), "Bob@X\r\n");
    }

    // An output name without a folder resolves against the platform's current directory, and the
    // work files go there as well.
    void outputWithoutFolderSortsIntoTheWorkingDirectory()
    {
        TempDir dir;
        const auto a = dir.write("a.txt", "b\r\na\r\n");
        ScriptedPlatform platform;
        QVERIFY(platform.setCurrentDirectory(q(dir.path()), nullptr));
        ProgramState state;
        frmSort window(platform);
        state.follow(window);
        fill(window, "txtSortFile", "sorted.txt");
        addFiles(window, platform, { q(a) });
        click(window, "Command2_0");
        QVERIFY(platform.boxes().isEmpty());
        QCOMPARE(readFile(dir.file("sorted.txt")), "a\r\nb\r\n");
        QCOMPARE(state.sMergeListPath, q(dir.file("merglist.tmp")));
    }

    // Work files follow the output folder of the latest run. A second folder can only be used once
    // Start is enabled again.
    void secondRunInAnotherFolderTakesOverTheWorkFiles()
    {
        TempDir first, second;
        const auto a = first.write("a.txt", "a\r\n");
        ScriptedPlatform platform;
        ProgramState state;
        frmSort window(platform);
        state.follow(window);
        addFiles(window, platform, { q(a) });
        fill(window, "txtSortFile", q(first.file("out.txt")));
        click(window, "Command2_0");
        // Typing does not enable Start again; Browse does, even when cancelled.
        fill(window, "txtSortFile", q(second.file("out.txt")));
        QVERIFY(!enabled(window, "Command2_0"));
        // Start is disabled, so this click runs nothing and the stored paths still point to the
        // first folder.
        click(window, "Command2_0");
        QCOMPARE(state.sMergeListPath, q(first.file("merglist.tmp")));
        platform.answerFile(q(second.file("out.txt")));
        click(window, "Command1_0");
        QVERIFY(enabled(window, "Command2_0"));
        click(window, "Command2_0");
        QVERIFY(platform.boxes().isEmpty());
        QCOMPARE(state.sMergeListPath, q(second.file("merglist.tmp")));
        QCOMPARE(state.sDupListPath, q(second.file("duplist.tmp")));
        QVERIFY(exists(first.file("merglist.tmp"))); // an earlier run's work files stay
        QCOMPARE(readFile(second.file("out.txt")), "a\r\n");
    }

    // Each row names a list button that must re-enable Start after a run.
    void addAndRemoveEnableStartAfterARun_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Add") << "Command1_1";
        QTest::newRow("Remove") << "Command1_2";
    }

    void addAndRemoveEnableStartAfterARun()
    {
        QFETCH(QString, button);
        TempDir dir;
        ScriptedPlatform platform;
        frmSort window(platform);
        addFiles(window, platform, { q(dir.write("a.txt", "a\r\n")) });
        fill(window, "txtSortFile", q(dir.file("out.txt")));
        click(window, "Command2_0");
        QVERIFY(!enabled(window, "Command2_0"));
        // A cancelled Add still enables Start. Remove needs a selected row to act on.
        if (button == "Command1_1")
            platform.answerFile("");
        else
            list(window)->setCurrentRow(0);
        click(window, button);
        QVERIFY(enabled(window, "Command2_0"));
    }

    // Each row fails after the checks have passed. The caption then shows the step that was
    // running: reading the inputs or writing the sort file. "@/" has an empty file name, so
    // opening it for writing meets the folder itself.
    void failuresGoToTheSortFileBoxAndNeverReportDone_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::newRow("input gone after the check") << "@/out.txt"
                                                    << "@/gone.txt"
                                                    << "@/gone.txt: No such file or directory"
                                                    << "Reading address list files .....";
        QTest::newRow("empty output name") << "@/"
                                           << "@/a.txt"
                                           << "@/: Is a directory"
                                           << "writing sort file .....";
        QTest::newRow("output is a folder") << "@/sub"
                                            << "@/a.txt"
                                            << "@/sub: Is a directory"
                                            << "writing sort file .....";
    }

    // The system's text appears in a box titled Sort File. The caption stays on the failed step
    // rather than a done text, the pointer is restored and Start stays disabled.
    void failuresGoToTheSortFileBoxAndNeverReportDone()
    {
        QFETCH(QString, output);
        QFETCH(QString, input);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        TempDir dir;
        dir.write("a.txt", "a\r\n");
        std::filesystem::create_directory(dir.file("sub"));
        const QString root = q(dir.path());
        ScriptedPlatform platform;
        platform.setExisting(root + "/gone.txt", true); // it passes the check, then it is not there
        frmSort window(platform);
        fill(window, "txtSortFile", output.replace('@', root));
        list(window)->addItem(input.replace('@', root));
        click(window, "Command2_0");
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, message.replace('@', root));
        QCOMPARE(platform.boxes()[0].style, 48);
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Sort File"));
        QCOMPARE(panel(window, 0)->caption(), caption);
        QCOMPARE(platform.pointerChanges(), QList<bool>({ true, false }));
        QVERIFY(!enabled(window, "Command2_0"));
    }

    void folderGoneBeforeSetTempFilesShowsTheSystemText()
    {
        TempDir dir;
        std::filesystem::create_directory(dir.file("sub"));
        ScriptedPlatform platform;
        ProgramState state;
        frmSort window(platform);
        state.follow(window);
        fill(window, "txtSortFile", q(dir.file("sub/out.txt")));
        std::filesystem::remove(dir.file("sub"));
        // setTempFiles is called directly, so the folder is gone even though the path was typed
        // while the folder existed. It reports failure and stores no paths.
        QVERIFY(!window.setTempFiles());
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Sort File"));
        QCOMPARE(platform.boxes()[0].style, 48);
        // The system text names the output folder, with its trailing slash.
        QVERIFY(platform.boxes()[0].text.contains(q(dir.file("sub/"))));
        QVERIFY(state.sMergeListPath.isEmpty());
        QCOMPARE(platform.currentDirectory(), m_startDirectory);
    }
};

// Builds a main that runs each private slot as a test, calling init before each one.
QTEST_MAIN(TestFrmSort)
#include "tst_frmSort.moc"
