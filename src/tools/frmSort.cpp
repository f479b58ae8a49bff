// SPDX-License-Identifier: MIT
#include "tools/frmSort.h"

#include "core/files.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "tools/StatusPanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace quillmark {

namespace {
// The sorter's start shows on panel 0.
class CaptionProgress : public core::ProgressSink
{
public:
    // Only inputsJoined is overridden, so the sorter's other progress hooks leave the panel alone.
    explicit CaptionProgress(StatusPanel* panel)
        : m_panel(panel)
    {
    }
    // Replaces the "Reading address list files" caption set by StartSort once the inputs have been
    // joined.
    void inputsJoined() override { m_panel->setCaption(QStringLiteral("writing sort file .....")); }

private:
    StatusPanel* m_panel;
};
} // namespace

frmSort::frmSort(Platform& platform, QWidget* parent)
    : ToolWindow(platform, parent, QStringLiteral("Sort and De-duplicate Addresses"), 6690, 3675 + 360)
{
    Label1 = makeLabel(QStringLiteral("Label1"), QStringLiteral("Output sort file to:"), 60, 120, 1515, 195);
    txtSortFile = makeTextBox(QStringLiteral("txtSortFile"), 60, 360, 5475, 285);
    lstSortFiles = makeListBox(QStringLiteral("lstSortFiles"), 60, 1020, 5475, 2205);
    Label2 = makeLabel(QStringLiteral("Label2"), QStringLiteral("Files to sort and De-duplicate"), 60, 780, 2235, 195);
    Command1[0] = makeButton(QStringLiteral("Command1_0"), QStringLiteral("&Browse"), 5640, 360, 975, 315);
    Command1[1] = makeButton(QStringLiteral("Command1_1"), QStringLiteral("&Add"), 5640, 1020, 975, 315);
    Command1[2] = makeButton(QStringLiteral("Command1_2"), QStringLiteral("&Remove"), 5640, 1380, 975, 315);
    Command2[0] = makeButton(QStringLiteral("Command2_0"), QStringLiteral("&Start"), 5640, 2520, 975, 315);
    Command2[1] = makeButton(QStringLiteral("Command2_1"), QStringLiteral("&Close"), 5640, 2940, 975, 315);
    // Panel 0 holds every caption of a run, from reading through to the done time.
    SSPanel1[0] = makePanel(QStringLiteral("SSPanel1_0"), 0, 3420, 2895, 240);
    SSPanel1[1] = makePanel(QStringLiteral("SSPanel1_1"), 2940, 3420, 3735, 240);
    // The designed label widths were measured for a narrower font than the desktop's; nothing stands to the right
    // of either label, so each grows to show its whole caption.
    fitLabels(*this, CaptionFit::Grow);
    // The designed order; the labels keep their places in it but take no focus.
    // The box below the designed window, which grows by its room (360 twips).
    chkIgnoreCase = placed(new QCheckBox(QStringLiteral("Ignore letter case"), this), QStringLiteral("chkIgnoreCase"),
        60, 3735, 3000, 255);
    fitCaption(chkIgnoreCase, CaptionFit::Grow);
    setTabOrder({ Label1, txtSortFile, lstSortFiles, Label2, Command1[0], Command1[1], Command1[2], Command2[0],
        Command2[1], SSPanel1[0], SSPanel1[1], chkIgnoreCase });
    // Toggling the case option enables Start again.
    connect(chkIgnoreCase, &QCheckBox::toggled, this, [this] { Command2[0]->setEnabled(true); });

    // Browse and Add are both handed the Start button, as well as their own boxes.
    connectBrowse(Command1[0], txtSortFile, Command2[0]);
    connectAdd(Command1[1], lstSortFiles, Command1[2], Command2[0]);
    // A click on an entry, or the arrow keys choosing one.
    const auto enableRemove = [this] {
        if (lstSortFiles->currentRow() >= 0)
            Command1[2]->setEnabled(true);
    };
    // Both signals are needed, one for clicks and one for key moves. The row check matters because
    // currentRowChanged can report -1 once the list has emptied.
    connect(lstSortFiles, &QListWidget::itemClicked, this, enableRemove);
    connect(lstSortFiles, &QListWidget::currentRowChanged, this, enableRemove);
    // Uses frmSort::remove rather than the shared remove handling, which the comment above
    // explains.
    connect(Command1[2], &QPushButton::clicked, this, &frmSort::remove);
    connectStart(
        Command2[0], [this] { return InvalidFile(); },
        [this] {
            // StartSort reads m_workFiles, which setTempFiles fills. If the folder cannot be
            // entered, nothing runs.
            if (setTempFiles())
                StartSort();
        });
    connectClose(Command2[1]);

    nameAfter(Label1, txtSortFile);
    nameAfter(Label2, lstSortFiles);
    describeControls();
}

