// SPDX-License-Identifier: MIT
#include "tools/frmStatistics.h"

#include "core/statistics.h"
#include "core/text.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "tools/StatusPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace quillmark {

namespace {

// Column indices of tblDomains, in the order of the header labels set in the constructor; kColumns
// is their count (4) and sizes the table, so a new column goes before it and needs a matching
// label.
enum Column { kCountColumn, kShareColumn, kBarColumn, kDomainColumn, kColumns };

// The bar column: a bar as long, against the cell's width, as the row's count against the first row's.
class BarDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the item's usual look first, so selection and focus stay visible, then lays the bar
    // over it. The fraction comes from Qt::UserRole, set by StartStatistics.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // An item without UserRole data reads as 0 and draws no bar; values outside 0..1 are
        // clamped, so no bar can overflow the cell.
        const double fraction = std::clamp(index.data(Qt::UserRole).toDouble(), 0.0, 1.0);
        const QRect cell = option.rect.adjusted(2, 3, -2, -3);
        // The cell is inset 2 px on each side, so a 150 px column gives 146 px; a fraction of 0.25
        // gives lround(36.5) = 37 px.
        const int width = static_cast<int>(std::lround(cell.width() * fraction));
        if (width > 0)
            painter->fillRect(QRect(cell.left(), cell.top(), width, cell.height()), option.palette.highlight());
    }
};

// The progress of a run: the bar of the first panel and the running item count in its caption.
class StatisticsProgress : public core::ProgressSink
{
public:
    // Keeps the panel pointer without owning it; the panel belongs to the window, which outlives
    // each run.
    explicit StatisticsProgress(StatusPanel* panel)
        : m_panel(panel)
    {
    }
    void percent(double value) override { m_panel->setPercent(value); }
    void count(std::int64_t value) override
    {
        // Only the caption changes here; the bar follows percent().
        m_panel->setCaption(QStringLiteral("Items read: ") + QString::number(value));
    }

private:
    StatusPanel* m_panel;
};

// Builds a read-only table item: only enabled and selectable, never editable. The caller's
// horizontal alignment is combined with vertical centring. setItem hands ownership to the table.
QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

