// SPDX-License-Identifier: MIT
// Every tool window held to the same faults: an output that cannot be written and an input that goes between
// the check and the run end in the window's error box with the system's text, the pointer set back, every file
// the run opened closed and nothing part-written left; what is no file (a folder, a FIFO, a device) is refused as
// a missing file is, before anything is opened; and no input ever changes.
#include "WindowTest.h"

#include "platform/ScriptedPlatform.h"
#include "retrieve/frmRetrieve.h"
#include "shell/ProgramState.h"
#include "support/Faults.h"
#include "support/TempDir.h"
#include "tools/frmExtract.h"
#include "tools/frmMerge.h"
#include "tools/frmRemove.h"
#include "tools/frmSort.h"
#include "tools/frmSplit.h"

#include <QDir>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillmark;
using namespace quillmark::test;
namespace fs = std::filesystem;

namespace {

struct Paths
{
    QString input;
    QString removeList; // Remove's second list
    QString output; // Split: the folder and base name of its numbered files
};

struct Window
{
    QString name;
    QString start; // the button that starts a run
    QString runTitle; // the title of the box for a failed run
    bool writes = true;
    enum Pointer { Application, OwnWindow, Unchanged } pointer = Application; // the pointer a run sets busy
    std::function<std::unique_ptr<QWidget>(ScriptedPlatform&)> make;
    std::function<void(QWidget&, ScriptedPlatform&, const Paths&)> nameFiles;

