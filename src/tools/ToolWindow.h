// SPDX-License-Identifier: MIT
#pragma once

#include "core/check.h"
#include "core/error.h"
#include "core/files.h"
#include "core/progress.h"
#include "core/split.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDialog>
#include <QEventLoop>
#include <QFont>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The controls every tool window declares.
class QLabel;
class QLineEdit;
class QListWidget;
class QMimeData;
class QPushButton;

namespace quillmark {

class CommonDialog;
class Platform;
class StatusPanel;

// The face the windows were laid out for: the application's sans-serif face at 8.25 points.
QFont designFont();

// How a control makes a caption show whole where the face at hand is wider than the one the layout was made for.
enum class CaptionFit {
    // The box grows as far as the caption needs, from the place its kind of control keeps: a label keeps its
    // top-left corner, a check box or option button its left edge and middle line, a command button its middle.
    Grow,
    // The box keeps its designed size (something stands next to it, or it runs past the window's edge) and the
    // face narrows instead: stretch 87, then 75. For labels and status panels.
    Narrow,
};

// The one way every window fits a caption: a control's text, or a status panel's caption as it stands.
void fitCaption(QWidget* control, CaptionFit fit);
// fitCaption for every label of window.
void fitLabels(QWidget& window, CaptionFit fit);
// A frame grows to the right to hold what grew inside it.
void growToHold(QWidget* frame);

// The paths of a file list's entries, in list order, as the engine takes them.
std::vector<std::string> listPaths(const QListWidget* list);

// An engine's parameters that name a list of inputs and an output: from a file list and an output path.
template <class Params> Params listParams(const QListWidget* list, const QString& output)
{
    Params params;
    params.inputs = listPaths(list);
    params.outputPath = pathBytes(output);
    return params;
}

// The frame every tool window shares: a fixed-size modal window laid out in twips, centred when it loads, with a
// file dialog CommonDialog1, status panels, the check and error boxes, the elapsed-time clock, and runs that
// execute on a worker thread while the window repaints. During a run every control but Close is disabled, so input
// made then is dropped rather than acted on later; Close, the title bar's close button and Escape ask whether to
// stop the run instead of closing the window.
class ToolWindow : public QDialog
{
    Q_OBJECT
public:
    ToolWindow(Platform& platform, QWidget* parent, const QString& title, int clientWidth, int clientHeight);

    // True while a run executes; closing the window then asks whether to stop the run instead.
    bool running() const { return m_running; }

    // A seam for tests. beforeJob runs on the worker before the engine, with the run's stop token; whileRunning
    // runs once on the window's thread while the run is in progress (queued when the run begins); afterJob runs on
    // the worker once the engine has returned, before its last values are posted to the window.
    struct RunHooks
    {
        std::function<void(std::stop_token)> beforeJob;
        std::function<void()> whileRunning;
        std::function<void()> afterJob;
    };
    void setRunHooks(RunHooks hooks) { m_hooks = std::move(hooks); }

protected:
    Platform& platform() { return m_platform; }

    // Controls placed at twips (left, top, width, height) with their designed name as objectName.
    QPushButton* makeButton(const QString& name, const QString& caption, int left, int top, int width, int height);
    QLineEdit* makeTextBox(const QString& name, int left, int top, int width, int height);
    QListWidget* makeListBox(const QString& name, int left, int top, int width, int height);
    QLabel* makeLabel(const QString& name, const QString& caption, int left, int top, int width, int height);
    StatusPanel* makePanel(const QString& name, int left, int top, int width, int height);
    void place(QWidget* control, int left, int top, int width, int height);
    // control (made in its parent) with its designed name as objectName, placed at twips in its parent.
    template <class Control>
    Control* placed(Control* control, const QString& name, int left, int top, int width, int height)
    {
        control->setObjectName(name);
        place(control, left, top, width, height);
        return control;
    }
    // The tab order, first to last.
    void setTabOrder(const QList<QWidget*>& order);