// The window size here uses the same units as the positions passed to the make helpers below.
frmStatistics::frmStatistics(Platform& platform, QWidget* parent)
    : ToolWindow(platform, parent, QStringLiteral("List Statistics"), 7200, 8430)
{
    Label1 = makeLabel(QStringLiteral("Label1"), QStringLiteral("The lists to count:"), 120, 120, 2820, 240);
    lstStatFiles = makeListBox(QStringLiteral("lstStatFiles"), 120, 390, 5775, 1605);
    Command1[0] = makeButton(QStringLiteral("Command1_0"), QStringLiteral("&Add"), 6000, 390, 1080, 315);
    Command1[1] = makeButton(QStringLiteral("Command1_1"), QStringLiteral("&Remove"), 6000, 750, 1080, 315);
    const QString captions[] = { QStringLiteral("Report file (optional):"),
        QStringLiteral("Valid addresses to (optional):"), QStringLiteral("Invalid items to (optional):") };
    const QString browse[] = { QStringLiteral("&Browse"), QStringLiteral("Br&owse"), QStringLiteral("Bro&wse") };
    // The three output rows sit 600 apart from 2100. For i = 2 the label is at 3300, the text box
    // at 3540 and the Browse button at 3525.
    for (int i = 0; i < 3; ++i) {
        const int top = 2100 + i * 600;
        const QString n = QString::number(i);
        lblOutput[i] = makeLabel(QStringLiteral("lblOutput_") + n, captions[i], 120, top, 3600, 240);
        txtOutput[i] = makeTextBox(QStringLiteral("txtOutput_") + n, 120, top + 240, 5775, 285);
        cmdBrowse[i] = makeButton(QStringLiteral("cmdBrowse_") + n, browse[i], 6000, top + 225, 1080, 315);
    }
    // Command2 index 2 is Copy Table on the left; 0 is Start and 1 is Close on the right, matching
    // the header's comment.
    Command2[2] = makeButton(QStringLiteral("Command2_2"), QStringLiteral("Co&py Table"), 120, 4020, 1380, 315);
    Command2[0] = makeButton(QStringLiteral("Command2_0"), QStringLiteral("&Start"), 4815, 4020, 1080, 315);
    Command2[1] = makeButton(QStringLiteral("Command2_1"), QStringLiteral("&Close"), 6000, 4020, 1080, 315);
    lblSummary = makeLabel(QStringLiteral("lblSummary"), QString(), 120, 4440, 6960, 480);
    tblDomains = placed(new QTableWidget(0, kColumns, this), QStringLiteral("tblDomains"), 120, 4980, 6960, 3120);
    tblDomains->setHorizontalHeaderLabels(
        { QStringLiteral("Count"), QStringLiteral("Share"), QString(), QStringLiteral("Domain") });
    tblDomains->verticalHeader()->setVisible(false);
    // Row height follows the font, 4 px more than one line of text.
    tblDomains->verticalHeader()->setDefaultSectionSize(tblDomains->fontMetrics().height() + 4);
    tblDomains->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblDomains->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The delegate is parented to the table, which therefore owns it, and it paints only the bar
    // column.
    tblDomains->setItemDelegateForColumn(kBarColumn, new BarDelegate(tblDomains));
    tblDomains->setColumnWidth(kCountColumn, 80);
    tblDomains->setColumnWidth(kShareColumn, 64);
    tblDomains->setColumnWidth(kBarColumn, 150);
    tblDomains->horizontalHeader()->setStretchLastSection(true);
    SSPanel1[0] = makePanel(QStringLiteral("SSPanel1_0"), 0, 8175, 4800, 255);
    SSPanel1[1] = makePanel(QStringLiteral("SSPanel1_1"), 4845, 8175, 2355, 255);
    // Only the first panel gets this bar style; it is the panel StatisticsProgress drives.
    SSPanel1[0]->setBarStyle(1);

    setTabOrder({ lstStatFiles, Command1[0], Command1[1], txtOutput[0], cmdBrowse[0], txtOutput[1], cmdBrowse[1],
        txtOutput[2], cmdBrowse[2], Command2[2], Command2[0], Command2[1], tblDomains });
    Command2[1]->setFocus();
    fitLabels(*this, CaptionFit::Narrow);

    connectAdd(Command1[0], lstStatFiles, Command1[1], Command2[0]);
    connectRemoveSelected(Command1[1], lstStatFiles, Command2[0]);
    for (int i = 0; i < 3; ++i) {
        connectBrowse(cmdBrowse[i], txtOutput[i], Command2[0]);
        // Editing any output path enables Start again.
        connect(txtOutput[i], &QLineEdit::textChanged, this, [this] { Command2[0]->setEnabled(true); });
    }
    connect(Command2[2], &QPushButton::clicked, this, [this] { CopyTable(); });
    // Copy stays disabled until a run fills at least one row (see StartStatistics).
    Command2[2]->setEnabled(false);
    // InvalidFile is given as the check and StartStatistics as the run.
    connectStart(
        Command2[0], [this] { return InvalidFile(); }, [this] { StartStatistics(); });
    connectClose(Command2[1]);

    nameAfter(Label1, lstStatFiles);
    for (int i = 0; i < 3; ++i)
        nameAfter(lblOutput[i], txtOutput[i]);
    describe(tblDomains, QStringLiteral("Domains"), QStringLiteral("The domains of the lists, most frequent first"));
    describe(SSPanel1[0], QStringLiteral("Progress"));
    describeControls();
}

namespace {

// Both the check and the run build their parameters here, so they see the same inputs. txtOutput
// index 0 is the report, 1 the valid list and 2 the invalid list.
core::StatisticsParams paramsOf(const QListWidget* list, const std::array<QLineEdit*, 3>& outputs)
{
    core::StatisticsParams params;
    params.inputs = listPaths(list);
    params.reportPath = pathBytes(outputs[0]->text());
    params.validPath = pathBytes(outputs[1]->text());
    params.invalidPath = pathBytes(outputs[2]->text());
    return params;
}

} // namespace

// Returns true once a problem has been shown, and false when the lists and outputs pass
// core::checkStatistics against fileLookup().
bool frmStatistics::InvalidFile()
{
    return showCheckFailure(core::checkStatistics(paramsOf(lstStatFiles, txtOutput), fileLookup()));
}

