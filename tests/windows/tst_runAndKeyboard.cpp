// SPDX-License-Identifier: MIT
// What every tool window and the Retrieve window do with input during a run (dropped; Close, Escape and the title
// bar's close button ask whether to stop) and with the keyboard (access keys of disabled buttons, Enter on a
// button, arrow keys in a file list, Escape).
#include "WindowTest.h"

#include "core/check.h"
#include "platform/ScriptedPlatform.h"
#include "retrieve/frmRetrieve.h"
#include "support/TempDir.h"
#include "tools/StatusPanel.h"
#include "tools/frmExtract.h"
#include "tools/frmMerge.h"
#include "tools/frmRemove.h"
#include "tools/frmSort.h"
#include "tools/frmSplit.h"

#include <QFile>
#include <QMap>
#include <QtTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// A window filled in for a run that succeeds, in a folder of its own.
using MakeWindow = std::function<std::unique_ptr<ToolWindow>(ScriptedPlatform&, const TempDir&)>;

struct WindowCase
{
    MakeWindow make;
    QString start;
    QString close;
    QString boxTitle;
    // The panel that shows the time at the end of a run, and what it says then (the clock stands still).
    QString timePanel;
    QString doneCaption;
    // A path box, a file button (it opens the chooser) and the file a run writes (in the folder).
    QString pathBox;
    QString fileButton;
    QString output;
    // The file list and its Remove button, where the window has them.
    QString list;
    QString remove;
};

constexpr std::string_view kList = "a@x.com\r\nb@y.org\r\n";

void addFile(ScriptedPlatform& platform, QWidget& window, const QString& add, const std::string& path)
{
    platform.answerFile(q(path));
    click(window, add);
}

QMap<QString, WindowCase> windowCases()
{
    QMap<QString, WindowCase> cases;
    cases["Remove"] = { [](ScriptedPlatform& platform, const TempDir& dir) -> std::unique_ptr<ToolWindow> {
                           auto window = std::make_unique<frmRemove>(platform);
                           fill(*window, "txtListFile_0", q(dir.write("list.txt", kList)));
                           fill(*window, "txtListFile_1", q(dir.write("remove.txt", "b@y.org\r\n")));
                           fill(*window, "txtListFile_2", q(dir.file("new.txt")));
                           return window;
                       },
        "Command2_0", "Command2_1", "Remove Address", "SSPanel1_2", "Time: 00:00", "txtListFile_2", "Command1_0",
        "new.txt", {}, {} };
    cases["Merge"] = { [](ScriptedPlatform& platform, const TempDir& dir) -> std::unique_ptr<ToolWindow> {
                          auto window = std::make_unique<frmMerge>(platform);
                          fill(*window, "txtMergeFile", q(dir.file("merged.txt")));
                          addFile(platform, *window, "Command1_1", dir.write("a.txt", kList));
                          addFile(platform, *window, "Command1_1", dir.write("b.txt", kList));
                          return window;
                      },
        "Command2_0", "Command2_1", "Merge Address", "SSPanel1", "Merge file done. Time: 00:00", "txtMergeFile",
        "Command1_0", "merged.txt", "lstMergeFiles", "Command1_2" };
    cases["Extract"] = { [](ScriptedPlatform& platform, const TempDir& dir) -> std::unique_ptr<ToolWindow> {
                            auto window = std::make_unique<frmExtract>(platform);
                            fill(*window, "txtExtractFile", q(dir.file("extracted.txt")));
                            fill(*window, "txtKeyword", ".com");
                            addFile(platform, *window, "Command1_1", dir.write("a.txt", kList));
                            addFile(platform, *window, "Command1_1", dir.write("b.txt", kList));
                            return window;
                        },
        "Command2_0", "Command2_1", "Extract Address ", "SSPanel1_0", "Extract file done. Time: 00:00",
        "txtExtractFile", "Command1_0", "extracted.txt", "lstExtractFiles", "Command1_2" };
    cases["Sort"] = { [](ScriptedPlatform& platform, const TempDir& dir) -> std::unique_ptr<ToolWindow> {
                         platform.setCurrentDirectory(q(dir.path()), nullptr);
                         auto window = std::make_unique<frmSort>(platform);
                         fill(*window, "txtSortFile", q(dir.file("sorted.txt")));
                         addFile(platform, *window, "Command1_1", dir.write("a.txt", kList));
                         addFile(platform, *window, "Command1_1", dir.write("b.txt", kList));
                         return window;
                     },
        "Command2_0", "Command2_1", "Sort and De-duplicate Addresses", "SSPanel1_0", "Sort file done. Time: 00:00",
        "txtSortFile", "Command1_0", "sorted.txt", "lstSortFiles", "Command1_2" };
    cases["Split"] = { [](ScriptedPlatform& platform, const TempDir& dir) -> std::unique_ptr<ToolWindow> {
                          platform.setProgramFolder(q(dir.path()));
                          platform.setDocumentsFolder(q(dir.path()));
                          auto window = std::make_unique<frmSplit>(platform);
                          // Enough items that the run reaches a point where it checks for a stop.
                          std::string items;
                          for (int i = 0; i < 5000; ++i)
                              items += "a" + std::to_string(i) + "@x.com\r\n";
                          fill(*window, "txtInputFile", q(dir.write("list.txt", items)));
                          return window;
                      },
        "Command1_1", "Command1_2", "Split Address List", "SSPanel1_0", "Extract file done. Time: 00:00",
        "txtInputFile", "Command1_0", "Spliter1.txt", {}, {} };
    cases["Retrieve"] = { [](ScriptedPlatform& platform, const TempDir& dir) -> std::unique_ptr<ToolWindow> {
                             auto window = std::make_unique<frmRetrieve>(platform);
                             fill(*window, "txtInputFile", q(dir.write("mail.txt", "From: a@x.com\r\n\r\nhello\r\n")));
                             fill(*window, "txtOutputFile", q(dir.file("found.txt")));
                             return window;
                         },
        "Command2_0", "Command2_1", "Quillmark", "SSPanel1_0", {}, "txtOutputFile", "Command1_0", "found.txt", {}, {} };
    return cases;
}

