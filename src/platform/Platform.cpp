// SPDX-License-Identifier: MIT
#include "platform/Platform.h"

#include <QFileInfo>

namespace quillmark {

void Platform::rememberChosenFile(const QString& path)
{
    // An empty path, as a cancelled chooser returns, leaves the remembered folder as it was.
    if (!path.isEmpty())
        m_lastChosenFolder = QFileInfo(path).absolutePath();
}

} // namespace quillmark