// Unlike Merge and Extract, Sort takes the current entry, and only while it is selected, and leaves the list's
// current entry where the removal puts it.
void frmSort::remove()
{
    // takeItem hands ownership of the entry back to the caller, so it must be deleted here. Remove
    // is disabled afterwards even when nothing was taken, and Start is enabled.
    const int row = lstSortFiles->currentRow();
    if (row >= 0 && lstSortFiles->item(row)->isSelected())
        delete lstSortFiles->takeItem(row);
    Command1[2]->setEnabled(false);
    Command2[0]->setEnabled(true);
}

bool frmSort::InvalidFile()
{
    // The current directory is passed along, so a relative output path is judged from the working
    // directory. After any Start that working directory is the previous output's folder.
    const core::SortToolParams params { pathBytes(txtSortFile->text()), listPaths(lstSortFiles) };
    return showCheckFailure(
        core::checkSort(params, pathBytes(platform().currentDirectory()), fileLookup(), core::isExistingDirectory));
}

bool frmSort::setTempFiles()
{
    // The output path is split into folder and file name against the current directory, for
    // example "out/sorted.txt" from inside /home/a gives folder /home/a/out.
    const core::SortWorkFiles files
        = core::sortWorkFiles(pathBytes(txtSortFile->text()), pathBytes(platform().currentDirectory()));
    // sSortFileName is updated here, before the folder change is tried, so it holds the new name
    // even if this returns false.
    sSortFileName = pathText(files.sortFileName);
    QString error;
    // If the change fails, the platform's error text is shown under the Sort title, and neither
    // m_workFiles nor the signal changes.
    if (!platform().setCurrentDirectory(pathText(files.directory), &error)) {
        platform().messageBox(this, error, core::kExclamation, QString::fromLatin1(core::kSortErrorTitle));
        return false;
    }
    // Stored before the signal is emitted, so any listener and the next StartSort both see this
    // Start's files.
    m_workFiles = files;
    emit workFilesSet(pathText(files.mergeListPath), pathText(files.dupListPath));
    return true;
}

void frmSort::StartSort()
{
    const BusyPointer busy(platform());
    SSPanel1[0]->setCaption(QStringLiteral("Reading address list files ....."));
    takeStartTime();

    // The parameters are filled from the list, the latest work files, the memory budget (0 lets
    // the sorter choose) and the case option.
    core::WorkFileSortParams params;
    params.inputs = listPaths(lstSortFiles);
    params.files = m_workFiles;
    params.memoryBudget = m_memoryBudget;
    params.ignoreCase = chkIgnoreCase->isChecked();
    CaptionProgress captions(SSPanel1[0]);
    const core::SortResult result = runInBackground<core::SortResult>(
        captions, [params](const core::RunContext& context) { return core::runSort(params, context); });
    if (result.error) {
        if (!showStopped(*result.error, SSPanel1[0]))
            showRunError(QString::fromLatin1(core::kSortErrorTitle), *result.error);
        return;
    }
    SSPanel1[0]->setCaption(QStringLiteral("Sort file done. Time: ") + elapsedText());
}

// Checks the dropped path as the only input, with an empty output and directory, and with lookups
// that answer false for both files and folders.
core::CheckFailure frmSort::dropRefusal(const QWidget*, const QString& path) const
{
    const auto refuse = [](const std::string&) { return false; };
    return core::checkSort({ {}, { pathBytes(path) } }, {}, refuse, refuse).value();
}

} // namespace quillmark
