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
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace quillmark {

ToolWindow::ToolWindow(Platform& platform, QWidget* parent, const QString& title, int clientWidth, int clientHeight)
    : QDialog(parent)
    , m_platform(platform)
{
    setWindowTitle(title);
    setModal(true);
    // The layout in twips was made for an 8-point sans-serif face.
    setFont(designFont());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    setFixedSize(
        twipsToPixels(clientWidth, platform.logicalDpiX()), twipsToPixels(clientHeight, platform.logicalDpiY()));
    CommonDialog1 = new CommonDialog(platform, this);
    // Loading the window places it; its size is fixed from here on.
    CenterForm(*this, platform);
}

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
    for (const int stretch : { 100, 87, 75 }) {
        face.setStretch(stretch);
        if (QFontMetrics(face).horizontalAdvance(room.caption) <= room.room)
            break;
    }
    control.setFont(face);
}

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
        const QSize needed = control.sizeHint();
        box.setWidth(std::max(box.width(), needed.width()));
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

void fitLabels(QWidget& window, CaptionFit fit)
{
    for (QLabel* label : window.findChildren<QLabel*>())
        fitCaption(label, fit);
}

void growToHold(QWidget* frame)
{
    int right = 0;
    for (const QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        right = std::max(right, child->geometry().right());
    if (right + 6 > frame->width())
        frame->resize(right + 6, frame->height());
}

std::vector<std::string> listPaths(const QListWidget* list)
{
    std::vector<std::string> paths;
    paths.reserve(size_t(list->count()));
    for (int i = 0; i < list->count(); ++i)
        paths.push_back(pathBytes(list->item(i)->text()));
    return paths;
}

void ToolWindow::place(QWidget* control, int left, int top, int width, int height)
{
    placeInTwips(*control, m_platform, left, top, width, height);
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

void ToolWindow::setTabOrder(const QList<QWidget*>& order)
{
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order.at(i), order.at(i + 1));
    for (QWidget* control : order)
        control->setFocusPolicy(control->focusPolicy() == Qt::NoFocus ? Qt::NoFocus : Qt::StrongFocus);
}

QString ToolWindow::chooseFile()
{
    clsFileController controller(m_platform);
    return controller.GetFileName(this, 1);
}

void ToolWindow::connectBrowse(QPushButton* browse, QLineEdit* box, QPushButton* start)
{
    connect(browse, &QPushButton::clicked, this, [this, box, start] {
        box->setText(chooseFile());
        if (start)
            start->setEnabled(true);
    });
}

void ToolWindow::connectAdd(QPushButton* add, QListWidget* list, QPushButton* remove, QPushButton* start)
{
    remove->setEnabled(false);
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
    connect(list, &QListWidget::itemClicked, this, [list, remove] {
        if (!list->selectedItems().isEmpty())
            remove->setEnabled(true);
    });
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
    connect(start, &QPushButton::clicked, this, [start, invalid, run] {
        if (invalid())
            return;
        start->setEnabled(false);
        run();
    });
}

core::FileLookup ToolWindow::fileLookup()
{
    return [this](const std::string& path) { return m_platform.isExistingFile(pathText(path)); };
}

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

void ToolWindow::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ToolWindow::reject()
{
    if (!m_running)
        QDialog::reject();
}

} // namespace quillmark
