// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <functional>

namespace quillmark::test {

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

// Once the next modal window is open, runs action on it (then closes it unless the action did). A watch that sees
// no modal window within deadlineMs gives up with a warning, which fails the test (see failOnScriptWarnings), so it
// never acts on a later test's window.
void whenModalOpens(std::function<void(QWidget&)> action, int deadlineMs = 10000);
// Ends every watch still waiting; a test class that uses whenModalOpens calls it in its cleanup().
void stopModalWatches();

// Fails on every warning from the scripted platform (a box or chooser without a queued answer), on a control that
// is not there and on a modal window that never opened.
void failOnScriptWarnings();

} // namespace quillmark::test
