// SPDX-License-Identifier: MIT
#include "tools/frmMerge.h"

#include "core/merge.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "tools/StatusPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace quillmark {

// The controls keep their designed positions and sizes, so their numbers should change together
// with the window size given to ToolWindow.
frmMerge::frmMerge(Platform& platform, QWidget* parent)
    : ToolWindow(platform, parent, QStringLiteral("Merge Address"), 6615, 4185)
{
    Label1 = makeLabel(QStringLiteral("Label1"), QStringLiteral("Output the merge file to:"), 210, 210, 2610, 240);
    txtMergeFile = makeTextBox(QStringLiteral("txtMergeFile"), 210, 480, 5205, 285);
    Label2 = makeLabel(QStringLiteral("Label2"), QStringLiteral("The files to be merged:"), 195, 870, 2820, 240);
    lstMergeFiles = makeListBox(QStringLiteral("lstMergeFiles"), 210, 1155, 5205, 2205);
    Command1[0] = makeButton(QStringLiteral("Command1_0"), QStringLiteral("&Browse"), 5595, 465, 885, 330);
    Command1[1] = makeButton(QStringLiteral("Command1_1"), QStringLiteral("&Add"), 5610, 1140, 885, 315);
    Command1[2] = makeButton(QStringLiteral("Command1_2"), QStringLiteral("&Remove"), 5625, 1500, 870, 315);
    Command2[0] = makeButton(QStringLiteral("Command2_0"), QStringLiteral("&Start"), 4620, 3480, 915, 315);
    Command2[1] = makeButton(QStringLiteral("Command2_1"), QStringLiteral("&Close"), 5580, 3480, 915, 315);
    SSPanel1 = makePanel(QStringLiteral("SSPanel1"), 0, 3885, 6615, 270);
    // Tab order follows the control list. Focus starts in the output box, so typing begins with
    // the output path.
    setTabOrder({ txtMergeFile, lstMergeFiles, Command1[0], Command1[1], Command1[2], Command2[0], Command2[1] });
    txtMergeFile->setFocus();

    // The file buttons leave Start as it is: a change of the output box is the only way it comes back after a run.
    connectFileButtons({ Command1[0], txtMergeFile, Command1[1], lstMergeFiles, Command1[2] });
    // Any edit to the output path enables Start again, even after the same path has already been
    // run.
    connect(txtMergeFile, &QLineEdit::textChanged, this, [this] { Command2[0]->setEnabled(true); });
    // Start runs StartMerge only when InvalidFile returns false, which means the check found no
    // problem.
    connectStart(
        Command2[0], [this] { return InvalidFile(); }, [this] { StartMerge(); });
    connectClose(Command2[1]);

    nameAfter(Label1, txtMergeFile);
    nameAfter(Label2, lstMergeFiles);
    describeControls();
}

// Builds the parameters the same way StartMerge does, so the check judges exactly the inputs the
// run will use. fileLookup supplies the test for whether a file exists.
bool frmMerge::InvalidFile()
{
    return showCheckFailure(
        core::checkMerge(listParams<core::MergeParams>(lstMergeFiles, txtMergeFile->text()), fileLookup()));
}

void frmMerge::StartMerge()
{
    SSPanel1->setCaption(QStringLiteral("Merging address list ....."));
    takeStartTime();
    const auto params = listParams<core::MergeParams>(lstMergeFiles, txtMergeFile->text());
    // A plain ProgressSink with no overrides, so no panel is tied to the run's progress.
    core::ProgressSink noBar;
    // The lambda captures params by value, so the background run works on its own copy and never
    // reads the widgets.
    const core::MergeResult result = runInBackground<core::MergeResult>(
        noBar, [params](const core::RunContext& context) { return core::runMerge(params, context); });
    // If showStopped handles the error on the panel, no error box follows. Either way the done
    // caption is skipped.
    if (result.error) {
        if (!showStopped(*result.error, SSPanel1))
            showRunError(QString::fromLatin1(core::kMergeErrorTitle), *result.error);
        return;
    }
    SSPanel1->setCaption(QStringLiteral("Merge file done. Time: ") + elapsedText());
}

// Checks the dropped path as the only input, with a lookup that answers false for every name. The
// target is ignored, so every drop target gets the same rule.
core::CheckFailure frmMerge::dropRefusal(const QWidget*, const QString& path) const
{
    core::MergeParams params;
    params.inputs = { pathBytes(path) };
    return core::checkMerge(params, [](const std::string&) { return false; }).value();
}

} // namespace quillmark
