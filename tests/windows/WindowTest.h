// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace quillmark {
class ScriptedPlatform;
}

namespace quillmark::test {

inline QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Makes a window of its class on the scripted platform, for tests that run through several windows alike.
using WindowFactory = std::function<std::unique_ptr<QWidget>(ScriptedPlatform&)>;
template <class Window> WindowFactory windowFactory()
{
    return [](ScriptedPlatform& platform) { return std::make_unique<Window>(platform); };
}

// The control named name in window; fails the test (returns nullptr) when there is none.
template <class T> T* control(QWidget& window, const QString& name)
{
    T* found = window.findChild<T*>(name);
    if (!found)
        qWarning("no control %s", qPrintable(name));
    return found;
}

// Replaces a text box's text, as typing would (one change).
void fill(QWidget& window, const QString& name, const QString& text);
// Clicks a button with the mouse; a disabled button takes no click.
void click(QWidget& window, const QString& name);
QString text(QWidget& window, const QString& name);
bool enabled(QWidget& window, const QString& name);
// The texts of a list's entries, top to bottom.
QStringList listTexts(QWidget& window, const QString& list);
// Clicks a list's entry with the mouse (the window is shown first, so that the entry has a place).
void clickListEntry(QWidget& window, const QString& list, int row);
// The next control that Tab reaches from the named one (labels and panels take no focus).
QString nextTabStop(QWidget& window, const QString& name);

// Once the next modal window is open, runs action on it (then closes it unless the action did). A watch that sees
// no modal window within deadlineMs gives up with a warning, which fails the test (see failOnScriptWarnings), so it
// never acts on a later test's window.
void whenModalOpens(std::function<void(QWidget&)> action, int deadlineMs = 10000);
// Ends every watch still waiting; a test class that uses whenModalOpens calls it in its cleanup().
void stopModalWatches();

// Holds a tool window's thread from the start of each of its runs until the run's engine has returned, so that
// all the progress of a run waits for the window at once, as on a machine too busy to repaint during the run: the
// running values of each phase then reach the panels exactly once, however fast the machine is.
class RunAtOnce
{
public:
    template <class Window> explicit RunAtOnce(Window& window)
    {
        window.setRunHooks({ {}, [this] { waitForJob(); }, [this] { jobDone(); } });
    }

private:
    void waitForJob()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_done; });
        m_done = false;
    }
    void jobDone()
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
};

// Fails on every warning from the scripted platform (a box or chooser without a queued answer), on a control that
// is not there and on a modal window that never opened.
void failOnScriptWarnings();

} // namespace quillmark::test