    // The file the run writes first and so fails on: the output, or Split's first numbered file.
    QString firstOutput(const QString& output) const { return name == "split" ? output + "1.txt" : output; }
};

void addThroughChooser(QWidget& window, ScriptedPlatform& platform, const QString& path)
{
    platform.answerFile(path);
    click(window, "Command1_1");
}

std::function<void(QWidget&, ScriptedPlatform&, const Paths&)> retrieveFiles(int option)
{
    return [option](QWidget& window, ScriptedPlatform&, const Paths& paths) {
        click(window, QStringLiteral("Option1_%1").arg(option));
        fill(window, "txtInputFile", paths.input);
        fill(window, "txtOutputFile", paths.output);
    };
}

template <class Form> std::unique_ptr<QWidget> make(ScriptedPlatform& platform)
{
    return std::make_unique<Form>(platform);
}

const QList<Window>& windows()
{
    static const QList<Window> all {
        { "remove", "Command2_0", "Remove", true, Window::Application, make<frmRemove>,
            [](QWidget& window, ScriptedPlatform&, const Paths& paths) {
                fill(window, "txtListFile_0", paths.input);
                fill(window, "txtListFile_1", paths.removeList);
                fill(window, "txtListFile_2", paths.output);
            } },
        { "merge", "Command2_0", "Merge File", true, Window::Unchanged, make<frmMerge>,
            [](QWidget& window, ScriptedPlatform& platform, const Paths& paths) {
                addThroughChooser(window, platform, paths.input);
                fill(window, "txtMergeFile", paths.output);
            } },
        { "extract", "Command2_0", "Extract File", true, Window::Application, make<frmExtract>,
            [](QWidget& window, ScriptedPlatform& platform, const Paths& paths) {
                addThroughChooser(window, platform, paths.input);
                fill(window, "txtExtractFile", paths.output);
                fill(window, "txtKeyword", "@");
            } },
        { "un-extract", "Command2_0", "Extract File", true, Window::Application, make<frmExtract>,
            [](QWidget& window, ScriptedPlatform& platform, const Paths& paths) {
                addThroughChooser(window, platform, paths.input);
                click(window, "optExtract_1");
                fill(window, "txtExtractFile", paths.output);
                fill(window, "txtKeyword", "@");
            } },
        { "split", "Command1_1", "Extract File", true, Window::Application, make<frmSplit>,
            [](QWidget& window, ScriptedPlatform& platform, const Paths& paths) {
                // The window writes into the program's folder, or the documents folder when that is no folder.
                const QString folder = q(fs::path(paths.output.toStdString()).parent_path().string());
                platform.setProgramFolder(folder);
                platform.setDocumentsFolder(folder);
                fill(window, "txtInputFile", paths.input);
                fill(window, "txtFileName", q(fs::path(paths.output.toStdString()).filename().string()));
            } },
        { "sort", "Command2_0", "Sort File", true, Window::Application, make<frmSort>,
            [](QWidget& window, ScriptedPlatform& platform, const Paths& paths) {
                addThroughChooser(window, platform, paths.input);
                fill(window, "txtSortFile", paths.output);
            } },
        { "retrieve mail", "Command2_0", "Quillmark", true, Window::OwnWindow, make<frmRetrieve>, retrieveFiles(0) },
        { "retrieve html", "Command2_0", "Quillmark", true, Window::OwnWindow, make<frmRetrieve>, retrieveFiles(1) },
        { "retrieve bracket", "Command2_0", "Quillmark", true, Window::OwnWindow, make<frmRetrieve>, retrieveFiles(2) },
        { "retrieve comma", "Command2_0", "Quillmark", true, Window::OwnWindow, make<frmRetrieve>, retrieveFiles(3) },
        { "count", "Command2_0", "Quillmark", false, Window::OwnWindow, make<frmRetrieve>, retrieveFiles(4) },
    };
    return all;
}

const Window* windowNamed(const QString& name)
{
    for (const auto& window : windows()) {
        if (window.name == name)
            return &window;
    }
    return nullptr;
}

// A list that gives every tool something to write.
const char* const kList = "From: Ann <ann@example.com>\r\nReply-To: bob@example.org\r\n"
                          "<a href=\"mailto:Carl@Example.NET\">carl</a>\r\ndave@example.net, erin@example.com\r\n"
                          "no address here\r\n";

// The pointer a run sets: busy, then back to normal (Merge keeps the normal pointer throughout).
bool pointerWentBusyAndBack(const ScriptedPlatform& platform, const Window& tool, QWidget& window)
{
    if (tool.pointer == Window::OwnWindow)
        return platform.pointerChanges().isEmpty()
            && platform.windowPointerChanges()
            == QList<QPair<QWidget*, bool>>({ { &window, true }, { &window, false } });
    const QList<bool> expected = tool.pointer == Window::Application ? QList<bool>({ true, false }) : QList<bool>();
    return platform.windowPointerChanges().isEmpty() && platform.pointerChanges() == expected;
}

// What a run in one window did: the boxes it showed, the pointer, and the descriptors it left open.
struct Run
{
    QList<ScriptedPlatform::Box> boxes;
    bool pointerBackToNormal = false;
    bool pointerUntouched = false;
    int descriptorsLeftOpen = 0;
    QStringList workFiles; // the Sort window's, kept until the program ends
};

Run runWindow(const Window& tool, const Paths& paths, const QStringList& existingAnyway = {})
{
    ScriptedPlatform platform;
    for (const QString& path : existingAnyway)
        platform.setExisting(path, true);
    auto window = tool.make(platform);
    ProgramState state;
    if (auto* sort = qobject_cast<frmSort*>(window.get()))
        state.follow(*sort);
    window->show();
    tool.nameFiles(*window, platform, paths);
    platform.clearRecords();
    const int before = openFileDescriptors();
    click(*window, tool.start);
    Run run;
    run.descriptorsLeftOpen = openFileDescriptors() - before;
    run.boxes = platform.boxes();
    run.pointerBackToNormal = pointerWentBusyAndBack(platform, tool, *window);
    run.pointerUntouched = platform.pointerChanges().isEmpty() && platform.windowPointerChanges().isEmpty();
    for (const QString& path : { state.sMergeListPath, state.sDupListPath }) {
        if (!path.isEmpty())
            run.workFiles << QFileInfo(path).fileName();
    }
    return run;
}

} // namespace

