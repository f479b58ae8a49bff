// SPDX-License-Identifier: MIT
#include "retrieve/frmRetrieve.h"

#include "core/scan.h"
#include "core/scan_count.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "tools/StatusPanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <climits>
#include <cmath>

namespace quillmark {

namespace {
const QString kTitle = QString::fromLatin1(core::kRetrieveTitle);

// On the worker: passes a percentage on only when it moved by a tenth of a percent. The scans that report
// after every item would otherwise hand the window's relay millions of values that no bar could show apart.
class ThinnedPercent : public core::ProgressSink
{
public:
    explicit ThinnedPercent(core::ProgressSink& target)
        : m_target(target)
    {
    }
    void percent(double value) override
    {
        const long long tenths = std::llround(value * 10.0);
        if (tenths == m_last)
            return;
        m_last = tenths;
        m_target.percent(value);
    }
    void count(std::int64_t value) override { m_target.count(value); }
    void filesOpened() override { m_target.filesOpened(); }

private:
    core::ProgressSink& m_target;
    long long m_last = LLONG_MIN;
};

// On the window: the bar of panel 1, the caption of panel 0.
class Panels : public core::ProgressSink
{
public:
    Panels(StatusPanel* caption, StatusPanel* bar)
        : m_caption(caption)
        , m_bar(bar)
    {
    }
    void percent(double value) override { m_bar->setPercent(value); }
    // The running count while counting.
    void count(std::int64_t value) override
    {
        m_caption->setCaption(QString::fromStdString(core::runningCountCaption(value)));
    }
    // The mail scan empties the caption once its files are open.
    void filesOpened() override { m_caption->setCaption(QString()); }

private:
    StatusPanel* m_caption;
    StatusPanel* m_bar;
};
} // namespace

frmRetrieve::frmRetrieve(Platform& platform, QWidget* parent)
    : ToolWindow(platform, parent, QStringLiteral("Retrieve Email Address"), 6690, 4215)
{
    Frame2
        = placed(new QGroupBox(QStringLiteral("Retrieve From"), this), QStringLiteral("Frame2"), 180, 60, 6435, 1995);

    // Designed captions, "Seperated" included; keep them as they are.
    const char* const optionCaptions[] = { "Any Email Folder File", "HTML File or Web Page", "Enclosed With in <...>",
        "Seperated By Comma", "Count Number of Addresses in List" };
    const int optionPlaces[][4] = { { 300, 300, 2955, 255 }, { 300, 660, 2715, 255 }, { 300, 1020, 2655, 195 },
        { 300, 1320, 2595, 195 }, { 300, 1620, 2775, 255 } };
    for (int i = 0; i < 5; ++i) {
        Option1[i] = placed(new QRadioButton(QString::fromLatin1(optionCaptions[i]), Frame2),
            QStringLiteral("Option1_%1").arg(i), optionPlaces[i][0], optionPlaces[i][1], optionPlaces[i][2],
            optionPlaces[i][3]);
        fitCaption(Option1[i], CaptionFit::Grow);
    }
    Option1[0]->setChecked(true);

    Frame1 = placed(new QGroupBox(Frame2), QStringLiteral("Frame1"), 3120, 120, 3195, 435);
    Check1[0]
        = placed(new QCheckBox(QStringLiteral("From Field"), Frame1), QStringLiteral("Check1_0"), 240, 180, 1095, 195);
    Check1[1] = placed(
        new QCheckBox(QStringLiteral("Reply-To Field"), Frame1), QStringLiteral("Check1_1"), 1620, 180, 1395, 195);
    for (int i = 0; i < 2; ++i) {
        Check1[i]->setChecked(true);
        fitCaption(Check1[i], CaptionFit::Grow);
    }
    growToHold(Frame1);
    // The designed place puts the check-box frame's top edge above the option frame's border, which this style
    // draws under the title: it moves down to where the option frame's inside begins, clear of the options on its
    // left.
    const int inside = Frame2->contentsRect().top();
    if (Frame1->y() < inside)
        Frame1->move(Frame1->x(), inside);

    Command1[0] = makeButton(QStringLiteral("Command1_0"), QStringLiteral("&Input File"), 120, 2220, 1335, 315);
    txtInputFile = makeTextBox(QStringLiteral("txtInputFile"), 1560, 2220, 5055, 315);
    Command1[1] = makeButton(QStringLiteral("Command1_1"), QStringLiteral("&Output File"), 120, 2760, 1335, 315);
    txtOutputFile = makeTextBox(QStringLiteral("txtOutputFile"), 1560, 2760, 5055, 315);
    Command2[2] = makeButton(QStringLiteral("Command2_2"), QStringLiteral("&View Output File"), 2820, 3420, 1455, 315);
    Command2[0] = makeButton(QStringLiteral("Command2_0"), QStringLiteral("&Start"), 4380, 3420, 1155, 315);
    Command2[1] = makeButton(QStringLiteral("Command2_1"), QStringLiteral("&Close"), 5580, 3420, 1035, 315);
    for (QPushButton* button : { Command1[0], Command1[1], Command2[2], Command2[0], Command2[1] })
        fitCaption(button, CaptionFit::Grow);
    SSPanel1[0] = makePanel(QStringLiteral("SSPanel1_0"), 0, 3945, 2175, 270);
    SSPanel1[1] = makePanel(QStringLiteral("SSPanel1_1"), 2220, 3960, 4455, 255);
    SSPanel1[1]->setBarStyle(1);
    // Below the option frame, in the free left end of the button row: no designed control moves for it.
    chkAddressesOnly = placed(new QCheckBox(QStringLiteral("Addresses only"), this), QStringLiteral("chkAddressesOnly"),
        180, 3450, 1575, 255);
    fitCaption(chkAddressesOnly, CaptionFit::Grow);
    setTabOrder({ Option1[0], Check1[0], Check1[1], Option1[1], Option1[2], Option1[3], Option1[4], Command1[0],
        txtInputFile, Command1[1], txtOutputFile, Command2[2], Command2[0], Command2[1], chkAddressesOnly });

    for (int i = 0; i < 5; ++i) {
        connect(Option1[i], &QRadioButton::toggled, this, [this, i](bool selected) {
            if (selected)
                Option1_Click(i);
        });
    }
    for (int i = 0; i < 2; ++i)
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    for (const int i : { 0, 2 })
        connect(Command2[i], &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
    connectClose(Command2[1]);
    for (QLineEdit* box : { txtInputFile, txtOutputFile })
        connect(box, &QLineEdit::textChanged, this, [this] { Command2[0]->setEnabled(true); });

    Command2[2]->setEnabled(false);
    Command2[0]->setEnabled(false);

    acceptFileDrops(txtInputFile, Command1[0]);
    acceptFileDrops(txtOutputFile, Command1[1]);
    describe(Frame1, QStringLiteral("Fields"));
    describe(SSPanel1[1], QStringLiteral("Progress"));
    describeControls();
}

void frmRetrieve::Option1_Click(int index)
{
    Frame1->setEnabled(index == 0);
    Command1[1]->setEnabled(index != 4);
    txtOutputFile->setEnabled(index != 4);
    chkAddressesOnly->setEnabled(index != 4);
}

void frmRetrieve::Command1_Click(int index)
{
    QLineEdit* box = index == 0 ? txtInputFile : txtOutputFile;
    const QString path = chooseFile(box);
    if (!path.isEmpty())
        box->setText(path);
    Command2[2]->setEnabled(true);
}

void frmRetrieve::Command2_Click(int index)
{
    switch (index) {
    case 0: {
        const core::FileLookup exists = fileLookup();
        const std::string input = pathBytes(txtInputFile->text());
        const auto failure = Option1[4]->isChecked() ? core::checkAddressCount({ input }, exists)
                                                     : core::checkScan(input, pathBytes(txtOutputFile->text()), exists);
        if (showCheckFailure(failure))
            return;
        Command2[0]->setEnabled(false);
        // The pointer over this window is busy for the run, until its last box is closed.
        const BusyPointer busy(platform(), this);
        startRetrieve();
        break;
    }
    case 2:
        if (platform().isExistingFile(txtOutputFile->text()))
            viewOutputFile();
        else
            showBox(QString::fromLatin1(core::kInvalidOutputText), core::kOkOnly);
        break;
    default:
        break;
    }
}

void frmRetrieve::startRetrieve()
{
    // Each option is tested on its own; exactly one is selected, so exactly one operation runs.
    for (int i = 0; i < 5; ++i) {
        if (Option1[i]->isChecked())
            runRetrieve(static_cast<core::ScanKind>(i));
    }
}

void frmRetrieve::viewOutputFile()
{
    const QString path = Option1[4]->isChecked() ? txtInputFile->text() : txtOutputFile->text();
    QString error;
    if (!platform().openDocument(path, &error))
        showBox(error, core::kExclamation);
}

QString frmRetrieve::boxTitle() const
{
    return kTitle;
}

core::CheckFailure frmRetrieve::dropRefusal(const QWidget* target, const QString& path) const
{
    // The input's check refuses a folder; the output's box is the one its check shows.
    if (target == txtOutputFile)
        return { core::kInvalidOutputText, core::kOkOnly, core::kRetrieveTitle };
    return core::checkScan(pathBytes(path), pathBytes(path), [](const std::string&) { return false; }).value();
}

void frmRetrieve::showBox(const QString& text, int style)
{
    platform().messageBox(this, text, style, kTitle);
}

void frmRetrieve::beginScan()
{
    SSPanel1[0]->setCaption(QString());
}

void frmRetrieve::endScan(const QString& caption)
{
    SSPanel1[0]->setCaption(caption);
    SSPanel1[1]->setPercent(0);
    showBox(QString::fromLatin1(core::kRetrieveDoneText), core::kOkOnly);
}

void frmRetrieve::failRun(const core::RunError& error)
{
    showRunError(kTitle, error);
}

void frmRetrieve::runRetrieve(core::ScanKind kind)
{
    core::ScanParams params;
    params.inputPath = pathBytes(txtInputFile->text());
    params.outputPath = pathBytes(txtOutputFile->text());
    params.takeFrom = Check1[0]->isChecked();
    params.takeReplyTo = Check1[1]->isChecked();
    params.addressesOnly = chkAddressesOnly->isChecked();
    // The mail scan empties the caption only once its files are open; counting keeps the previous run's text
    // until the first running count replaces it.
    if (kind != core::ScanKind::mail && kind != core::ScanKind::count)
        beginScan();
    Panels panels(SSPanel1[0], SSPanel1[1]);
    const auto result = runInBackground<core::ScanResult>(panels, [kind, params](const core::RunContext& context) {
        // The comma scan and the count report rarely enough to pass every report on.
        if (kind == core::ScanKind::comma || kind == core::ScanKind::count)
            return core::runScan(kind, params, context);
        ThinnedPercent thinned(context.progress);
        return core::runScan(kind, params, core::RunContext(thinned, context.stop));
    });
    if (result.error) {
        // A stopped run shows no box; its bar is emptied as at the end of any scan.
        if (showStopped(*result.error, SSPanel1[0]))
            return SSPanel1[1]->setPercent(0);
        return failRun(*result.error);
    }
    const QString caption = QString::fromStdString(core::scanCaption(kind, result.count));
    if (kind != core::ScanKind::count)
        return endScan(caption);
    SSPanel1[0]->setCaption(caption);
    showBox(QString::fromLatin1(core::kCountDoneText), core::kOkOnly);
}

} // namespace quillmark
