// SPDX-License-Identifier: MIT
#include "tools/ToolWindow.h"

#include "core/text.h"
#include "platform/CenterForm.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "services/CommonDialog.h"
#include "services/clsFileController.h"
#include "tools/StatusPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace quillmark {

// Sizes the window from its client size in twips at the platform's logical resolution, makes the
// dialog that Browse and Add open, and centres it. The order matters: the size is fixed before
// CenterForm measures the window.
ToolWindow::ToolWindow(Platform& platform, QWidget* parent, const QString& title, int clientWidth, int clientHeight)
    : QDialog(parent)
    , m_platform(platform)
{
    setWindowTitle(title);
    setModal(true);
    // The layout in twips was made for an 8-point sans-serif face.
    setFont(designFont());
    // A fixed-size dialog with a title bar, system menu and close button, and nothing to minimise
    // or maximise.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    setFixedSize(
        twipsToPixels(clientWidth, platform.logicalDpiX()), twipsToPixels(clientHeight, platform.logicalDpiY()));
    // The dialog is shared by every chooser of the window; chooseFile sets its starting folder
    // before each use.
    CommonDialog1 = new CommonDialog(platform, this);
    // Loading the window places it; its size is fixed from here on.
    CenterForm(*this, platform);
}

// The application's face at 8.25 points, the size the twip layouts were measured in; the family
// stays the desktop's.
QFont designFont()
{
    QFont face = QApplication::font();
    face.setPointSizeF(8.25);
    return face;
}

namespace {

// A caption that may not grow its box: the text and the width it has. A status panel's caption is centred inside
// its frame, so the part of the panel past its window's right edge takes as much room from both sides.
struct CaptionRoom
{
    QString caption;
    int room = 0;
};

// For a panel, the room is its contents width less a pixel each side and twice the part hanging
// past the window's right edge. For example, a panel whose right edge is 409 in a window 400 wide
// hides 10 pixels, so it loses 20. A control that is neither a panel nor a label gets an empty
// caption and no room.
CaptionRoom captionRoom(const QWidget& control)
{
    if (const auto* panel = qobject_cast<const StatusPanel*>(&control)) {
        const QWidget* window = panel->parentWidget();
        const int hidden = window ? std::max(0, panel->geometry().right() + 1 - window->width()) : 0;
        return { panel->caption(), panel->contentsRect().width() - 2 - 2 * hidden };
    }
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return { label->text(), label->width() };
    return {};
}

void narrowFace(QWidget& control)
{
    const CaptionRoom room = captionRoom(control);
    QFont face = control.font();
    // Tries normal, then 87 and 75 percent widths, stopping at the first that fits. If none fits,
    // 75 stays.
    for (const int stretch : { 100, 87, 75 }) {
        face.setStretch(stretch);
        if (QFontMetrics(face).horizontalAdvance(room.caption) <= room.room)
            break;
    }
    control.setFont(face);
}

// Widens a box to its caption and keeps its centre. For example, a button at x 100 that is 40 wide
// has centre 119. A caption needing 50 moves its left edge to 94.
void growBox(QWidget& control)
{
    QRect box = control.geometry();
    if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
        // The caption without its access-key mark, and the room the button's bevel takes.
        QString caption = button->text();
        caption.remove(QLatin1Char('&'));
        const int needed = button->fontMetrics().horizontalAdvance(caption) + 12;
        if (needed > box.width()) {
            const int middle = box.center().x();
            box.setWidth(needed);
            box.moveLeft(middle - needed / 2);
        }
    } else {
        // Other controls only ever widen to the right.
        const QSize needed = control.sizeHint();
        box.setWidth(std::max(box.width(), needed.width()));
        // A label keeps its top and grows downward. Any other control grows equally up and down
        // about its centre.
        if (needed.height() > box.height()) {
            const int middle = box.center().y();
            box.setHeight(needed.height());
            if (!qobject_cast<const QLabel*>(&control))
                box.moveTop(middle - needed.height() / 2);
        }
    }
    control.setGeometry(box);
}

} // namespace

void fitCaption(QWidget* control, CaptionFit fit)
{
    if (fit == CaptionFit::Narrow)
        narrowFace(*control);
    else
        growBox(*control);
}

// Every label under the window is fitted, including those inside frames.
void fitLabels(QWidget& window, CaptionFit fit)
{
    for (QLabel* label : window.findChildren<QLabel*>())
        fitCaption(label, fit);
}

