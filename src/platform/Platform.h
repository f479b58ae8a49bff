// SPDX-License-Identifier: MIT
#pragma once

#include "core/check.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace quillmark {

// The two parts of a message box's style code: its buttons and its icon.
constexpr int boxButtons(int style)
{
    return style & 0x07;
}
constexpr int boxIcon(int style)
{
    return style & 0x70;
}

// Everything the windows need from the window system, the file system, the clock and the desktop.
// QtPlatform is the real one; ScriptedPlatform answers from queues and records every call, for tests.
class Platform
{
public:
    virtual ~Platform() = default;

    // A modal message box. style: its buttons (core::kOkOnly, kOkCancel, kYesNoCancel, kYesNo) plus its icon
    // (core::kCritical, kQuestion, kExclamation, kInformation). A CR in text breaks the line. Returns the button
    // pressed as a core::BoxAnswer.
    virtual int messageBox(QWidget* parent, const QString& text, int style, const QString& title) = 0;

    // The modal file chooser: filters are "description|pattern" pairs as the windows give them, filterIndex
    // the 1-based entry preselected. dialogType is the open dialog's code, 1, the one dialog the windows show
    // (any name may be typed in it). startFolder is the folder it opens in ("": wherever it likes). Returns the
    // full path, or "" when the user cancelled.
    virtual QString chooseFile(
        QWidget* parent, const QStringList& filters, int filterIndex, int dialogType, const QString& startFolder)
        = 0;

    // The folder of the last file chosen in this run of the program ("" before the first), kept in memory only.
    QString lastChosenFolder() const { return m_lastChosenFolder; }
    void rememberChosenFile(const QString& path);

    // The application-wide busy pointer, and the pointer over one window. BusyPointer sets and resets them.
    virtual void setBusyPointer(bool busy) = 0;
    virtual void setWindowBusy(QWidget* window, bool busy) = 0;

    // The local date and time.
    virtual QDateTime now() = 0;

    // Opens a file in the desktop's default application for it. On failure returns false with a description.
    virtual bool openDocument(const QString& path, QString* error) = 0;

    // The windows' path check: the path names an existing ordinary file.
    virtual bool isExistingFile(const QString& path) = 0;

    // The folder of the running program, as the system reports it; the user's documents folder.
    virtual QString programFolder() = 0;
    virtual QString documentsFolder() = 0;

    // The screen's size in pixels and its logical dots per inch (for twips).
    virtual QSize screenSize() = 0;
    virtual double logicalDpiX() = 0;
    virtual double logicalDpiY() = 0;

    // The process's working directory.
    virtual QString currentDirectory() = 0;
    virtual bool setCurrentDirectory(const QString& path, QString* error) = 0;

private:
    QString m_lastChosenFolder;
};

// The busy pointer for as long as the guard lives: the application-wide one, or only the given window's. It goes
// back to normal when the guard ends, on every path out of the scope, or earlier at release().
class BusyPointer
{
public:
    explicit BusyPointer(Platform& platform, QWidget* window = nullptr)
        : m_platform(&platform)
        , m_window(window)
    {
        set(true);
    }
    ~BusyPointer() { release(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

    // The normal pointer from here on; the guard does nothing more.
    void release()
    {
        if (!m_platform)
            return;
        set(false);
        m_platform = nullptr;
    }

private:
    void set(bool busy)
    {
        if (m_window)
            m_platform->setWindowBusy(m_window, busy);
        else
            m_platform->setBusyPointer(busy);
    }

    Platform* m_platform;
    QWidget* m_window;
};

} // namespace quillmark