// Clears the previous table, summary and Copy button before the run. A failed or stopped run
// therefore leaves nothing stale behind.
void frmStatistics::StartStatistics()
{
    const BusyPointer busy(platform());
    tblDomains->setRowCount(0);
    lblSummary->clear();
    Command2[2]->setEnabled(false);
    SSPanel1[0]->setCaption(QStringLiteral("Reading the lists ....."));
    SSPanel1[0]->setPercent(0);
    SSPanel1[1]->setCaption(QString());
    takeStartTime();
    const core::StatisticsParams params = paramsOf(lstStatFiles, txtOutput);
    StatisticsProgress progress(SSPanel1[0]);
    // The lambda takes params by value, so the run works on its own copy and reads no widget.
    // progress lives on this stack frame and is still alive when the result is returned.
    const core::StatisticsResult result = runInBackground<core::StatisticsResult>(
        progress, [params](const core::RunContext& context) { return core::runStatistics(params, context); });
    if (result.error) {
        // A stop is reported on the second panel. Any other error is shown with the statistics
        // error title. In both cases the table stays empty.
        if (!showStopped(*result.error, SSPanel1[1]))
            showRunError(QString::fromLatin1(core::kStatisticsErrorTitle), *result.error);
        return;
    }
    lblSummary->setText(summaryText(result));
    // At most kTopDomains (20) rows: 35 domains give 20 rows and none give 0.
    const int rows = std::min<int>(kTopDomains, static_cast<int>(result.domains.size()));
    tblDomains->setRowCount(rows);
    // Bars are scaled to the first domain, the most frequent one. With a first count of 40, a row
    // with 10 gets a fraction of 0.25. The guard keeps front() from being called on an empty list.
    const double top = rows > 0 ? static_cast<double>(result.domains.front().count) : 1.0;
    for (int row = 0; row < rows; ++row) {
        const core::DomainCount& domain = result.domains[static_cast<std::size_t>(row)];
        tblDomains->setItem(row, kCountColumn, cell(QString::number(domain.count), Qt::AlignRight));
        // The share is taken against the valid addresses, not all items, and gets a "%" sign.
        tblDomains->setItem(row, kShareColumn,
            cell(QString::fromStdString(core::shareText(domain.count, result.validAddresses)) + '%', Qt::AlignRight));
        QTableWidgetItem* bar = cell(QString(), Qt::AlignLeft);
        bar->setData(Qt::UserRole, static_cast<double>(domain.count) / top);
        tblDomains->setItem(row, kBarColumn, bar);
        tblDomains->setItem(row, kDomainColumn, cell(QString::fromStdString(domain.domain), Qt::AlignLeft));
    }
    Command2[2]->setEnabled(rows > 0);
    SSPanel1[0]->setCaption(QStringLiteral("Statistics done."));
    SSPanel1[1]->setCaption(QStringLiteral("Time: ") + elapsedText());
}

// Reads the count, share and domain items of each row and skips the bar column. Every row
// StartStatistics fills has all three items.
void frmStatistics::CopyTable()
{
    QString text = QString::fromLatin1(core::kDomainHeading) + '\n';
    for (int row = 0; row < tblDomains->rowCount(); ++row) {
        text += tblDomains->item(row, kCountColumn)->text() + '\t' + tblDomains->item(row, kShareColumn)->text() + '\t'
            + tblDomains->item(row, kDomainColumn)->text() + '\n';
    }
    QApplication::clipboard()->setText(text);
}

QString frmStatistics::summaryText(const core::StatisticsResult& result)
{
    const auto number = [](std::int64_t value) { return QString::number(value); };
    // Two lines of figures. Duplicates come from result.duplicates(), not a stored field.
    return QStringLiteral("Items: %1   Empty: %2   Invalid: %3\nValid: %4   Distinct: %5   Duplicates: %6")
        .arg(number(result.items), number(result.emptyItems), number(result.invalidItems),
            number(result.validAddresses), number(result.distinctAddresses), number(result.duplicates()));
}

// Checks a dropped path as the only input, with no output paths and a lookup that finds no path,
// and returns the check's failure.
core::CheckFailure frmStatistics::dropRefusal(const QWidget*, const QString& path) const
{
    core::StatisticsParams params;
    params.inputs = { pathBytes(path) };
    return core::checkStatistics(params, [](const std::string&) { return false; }).value();
}

} // namespace quillmark
