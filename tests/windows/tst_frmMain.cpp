// SPDX-License-Identifier: MIT
#include "WindowTest.h"

#include "platform/ScriptedPlatform.h"
#include "shell/frmMain.h"
#include "support/TempDir.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

using namespace quillmark;
using namespace quillmark::test;

// TestFrmMain checks the main window, each test building its own ScriptedPlatform and frmMain.
// That way scripted answers, recorded boxes and opened documents never carry from one test into
// the next.
class TestFrmMain : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, and before each data row of a data-driven test, so every
    // test starts under failOnScriptWarnings.
    void init() { failOnScriptWarnings(); }
    // Runs after each test function, so stopModalWatches is called before the next test begins.
    void cleanup() { stopModalWatches(); }

    // Menu bar captions are compared in order, then each menu's items with separators written as
    // "-", so a moved separator fails as a changed caption would.
    void menusAsDesigned()
    {
        ScriptedPlatform platform;
        frmMain window(platform);
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmark"));
        QStringList titles;
        for (QAction* menu : window.menuBar()->actions())
            titles << menu->text();
        // The ampersand marks the access-key letter, so it is part of each expected caption.
        QCOMPARE(titles, QStringList({ "&File", "&Utility", "&Help" }));
        auto captions = [](QMenu* menu) {
            QStringList texts;
            for (QAction* item : menu->actions())
                texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
            return texts;
        };
        QCOMPARE(captions(window.mnuFile), QStringList({ "&Exit" }));
        QCOMPARE(captions(window.mnuUtility),
            QStringList({ "&Remove", "&Merge", "S&plit", "&Extract", "&Sort and De-duplicate", "-",
                "Misce&llaneous Retrieve", "Statis&tics" }));
        QCOMPARE(captions(window.mnuHelp), QStringList({ "&Contents", "-", "&About Quillmark" }));
        // The item arrays count separators: the Utility separator is index 5, so Miscellaneous
        // Retrieve is index 6 and its object name carries that 6.
        QCOMPARE(window.mnuUtilityItems[6]->objectName(), QStringLiteral("mnuUtilityItems_6"));
        // Contents uses the platform's standard help key sequence rather than a fixed key.
        QCOMPARE(window.mnuHelpItems[0]->shortcut(), QKeySequence(QKeySequence::HelpContents));
    }

    void placedAtTheTopCentredAndFixedWidth()
    {
        ScriptedPlatform platform;
        // At 96 dpi a pixel is 15 twips, so 6030 twips is 402 px wide and 1350 twips is 90 px
        // down.
        platform.setScreen({ 1024, 768 }, 96);
        frmMain window(platform);
        QCOMPARE(window.width(), 402); // 6030 twips
        QCOMPARE(window.y(), 90); // 1350 twips from the top of the screen
        // Centred across the 1024 px screen: (1024 - 402) / 2 = 311.
        QCOMPARE(window.x(), (1024 - 402) / 2);
        // Equal minimum and maximum sizes leave the user no way to resize the window.
        QCOMPARE(window.minimumSize(), window.maximumSize());
    }

    void helpContentsOpensTheHelpBesideTheProgram()
    {
        ScriptedPlatform platform;
        // A folder name with a space shows the path reaches the opener whole; the help file is
        // qmk.html directly inside the program folder.
        platform.setProgramFolder("/opt/qm dir");
        frmMain window(platform);
        window.mnuHelpItems[0]->trigger();
        QCOMPARE(platform.openedDocuments(), QStringList({ "/opt/qm dir/qmk.html" }));
        // A successful open shows no box.
        QVERIFY(platform.boxes().isEmpty());
    }

    // Nothing to maximise: the window asks for a title, its menu, minimise and close, and no more.
    void noMaximiseButton()
    {
        ScriptedPlatform platform;
        frmMain window(platform);
        const Qt::WindowFlags flags = window.windowFlags();
        // CustomizeWindowHint turns off the default title-bar hints, so only the hints set
        // explicitly appear; leaving out the maximise hint is what removes that button.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    }

    // F1 in a tool window or the About window, each modal over the main window, opens the help as Help, Contents
    // does; without an opener it shows the same box.
    void f1OpensTheHelpFromEveryWindow_data()
    {
        QTest::addColumn<int>("utility"); // the Utility item, or -1 for the About window
        QTest::addColumn<bool>("opens");
        // Index 5 is skipped because it is the Utility separator, which opens nothing. Each window
        // gets two rows: one where the open succeeds and one where it fails.
        const QList<QPair<const char*, int>> windows = { { "Remove", 0 }, { "Merge", 1 }, { "Split", 2 },
            { "Extract", 3 }, { "Sort", 4 }, { "Retrieve", 6 }, { "Statistics", 7 }, { "About", -1 } };
        for (const auto& [name, item] : windows) {
            QTest::addRow("%s, opened", name) << item << true;
            QTest::addRow("%s, no opener", name) << item << false;
        }
    }

    void f1OpensTheHelpFromEveryWindow()
    {
        QFETCH(int, utility);
        QFETCH(bool, opens);
        ScriptedPlatform platform;
        platform.setProgramFolder("/opt/qm dir");
        // The test then expects this same text in the box shown for the failed open.
        if (!opens)
            platform.failNextOpen("No application is available to open /opt/qm dir/qmk.html.");
        frmMain window(platform);
        window.show();
        QString pressedIn;
        QStringList openedWhileOpen;
        // The handler runs while the tool window is modal, before trigger returns. It presses F1
        // on the focused control, or on the window itself when nothing has focus, and records the
        // opened documents at that moment.
        whenModalOpens([&](QWidget& modal) {
            pressedIn = modal.windowTitle();
            QWidget* target = modal.focusWidget() ? modal.focusWidget() : &modal;
            QTest::keyClick(target, Qt::Key_F1);
            openedWhileOpen = platform.openedDocuments();
        });
        // Help item 2 is About, since item 1 is the Help menu's separator.
        if (utility < 0)
            window.mnuHelpItems[2]->trigger();
        else
            window.mnuUtilityItems[utility]->trigger();
        // A non-empty title proves a modal window opened and the handler ran.
        QVERIFY(!pressedIn.isEmpty());
        // The open is attempted in both rows; only the box shown afterwards differs.
        QCOMPARE(openedWhileOpen, QStringList({ "/opt/qm dir/qmk.html" }));
        if (opens) {
            QVERIFY(platform.boxes().isEmpty());
        } else {
            // On failure exactly one box appears, with the failure text unchanged and the program
            // name as its title.
            QCOMPARE(platform.boxes().size(), 1);
            QCOMPARE(
                platform.boxes()[0].text, QStringLiteral("No application is available to open /opt/qm dir/qmk.html."));
            QCOMPARE(platform.boxes()[0].style, 48);
            QCOMPARE(platform.boxes()[0].title, QStringLiteral("Quillmark"));
        }
    }

    // A key held down repeats: one help window, not one for each repeat; other keys and F1 with a modifier pass.
    void f1OpensTheHelpOnceAndLeavesOtherKeys()
    {
        ScriptedPlatform platform;
        frmMain window(platform);
        window.show();
        whenModalOpens([&](QWidget& modal) {
            QTest::keyClick(&modal, Qt::Key_F2);
            QTest::keyClick(&modal, Qt::Key_F1, Qt::ShiftModifier);
            // keyPress, then a KeyPress flagged as autorepeat, then keyRelease imitates holding F1
            // down. The F2 and Shift+F1 clicks before it must open nothing, so the count of one
            // comes from the held F1 alone.
            QTest::keyPress(&modal, Qt::Key_F1);
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(&modal, &repeat);
            QTest::keyRelease(&modal, Qt::Key_F1);
        });
        // Utility item 2 is Split.
        window.mnuUtilityItems[2]->trigger();
        // No program folder is set here, so only the number of opens is checked.
        QCOMPARE(platform.openedDocuments().size(), 1);
    }

    void helpFailureShowsTheSystemText()
    {
        ScriptedPlatform platform;
        frmMain window(platform);
        // The failure is scripted after construction but before the trigger, so it applies to the
        // Contents open.
        platform.failNextOpen("/opt/quillmark/bin/qmk.html: No such file or directory");
        window.mnuHelpItems[0]->trigger();
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, QStringLiteral("/opt/quillmark/bin/qmk.html: No such file or directory"));
        QCOMPARE(platform.boxes()[0].style, 48);
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Quillmark"));
        // The window stays enabled after the error box.
        QVERIFY(window.isEnabled());
    }

    void rootFolderGivesADoubledSeparator()
    {
        ScriptedPlatform platform;
        platform.setProgramFolder("/");
        frmMain window(platform);
        // The help path joins folder and file name with a slash even when the folder already ends
        // in one, so "/" gives "//qmk.html".
        QCOMPARE(window.helpPath(), QStringLiteral("//qmk.html"));
    }

    void exitDeletesTheSortWorkFilesIgnoringFailures()
    {
        TempDir dir;
        ScriptedPlatform platform;
        frmMain window(platform);
        // The work-file paths are set by hand as a Sort run would set them: merglist.tmp exists,
        // duplist.tmp never does.
        window.state().sMergeListPath = QString::fromStdString(dir.write("merglist.tmp", "a\r\n"));
        window.state().sDupListPath = QString::fromStdString(dir.file("duplist.tmp")); // never written
        const auto bystander = dir.write("list.txt", "keep");
        window.show();
        // File item 0 is Exit. Deleting the absent duplist.tmp must raise no box, and list.txt in
        // the same folder must survive.
        window.mnuFileItems[0]->trigger();
        // Exit leaves the window hidden.
        QVERIFY(!window.isVisible());
        QVERIFY(!QFile::exists(window.state().sMergeListPath));
        QCOMPARE(readFile(bystander), "keep");
        QVERIFY(platform.boxes().isEmpty());
    }

    // The Sort window opened from the menu reports its work files; the main window deletes them at the end.
    void exitDeletesTheWorkFilesOfASortRunFromTheMenu()
    {
        TempDir dir;
        const QString input = QString::fromStdString(dir.write("a.txt", "b\r\na\r\n"));
        ScriptedPlatform platform;
        frmMain window(platform);
        window.show();
        whenModalOpens([&](QWidget& sort) {
            // Inside the Sort window, the queued path answers the chooser that Command1_1 opens,
            // the sort-file box names sorted.txt, and Command2_0 starts the run.
            platform.answerFile(input);
            click(sort, "Command1_1");
            fill(sort, "txtSortFile", QString::fromStdString(dir.file("sorted.txt")));
            click(sort, "Command2_0");
        });
        window.mnuUtilityItems[4]->trigger();
        // The input "b\r\na\r\n" comes out sorted as "a\r\nb\r\n".
        QCOMPARE(readFile(dir.file("sorted.txt")), "a\r\nb\r\n");
        // The run records both work-file paths, in the input's folder, in the main window's state.
        QCOMPARE(window.state().sMergeListPath, QString::fromStdString(dir.file("merglist.tmp")));
        QCOMPARE(window.state().sDupListPath, QString::fromStdString(dir.file("duplist.tmp")));
        QVERIFY(QFile::exists(window.state().sMergeListPath));
        // Exit deletes both work files but leaves the sorted output as it was.
        window.mnuFileItems[0]->trigger();
        QVERIFY(!QFile::exists(window.state().sMergeListPath));
        QVERIFY(!QFile::exists(window.state().sDupListPath));
        QCOMPARE(readFile(dir.file("sorted.txt")), "a\r\nb\r\n");
        QVERIFY(platform.boxes().isEmpty());
    }

    void exitWithoutASortRunShowsNothing()
    {
        ScriptedPlatform platform;
        frmMain window(platform);
        window.show();
        // close() returns true only when the close is accepted.
        QVERIFY(window.close());
        QVERIFY(platform.boxes().isEmpty());
    }

    void separatorDoesNothing()
    {
        ScriptedPlatform platform;
        frmMain window(platform);
        // Item 5 is the separator; triggering it must leave no modal widget up.
        window.mnuUtilityItems[5]->trigger();
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void everyUtilityItemOpensItsWindowModally_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("title");
        QTest::newRow("Remove") << 0 << "Remove Address";
        QTest::newRow("Merge") << 1 << "Merge Address";
        QTest::newRow("Split") << 2 << "Split Address List";
        // The trailing space is part of the Extract window's expected title.
        QTest::newRow("Extract") << 3 << "Extract Address ";
        QTest::newRow("Sort") << 4 << "Sort and De-duplicate Addresses";
        QTest::newRow("Retrieve") << 6 << "Retrieve Email Address";
        QTest::newRow("Statistics") << 7 << "List Statistics";
    }

    void everyUtilityItemOpensItsWindowModally()
    {
        QFETCH(int, item);
        QFETCH(QString, title);
        ScriptedPlatform platform;
        frmMain window(platform);
        window.show();
        QVERIFY(window.mnuUtilityItems[item]->isEnabled());
        QString seen;
        bool modal = false;
        whenModalOpens([&](QWidget& tool) {
            seen = tool.windowTitle();
            // Modal alone is not enough: the tool must also be parented to the main window.
            modal = tool.isModal() && tool.parentWidget() == &window;
        });
        window.mnuUtilityItems[item]->trigger();
        QCOMPARE(seen, title);
        QVERIFY(modal);
        // Once trigger returns, no modal widget remains.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void removeOpensModallyAndFreshEachTime()
    {
        ScriptedPlatform platform;
        frmMain window(platform);
        window.show();
        QString firstTitle;
        whenModalOpens([&](QWidget& tool) {
            firstTitle = tool.windowTitle();
            // Text typed into the first Remove window must be gone on the second open, which shows
            // each trigger builds a fresh window.
            fill(tool, "txtListFile_0", "typed");
            // While the tool is up, either the main window is inactive or the tool is the active
            // modal widget.
            QVERIFY(!window.isActiveWindow() || QApplication::activeModalWidget() == &tool);
        });
        window.mnuUtilityItems[0]->trigger();
        QCOMPARE(firstTitle, QStringLiteral("Remove Address"));
        // The "unset" value tells an empty box apart from a handler that never ran.
        QString secondText = "unset";
        whenModalOpens([&](QWidget& tool) { secondText = text(tool, "txtListFile_0"); });
        window.mnuUtilityItems[0]->trigger();
        QCOMPARE(secondText, QString());
    }
};

QTEST_MAIN(TestFrmMain)
#include "tst_frmMain.moc"
