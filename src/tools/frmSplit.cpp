// SPDX-License-Identifier: MIT
#include "tools/frmSplit.h"

#include "core/split.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "tools/StatusPanel.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace quillmark {

frmSplit::frmSplit(Platform& platform, QWidget* parent)
    : ToolWindow(platform, parent, QStringLiteral("Split Address List"), 6825, 4860)
{
    // Designed texts here and below ("splited", "Example:: " and its blank) are deliberate; keep them.
    Label1[0] = makeLabel(QStringLiteral("Label1_0"), QStringLiteral("File to be splited:"), 105, 135, 1515, 195);
    txtInputFile = makeTextBox(QStringLiteral("txtInputFile"), 105, 375, 5475, 285);
    Command1[0] = makeButton(QStringLiteral("Command1_0"), QStringLiteral("&Browse"), 5685, 375, 975, 315);

    // The frame becomes the parent of the setting boxes and labels, so their positions are
    // measured from the frame's corner.
    SSFrame1 = placed(new QGroupBox(QStringLiteral("Setting"), this), QStringLiteral("SSFrame1"), 105, 750, 6480, 1215);
    // Fills Label1[index] inside the frame and names it "Label1_" followed by the index. Label1[0]
    // is made on the window itself.
    const auto frameLabel = [this](int index, const QString& caption, int left, int top, int width, int height) {
        Label1[index]
            = placed(new QLabel(caption, SSFrame1), QStringLiteral("Label1_%1").arg(index), left, top, width, height);
    };
    frameLabel(1, QStringLiteral("Number Per File:"), 255, 330, 1365, 180);
    // Both setting boxes start with the core's default texts, so a first Start needs no typing.
    txtNumber = placed(new QLineEdit(QString::fromLatin1(core::kSplitDefaultNumber), SSFrame1),
        QStringLiteral("txtNumber"), 1875, 285, 1590, 285);
    frameLabel(2, QStringLiteral("Base Split File Name:"), 255, 720, 1620, 240);
    txtFileName = placed(new QLineEdit(QString::fromLatin1(core::kSplitDefaultBase), SSFrame1),
        QStringLiteral("txtFileName"), 1890, 675, 1590, 285);
    // Fixed example texts, whatever the base name box holds.
    frameLabel(3, QStringLiteral("Example:: "), 3945, 255, 810, 240);
    frameLabel(4, QStringLiteral("spliter1.txt"), 4875, 240, 1215, 255);
    frameLabel(5, QStringLiteral("spliter2.txt"), 4890, 540, 1155, 195);
    frameLabel(6, QStringLiteral("spliter3.txt"), 4890, 840, 975, 195);

    Label2 = makeLabel(QStringLiteral("Label2"), QStringLiteral("Split Output Files:"), 105, 1995, 2235, 195);
    lstSplitFiles = makeListBox(QStringLiteral("lstSplitFiles"), 105, 2235, 5475, 2205);
    Command1[1] = makeButton(QStringLiteral("Command1_1"), QStringLiteral("&Start"), 5760, 2220, 975, 315);
    Command1[2] = makeButton(QStringLiteral("Command1_2"), QStringLiteral("&Close"), 5760, 2640, 975, 315);
    SSPanel1[0] = makePanel(QStringLiteral("SSPanel1_0"), 45, 4590, 4575, 255);
    SSPanel1[1] = makePanel(QStringLiteral("SSPanel1_1"), 4665, 4590, 2115, 255);

    // The setting boxes come last in the tab order, after Close.
    setTabOrder({ txtInputFile, lstSplitFiles, Command1[0], Command1[1], Command1[2], txtNumber, txtFileName });
    txtInputFile->setFocus();
    fitLabels(*this, CaptionFit::Narrow);

    // Browse and the two setting boxes bring Start back; typing the input path does not.
    connectBrowse(Command1[0], txtInputFile, Command1[1]);
    for (QLineEdit* box : { txtFileName, txtNumber })
        connect(box, &QLineEdit::textChanged, this, [this] { Command1[1]->setEnabled(true); });
    // The check and the run are wired to Command1[1], which is this window's Start.
    connectStart(
        Command1[1], [this] { return InvalidFile(); }, [this] { StartSplit(); });
    connectClose(Command1[2]);

    nameAfter(Label1[0], txtInputFile);
    nameAfter(Label1[1], txtNumber);
    nameAfter(Label1[2], txtFileName);
    nameAfter(Label2, lstSplitFiles);
    describeControls();
}

