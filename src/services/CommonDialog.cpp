// SPDX-License-Identifier: MIT
#include "services/CommonDialog.h"

#include "platform/Platform.h"

#include <QStringList>
#include <QWidget>

namespace quillmark {

// Holds a window's dialog settings as the window's child under the name CommonDialog1 and turns
// them into one call on the platform's chooser.
CommonDialog::CommonDialog(Platform& platform, QWidget* window)
    : QObject(window)
    , m_platform(platform)
    , m_window(window)
{
    setObjectName(QStringLiteral("CommonDialog1"));
}

bool CommonDialog::setAction(int nType)
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts pair up two by two; an unpaired last part is dropped, so "A|*.a|B" gives only "A|*.a".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts.at(i) + QLatin1Char('|') + parts.at(i + 1);
    const QString start = InitDir.isEmpty() ? m_platform.lastChosenFolder() : InitDir;
    const QString chosen = m_platform.chooseFile(m_window, entries, FilterIndex, nType, start);
    // An empty choice is a cancel: false with CancelError set, true otherwise.
    if (chosen.isEmpty())
        return !CancelError;
    m_platform.rememberChosenFile(chosen);
    filename = chosen;
    return true;
}

} // namespace quillmark