// Widens a frame so that its widest direct child ends at least 6 pixels inside it. The frame never
// shrinks, and its height is kept.
void growToHold(QWidget* frame)
{
    int right = 0;
    for (const QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        right = std::max(right, child->geometry().right());
    if (right + 6 > frame->width())
        frame->resize(right + 6, frame->height());
}

// The entries in list order, each turned into the byte path the core tools take.
std::vector<std::string> listPaths(const QListWidget* list)
{
    std::vector<std::string> paths;
    paths.reserve(size_t(list->count()));
    for (int i = 0; i < list->count(); ++i)
        paths.push_back(pathBytes(list->item(i)->text()));
    return paths;
}

// Besides placing the control, every placed control is filtered by this window. That is how the
// drag handling, access keys and Enter on buttons reach it.
void ToolWindow::place(QWidget* control, int left, int top, int width, int height)
{
    placeInTwips(*control, m_platform, left, top, width, height);
    control->installEventFilter(this);
}

QPushButton* ToolWindow::makeButton(
    const QString& name, const QString& caption, int left, int top, int width, int height)
{
    auto* button = placed(new QPushButton(caption, this), name, left, top, width, height);
    button->setAutoDefault(false);
    return button;
}

QLineEdit* ToolWindow::makeTextBox(const QString& name, int left, int top, int width, int height)
{
    return placed(new QLineEdit(this), name, left, top, width, height);
}

QListWidget* ToolWindow::makeListBox(const QString& name, int left, int top, int width, int height)
{
    return placed(new QListWidget(this), name, left, top, width, height);
}

QLabel* ToolWindow::makeLabel(const QString& name, const QString& caption, int left, int top, int width, int height)
{
    return placed(new QLabel(caption, this), name, left, top, width, height);
}

StatusPanel* ToolWindow::makePanel(const QString& name, int left, int top, int width, int height)
{
    return placed(new StatusPanel(this), name, left, top, width, height);
}

// Chains the controls pairwise in the order given. Each one that can take focus gets Tab and click
// focus. One with NoFocus keeps it.
void ToolWindow::setTabOrder(const QList<QWidget*>& order)
{
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order.at(i), order.at(i + 1));
    for (QWidget* control : order)
        control->setFocusPolicy(control->focusPolicy() == Qt::NoFocus ? Qt::NoFocus : Qt::StrongFocus);
}

QString ToolWindow::chooseFile(const QLineEdit* box)
{
    // A dropped file stands in for the chooser once: std::exchange empties m_dropped as it is
    // read, so the next press opens the dialog.
    if (m_dropped)
        return std::exchange(m_dropped, std::nullopt).value();
    // A path the box holds, relative ones taken from the working directory.
    const QString path = box ? box->text().trimmed() : QString();
    // The chooser starts in the folder of the box's path. It is cleared afterwards so a later
    // chooser without a box starts from the dialog's default.
    CommonDialog1->InitDir
        = path.isEmpty() ? QString() : QFileInfo(QDir(m_platform.currentDirectory()), path).absolutePath();
    clsFileController controller(m_platform);
    QString chosen = controller.GetFileName(this, 1);
    CommonDialog1->InitDir.clear();
    return chosen;
}

// A scroll area such as a list receives drag events on its viewport, so the viewport is watched.
// The map is keyed by it and holds the control together with the button it stands in for.
void ToolWindow::acceptFileDrops(QWidget* target, QPushButton* button)
{
    QWidget* receiver = target;
    if (auto* list = qobject_cast<QAbstractScrollArea*>(target))
        receiver = list->viewport();
    target->setAcceptDrops(true);
    receiver->setAcceptDrops(true);
    receiver->installEventFilter(this);
    m_dropTargets.insert(receiver, { target, button });
}

// A drop is refused during a run, on a disabled control, or without files. A text box takes
// exactly one file and a list takes one or more.
bool ToolWindow::takesDrop(const QMimeData* data, const DropTarget& target) const
{
    if (m_running || !target.target->isEnabled() || !data || !data->hasUrls())
        return false;
    const qsizetype files = data->urls().size();
    return qobject_cast<const QLineEdit*>(target.target) ? files == 1 : files >= 1;
}

// All or nothing: any dropped item that is not an existing local file refuses the whole drop with
// a message before any file is taken.
void ToolWindow::dropFiles(const QMimeData* data, const DropTarget& target)
{
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
        if (!url.isLocalFile() || !m_platform.isExistingFile(path)) {
            showCheckFailure(dropRefusal(target.target, path));
            return;
        }
        paths << path;
    }
    // Each file goes through its button's own click, where chooseFile returns it in place of the
    // dialog. A list therefore adds one entry per file, in drop order.
    for (const QString& path : paths) {
        m_dropped = path;
        target.button->click();
        m_dropped.reset();
    }
}

