// SPDX-License-Identifier: MIT
// Files dropped on the path boxes and file lists of every window, and the folder each file chooser opens in.
#include "WindowTest.h"

#include "platform/ScriptedPlatform.h"
#include "retrieve/frmRetrieve.h"
#include "support/TempDir.h"
#include "tools/frmExtract.h"
#include "tools/frmMerge.h"
#include "tools/frmRemove.h"
#include "tools/frmSort.h"
#include "tools/frmSplit.h"
#include "tools/frmStatistics.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace quillmark;
using namespace quillmark::test;

namespace {

WindowFactory windowNamed(const QString& name)
{
    static const QMap<QString, WindowFactory> windows { { "Remove", windowFactory<frmRemove>() },
        { "Merge", windowFactory<frmMerge>() }, { "Extract", windowFactory<frmExtract>() },
        { "Sort", windowFactory<frmSort>() }, { "Split", windowFactory<frmSplit>() },
        { "Statistics", windowFactory<frmStatistics>() }, { "Retrieve", windowFactory<frmRetrieve>() } };
    return windows.value(name);
}

// Drags urls over target (a list's viewport gets the events) and drops them there. Returns whether the target
// accepted the drop: the pointer would have shown that it may drop there, and it did.
bool dropOn(QWidget& window, const QString& target, const QList<QUrl>& urls)
{
    QWidget* receiver = control<QWidget>(window, target);
    if (auto* list = qobject_cast<QAbstractScrollArea*>(receiver))
        receiver = list->viewport();
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &drop);
    return drop.isAccepted();
}

QList<QUrl> files(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

// What a path box or a file list holds.
QStringList contents(QWidget& window, const QString& target)
{
    if (auto* list = window.findChild<QListWidget*>(target)) {
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->item(i)->text();
        return entries;
    }
    return { text(window, target) };
}

// The enabled state of every control of the window, by name.
QMap<QString, bool> enabledStates(QWidget& window)
{
    QMap<QString, bool> states;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->objectName().isEmpty())
            states.insert(widget->objectName(), widget->isEnabled());
    }
    return states;
}

} // namespace

