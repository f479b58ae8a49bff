// SPDX-License-Identifier: MIT
#include "WindowTest.h"

#include "platform/ScriptedPlatform.h"
#include "support/TempDir.h"
#include "tools/StatusPanel.h"
#include "tools/frmSplit.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QtTest>

#include <filesystem>
#include <unistd.h>

using namespace quillmark;
using namespace quillmark::test;

// Each test drives frmSplit through a ScriptedPlatform whose program and documents folders are set
// per test. The checks read the split files, the entries in the list box and the platform's
// records.
class TestFrmSplit : public QObject
{
    Q_OBJECT

private:
    // The caption of status panel SSPanel1_<index>. Panel 0 shows the step or done text, and panel
    // 1 is empty after a run.
    static QString caption(QWidget& window, int index)
    {
        return control<StatusPanel>(window, QStringLiteral("SSPanel1_%1").arg(index))->caption();
    }
    static QStringList entries(QWidget& window) { return listTexts(window, "lstSplitFiles"); }
    // Builds one address per line, from u<from>@x.com to u<to>@x.com, each ended by \r\n. When
    // from is greater than to, the result is empty, as items(1, 0) gives for an empty input.
    static std::string items(int from, int to)
    {
        std::string text;
        for (int i = from; i <= to; ++i)
            text += "u" + std::to_string(i) + "@x.com\r\n";
        return text;
    }
    // Plain file names in the folder, sorted by name. Tests use this to prove that nothing extra
    // was written.
    static QStringList filesIn(const TempDir& dir) { return QDir(q(dir.path())).entryList(QDir::Files, QDir::Name); }

private slots:
    // Any script warning fails the test.
    void init() { failOnScriptWarnings(); }

    void designedControls()
    {
        ScriptedPlatform platform;
        frmSplit window(platform);
        QCOMPARE(window.windowTitle(), QStringLiteral("Split Address List"));
        QCOMPARE(window.size(), QSize(455, 324)); // 6825 x 4860 twips at 96 dpi
        const QStringList labels
            = { "File to be splited:", "Number Per File:", "Base Split File Name:", "Example:: ", "spliter1.txt",
                  "spliter2.txt", "spliter3.txt" };
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(control<QLabel>(window, QStringLiteral("Label1_%1").arg(i))->text(), labels[i]);
        QCOMPARE(control<QLabel>(window, "Label2")->text(), QStringLiteral("Split Output Files:"));
        auto* frame = control<QGroupBox>(window, "SSFrame1");
        QCOMPARE(frame->title(), QStringLiteral("Setting"));
        QCOMPARE(control<QLineEdit>(window, "txtNumber")->parentWidget(), frame);
        // The geometry of txtNumber is relative to the Setting frame, which is its parent.
        QCOMPARE(control<QLineEdit>(window, "txtNumber")->geometry(), QRect(125, 19, 106, 19));
        QCOMPARE(text(window, "txtNumber"), QStringLiteral("10000"));
        QCOMPARE(text(window, "txtFileName"), QStringLiteral("Spliter"));
        QCOMPARE(text(window, "txtInputFile"), QString());
        const QStringList buttons = { "Command1_0", "Command1_1", "Command1_2" };
        const QStringList texts = { "&Browse", "&Start", "&Close" };
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(control<QPushButton>(window, buttons[i])->text(), texts[i]);
        QCOMPARE(control<QPushButton>(window, "Command1_1")->geometry(), QRect(384, 148, 65, 21));
        QCOMPARE(control<StatusPanel>(window, "SSPanel1_0")->geometry(), QRect(3, 306, 305, 17));
        QVERIFY(enabled(window, "Command1_1"));
        QCOMPARE(entries(window), QStringList());

        // Every caption shows whole in the face at hand.
        for (QLabel* label : window.findChildren<QLabel*>())
            QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width(),
                qPrintable(label->objectName()));