// Returns true when the event was dealt with here, so the watched control never sees it.
bool ToolWindow::dragEvent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    const auto found = m_dropTargets.constFind(watched);
    if (found == m_dropTargets.constEnd())
        return false;
    auto* drag = static_cast<QDropEvent*>(event);
    // Dragged text without files is the box's own affair: it takes it as typing.
    if (!drag->mimeData() || !drag->mimeData()->hasUrls())
        return false;
    // Refusing while consuming the event shows the no-drop cursor. The control does not take the
    // file names as dropped text.
    if (!takesDrop(drag->mimeData(), *found)) {
        drag->ignore();
        return true;
    }
    drag->acceptProposedAction();
    if (type == QEvent::Drop)
        dropFiles(drag->mimeData(), *found);
    return true;
}

// Without a description, the name serves as both.
void ToolWindow::describe(QWidget* control, const QString& name, const QString& description)
{
    control->setAccessibleName(name);
    control->setAccessibleDescription(description.isEmpty() ? name : description);
}

namespace {
// A caption as a name: without its access-key mark and the colon or blanks at its end.
QString captionName(QString caption)
{
    caption.remove(QLatin1Char('&'));
    caption = caption.trimmed();
    while (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption.trimmed();
}
} // namespace

void ToolWindow::nameAfter(QLabel* label, QWidget* control)
{
    label->setBuddy(control);
    describe(control, captionName(label->text()));
}

// Names controls that have no accessible name yet. It has to run after the labels have named their
// buddies, or it would not see those names.
void ToolWindow::describeControls()
{
    // A drop target without a name is named after its button, for example "Browse... path". Its
    // description says how to fill it.
    for (const DropTarget& drop : std::as_const(m_dropTargets)) {
        const QString button = captionName(drop.button->text());
        if (drop.target->accessibleName().isEmpty())
            describe(drop.target, button + QStringLiteral(" path"));
        const QString how = qobject_cast<QLineEdit*>(drop.target)
            ? QStringLiteral("Type the path, drop a file here, or choose it with ")
            : QStringLiteral("Add files with ");
        drop.target->setAccessibleDescription(
            drop.target->accessibleName() + QStringLiteral(". ") + how + button + QLatin1Char('.'));
    }
    for (QWidget* control : findChildren<QWidget*>()) {
        if (!control->accessibleName().isEmpty())
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            describe(control, captionName(button->text()));
        else if (auto* frame = qobject_cast<QGroupBox*>(control); frame && !frame->title().isEmpty())
            describe(control, captionName(frame->title()));
        else if (qobject_cast<StatusPanel*>(control))
            describe(control, QStringLiteral("Status"));
    }
}

// The box takes whatever the chooser returns. Start is enabled after every press, whatever the
// outcome.
void ToolWindow::connectBrowse(QPushButton* browse, QLineEdit* box, QPushButton* start)
{
    acceptFileDrops(box, browse);
    connect(browse, &QPushButton::clicked, this, [this, box, start] {
        box->setText(chooseFile(box));
        if (start)
            start->setEnabled(true);
    });
}

void ToolWindow::connectAdd(QPushButton* add, QListWidget* list, QPushButton* remove, QPushButton* start)
{
    remove->setEnabled(false);
    acceptFileDrops(list, add);
    // A cancelled chooser returns an empty path, which adds nothing, though Start is still
    // enabled.
    connect(add, &QPushButton::clicked, this, [this, list, remove, start] {
        const QString path = chooseFile();
        if (!path.isEmpty()) {
            list->addItem(path);
            remove->setEnabled(true);
        }
        if (start)
            start->setEnabled(true);
    });
}

void ToolWindow::connectRemoveSelected(QPushButton* remove, QListWidget* list, QPushButton* start)
{
    // A click on an entry, or the arrow keys choosing one.
    const auto enableOnSelection = [list, remove] {
        if (!list->selectedItems().isEmpty())
            remove->setEnabled(true);
    };
    connect(list, &QListWidget::itemClicked, this, enableOnSelection);
    connect(list, &QListWidget::itemSelectionChanged, this, enableOnSelection);
    connect(remove, &QPushButton::clicked, this, [list, remove, start] {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        if (!selected.isEmpty())
            delete list->takeItem(list->row(selected.first()));
        list->clearSelection();
        list->setCurrentRow(-1);
        remove->setEnabled(false);
        if (start)
            start->setEnabled(true);
    });
}

void ToolWindow::connectFileButtons(const FileButtons& buttons, QPushButton* start)
{
    connectBrowse(buttons.browse, buttons.output, start);
    connectAdd(buttons.add, buttons.list, buttons.remove, start);
    connectRemoveSelected(buttons.remove, buttons.list, start);
}

void ToolWindow::connectStart(
    QPushButton* start, const std::function<bool()>& invalid, const std::function<void()>& run)
{
    // invalid() returns true to stop before anything runs. Start is disabled before run() so a
    // second press cannot begin another run.
    connect(start, &QPushButton::clicked, this, [start, invalid, run] {
        if (invalid())
            return;
        start->setEnabled(false);
        run();
    });
}

void ToolWindow::connectClose(QPushButton* close)
{
    m_close = close;
    connect(close, &QPushButton::clicked, this, &ToolWindow::closeOrAskStop);
}

// The lookup the core checks use, turning their byte path back into text for the platform.
core::FileLookup ToolWindow::fileLookup()
{
    return [this](const std::string& path) { return m_platform.isExistingFile(pathText(path)); };
}

// Returns true when a failure was shown, so the caller can stop there.
bool ToolWindow::showCheckFailure(const std::optional<core::CheckFailure>& failure)
{
    if (!failure)
        return false;
    m_platform.messageBox(this, pathText(failure->text), failure->style, QString::fromStdString(failure->title));
    return true;
}

void ToolWindow::showRunError(const QString& title, const core::RunError& error)
{
    m_platform.messageBox(this, pathText(error.message()), core::kExclamation, title);
}

// A run the user stopped ends quietly: no message box, only "Stopped" on a cleared panel. Returns
// false for any other error.
bool ToolWindow::showStopped(const core::RunError& error, StatusPanel* panel)
{
    if (error.code != core::ToolError::stopped)
        return false;
    panel->setPercent(0);
    panel->setBarStyle(0);
    panel->setCaption(QStringLiteral("Stopped"));
    return true;
}

// The milliseconds are dropped at both ends. For example, a start at 10:00:00.900 and a reading at
// 10:00:01.100 count as one second.
void ToolWindow::takeStartTime()
{
    const QDateTime now = m_platform.now();
    m_startTime = now.addMSecs(-now.time().msec());
}

QString ToolWindow::elapsedText()
{
    const QDateTime now = m_platform.now();
    const QDateTime wholeNow = now.addMSecs(-now.time().msec());
    return QString::fromStdString(core::elapsedText(m_startTime.secsTo(wholeNow)));
}

// Disables the window's direct children except Close, labels and panels, and remembers for each
// whether it had been enabled on its own. A control disabled before the run stays disabled
// afterwards. Focus moves to Close, the one control left to press.
void ToolWindow::beginRun(std::stop_source& stop)
{
    m_running = true;
    m_stop = &stop;
    m_focus = focusWidget();
    m_frozen.clear();
    // The window's own controls; those inside a frame follow their frame. Labels and panels take no input and
    // keep their looks.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control == m_close || qobject_cast<QLabel*>(control) || qobject_cast<StatusPanel*>(control))
            continue;
        m_frozen.emplace_back(control, !control->testAttribute(Qt::WA_ForceDisabled));
        control->setEnabled(false);
    }
    if (m_close && m_close->isVisible())
        m_close->setFocus();
}