class TestFileDrops : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnScriptWarnings(); }

    // Each path box and file list with the button it stands for, the button that button brings back (if any),
    // and the number of files dropped.
    void targets_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("files");
        for (int i = 0; i < 3; ++i)
            QTest::addRow("Remove box %d", i) << "Remove" << QStringLiteral("txtListFile_%1").arg(i)
                                              << QStringLiteral("Command1_%1").arg(i) << "Command2_0" << 1;
        QTest::newRow("Merge box") << "Merge"
                                   << "txtMergeFile"
                                   << "Command1_0"
                                   << "Command2_0" << 1;
        // Merge's Add leaves Start as it is.
        QTest::newRow("Merge list") << "Merge"
                                    << "lstMergeFiles"
                                    << "Command1_1"
                                    << "" << 3;
        QTest::newRow("Extract box") << "Extract"
                                     << "txtExtractFile"
                                     << "Command1_0"
                                     << "Command2_0" << 1;
        QTest::newRow("Extract list") << "Extract"
                                      << "lstExtractFiles"
                                      << "Command1_1"
                                      << "Command2_0" << 3;
        QTest::newRow("Sort box") << "Sort"
                                  << "txtSortFile"
                                  << "Command1_0"
                                  << "Command2_0" << 1;
        QTest::newRow("Sort list") << "Sort"
                                   << "lstSortFiles"
                                   << "Command1_1"
                                   << "Command2_0" << 3;
        QTest::newRow("Split box") << "Split"
                                   << "txtInputFile"
                                   << "Command1_0"
                                   << "Command1_1" << 1;
        for (int i = 0; i < 3; ++i)
            QTest::addRow("Statistics box %d", i) << "Statistics" << QStringLiteral("txtOutput_%1").arg(i)
                                                  << QStringLiteral("cmdBrowse_%1").arg(i) << "Command2_0" << 1;
        QTest::newRow("Statistics list") << "Statistics"
                                         << "lstStatFiles"
                                         << "Command1_0"
                                         << "Command2_0" << 3;
        QTest::newRow("Retrieve input") << "Retrieve"
                                        << "txtInputFile"
                                        << "Command1_0"
                                        << "Command2_0" << 1;
        QTest::newRow("Retrieve output") << "Retrieve"
                                         << "txtOutputFile"
                                         << "Command1_1"
                                         << "Command2_0" << 1;
    }

    // A drop does what the button does with the same files chosen one after the other: the same contents, in drop
    // order, and the same controls enabled (Start, a list's Remove, Retrieve's View). No chooser opens.
    void dropDoesWhatTheButtonDoes_data() { targets_data(); }
    void dropDoesWhatTheButtonDoes()
    {
        QFETCH(QString, window);
        QFETCH(QString, target);
        QFETCH(QString, button);
        QFETCH(QString, start);
        QFETCH(int, files);
        TempDir dir;
        QStringList paths;
        for (const char* name : { "b.txt", "a.txt", "c.txt" })
            paths << q(dir.write(name, "x@y.org\r\n"));
        paths = paths.mid(0, files);

        // Start disabled, as after a run, so that bringing it back shows.
        const auto disableStart = [&start](QWidget& shown) {
            control<QWidget>(shown, start.isEmpty() ? QStringLiteral("Command2_0") : start)->setEnabled(false);
        };
        ScriptedPlatform dropping;
        const auto dropped = windowNamed(window)(dropping);
        disableStart(*dropped);
        QVERIFY(dropOn(*dropped, target, ::files(paths)));
        QVERIFY(dropping.choosers().isEmpty());
        QVERIFY(dropping.boxes().isEmpty());
        QCOMPARE(contents(*dropped, target), paths);

        ScriptedPlatform choosing;
        const auto chosen = windowNamed(window)(choosing);
        disableStart(*chosen);
        for (const QString& path : paths) {
            choosing.answerFile(path);
            click(*chosen, button);
        }
        QCOMPARE(contents(*dropped, target), contents(*chosen, target));
        QCOMPARE(enabledStates(*dropped), enabledStates(*chosen));
        if (!start.isEmpty())
            QVERIFY(enabled(*dropped, start));
    }

    // A path box takes one file: a drop of two is not taken at all.
    void pathBoxRefusesSeveralFiles()
    {
        TempDir dir;
        ScriptedPlatform platform;
        frmRemove window(platform);
        fill(window, "txtListFile_0", "kept.txt");
        QVERIFY(!dropOn(window, "txtListFile_0", files({ q(dir.write("a", "")), q(dir.write("b", "")) })));
        QCOMPARE(text(window, "txtListFile_0"), QStringLiteral("kept.txt"));
        QVERIFY(platform.boxes().isEmpty());
    }

    // Dragged text without files is left to the box, which takes it as typed text.
    void pathBoxStillTakesDraggedText()
    {
        ScriptedPlatform platform;
        frmRemove window(platform);
        QMimeData data;
        data.setText(QStringLiteral("typed.txt"));
        QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(control<QWidget>(window, "txtListFile_0"), &enter);
        QVERIFY(enter.isAccepted());
    }

    // A folder, a file that is not there or a URL of another machine is refused with the box of the window's path
    // check, and the whole drop is dropped: nothing is filled or added, even beside a good file. @ stands for the
    // refused path.
    void refusals_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("title");
        QTest::newRow("Remove") << "Remove"
                                << "txtListFile_1"
                                << "Invalid path or file name ." << 48 << "Remove File";
        QTest::newRow("Merge list") << "Merge"
                                    << "lstMergeFiles"
                                    << "Invalid path or file name for: \r@" << 48 << "Remove File";
        QTest::newRow("Merge box") << "Merge"
                                   << "txtMergeFile"
                                   << "Invalid path or file name for: \r@" << 48 << "Remove File";
        QTest::newRow("Extract") << "Extract"
                                 << "lstExtractFiles"
                                 << "Invalid path or file name for: \r@" << 48 << "Remove File";
        QTest::newRow("Sort") << "Sort"
                              << "lstSortFiles"
                              << "Invalid path or file name for: \r@" << 48 << "Sorting";
        QTest::newRow("Split") << "Split"
                               << "txtInputFile"
                               << "Invalid path or file name for: \r@" << 48 << "Remove File";
        QTest::newRow("Statistics") << "Statistics"
                                    << "lstStatFiles"
                                    << "Invalid path or file name for: \r@" << 48 << "List Statistics";
        QTest::newRow("Retrieve input") << "Retrieve"
                                        << "txtInputFile"
                                        << "Invalid path or filename for input file." << 0 << "Quillmark";
        QTest::newRow("Retrieve output") << "Retrieve"
                                         << "txtOutputFile"
                                         << "Invalid path or filename for output file." << 0 << "Quillmark";
    }

    void refusals()
    {
        QFETCH(QString, window);
        QFETCH(QString, target);
        QFETCH(QString, message);
        QFETCH(int, style);
        QFETCH(QString, title);
        TempDir dir;
        const QString good = q(dir.write("good.txt", "x@y.org\r\n"));
        const QString folder = q(dir.path());
        const QUrl remote(QStringLiteral("https://example.com/list.txt"));
        const bool list = target.startsWith("lst");
        const QList<QPair<QList<QUrl>, QString>> drops {
            { files({ folder }), folder },
            { { remote }, remote.toString() },
            { files({ q(dir.file("gone.txt")) }), q(dir.file("gone.txt")) },
        };
        for (const auto& [urls, refused] : drops) {
            ScriptedPlatform platform;
            const auto shown = windowNamed(window)(platform);
            const QStringList before = contents(*shown, target);
            // A list gets the good file first: the refusal still takes nothing from the drop.
            QVERIFY(dropOn(*shown, target, list ? files({ good }) + urls : urls));
            QCOMPARE(contents(*shown, target), before);
            QCOMPARE(platform.boxes().size(), 1);
            QCOMPARE(platform.boxes()[0].text, QString(message).replace("@", refused));
            QCOMPARE(platform.boxes()[0].style, style);
            QCOMPARE(platform.boxes()[0].title, title);
            QVERIFY(platform.choosers().isEmpty());
        }
    }

    // The chooser opens in the folder of the path its box holds (relative paths from the working directory);
    // with an empty box, or for a list, in the folder of the last file chosen in this run; before any, where the
    // dialog likes (""). A cancel changes nothing, and every window of the run shares the memory.
    void chooserStartsWhereTheUserWas()
    {
        TempDir dir;
        ScriptedPlatform platform;
        platform.setCurrentDirectory(q(dir.path()), nullptr);
        frmRemove remove(platform);
        const auto startOf = [&platform](int chooser) { return platform.choosers().at(chooser).startFolder; };

        platform.answerFile({});
        click(remove, "Command1_0");
        QCOMPARE(startOf(0), QString());

        fill(remove, "txtListFile_1", "/srv/lists/remove.txt");
        platform.answerFile("/home/ann/lists/remove.txt");
        click(remove, "Command1_1");
        QCOMPARE(startOf(1), QStringLiteral("/srv/lists"));

        // The box that now holds nothing: the last file chosen.
        platform.answerFile({});
        click(remove, "Command1_2");
        QCOMPARE(startOf(2), QStringLiteral("/home/ann/lists"));

        fill(remove, "txtListFile_2", "out/new.txt");
        platform.answerFile({});
        click(remove, "Command1_2");
        QCOMPARE(startOf(3), q(dir.path()) + "/out");

        // Another window of the same run, and a list's Add.
        frmMerge merge(platform);
        platform.answerFile({});
        click(merge, "Command1_1");
        QCOMPARE(startOf(4), QStringLiteral("/home/ann/lists"));

        // A dropped file is not a choice made in the chooser.
        QVERIFY(dropOn(merge, "lstMergeFiles", files({ q(dir.write("dropped.txt", "")) })));
        platform.answerFile({});
        click(merge, "Command1_0");
        QCOMPARE(startOf(5), QStringLiteral("/home/ann/lists"));
    }

    // Retrieve's boxes follow the same rule.
    void retrieveChooserStartsInItsBoxsFolder()
    {
        ScriptedPlatform platform;
        frmRetrieve window(platform);
        fill(window, "txtInputFile", "/data/mail/inbox.mbx");
        fill(window, "txtOutputFile", "/data/out/found.txt");
        platform.answerFile({});
        click(window, "Command1_0");
        platform.answerFile({});
        click(window, "Command1_1");
        QCOMPARE(platform.choosers().at(0).startFolder, QStringLiteral("/data/mail"));
        QCOMPARE(platform.choosers().at(1).startFolder, QStringLiteral("/data/out"));
    }
};

QTEST_MAIN(TestFileDrops)
#include "tst_fileDrops.moc"
