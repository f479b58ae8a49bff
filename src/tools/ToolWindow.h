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
#include <QMetaObject>
#include <QPointer>

#include <exception>
#include <functional>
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
    // runs once on the window's thread while the run is in progress (queued when the run begins).
    struct RunHooks
    {
        std::function<void(std::stop_token)> beforeJob;
        std::function<void()> whileRunning;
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

    // The file chooser of every file button (the window's CommonDialog1): the chosen path, "" when cancelled.
    QString chooseFile();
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

    CommonDialog* CommonDialog1 = nullptr;

private:
    class Relay;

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
};

// Forwards an engine's progress from the worker thread to a sink on the window's thread.
class ToolWindow::Relay : public core::ProgressSink
{
public:
    Relay(QObject* context, core::ProgressSink& target)
        : m_context(context)
        , m_target(target)
    {
    }
    void percent(double value) override
    {
        QMetaObject::invokeMethod(
            m_context, [this, value] { m_target.percent(value); }, Qt::QueuedConnection);
    }
    void count(std::int64_t value) override
    {
        QMetaObject::invokeMethod(
            m_context, [this, value] { m_target.count(value); }, Qt::QueuedConnection);
    }
    void readingRemoveList() override { post(&core::ProgressSink::readingRemoveList); }
    void readingSuppressionList(const char* digestName) override
    {
        QMetaObject::invokeMethod(
            m_context, [this, digestName] { m_target.readingSuppressionList(digestName); }, Qt::QueuedConnection);
    }
    void readingAddressList() override { post(&core::ProgressSink::readingAddressList); }
    void filesOpened() override { post(&core::ProgressSink::filesOpened); }
    void inputsJoined() override { post(&core::ProgressSink::inputsJoined); }
    void inputSorted() override { post(&core::ProgressSink::inputSorted); }
    void outputWritten() override { post(&core::ProgressSink::outputWritten); }
    void fileWritten(const core::SplitFile& file) override
    {
        QMetaObject::invokeMethod(
            m_context, [this, file] { m_target.fileWritten(file); }, Qt::QueuedConnection);
    }

private:
    void post(void (core::ProgressSink::*event)())
    {
        QMetaObject::invokeMethod(
            m_context, [this, event] { (m_target.*event)(); }, Qt::QueuedConnection);
    }

    QObject* m_context;
    core::ProgressSink& m_target;
};

template <class Result>
Result ToolWindow::runInBackground(core::ProgressSink& ui, std::function<Result(const core::RunContext&)> job)
{
    Relay relay(this, ui);
    QEventLoop loop;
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
        // Queued behind every progress call the job made, so the panels are up to date when the run returns.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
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
    loop.exec();
    if (worker)
        worker->join();
    endRun();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

} // namespace quillmark
