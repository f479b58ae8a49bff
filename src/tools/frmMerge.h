// SPDX-License-Identifier: MIT
#pragma once

#include "tools/ToolWindow.h"

#include <array>

namespace quillmark {

// The Merge tool: several list files joined byte for byte, in list order, into one output file.
class frmMerge : public ToolWindow
{
    Q_OBJECT
public:
    explicit frmMerge(Platform& platform, QWidget* parent = nullptr);

    // Shows the first problem with the list and returns true; false when the run may start.
    bool InvalidFile();
    void StartMerge();

    QLabel* Label1 = nullptr;
    QLineEdit* txtMergeFile = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* lstMergeFiles = nullptr;
    std::array<QPushButton*, 3> Command1 {};
    std::array<QPushButton*, 2> Command2 {};
    StatusPanel* SSPanel1 = nullptr;

protected:
    core::CheckFailure dropRefusal(const QWidget* target, const QString& path) const override;
};

} // namespace quillmark
