// SPDX-License-Identifier: MIT
#include "tools/frmRemove.h"

#include "core/remove.h"
#include "core/text.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "tools/StatusPanel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace quillmark {

namespace {
// Shared by StartRemove and the address-list phase, so both show the same caption.
constexpr const char* kRemovingCaption = "Removing .....";
} // namespace

namespace {
// Percentage updates land on panel 3's bar; the remove list's phase shows its own caption in panel 1, and the
// address list's phase starts with the designed captions and an empty bar.
class RemoveProgress : public core::ProgressSink
{
public:
    // Keeps copies of the three panel pointers. Panel 0 takes the phase captions and panel 2 takes
    // the bar.
    explicit RemoveProgress(const std::array<StatusPanel*, 3>& panels)
        : m_panels(panels)
    {
    }
    // Percentages from every phase go to the same bar on panel 2.
    void percent(double value) override { m_panels[2]->setPercent(value); }
    void readingRemoveList() override { m_panels[0]->setCaption(QStringLiteral("Reading remove list .....")); }
    // The digest name is read as Latin-1 and shown before " suppression list".
    void readingSuppressionList(const char* digestName) override
    {
        m_panels[0]->setCaption(QString::fromLatin1(digestName) + QStringLiteral(" suppression list"));
    }
    // Empties the bar because percentages from the earlier remove-list phase may have left it
    // part-filled.
    void readingAddressList() override
    {
        m_panels[0]->setCaption(QString::fromLatin1(kRemovingCaption));
        m_panels[2]->setPercent(0);
    }

private:
    std::array<StatusPanel*, 3> m_panels;
};
} // namespace

frmRemove::frmRemove(Platform& platform, QWidget* parent)
    : ToolWindow(platform, parent, QStringLiteral("Remove Address"), 6555, 2715 + 660)
{
    // Index i ties Command1[i] to txtListFile[i]: 0 is the address list, 1 the remove list, 2 the
    // new list. browse and params both rely on this order.
    Command1[0] = makeButton(QStringLiteral("Command1_0"), QStringLiteral("&Address List File"), 75, 225, 1410, 300);
    txtListFile[0] = makeTextBox(QStringLiteral("txtListFile_0"), 1635, 210, 4800, 285);
    Command1[1] = makeButton(QStringLiteral("Command1_1"), QStringLiteral("&Remove List File"), 120, 750, 1410, 300);
    txtListFile[1] = makeTextBox(QStringLiteral("txtListFile_1"), 1635, 735, 4800, 315);
    Command1[2] = makeButton(QStringLiteral("Command1_2"), QStringLiteral("&New List File"), 105, 1290, 1395, 300);
    txtListFile[2] = makeTextBox(QStringLiteral("txtListFile_2"), 1635, 1290, 4800, 300);
    Command2[0] = makeButton(QStringLiteral("Command2_0"), QStringLiteral("&Start"), 4605, 1845, 945, 315);
    Command2[1] = makeButton(QStringLiteral("Command2_1"), QStringLiteral("&Close"), 5580, 1845, 855, 315);
    // The designed buttons are barely as wide as their captions: each grows about its middle to leave a margin.
    for (int i = 0; i < 3; ++i)
        fitCaption(Command1[i], CaptionFit::Grow);
    // Panel 0 shows phase captions and the removed count, panel 1 the written count, panel 2 the
    // bar and then the time.
    SSPanel1[0] = makePanel(QStringLiteral("SSPanel1_0"), 0, 2460, 2355, 240);
    SSPanel1[1] = makePanel(QStringLiteral("SSPanel1_1"), 2400, 2460, 2235, 240);
    SSPanel1[2] = makePanel(QStringLiteral("SSPanel1_2"), 4680, 2460, 1875, 240);
    // The two boxes below the designed window, which grows by their room (660 twips).
    chkWholeAddress = placed(new QCheckBox(QStringLiteral("Whole addresses only"), this),
        QStringLiteral("chkWholeAddress"), 120, 2790, 3000, 255);
    chkIgnoreCase = placed(new QCheckBox(QStringLiteral("Ignore letter case"), this), QStringLiteral("chkIgnoreCase"),
        120, 3090, 3000, 255);
    fitCaption(chkWholeAddress, CaptionFit::Grow);
    fitCaption(chkIgnoreCase, CaptionFit::Grow);
    setTabOrder({ Command1[0], txtListFile[0], Command1[1], txtListFile[1], Command1[2], txtListFile[2], Command2[0],
        Command2[1], chkWholeAddress, chkIgnoreCase });
    // Changing either option enables Start again, because the next run would give a different
    // result.
    for (QCheckBox* box : { chkWholeAddress, chkIgnoreCase })
        connect(box, &QCheckBox::toggled, this, [this] { Command2[0]->setEnabled(true); });

    for (int i = 0; i < 3; ++i) {
        // i is captured by value, so each button browses into its own box.
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { browse(i); });
        connect(txtListFile[i], &QLineEdit::textChanged, this, [this] { Command2[0]->setEnabled(true); });
    }
    connectStart(
        Command2[0], [this] { return InvalidFile(); }, [this] { StartRemove(); });
    connectClose(Command2[1]);

    for (int i = 0; i < 3; ++i)
        acceptFileDrops(txtListFile[i], Command1[i]);
    // Only panel 2 gets a description, because it is the one that carries the bar.
    describe(SSPanel1[2], QStringLiteral("Progress"));
    describeControls();
}

