// SPDX-License-Identifier: MIT
#include "platform/ScriptedPlatform.h"

#include "core/files.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

namespace quillmark {

// A scripted platform for tests: each call is appended to a record list, and boxes, choosers and
// open failures take their answers from the front of queues filled beforehand. The clock hands out
// its current moment and only then moves on by the step, so with a start of 9:00 and a step of 30
// the readings are 9:00, 9:00:30, 9:01. The working directory is taken from the process once,
// here, and from then on moves only inside this object.
ScriptedPlatform::ScriptedPlatform()
    : m_currentDirectory(QDir::currentPath())
{
}

void ScriptedPlatform::setClock(const QDateTime& start, int stepSeconds)
{
    m_clock = start;
    m_clockStep = stepSeconds;
}

void ScriptedPlatform::setScreen(QSize pixels, double dpi)
{
    m_screen = pixels;
    m_dpi = dpi;
}

// Only the records and the clock-reading count are emptied; queued answers, the clock's moment,
// the screen and the setExisting entries stay as they are.
void ScriptedPlatform::clearRecords()
{
    m_boxes.clear();
    m_choosers.clear();
    m_documents.clear();
    m_pointer.clear();
    m_windowPointer.clear();
    m_clockReadings = 0;
}

int ScriptedPlatform::messageBox(QWidget*, const QString& text, int style, const QString& title)
{
    m_boxes.append({ text, style, title });
    // A queued answer is returned as it is, whatever buttons the style offers; the box has already
    // been recorded.
    if (!m_boxAnswers.isEmpty())
        return m_boxAnswers.dequeue();
    const int buttons = boxButtons(style);
    if (buttons == core::kOkOnly)
        return core::kAnswerOk;
    // The warning comes only for a box that offers a choice.
    qWarning("ScriptedPlatform: no answer queued for the box \"%s\"", qPrintable(text));
    // Unanswered, the box answers as its last button does.
    return buttons == core::kOkCancel || buttons == core::kYesNoCancel ? core::kAnswerCancel : core::kAnswerNo;
}

QString ScriptedPlatform::chooseFile(
    QWidget*, const QStringList& filters, int filterIndex, int dialogType, const QString& startFolder)
{
    m_choosers.append({ filters, filterIndex, dialogType, startFolder });
    // The chooser is recorded even when it has no answer, and its empty result reads as a cancel.
    if (m_fileAnswers.isEmpty()) {
        qWarning("ScriptedPlatform: no answer queued for the file chooser");
        return {};
    }
    return m_fileAnswers.dequeue();
}

QDateTime ScriptedPlatform::now()
{
    ++m_clockReadings;
    QDateTime reading = m_clock;
    // The step is added after the reading, so the first reading is the start itself; a step of 0
    // keeps the clock still.
    m_clock = m_clock.addSecs(m_clockStep);
    return reading;
}

bool ScriptedPlatform::openDocument(const QString& path, QString* error)
{
    m_documents.append(path);
    // The path is recorded even when the opening fails; each failure is used up by one opening.
    if (!m_openFailures.isEmpty()) {
        const QString description = m_openFailures.dequeue();
        if (error)
            *error = description;
        return false;
    }
    return true;
}

bool ScriptedPlatform::isExistingFile(const QString& path)
{
    // An entry wins even when it is false, so a test can make a real file look missing.
    const auto found = m_existing.constFind(path);
    if (found != m_existing.constEnd())
        return found.value();
    return core::isExistingFile(path.toStdString());
}

QString ScriptedPlatform::currentDirectory()
{
    return m_currentDirectory;
}

bool ScriptedPlatform::setCurrentDirectory(const QString& path, QString* error)
{
    // A relative path is taken from the directory at hand, as the system takes it.
    const QString target = QDir::cleanPath(QDir(m_currentDirectory).absoluteFilePath(path));
    // The target is checked on the real file system: "docs" from "/tmp/a" becomes "/tmp/a/docs",
    // and "../b" cleans to "/tmp/b".
    if (QFileInfo(target).isDir()) {
        m_currentDirectory = target;
        return true;
    }
    // The message names the path as given, not the resolved target.
    if (error)
        *error = path + QStringLiteral(": No such file or directory");
    return false;
}

} // namespace quillmark