    // The file chooser of every file button (the window's CommonDialog1): the chosen path, "" when cancelled. It
    // opens in the folder of the path box holds when box is given and holds a path; otherwise in the folder of the
    // last file chosen in this run of the program. During a drop it returns the dropped file without showing.
    QString chooseFile(const QLineEdit* box = nullptr);
    // Drops: files dropped on target (a path box or a file list) are taken as if button's chooser had given them,
    // one after the other in drop order, so the box is filled or the list grows and the same controls are enabled
    // as by the button. A path box takes one file. A folder, anything that is not an existing file, or a URL of
    // another machine refuses the whole drop with the box of the window's path check (dropRefusal).
    void acceptFileDrops(QWidget* target, QPushButton* button);
    // The path check's box that refuses path dropped on target: the one Start's check shows for a folder.
    virtual core::CheckFailure dropRefusal(const QWidget* target, const QString& path) const = 0;

    // Accessible names and descriptions. describe gives a control its own; nameAfter names control after the label
    // beside it (which becomes its buddy). describeControls, the last step of every window's constructor, names
    // the rest from what they show: buttons, check boxes and option buttons after their captions, frames after
    // their titles, a path box after the button that fills it ("Address List File path"), panels "Status".
    static void describe(QWidget* control, const QString& name, const QString& description = {});
    static void nameAfter(QLabel* label, QWidget* control);
    void describeControls();
    // The file buttons of Merge, Extract, Sort and Split. Browse puts the chosen path in box; a cancel empties it.
    // Add appends the chosen file to list and enables remove, which starts disabled. Remove takes the selected
    // entry off list, leaves none selected or current and disables itself; a click on an entry enables it again.
    // Where start is given, each of them enables it, even when cancelled.
    void connectBrowse(QPushButton* browse, QLineEdit* box, QPushButton* start = nullptr);
    void connectAdd(QPushButton* add, QListWidget* list, QPushButton* remove, QPushButton* start = nullptr);
    void connectRemoveSelected(QPushButton* remove, QListWidget* list, QPushButton* start = nullptr);
    // All three, for the output box and the file list of Merge and Extract.
    struct FileButtons
    {
        QPushButton* browse;
        QLineEdit* output;
        QPushButton* add;
        QListWidget* list;
        QPushButton* remove;
    };
    void connectFileButtons(const FileButtons& buttons, QPushButton* start = nullptr);
    // Start runs the window's check, and when it passes disables itself (until something brings it back) and runs.
    void connectStart(QPushButton* start, const std::function<bool()>& invalid, const std::function<void()>& run);
    // Close closes the window; during a run it is the one control left enabled, and asks whether to stop the run.
    void connectClose(QPushButton* close);

    // The checks' file lookup: the path names an existing ordinary file, as the platform sees it.
    core::FileLookup fileLookup();
    // Shows a failed check's box, when there is one. Returns whether it did, so InvalidFile can return it.
    bool showCheckFailure(const std::optional<core::CheckFailure>& failure);
    // The run's error box: the system's description under the tool's error title, exclamation icon.
    void showRunError(const QString& title, const core::RunError& error);
    // A run the user stopped: panel, the one that shows the time at the end of a run, says "Stopped" (its bar, if
    // it has one, cleared). Returns whether error was a stop, so that the window shows no error box for it.
    static bool showStopped(const core::RunError& error, StatusPanel* panel);
    // The title of the box that asks whether to stop a run: the title this window's boxes carry.
    virtual QString boxTitle() const { return windowTitle(); }

    // The start of a run, for the elapsed time; elapsedText() is "nn:ss" since then.
    void takeStartTime();
    QString elapsedText();

    // Runs job on a worker thread with a context whose progress reaches ui on this thread, in order, and whose
    // stop token is set when the user answers Yes to "Stop the run?". The window repaints meanwhile; its controls
    // but Close are disabled, so input made during the run is dropped. Exceptions from the job are rethrown here.
    template <class Result>
    Result runInBackground(core::ProgressSink& ui, std::function<Result(const core::RunContext&)> job);

    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    // Alt with the access key of a button never types into a text box, whether the button is enabled or not;
    // Enter and keypad Enter press the focused button, as Space does.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A drag over or a drop on one of the drop targets; false for any other event.
    bool dragEvent(QObject* watched, QEvent* event);

    CommonDialog* CommonDialog1 = nullptr;

private:
    // How often a run's running values reach the window: once a frame.
    static constexpr int kFrameMilliseconds = 16;