// Holds a run's worker before its engine until released, or until the run is asked to stop.
class Gate
{
public:
    void wait(std::stop_token stop)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, stop, [this] { return m_open; });
    }
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_open = false;
};

// Whether each named control is enabled.
QMap<QString, bool> enabledStates(QWidget& window)
{
    QMap<QString, bool> states;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->objectName().isEmpty() && !qobject_cast<QLabel*>(control) && !qobject_cast<StatusPanel*>(control))
            states[control->objectName()] = control->isEnabled();
    }
    return states;
}

// Shown and active, as a window the user works in (access keys act only in the active window).
void showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

QString panelCaption(QWidget& window, const QString& name)
{
    return control<StatusPanel>(window, name)->caption();
}

enum class StopBy { CloseButton, Escape, TitleBar };

// Asks the window to close the way a user would.
void requestClose(QWidget& window, const QString& close, StopBy by)
{
    switch (by) {
    case StopBy::CloseButton:
        QTest::mouseClick(control<QPushButton>(window, close), Qt::LeftButton);
        break;
    case StopBy::Escape:
        QTest::keyClick(&window, Qt::Key_Escape);
        break;
    case StopBy::TitleBar:
        window.close();
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(StopBy)

class TestRunAndKeyboard : public QObject
{
    Q_OBJECT

private:
    static void addWindowColumn()
    {
        QTest::addColumn<QString>("window");
        for (const QString& name : windowCases().keys())
            QTest::newRow(qPrintable(name)) << name;
    }

    // The window of a data row, shown and active, with nothing recorded yet.
    struct Shown
    {
        const WindowCase c;
        TempDir dir;
        ScriptedPlatform platform;
        const std::unique_ptr<ToolWindow> w;

        explicit Shown(const QString& window)
            : c(windowCases().value(window))
            , w(c.make(platform, dir))
        {
            showActive(*w);
            platform.clearRecords();
        }
    };

private slots:
    void init() { failOnScriptWarnings(); }

    // Clicks, access keys, typing and Enter during a run reach no disabled control and act neither then nor
    // after the run; Close, Escape, Alt+C and the title bar ask whether to stop, and No lets the run finish.
    void inputDuringARunIsDropped_data() { addWindowColumn(); }
    void inputDuringARunIsDropped()
    {
        QFETCH(QString, window);
        Shown shown(window);
        auto& [c, dir, platform, w] = shown;
        const QMap<QString, bool> before = enabledStates(*w);
        const QString path = text(*w, c.pathBox);

        Gate gate;
        QMap<QString, bool> during;
        w->setRunHooks({ [&gate](std::stop_token stop) { gate.wait(stop); },
            [&] {
                during = enabledStates(*w);
                for (QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
                    if (button->objectName() != c.close)
                        QTest::mouseClick(button, Qt::LeftButton);
                }
                // Every access key but Close's, typing and Enter, at whatever has the focus now.
                for (const Qt::Key key :
                    { Qt::Key_A, Qt::Key_B, Qt::Key_R, Qt::Key_S, Qt::Key_V, Qt::Key_I, Qt::Key_O, Qt::Key_N })
                    QTest::keyClick(w.get(), key, Qt::AltModifier);
                QTest::keyClicks(w->focusWidget(), "xyz");
                // The same, queued as the window system queues input.
                QApplication::postEvent(control<QWidget>(*w, c.pathBox),
                    new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier, QStringLiteral("a")));
                QApplication::postEvent(control<QWidget>(*w, c.fileButton),
                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
                QApplication::processEvents();
                // The five ways to close, each answered No: Close has the focus, so Enter presses it.
                for (int i = 0; i < 5; ++i)
                    platform.answerBox(core::kAnswerNo);
                requestClose(*w, c.close, StopBy::CloseButton);
                requestClose(*w, c.close, StopBy::Escape);
                requestClose(*w, c.close, StopBy::TitleBar);
                QTest::keyClick(w.get(), Qt::Key_C, Qt::AltModifier);
                QTest::keyClick(w->focusWidget(), Qt::Key_Return);
                gate.release();
            },
            {} });
        click(*w, c.start);
        QApplication::processEvents();

        QVERIFY(!during.isEmpty());
        for (auto it = during.cbegin(); it != during.cend(); ++it)
            QVERIFY2(it.value() == (it.key() == c.close), qPrintable(it.key()));
        QVERIFY(w->isVisible());
        QVERIFY(platform.choosers().isEmpty());
        QCOMPARE(text(*w, c.pathBox), path);
        QVERIFY(QFile::exists(q(dir.file(c.output.toStdString()))));
        if (!c.doneCaption.isEmpty())
            QCOMPARE(panelCaption(*w, c.timePanel), c.doneCaption);
        QVERIFY(platform.boxes().size() >= 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(platform.boxes().at(i).text, QStringLiteral("Stop the run?"));
            QCOMPARE(platform.boxes().at(i).style, core::kYesNo | core::kQuestion);
            QCOMPARE(platform.boxes().at(i).title, c.boxTitle);
        }
        // Retrieve ends every run with its own box; nothing else opened.
        QCOMPARE(platform.boxes().size(), window == "Retrieve" ? 6 : 5);
        QCOMPARE(platform.pendingAnswers(), 0);
        // Each control as it was before the run, but Start, which a run leaves disabled.
        QMap<QString, bool> expected = before;
        expected[c.start] = false;
        QCOMPARE(enabledStates(*w), expected);
    }

    // Yes to "Stop the run?" ends the run at once: "Stopped" where the time would show, no error box, no output.
    void stopEndsTheRun_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<StopBy>("by");
        const QList<StopBy> ways = { StopBy::CloseButton, StopBy::Escape, StopBy::TitleBar };
        int i = 0;
        for (const QString& name : windowCases().keys()) {
            for (const StopBy by : { ways[i % 3], ways[(i + 1) % 3] })
                QTest::addRow("%s, %d", qPrintable(name), int(by)) << name << by;
            ++i;
        }
    }
    void stopEndsTheRun()
    {
        QFETCH(QString, window);
        QFETCH(StopBy, by);
        Shown shown(window);
        auto& [c, dir, platform, w] = shown;
        const QMap<QString, bool> before = enabledStates(*w);
        const std::set<std::string> files = folderEntries(dir.path());

        bool stopSeen = false;
        Gate gate;
        w->setRunHooks({ [&](std::stop_token stop) {
                            gate.wait(stop);
                            stopSeen = stop.stop_requested();
                        },
            [&] {
                platform.answerBox(core::kAnswerYes);
                requestClose(*w, c.close, by);
                // Asked once: a second request while the run stops asks nothing.
                requestClose(*w, c.close, by);
                // Let go in any case, so that a run that was not stopped ends and fails the test.
                gate.release();
            },
            {} });
        click(*w, c.start);
        QApplication::processEvents();

        QVERIFY(stopSeen);
        QVERIFY(w->isVisible());
        QCOMPARE(panelCaption(*w, c.timePanel), QStringLiteral("Stopped"));
        QCOMPARE(control<StatusPanel>(*w, c.timePanel)->barStyle(), 0);
        if (window == "Remove")
            QCOMPARE(panelCaption(*w, "SSPanel1_0"), QString());
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes().first().text, QStringLiteral("Stop the run?"));
        QCOMPARE(platform.boxes().first().title, c.boxTitle);
        // The Sort tool's two work files stay until the program ends, as after any run; nothing else is new.
        std::set<std::string> left = folderEntries(dir.path());
        left.erase("merglist.tmp");
        left.erase("duplist.tmp");
        QCOMPARE(left, files);
        QMap<QString, bool> expected = before;
        expected[c.start] = false;
        QCOMPARE(enabledStates(*w), expected);
        // Idle again: Close closes.
        click(*w, c.close);
        QVERIFY(!w->isVisible());
    }

    // After a run Start is disabled; Alt with its access key (and any other disabled button's) in a path box
    // types nothing, enables nothing and starts nothing.
    void accessKeyOfADisabledButtonDoesNothing_data() { addWindowColumn(); }
    void accessKeyOfADisabledButtonDoesNothing()
    {
        QFETCH(QString, window);
        const WindowCase c = windowCases().value(window);
        TempDir dir;
        ScriptedPlatform platform;
        const std::unique_ptr<ToolWindow> w = c.make(platform, dir);
        showActive(*w);
        click(*w, c.start);
        platform.clearRecords();
        QVERIFY(!enabled(*w, c.start));
        const QString path = text(*w, c.pathBox);
        auto* box = control<QLineEdit>(*w, c.pathBox);
        box->setFocus();
        int pressed = 0;
        for (QPushButton* button : w->findChildren<QPushButton*>()) {
            if (button->isEnabled())
                continue;
            const QKeySequence key = QKeySequence::mnemonic(button->text());
            QVERIFY(!key.isEmpty());
            QTest::keyClick(box, key[0].key(), Qt::AltModifier);
            ++pressed;
        }
        QVERIFY(pressed > 0);
        QCOMPARE(text(*w, c.pathBox), path);
        QVERIFY(!enabled(*w, c.start));
        QVERIFY(platform.boxes().isEmpty());
        QVERIFY(platform.choosers().isEmpty());
    }

    // Enter and keypad Enter press the focused button, as Space does; Escape closes an idle window.
    void enterPressesTheFocusedButton_data() { addWindowColumn(); }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, window);
        Shown shown(window);
        auto& [c, dir, platform, w] = shown;
        for (const auto& [key, modifiers] :
            { std::pair { Qt::Key_Return, Qt::NoModifier }, std::pair { Qt::Key_Enter, Qt::KeypadModifier } }) {
            platform.answerFile({});
            auto* button = control<QPushButton>(*w, c.fileButton);
            button->setFocus();
            QTest::keyClick(button, key, modifiers);
        }
        QCOMPARE(platform.choosers().size(), 2);

        auto* close = control<QPushButton>(*w, c.close);
        close->setFocus();
        QTest::keyClick(close, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(!w->isVisible());

        const std::unique_ptr<ToolWindow> again = c.make(platform, dir);
        showActive(*again);
        QTest::keyClick(control<QWidget>(*again, c.pathBox), Qt::Key_Escape);
        QVERIFY(!again->isVisible());
    }

    // The arrow keys choose a list entry and enable Remove, as a click does.
    void arrowKeysChooseAnEntryToRemove_data()
    {
        QTest::addColumn<QString>("window");
        for (const QString name : { "Merge", "Extract", "Sort" })
            QTest::newRow(qPrintable(name)) << name;
    }
    void arrowKeysChooseAnEntryToRemove()
    {
        QFETCH(QString, window);
        Shown shown(window);
        auto& [c, dir, platform, w] = shown;
        auto* list = control<QListWidget>(*w, c.list);
        list->clearSelection();
        list->setCurrentRow(-1);
        control<QPushButton>(*w, c.remove)->setEnabled(false);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QVERIFY(enabled(*w, c.remove));
        QTest::keyClick(control<QPushButton>(*w, c.remove), Qt::Key_Space);
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), q(dir.file("a.txt")));
        QVERIFY(!enabled(*w, c.remove));
    }
};

QTEST_MAIN(TestRunAndKeyboard)
#include "tst_runAndKeyboard.moc"