class TestWindowFaults : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnScriptWarnings(); }

    void outputThatCannotBeWrittenShowsTheSystemsText_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        for (const auto& tool : windows()) {
            if (!tool.writes)
                continue;
            for (const auto& fault : kOutputFaults)
                QTest::newRow(qPrintable(tool.name + ", " + fault.name)) << tool.name << fault.name << fault.text;
        }
    }

    void outputThatCannotBeWrittenShowsTheSystemsText()
    {
        QFETCH(QString, tool);
        QFETCH(QString, fault);
        QFETCH(QString, text);
        const Window& window = *windowNamed(tool);
        const TempDir dir;
        Paths paths { q(dir.write("list.txt", kList)), q(dir.write("remove.txt", "erin@example.com")), {} };
        paths.output = q(prepareOutputFault(outputFault(fault.toStdString()).fault, dir, paths.input.toStdString(),
            [&window](const std::string& output) { return window.firstOutput(q(output)).toStdString(); }));
        const auto before = folderEntries(dir.path());
        const auto listHash = contentHash(paths.input.toStdString());
        const auto removeHash = contentHash(paths.removeList.toStdString());

        const Run run = runWindow(window, paths);

        QCOMPARE(run.boxes.size(), 1);
        if (tool == "sort" && outputFault(fault.toStdString()).fault == OutputFault::PathThroughFile) {
            // The sort file's folder is no folder: the check refuses it before anything is opened.
            QCOMPARE(run.boxes[0].text, "Invalid path for: " + paths.output);
            QCOMPARE(run.boxes[0].title, QStringLiteral("Sorting"));
            QVERIFY(run.pointerUntouched);
        } else {
            QCOMPARE(run.boxes[0].text, window.firstOutput(paths.output) + ": " + text);
            QCOMPARE(run.boxes[0].title, window.runTitle);
            QVERIFY(run.pointerBackToNormal);
        }
        QCOMPARE(run.boxes[0].style, 48);
        QCOMPARE(run.descriptorsLeftOpen, 0);
        auto after = folderEntries(dir.path());
        for (const QString& name : run.workFiles) // deleted when the program ends, not before
            after.erase(name.toStdString());
        QCOMPARE(after, before);
        QCOMPARE(contentHash(paths.input.toStdString()), listHash);
        QCOMPARE(contentHash(paths.removeList.toStdString()), removeHash);
    }

    void inputThatGoesAfterTheCheckFailsTheRun_data()
    {
        QTest::addColumn<QString>("tool");
        for (const auto& tool : windows())
            QTest::newRow(qPrintable(tool.name)) << tool.name;
    }

    void inputThatGoesAfterTheCheckFailsTheRun()
    {
        QFETCH(QString, tool);
        const Window& window = *windowNamed(tool);
        const TempDir dir;
        const InputFaultCase& gone = inputFault(InputFault::Gone);
        const Paths paths { q(prepareInputFault(gone.fault, dir)), q(dir.write("remove.txt", "erin@example.com")),
            q(dir.file("new.txt")) };

        const Run run = runWindow(window, paths, { paths.input });

        QCOMPARE(run.boxes.size(), 1);
        QCOMPARE(run.boxes[0].text, paths.input + ": " + gone.text);
        QCOMPARE(run.boxes[0].style, 48);
        QCOMPARE(run.boxes[0].title, window.runTitle);
        QVERIFY(run.pointerBackToNormal);
        QCOMPARE(run.descriptorsLeftOpen, 0);
    }

    void whatIsNoFileIsRefusedAsAMissingFileIs_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("input"); // "folder", "fifo" or a device
        for (const auto& tool : windows()) {
            for (const auto& input : kNotFiles)
                QTest::newRow(qPrintable(tool.name + ", " + input.name)) << tool.name << QString(input.name);
        }
    }

    void whatIsNoFileIsRefusedAsAMissingFileIs()
    {
        QFETCH(QString, tool);
        QFETCH(QString, input);
        const Window& window = *windowNamed(tool);
        const TempDir dir;
        const QString odd = q(makeNotAFile(notAFile(input.toStdString()).kind, dir));
        const QString none = q(dir.file("none.txt"));
        Paths paths { none, q(dir.write("remove.txt", "erin@example.com")), q(dir.file("new.txt")) };
        const Run missing = runWindow(window, paths);
        QCOMPARE(missing.boxes.size(), 1);

        paths.input = odd;
        const Run run = runWindow(window, paths); // a FIFO that were opened would hang the run here

        QCOMPARE(run.boxes.size(), 1);
        QCOMPARE(run.boxes[0].text, QString(missing.boxes[0].text).replace(none, odd));
        QCOMPARE(run.boxes[0].style, missing.boxes[0].style);
        QCOMPARE(run.boxes[0].title, missing.boxes[0].title);
        QVERIFY(run.pointerUntouched);
        QCOMPARE(run.descriptorsLeftOpen, 0);
        QVERIFY(!fs::exists(window.firstOutput(paths.output).toStdString()));
    }
};

QTEST_MAIN(TestWindowFaults)
#include "tst_windowFaults.moc"