// Tests the cleaned path and the resolved one. For example, "/usr/local/bin/" becomes
// "/usr/local/bin", which starts with "/usr/", so the result is true; "/usrdata" and "/var/tmp"
// are false.
bool isSystemFolder(const QString& folder)
{
    static const char* const systemFolders[] = { "/usr", "/opt", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32",
        "/etc", "/boot", "/snap", "/var/lib" };
    // The folder as given and as it really is (on many systems /bin leads to /usr/bin).
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    for (const QString& path : { QDir::cleanPath(folder), canonical }) {
        if (path.isEmpty())
            continue;
        if (path == QLatin1String("/"))
            return true;
        for (const char* system : systemFolders) {
            const QString top = QString::fromLatin1(system);
            // The added slash stops a name that merely shares the prefix, such as "/library", from
            // matching "/lib".
            if (path == top || path.startsWith(top + QLatin1Char('/')))
                return true;
        }
    }
    return false;
}

// Evaluated separately by InvalidFile and by StartSplit, so both ask the platform afresh.
QString frmSplit::outputFolder()
{
    QString program = platform().programFolder();
    const QFileInfo info(program);
    // Even a run as root leaves a system folder alone: the package manager would never remove the files.
    if (!program.isEmpty() && info.isDir() && info.isWritable() && !isSystemFolder(program))
        return program;
    return platform().documentsFolder();
}

// Walks past every entry that sorts at or before the new one, ignoring case, so equal entries keep
// their arrival order. For example, "b.txt" goes into ["a.txt","C.txt"] at row 1.
void frmSplit::addSorted(const QString& entry)
{
    int row = 0;
    while (row < lstSplitFiles->count()
        && QString::compare(lstSplitFiles->item(row)->text(), entry, Qt::CaseInsensitive) <= 0)
        ++row;
    lstSplitFiles->insertItem(row, entry);
}

namespace {
// No limit is set here: StartSplit adds it after converting the number box, and the check runs
// without it.
core::SplitParams splitParams(const QLineEdit& input, const QLineEdit& base, const QString& folder)
{
    core::SplitParams params;
    params.inputPath = pathBytes(input.text());
    params.baseName = pathBytes(base.text());
    params.folder = pathBytes(folder);
    return params;
}

// Hands each finished file to the window's thread, where its entry is added to the list.
class EntryRelay : public core::ProgressSink
{
public:
    EntryRelay(QObject* context, std::function<void(const QString&)> add)
        : m_context(context)
        , m_add(std::move(add))
    {
    }
    // Runs on the worker thread. The queued call copies the callback and the entry, and runs them
    // on m_context's thread, where the list box may safely be changed.
    void fileWritten(const core::SplitFile& file) override
    {
        const QString entry = pathText(core::splitEntryText(file));
        QMetaObject::invokeMethod(
            m_context, [add = m_add, entry] { add(entry); }, Qt::QueuedConnection);
    }

private:
    QObject* m_context;
    std::function<void(const QString&)> m_add;
};
} // namespace

bool frmSplit::InvalidFile()
{
    // The output folder is worked out here only for the check. StartSplit asks for it again.
    return showCheckFailure(core::checkSplit(splitParams(*txtInputFile, *txtFileName, outputFolder()), fileLookup()));
}

void frmSplit::StartSplit()
{
    const BusyPointer busy(platform());
    SSPanel1[0]->setCaption(QStringLiteral("Reading address list files ....."));
    takeStartTime();
    // The number box is converted before anything is cleared. If it is rejected, the box names the
    // reason and the previous entries stay in the list.
    const core::SplitLimit limit = core::convertSplitLimit(txtNumber->text().toStdString());
    if (!limit.limit) {
        platform().messageBox(this, QString::fromStdString(limit.failure), core::kExclamation,
            QString::fromLatin1(core::kSplitErrorTitle));
        return;
    }
    // Entries are cleared only after the number has been accepted, so the list shows only this
    // run's files.
    lstSplitFiles->clear();

    const QString folder = outputFolder();
    // An account without a documents folder gets one. When it cannot be made, the run reports the system's reason.
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    core::SplitParams params = splitParams(*txtInputFile, *txtFileName, folder);
    params.limit = *limit.limit;
    core::ProgressSink noDisplay;
    const core::SplitResult result
        = runInBackground<core::SplitResult>(noDisplay, [this, params](const core::RunContext& context) {
              EntryRelay relay(this, [this](const QString& entry) { addSorted(entry); });
              return core::runSplit(params, core::RunContext(relay, context.stop));
          });
    if (result.error) {
        if (!showStopped(*result.error, SSPanel1[0]))
            showRunError(QString::fromLatin1(core::kSplitErrorTitle), *result.error);
        return;
    }
    // elapsedText counts from the takeStartTime call made before the number was converted.
    SSPanel1[0]->setCaption(QStringLiteral("Extract file done. Time: ") + elapsedText());
}

// Checks only the dropped input path, with a lookup that answers false for every name and with no
// base name or folder.
core::CheckFailure frmSplit::dropRefusal(const QWidget*, const QString& path) const
{
    core::SplitParams params;
    params.inputPath = pathBytes(path);
    return core::checkSplit(params, [](const std::string&) { return false; }).value();
}

} // namespace quillmark
