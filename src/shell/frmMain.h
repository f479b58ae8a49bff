// SPDX-License-Identifier: MIT
#pragma once

#include "shell/ProgramState.h"

#include <QMainWindow>

#include <array>
#include <memory>

class QAction;
class QDialog;
class QMenu;

namespace quillmark {

class Platform;

// The window the program starts with: a title bar and the File, Utility and Help menus. Each Utility item opens
// its tool window modally; closing this window ends the program and deletes the Sort tool's work files.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmMain(Platform& platform, QWidget* parent = nullptr);

    // The help document beside the program (or in the installed data folder).
    QString helpPath();
    // Help, Contents (and F1): opens the help document in the desktop's viewer.
    void showHelpContents();

    // The Sort tool's work files of this run of the program.
    ProgramState& state() { return m_state; }

    QMenu* mnuFile = nullptr;
    QMenu* mnuUtility = nullptr;
    QMenu* mnuHelp = nullptr;
    std::array<QAction*, 1> mnuFileItems {};
    std::array<QAction*, 8> mnuUtilityItems {};
    std::array<QAction*, 3> mnuHelpItems {};

protected:
    void closeEvent(QCloseEvent* event) override;
    // F1 in any window of the program (a tool window, the About window, a box) opens the help.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The tool window of a Utility item, made afresh; none for the separator.
    std::unique_ptr<QDialog> makeUtility(int index);
    void openUtility(int index);

    Platform& m_platform;
    ProgramState m_state;
};

} // namespace quillmark
