// SPDX-License-Identifier: MIT
#include "tools/frmExtract.h"

#include "core/extract.h"
#include "core/text.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "tools/StatusPanel.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace quillmark {

// Designed text: the title's trailing blank is deliberate; keep it.
frmExtract::frmExtract(Platform& platform, QWidget* parent)
    : ToolWindow(platform, parent, QStringLiteral("Extract Address "), 6690, 4860)
{
    Label1 = makeLabel(QStringLiteral("Label1"), QStringLiteral("Output file to:"), 60, 150, 1515, 195);
    txtExtractFile = makeTextBox(QStringLiteral("txtExtractFile"), 60, 390, 5475, 285);

    SSFrame1 = placed(
        new QGroupBox(QStringLiteral("Extract Option"), this), QStringLiteral("SSFrame1"), 75, 735, 6480, 1215);
    optExtract[0] = placed(
        new QRadioButton(QStringLiteral("Extract"), SSFrame1), QStringLiteral("optExtract_0"), 300, 315, 1755, 240);
    optExtract[1] = placed(
        new QRadioButton(QStringLiteral("Un-Extract"), SSFrame1), QStringLiteral("optExtract_1"), 3525, 360, 1950, 165);
    // The designed boxes are shorter than the option's circle at some sizes: each grows about its middle.
    for (QRadioButton* option : optExtract)
        fitCaption(option, CaptionFit::Grow);
    optExtract[0]->setChecked(true);
    Label3 = placed(new QLabel(QStringLiteral("Keyword:"), SSFrame1), QStringLiteral("Label3"), 285, 735, 765, 240);
    txtKeyword = placed(new QLineEdit(SSFrame1), QStringLiteral("txtKeyword"), 1050, 705, 1380, 285);
    Label4 = placed(new QLabel(QStringLiteral("Please enter a domain name such as '.com' etc."), SSFrame1),
        QStringLiteral("Label4"), 2520, 735, 3855, 240);

    Label2 = makeLabel(QStringLiteral("Label2"), QStringLiteral("Files to extract from:"), 60, 2010, 2235, 195);
    lstExtractFiles = makeListBox(QStringLiteral("lstExtractFiles"), 60, 2250, 5475, 2205);
    Command1[0] = makeButton(QStringLiteral("Command1_0"), QStringLiteral("&Browse"), 5640, 390, 975, 315);
    Command1[1] = makeButton(QStringLiteral("Command1_1"), QStringLiteral("&Add"), 5640, 2250, 975, 315);
    Command1[2] = makeButton(QStringLiteral("Command1_2"), QStringLiteral("&Remove"), 5640, 2610, 975, 315);
    Command2[0] = makeButton(QStringLiteral("Command2_0"), QStringLiteral("&Start"), 5640, 3750, 975, 315);
    Command2[1] = makeButton(QStringLiteral("Command2_1"), QStringLiteral("&Close"), 5640, 4170, 975, 315);
    SSPanel1[0] = makePanel(QStringLiteral("SSPanel1_0"), 0, 4605, 4575, 255);
    SSPanel1[1] = makePanel(QStringLiteral("SSPanel1_1"), 4620, 4605, 2115, 255);

    // The tab order runs from Close upwards, so Close has the focus when the window opens.
    setTabOrder({ Command2[1], Command2[0], Command1[2], Command1[1], Command1[0], lstExtractFiles, txtExtractFile,
        optExtract[0], optExtract[1], txtKeyword });
    Command2[1]->setFocus();
    fitLabels(*this, CaptionFit::Narrow);

    // Browse, Add and Remove are the buttons that bring Start back after a run; typing and the options do not.
    connectFileButtons({ Command1[0], txtExtractFile, Command1[1], lstExtractFiles, Command1[2] }, Command2[0]);
    connectStart(
        Command2[0], [this] { return InvalidFile(); }, [this] { StartExtract(); });
    connectClose(Command2[1]);

    nameAfter(Label1, txtExtractFile);
    nameAfter(Label3, txtKeyword);
    nameAfter(Label2, lstExtractFiles);
    describeControls();
}

bool frmExtract::InvalidFile()
{
    return showCheckFailure(
        core::checkExtract(listParams<core::ExtractParams>(lstExtractFiles, txtExtractFile->text()), fileLookup()));
}

void frmExtract::StartExtract()
{
    const BusyPointer busy(platform());
    SSPanel1[0]->setCaption(QStringLiteral("Reading address list files ....."));
    takeStartTime();
    auto params = listParams<core::ExtractParams>(lstExtractFiles, txtExtractFile->text());
    // The keyword exactly as typed, in the bytes the lists are written in.
    params.keyword = txtKeyword->text().toLocal8Bit().toStdString();
    params.unExtract = !optExtract[0]->isChecked();
    core::ProgressSink noDisplay;
    const core::ExtractResult result = runInBackground<core::ExtractResult>(
        noDisplay, [params](const core::RunContext& context) { return core::runExtract(params, context); });
    if (result.error) {
        if (!showStopped(*result.error, SSPanel1[0]))
            showRunError(QString::fromLatin1(core::kExtractErrorTitle), *result.error);
        return;
    }
    const QString total
        = QStringLiteral("Total new addresses: ") + QString::fromStdString(core::countText(result.written));
    SSPanel1[1]->setCaption(total);
    // The total panel runs past the window's edge; its centred caption must end inside the window.
    fitCaption(SSPanel1[1], CaptionFit::Narrow);
    SSPanel1[0]->setCaption(QStringLiteral("Extract file done. Time: ") + elapsedText());
}

core::CheckFailure frmExtract::dropRefusal(const QWidget*, const QString& path) const
{
    core::ExtractParams params;
    params.inputs = { pathBytes(path) };
    return core::checkExtract(params, [](const std::string&) { return false; }).value();
}

} // namespace quillmark