// Undoes beginRun in reverse. It puts each control back, skips null entries, and returns focus
// where it was if that control can take it again.
void ToolWindow::endRun()
{
    for (const auto& [control, wasEnabled] : m_frozen) {
        if (control)
            control->setEnabled(wasEnabled);
    }
    m_frozen.clear();
    if (m_focus && m_focus->isEnabled())
        m_focus->setFocus();
    m_focus = nullptr;
    m_stop = nullptr;
    m_running = false;
}

// Does nothing outside a run or once a stop has been asked for, so a second Close or Escape opens
// no second box.
void ToolWindow::askStop()
{
    if (!m_stop || m_stop->stop_requested())
        return;
    const int answer
        = m_platform.messageBox(this, QStringLiteral("Stop the run?"), core::kYesNo | core::kQuestion, boxTitle());
    // The run may have ended while the box was open; then there is nothing left to stop.
    if (answer == core::kAnswerYes && m_stop)
        m_stop->request_stop();
}

// The Close button: it asks to stop during a run and closes the window otherwise.
void ToolWindow::closeOrAskStop()
{
    if (m_running)
        askStop();
    else
        accept();
}

// The title bar's close button is refused during a run and asks instead.
void ToolWindow::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        event->ignore();
        askStop();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape comes here; during a run it asks to stop instead of closing.
