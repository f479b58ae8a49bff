// SPDX-License-Identifier: MIT
#pragma once

#include "tools/ToolWindow.h"

#include <array>

class QTableWidget;

namespace quillmark::core {
struct StatisticsResult;
}

namespace quillmark {

// List Statistics: the figures of one or more lists (items, empty, valid, invalid, distinct, duplicates) and the
// table of their top domains, with optional report, valid and invalid files.
class frmStatistics : public ToolWindow
{
    Q_OBJECT
public:
    explicit frmStatistics(Platform& platform, QWidget* parent = nullptr);

    // How many domains the table shows at most.
    static constexpr int kTopDomains = 20;

    // Shows the first problem with the lists and outputs and returns true; false when the run may start.
    bool InvalidFile();
    void StartStatistics();
    // The table as text, a heading and one line per row (count, share, domain, tab-separated), put on the
    // clipboard.
    void CopyTable();
    // The figures under the buttons, on two lines so that ten-digit figures still fit the window's width.
    static QString summaryText(const core::StatisticsResult& result);

    QLabel* Label1 = nullptr;
    QListWidget* lstStatFiles = nullptr;
    std::array<QLabel*, 3> lblOutput {};
    std::array<QLineEdit*, 3> txtOutput {}; // the report, the valid list, the invalid list
    std::array<QPushButton*, 3> cmdBrowse {};
    std::array<QPushButton*, 2> Command1 {}; // Add, Remove
    std::array<QPushButton*, 3> Command2 {}; // Start, Close, Copy
    QLabel* lblSummary = nullptr;
    QTableWidget* tblDomains = nullptr;
    std::array<StatusPanel*, 2> SSPanel1 {};

protected:
    core::CheckFailure dropRefusal(const QWidget* target, const QString& path) const override;
};

} // namespace quillmark