// An empty path from chooseFile, as on a cancel, leaves the box unchanged. Setting the text fires
// textChanged, which enables Start.
void frmRemove::browse(int index)
{
    const QString path = chooseFile(txtListFile[index]);
    if (!path.isEmpty())
        txtListFile[index]->setText(path);
}

// The three paths are taken in box order: address list, remove list, new list. The options come
// from the two check boxes.
core::RemoveParams frmRemove::params() const
{
    core::RemoveParams params { pathBytes(txtListFile[0]->text()), pathBytes(txtListFile[1]->text()),
        pathBytes(txtListFile[2]->text()) };
    params.wholeItems = chkWholeAddress->isChecked();
    params.ignoreCase = chkIgnoreCase->isChecked();
    return params;
}

// Uses the same params() as StartRemove, so the check matches the run.
bool frmRemove::InvalidFile()
{
    return showCheckFailure(core::checkRemove(params(), fileLookup()));
}

// The busy pointer lasts for the whole function, including the wait for the background run, and
// ends on every return.
void frmRemove::StartRemove()
{
    const BusyPointer busy(platform());
    // Clears panel 1 so the count from a previous run does not stay on screen during this one.
    SSPanel1[1]->setCaption(QString());
    SSPanel1[0]->setCaption(QString::fromLatin1(kRemovingCaption));
    SSPanel1[2]->setBarStyle(1);
    takeStartTime();

    RemoveProgress bar(SSPanel1);
    const core::RemoveResult result = runInBackground<core::RemoveResult>(
        bar, [params = params()](const core::RunContext& context) { return core::runRemove(params, context); });
    if (result.error) {
        if (showStopped(*result.error, SSPanel1[2]))
            SSPanel1[0]->setCaption(QString()); // "Removing ....." no longer holds
        else
            showRunError(QString::fromLatin1(core::kRemoveErrorTitle), *result.error);
        return;
    }

    // On success the bar is emptied and set back to style 0 before panel 2 shows the elapsed time.
    // The counts are formatted by countText.
    SSPanel1[2]->setPercent(0);
    SSPanel1[2]->setBarStyle(0);
    SSPanel1[2]->setCaption(QStringLiteral("Time: ") + elapsedText());
    SSPanel1[0]->setCaption(QStringLiteral("Removed: ") + QString::fromStdString(core::countText(result.removed)));
    SSPanel1[1]->setCaption(QStringLiteral("New Address: ") + QString::fromStdString(core::countText(result.written)));
}

// The dropped path is tested as both the address list and the remove list, with no new list and a
// lookup that answers false. Every input box gets the same rule.
core::CheckFailure frmRemove::dropRefusal(const QWidget*, const QString& path) const
{
    const std::string file = pathBytes(path);
    return core::checkRemove({ file, file, {} }, [](const std::string&) { return false; }).value();
}

} // namespace quillmark
