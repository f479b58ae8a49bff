// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace quillmark {

class Platform;

// A window's file dialog control (named CommonDialog1): it holds the settings that the file controller makes
// and shows the platform's chooser when its action is set.
class CommonDialog : public QObject
{
    Q_OBJECT
public:
    CommonDialog(Platform& platform, QWidget* window);

    bool CancelError = false;
    QString filename;
    // Description and pattern pairs, all separated by vertical bars.
    QString Filter;
    int FilterIndex = 1;
    // The folder the dialog opens in; when empty, the folder of the last file chosen in this run of the program.
    QString InitDir;

    // Setting the action shows the dialog; the windows' one action is 1, the open dialog. Returns false when the
    // user cancelled and CancelError is set; filename then stays as it was. A chosen file is remembered (in memory
    // only) as the last one chosen.
    bool setAction(int nType);

private:
    Platform& m_platform;
    QWidget* m_window;
};

} // namespace quillmark