void ToolWindow::reject()
{
    if (m_running)
        askStop();
    else
        QDialog::reject();
}

namespace {
// True for Alt, with or without Shift but without Ctrl or Meta, plus a key that is the access key
// of any button under the window.
bool isAccessKeyOf(const QKeyEvent& key, const QWidget& window)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    if (!(modifiers & Qt::AltModifier) || (modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key.key())));
    const QList<QAbstractButton*> buttons = window.findChildren<QAbstractButton*>();
    return std::any_of(buttons.begin(), buttons.end(),
        [&pressed](const QAbstractButton* button) { return QKeySequence::mnemonic(button->text()) == pressed; });
}
} // namespace

bool ToolWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (dragEvent(watched, event))
        return true;
    // Close's access key during a run asks at once: the button's own delayed click could land after the run.
    if (event->type() == QEvent::Shortcut && watched == m_close && m_running) {
        askStop();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto& key = *static_cast<QKeyEvent*>(event);
    // An enabled button's access key has pressed it before the key reaches a control; what arrives here is the
    // access key of a disabled button, which does nothing.
    if (isAccessKeyOf(key, *this))
        return true;
    auto* button = qobject_cast<QPushButton*>(watched);
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    // Enter, from the main keys or the keypad, presses the focused enabled button. The buttons are
    // made without auto-default, so the dialog would not.
    if (button && enter && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && button->isEnabled()) {
        button->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quillmark

namespace quillmark {

// Only the latest percentage is kept until it is handed on; a newer value replaces an older one
// that was never shown.
void ProgressRelay::percent(double value)
{
    const std::lock_guard lock(m_mutex);
    m_values.percent = value;
}

// Counts are likewise coalesced, the latest one winning.
void ProgressRelay::count(std::int64_t value)
{
    const std::lock_guard lock(m_mutex);
    m_values.count = value;
}

void ProgressRelay::readingRemoveList()
{
    post([](core::ProgressSink& sink) { sink.readingRemoveList(); });
}

void ProgressRelay::readingSuppressionList(const char* digestName)
{
    post([digestName](core::ProgressSink& sink) { sink.readingSuppressionList(digestName); });
}

void ProgressRelay::readingAddressList()
{
    post([](core::ProgressSink& sink) { sink.readingAddressList(); });
}

void ProgressRelay::filesOpened()
{
    post([](core::ProgressSink& sink) { sink.filesOpened(); });
}

void ProgressRelay::inputsJoined()
{
    post([](core::ProgressSink& sink) { sink.inputsJoined(); });
}

void ProgressRelay::inputSorted()
{
    post([](core::ProgressSink& sink) { sink.inputSorted(); });
}

void ProgressRelay::outputWritten()
{
    post([](core::ProgressSink& sink) { sink.outputWritten(); });
}

void ProgressRelay::fileWritten(const core::SplitFile& file)
{
    post([file](core::ProgressSink& sink) { sink.fileWritten(file); });
}

// then runs on the context's thread after every event posted before it has been delivered.
void ProgressRelay::finish(std::function<void()> then)
{
    post([then = std::move(then)](core::ProgressSink&) { then(); });
}

// Takes the values pending so far and queues them with the event onto m_context's thread. There
// they are handed before the event, so a reading arrives in order with the events around it.
// m_posted counts the events still queued.
void ProgressRelay::post(std::function<void(core::ProgressSink&)> event)
{
    Values values;
    {
        const std::lock_guard lock(m_mutex);
        values = std::exchange(m_values, {});
        ++m_posted;
    }
    QMetaObject::invokeMethod(
        m_context,
        [this, values, event = std::move(event)] {
            {
                const std::lock_guard lock(m_mutex);
                --m_posted;
            }
            hand(values);
            event(m_target);
        },
        Qt::QueuedConnection);
}

// Hands pending values only while no event is queued. Otherwise they wait for the next post, so
// they cannot overtake earlier events.
void ProgressRelay::deliver()
{
    Values values;
    {
        const std::lock_guard lock(m_mutex);
        if (m_posted > 0)
            return;
        values = std::exchange(m_values, {});
    }
    hand(values);
}

// The count is handed before the percentage; a value never set since the last handing is skipped.
void ProgressRelay::hand(const Values& values)
{
    if (values.count)
        m_target.count(*values.count);
    if (values.percent)
        m_target.percent(*values.percent);
}

} // namespace quillmark