    // The start and end of a run: the controls disabled and brought back, the stop source the Stop box sets.
    void beginRun(std::stop_source& stop);
    void endRun();
    // Asks "Stop the run?" and, on Yes, asks the run to stop.
    void askStop();
    void closeOrAskStop();

    Platform& m_platform;
    QDateTime m_startTime;
    bool m_running = false;
    std::stop_source* m_stop = nullptr;
    QPushButton* m_close = nullptr;
    RunHooks m_hooks;
    // The controls a run disabled, with whether each was enabled on its own before; the control that had focus.
    std::vector<std::pair<QPointer<QWidget>, bool>> m_frozen;
    QPointer<QWidget> m_focus;
    // The drop targets (a list's by its viewport, which gets the events) and the button each stands for.
    struct DropTarget
    {
        QWidget* target;
        QPushButton* button;
    };
    QHash<QObject*, DropTarget> m_dropTargets;
    // The file a drop gives the chooser in place of the user's choice.
    std::optional<QString> m_dropped;
    bool takesDrop(const QMimeData* data, const DropTarget& target) const;
    void dropFiles(const QMimeData* data, const DropTarget& target);
};

// Forwards an engine's progress from the worker thread to a sink on the window's thread. The running values (the
// percentage and the count) are coalesced: the worker only stores the latest of each, and the window takes them
// when deliver() is called, once a frame, so a run that reports after every item does not queue an update per
// item. The steps are posted in order, each behind the values reported before it, and finish() posts the last
// values behind everything else, so the window ends in exactly the state that every report delivered would leave.
class ProgressRelay : public core::ProgressSink
{
public:
    ProgressRelay(QObject* context, core::ProgressSink& target)
        : m_context(context)
        , m_target(target)
    {
    }

    void percent(double value) override;
    void count(std::int64_t value) override;
    void readingRemoveList() override;
    void readingSuppressionList(const char* digestName) override;
    void readingAddressList() override;
    void filesOpened() override;
    void inputsJoined() override;
    void inputSorted() override;
    void outputWritten() override;
    void fileWritten(const core::SplitFile& file) override;

    // On the worker, at the end of the run: the values not yet delivered, then then (on the window's thread).
    void finish(std::function<void()> then);
    // On the window's thread, once a frame: hands on the values reported since the last delivery. Does nothing
    // while a posted step is on its way, as the values it holds are older than those stored here.
    void deliver();

private:
    struct Values
    {
        std::optional<double> percent;
        std::optional<std::int64_t> count;
    };
    // Posts event to the window's thread behind the values stored so far.
    void post(std::function<void(core::ProgressSink&)> event);
    void hand(const Values& values);

    QObject* m_context;
    core::ProgressSink& m_target;
    std::mutex m_mutex;
    Values m_values;
    int m_posted = 0;
};

template <class Result>
Result ToolWindow::runInBackground(core::ProgressSink& ui, std::function<Result(const core::RunContext&)> job)
{
    ProgressRelay relay(this, ui);
    QEventLoop loop;
    // The running values reach the panels once a frame, about sixty times a second.
    QTimer frames;
    frames.setInterval(kFrameMilliseconds);
    QObject::connect(&frames, &QTimer::timeout, &loop, [&relay] { relay.deliver(); });
    std::optional<Result> result;
    std::exception_ptr failure;
    std::stop_source stop;
    const core::RunContext context(relay, stop.get_token());
    const auto work = [&] {
        try {
            if (m_hooks.beforeJob)
                m_hooks.beforeJob(context.stop);
            result.emplace(job(context));
        } catch (...) {
            failure = std::current_exception();
        }
        if (m_hooks.afterJob)
            m_hooks.afterJob();
        // Queued behind every progress call the job made, so the panels are up to date when the run returns.
        relay.finish([&loop] { loop.quit(); });
    };
    beginRun(stop);
    if (m_hooks.whileRunning)
        QMetaObject::invokeMethod(this, m_hooks.whileRunning, Qt::QueuedConnection);
    std::optional<std::thread> worker;
    try {
        worker.emplace(work);
    } catch (const std::system_error&) {
        // No thread to be had: the run goes on here, with the window still until it ends.
        work();
    }
    frames.start();
    loop.exec();
    frames.stop();
    if (worker)
        worker->join();
    endRun();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

} // namespace quillmark
