// SPDX-License-Identifier: MIT
#pragma once

#include "core/remove.h"
#include "tools/ToolWindow.h"

#include <array>

class QCheckBox;

namespace quillmark {

// The Remove tool: a new list of the address list's items that occur nowhere in the remove list.
class frmRemove : public ToolWindow
{
    Q_OBJECT
public:
    explicit frmRemove(Platform& platform, QWidget* parent = nullptr);

    // Shows the first path problem and returns true; false when the run may start.
    bool InvalidFile();
    void StartRemove();

    std::array<QPushButton*, 3> Command1 {};
    std::array<QLineEdit*, 3> txtListFile {};
    std::array<QPushButton*, 2> Command2 {};
    std::array<StatusPanel*, 3> SSPanel1 {};
    // Below the designed controls: the whole-address rule and ignoring letter case.
    QCheckBox* chkWholeAddress = nullptr;
    QCheckBox* chkIgnoreCase = nullptr;

protected:
    core::CheckFailure dropRefusal(const QWidget* target, const QString& path) const override;

private:
    void browse(int index);
    core::RemoveParams params() const;
};

} // namespace quillmark