        // Each name must be followed by the next one in the window's tab order.
        const QStringList order
            = { "txtInputFile", "lstSplitFiles", "Command1_0", "Command1_1", "Command1_2", "txtNumber", "txtFileName" };
        for (int i = 0; i + 1 < order.size(); ++i)
            QCOMPARE(nextTabStop(window, order[i]), order[i + 1]);
    }

    // The sorted list box orders the entries by their text: file 10 before file 2, the short last file by its
    // count.
    void runListsTheFilesInSortedOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QStringList>("expected"); // "count:file number"
        // With 10 items by 4, files 1 and 2 get 4 each and file 3 gets 2. The entry "2 addresses…"
        // sorts before "4 addresses…", so 2:3 comes first.
        QTest::newRow("10 by 4") << 10 << "4" << QStringList({ "2:3", "4:1", "4:2" });
        QTest::newRow("8 by 4") << 8 << "4" << QStringList({ "4:1", "4:2" });
        // With 12 files of 1, all entries start alike, so Spliter10 to Spliter12 sort before
        // Spliter2.
        QTest::newRow("12 by 1") << 12 << "1"
                                 << QStringList({ "1:1", "1:10", "1:11", "1:12", "1:2", "1:3", "1:4", "1:5", "1:6",
                                        "1:7", "1:8", "1:9" });
        // Spaces and a plus sign around the limit are accepted, giving 2. Ten files get 2 each and
        // file 11 gets 1; "1 addresses" sorts first.
        QTest::newRow("21 by 2") << 21 << " +2 "
                                 << QStringList({ "1:11", "2:1", "2:10", "2:2", "2:3", "2:4", "2:5", "2:6", "2:7",
                                        "2:8", "2:9" });
        // A limit of 0 puts every address into file 1.
        QTest::newRow("limit 0: all in file 1") << 5 << "0" << QStringList({ "5:1" });
        QTest::newRow("empty input: no file") << 0 << "4" << QStringList();
    }

    // Files go to the program folder, and each entry reads "<count> addresses to <full path>".
    // Joining Spliter1 to SpliterN in number order must give back the input exactly, and the input
    // stays unchanged.
    void runListsTheFilesInSortedOrder()
    {
        QFETCH(int, count);
        QFETCH(QString, limit);
        QFETCH(QStringList, expected);
        TempDir program;
        TempDir lists;
        const auto input = lists.write("list.txt", items(1, count));
        ScriptedPlatform platform;
        platform.setProgramFolder(q(program.path()));
        platform.setClock(QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)), 3725); // 1 h 2 min 5 s
        frmSplit window(platform);
        fill(window, "txtInputFile", q(input));
        fill(window, "txtNumber", limit);
        click(window, "Command1_1");

        QVERIFY(platform.boxes().isEmpty());
        QStringList wanted;
        for (const QString& entry : expected) {
            const QStringList parts = entry.split(':');
            wanted << parts[0] + " addresses to " + q(program.path()) + "/Spliter" + parts[1] + ".txt";
        }
        QCOMPARE(entries(window), wanted);
        QCOMPARE(filesIn(program).size(), expected.size());
        std::string joined;
        for (int i = 1; i <= expected.size(); ++i)
            joined += readFile(program.file("Spliter" + std::to_string(i) + ".txt"));
        QCOMPARE(joined, items(1, count));
        // The clock moves 3725 s, yet the caption shows 02:05, with the hour dropped.
        QCOMPARE(caption(window, 0), QStringLiteral("Extract file done. Time: 02:05"));
        QCOMPARE(caption(window, 1), QString());
        // The pointer changes once each way around the run, and Start stays disabled afterwards.
        QCOMPARE(platform.pointerChanges(), QList<bool>({ true, false }));
        QVERIFY(!enabled(window, "Command1_1"));
        QCOMPARE(readFile(input), items(1, count));
    }

    // Worked trace with a limit of 3: the comma splits the first line into a and b, with the space
    // and quotes dropped. The blank line counts as an address. File 1 thus gets a, b and the blank
    // line. The last line, c, has no line end, goes to file 2 and is written ended by \r\n. With
    // an empty base name, the files are named 1.txt and 2.txt.
    void blankLinesCommasAndAnEmptyBaseName()
    {
        TempDir program;
        TempDir lists;
        ScriptedPlatform platform;
        platform.setProgramFolder(q(program.path()));
        frmSplit window(platform);
        fill(window, "txtInputFile", q(lists.write("list.adr", "a, \"b\"\r\n\r\nc")));
        fill(window, "txtNumber", "3");
        fill(window, "txtFileName", "");
        click(window, "Command1_1");
        QCOMPARE(entries(window),
            QStringList(
                { "1 addresses to " + q(program.file("2.txt")), "3 addresses to " + q(program.file("1.txt")) }));
        QCOMPARE(readFile(program.file("1.txt")), "a\r\nb\r\n\r\n");
        QCOMPARE(readFile(program.file("2.txt")), "c\r\n");
    }

    // An installed program cannot write beside itself: the files go to the documents folder.
    void documentsFolderWhenTheProgramsFolderIsNotWritable()
    {
        TempDir documents;
        TempDir lists;
        ScriptedPlatform platform;
        platform.setProgramFolder(q(lists.path()) + "/no such folder");
        platform.setDocumentsFolder(q(documents.path()));
        frmSplit window(platform);
        // A program folder that does not exist sends the output to the documents folder.
        QCOMPARE(window.outputFolder(), q(documents.path()));
        fill(window, "txtInputFile", q(lists.write("list.txt", items(1, 3))));
        click(window, "Command1_1");
        QCOMPARE(entries(window), QStringList({ "3 addresses to " + q(documents.file("Spliter1.txt")) }));
        QCOMPARE(readFile(documents.file("Spliter1.txt")), items(1, 3));

        if (::geteuid() != 0) { // permissions do not bind the superuser
            TempDir readOnly;
            // Only read and search rights for the owner, so the folder is not writable.
            std::filesystem::permissions(
                readOnly.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            platform.setProgramFolder(q(readOnly.path()));
            QCOMPARE(window.outputFolder(), q(documents.path()));
            std::filesystem::permissions(readOnly.path(), std::filesystem::perms::owner_all);
        }
        // A writable program folder outside the system folders is used as it is.
        platform.setProgramFolder(q(lists.path()));
        QCOMPARE(window.outputFolder(), q(lists.path()));
    }

    // Matching is by whole path parts after normalising: a trailing slash and a .. step are
    // resolved, and the root counts as a system folder. /optional and /usrlocal only share leading
    // letters with /opt and /usr, so they are not system folders.
    void systemFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("system");
        QTest::newRow("/usr/bin") << "/usr/bin" << true;
        QTest::newRow("/usr/local/bin") << "/usr/local/bin" << true;
        QTest::newRow("/usr") << "/usr" << true;
        QTest::newRow("/opt") << "/opt" << true;
        QTest::newRow("below /opt") << "/opt/quillmark/bin" << true;
        QTest::newRow("/bin") << "/bin" << true;
        QTest::newRow("/sbin") << "/sbin" << true;
        QTest::newRow("/bin with a trailing slash") << "/bin/" << true;
        QTest::newRow("dots leading into /usr") << "/home/../usr/bin" << true;
        QTest::newRow("the root") << "/" << true;
        QTest::newRow("a home folder") << "/home/ann/quillmark" << false;
        QTest::newRow("only the same start") << "/optional/bin" << false;
        QTest::newRow("/usrlocal") << "/usrlocal/bin" << false;
        QTest::newRow("the temporary folder") << "/tmp/quillmark" << false;
    }

    void systemFolders()
    {
        QFETCH(QString, folder);
        QFETCH(bool, system);
        // isSystemFolder is a free function and is checked here without any window.
        QCOMPARE(isSystemFolder(folder), system);
    }

    // A folder that leads into a system folder by a link counts as that folder.
    void linkIntoASystemFolderIsASystemFolder()
    {
        TempDir dir;
        const QString link = q(dir.path()) + "/bin";
        // The link sits in an ordinary temporary folder, yet it leads into /usr/bin.
        QVERIFY(QFile::link("/usr/bin", link));
        QVERIFY(isSystemFolder(link));
        QVERIFY(!isSystemFolder(q(dir.path())));
    }

    // A program in a system folder that the user may write (the superuser may write any) never gets the files:
    // they go to the documents folder, made when the account has none, and the entries name the full path.
    void systemProgramFolderSendsTheFilesToANewDocumentsFolder()
    {
        TempDir home;
        TempDir lists;
        const QString documents = q(home.path()) + "/no documents yet/Documents";
        const QString base = QStringLiteral("QuillmarkSplitCheck");
        ScriptedPlatform platform;
        platform.setProgramFolder("/usr/bin");
        platform.setDocumentsFolder(documents);
        frmSplit window(platform);
        QCOMPARE(window.outputFolder(), documents);
        QVERIFY(!QFileInfo::exists(documents)); // only a run makes it
        fill(window, "txtInputFile", q(lists.write("list.txt", items(1, 3))));
        fill(window, "txtFileName", base);
        fill(window, "txtNumber", "2");
        click(window, "Command1_1");
        // Any file in /usr/bin with this base name would mean the run wrote beside the program.
        const QStringList leftInBin = QDir("/usr/bin").entryList({ base + "*" }, QDir::Files);
        for (const QString& name : leftInBin) // never left behind, even when this check fails
            QFile::remove("/usr/bin/" + name);
        QCOMPARE(leftInBin, QStringList());
        QVERIFY(platform.boxes().isEmpty());
        // Three addresses by 2 give files of 2 and 1, and "1 addresses" sorts first.
        QCOMPARE(entries(window),
            QStringList({ "1 addresses to " + documents + "/" + base + "2.txt",
                "2 addresses to " + documents + "/" + base + "1.txt" }));
        QCOMPARE(QDir(documents).entryList(QDir::Files, QDir::Name), QStringList({ base + "1.txt", base + "2.txt" }));
    }

    // A documents folder that cannot be made fails the run with the system's reason; nothing is written.
    void documentsFolderThatCannotBeMadeFailsTheRun()
    {
        TempDir home;
        TempDir lists;
        // A plain file named Documents stands where a folder would be needed, so Documents/Split
        // cannot be made.
        const std::string blocker = home.write("Documents", "a file where the folder would be");
        ScriptedPlatform platform;
        platform.setProgramFolder("/usr/bin");
        platform.setDocumentsFolder(q(blocker) + "/Split");
        frmSplit window(platform);
        fill(window, "txtInputFile", q(lists.write("list.txt", items(1, 3))));
        click(window, "Command1_1");
        QCOMPARE(platform.boxes().size(), 1);
        // The message starts with the folder that could not be made, followed by the system's
        // reason.
        QVERIFY2(platform.boxes()[0].text.startsWith(q(blocker) + "/Split"), qPrintable(platform.boxes()[0].text));
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Extract File"));
        QCOMPARE(entries(window), QStringList());
        QCOMPARE(readFile(blocker), "a file where the folder would be");
    }

    // Each row is a number the run must refuse. 2147483648 is one past the largest signed 32-bit
    // value, so it gets an out-of-range message rather than the whole-number one.
    void numberThatIsNoWholeNumberFailsAndKeepsTheList_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("message");
        QTest::newRow("text") << "ten"
                              << "Number Per File must be a whole number, not \"ten\".";
        QTest::newRow("fraction") << "2.5"
                                  << "Number Per File must be a whole number, not \"2.5\".";
        QTest::newRow("empty") << ""
                               << "Number Per File must be a whole number, not \"\".";
        QTest::newRow("beyond 32 bits") << "2147483648"
                                        << "Number Per File is out of range: \"2147483648\".";
    }

    // A first run with a limit of 2 fills the list with two entries. After its files are deleted,
    // a bad number must stop the second run before it writes anything, and the earlier entries
    // must still show.
    void numberThatIsNoWholeNumberFailsAndKeepsTheList()
    {
        QFETCH(QString, number);
        QFETCH(QString, message);
        TempDir program;
        TempDir lists;
        ScriptedPlatform platform;
        platform.setProgramFolder(q(program.path()));
        platform.setClock(QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)), 1);
        frmSplit window(platform);
        fill(window, "txtInputFile", q(lists.write("list.txt", items(1, 3))));
        fill(window, "txtNumber", "2");
        click(window, "Command1_1");
        const QStringList before = entries(window);
        QCOMPARE(before.size(), 2);
        QVERIFY(QFile::exists(q(program.file("Spliter2.txt"))));
        std::filesystem::remove(program.file("Spliter1.txt"));
        std::filesystem::remove(program.file("Spliter2.txt"));

        fill(window, "txtNumber", number); // brings Start back
        QVERIFY(enabled(window, "Command1_1"));
        click(window, "Command1_1");
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, message);
        QCOMPARE(platform.boxes()[0].style, 48);
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Extract File"));
        QCOMPARE(entries(window), before);
        QCOMPARE(filesIn(program), QStringList());
        // The number is refused after the reading step has begun, so the caption shows that step.
        QCOMPARE(caption(window, 0), QStringLiteral("Reading address list files ....."));
        // Each of the two runs changes the pointer once each way.
        QCOMPARE(platform.pointerChanges(), QList<bool>({ true, false, true, false }));
        QVERIFY(!enabled(window, "Command1_1"));
    }

    // @ becomes the program folder plus "/". The rows are: a missing file, the folder itself, and
    // an empty box.
    void pathCheck_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("missing") << "@missing.txt";
        QTest::newRow("a folder") << "@";
        QTest::newRow("empty box") << "";
    }

    // The path check fails before a run starts. Start stays enabled, the pointer never changes and
    // the caption stays empty.
    void pathCheck()
    {
        QFETCH(QString, input);
        TempDir program;
        ScriptedPlatform platform;
        platform.setProgramFolder(q(program.path()));
        frmSplit window(platform);
        const QString path = QString(input).replace("@", q(program.path()) + "/");
        fill(window, "txtInputFile", path);
        click(window, "Command1_1");
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, "Invalid path or file name for: \r" + path);
        QCOMPARE(platform.boxes()[0].style, 48);
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Remove File"));
        QVERIFY(enabled(window, "Command1_1"));
        QVERIFY(platform.pointerChanges().isEmpty());
        QCOMPARE(caption(window, 0), QString());
    }

    // Creating Spliter2.txt anew would cut short the very file being read.
    void inputThatTheRunCouldWriteIsRefused()
    {
        TempDir program;
        // The input is Spliter2.txt in the program folder. Splitting 30 items by 10 would write
        // Spliter1 to Spliter3, including the input itself.
        const auto input = program.write("Spliter2.txt", items(1, 30));
        ScriptedPlatform platform;
        platform.setProgramFolder(q(program.path()));
        frmSplit window(platform);
        fill(window, "txtInputFile", q(input));
        fill(window, "txtNumber", "10");
        click(window, "Command1_1");
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, "The output file is the same file as one of the input files:\r" + q(input));
        QCOMPARE(platform.boxes()[0].style, 48);
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Remove File"));
        QVERIFY(enabled(window, "Command1_1"));
        QCOMPARE(filesIn(program), QStringList({ "Spliter2.txt" }));
        QCOMPARE(readFile(input), items(1, 30));

        fill(window, "txtFileName", "part"); // another base name writes other files
        click(window, "Command1_1");
        // The second run shows no new box, and the files part1 to part3 appear as three entries.
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(entries(window).size(), 3);
        QCOMPARE(readFile(input), items(1, 30));
    }

    // Typing a new input path does not bring Start back. Changing the number or the base name
    // does, and so does Browse, even when cancelled.
    void startComesBackThroughBrowseAndTheSettings()
    {
        TempDir program;
        TempDir lists;
        ScriptedPlatform platform;
        platform.setProgramFolder(q(program.path()));
        frmSplit window(platform);
        fill(window, "txtInputFile", q(lists.write("list.txt", items(1, 3))));
        const auto runOnce = [&] {
            click(window, "Command1_1");
            QVERIFY(!enabled(window, "Command1_1"));
        };
        runOnce();
        fill(window, "txtInputFile", q(lists.write("other.txt", items(1, 3))));
        QVERIFY(!enabled(window, "Command1_1"));
        fill(window, "txtNumber", "2");
        QVERIFY(enabled(window, "Command1_1"));
        runOnce();
        fill(window, "txtFileName", "x");
        QVERIFY(enabled(window, "Command1_1"));
        runOnce();
        platform.answerFile("");
        click(window, "Command1_0");
        QCOMPARE(text(window, "txtInputFile"), QString());
        QVERIFY(enabled(window, "Command1_1"));
        // The cancelled Browse showed one chooser and cleared the input box.
        QCOMPARE(platform.choosers().size(), 1);
        QCOMPARE(platform.choosers()[0].dialogType, 1);
        QVERIFY(platform.boxes().isEmpty());
    }

    // A folder named Spliter3.txt blocks the third file of 7 items by 2. The run then leaves only
    // that folder, with no files and no hidden entries, and shows no entries.
    void runFailureLeavesTheFolderAsItWas()
    {
        TempDir program;
        TempDir lists;
        std::filesystem::create_directory(program.file("Spliter3.txt"));
        ScriptedPlatform platform;
        platform.setProgramFolder(q(program.path()));
        frmSplit window(platform);
        fill(window, "txtInputFile", q(lists.write("list.txt", items(1, 7))));
        fill(window, "txtNumber", "2");
        click(window, "Command1_1");
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, q(program.file("Spliter3.txt")) + ": Is a directory");
        QCOMPARE(platform.boxes()[0].style, 48);
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Extract File"));
        QCOMPARE(entries(window), QStringList());
        QCOMPARE(QDir(q(program.path())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({ "Spliter3.txt" }));
        QCOMPARE(caption(window, 0), QStringLiteral("Reading address list files ....."));
        QCOMPARE(platform.pointerChanges(), QList<bool>({ true, false }));
        QVERIFY(!enabled(window, "Command1_1"));

        // Earlier boxes are dropped so that the next check counts only this run's box.
        platform.clearRecords();
        fill(window, "txtFileName", "../escape"); // a base name may not leave the folder
        click(window, "Command1_1");
        QCOMPARE(platform.boxes().size(), 1);
        // The message names the joined path as it stands, without resolving the .. step.
        QCOMPARE(platform.boxes()[0].text, q(program.path()) + "/../escape1.txt: Invalid argument");
        QCOMPARE(entries(window), QStringList());
    }
};

QTEST_MAIN(TestFrmSplit)
#include "tst_frmSplit.moc"
