// SPDX-License-Identifier: MIT
#pragma once

#include "tools/frmSort.h"

#include <QFile>
#include <QString>

namespace quillmark {

// What the program keeps program-wide: the Sort tool's two work files, deleted when the program ends.
struct ProgramState
{
    QString sMergeListPath;
    QString sDupListPath;

    // Keeps the work files of every Start of window from here on. The state must outlive the window.
    void follow(frmSort& window)
    {
        QObject::connect(&window, &frmSort::workFilesSet, [this](const QString& mergeList, const QString& dupList) {
            sMergeListPath = mergeList;
            sDupListPath = dupList;
        });
    }

    // Deletes the work files. Failures are of no interest here: an empty path, a file the sorter never wrote, one
    // already gone.
    void removeWorkFiles() const
    {
        for (const QString& path : { sMergeListPath, sDupListPath }) {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    }
};

} // namespace quillmark
