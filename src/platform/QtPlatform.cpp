// SPDX-License-Identifier: MIT
#include "platform/QtPlatform.h"

#include "core/files.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstring>

namespace quillmark {

QString boxText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString qtNameFilter(const QString& entry)
{
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    const QString description = bar < 0 ? entry : entry.left(bar);
    QString pattern = bar < 0 ? QStringLiteral("*") : entry.mid(bar + 1);
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    const qsizetype open = description.lastIndexOf(QLatin1Char('('));
    const QString label = open < 0 ? description.trimmed() : description.left(open).trimmed();
    return label + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

int boxMinimumWidth(const QString& title, const QFont& font)
{
    // Title bars set their text larger and bold: half as wide again as the box's own font has it, and room for
    // the window manager's icon and buttons.
    QFont titleFace = font;
    titleFace.setBold(true);
    return QFontMetrics(titleFace).horizontalAdvance(title) * 3 / 2 + 140;
}

namespace {

QMessageBox::Icon iconOf(int style)
{
    switch (boxIcon(style)) {
    case core::kCritical:
        return QMessageBox::Critical;
    case core::kQuestion:
        return QMessageBox::Question;
    case core::kExclamation:
        return QMessageBox::Warning;
    case core::kInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A box's buttons in order, each with the answer it gives.
struct Choice
{
    QMessageBox::StandardButton button;
    int answer;
};

QList<Choice> choicesOf(int style)
{
    const Choice ok { QMessageBox::Ok, core::kAnswerOk };
    const Choice cancel { QMessageBox::Cancel, core::kAnswerCancel };
    const Choice yes { QMessageBox::Yes, core::kAnswerYes };
    const Choice no { QMessageBox::No, core::kAnswerNo };
    switch (boxButtons(style)) {
    case core::kOkCancel:
        return { ok, cancel };
    case core::kYesNoCancel:
        return { yes, no, cancel };
    case core::kYesNo:
        return { yes, no };
    default:
        return { ok };
    }
}

} // namespace

QtPlatform::QtPlatform()
{
    // /dev/null is no folder, so no file can be made under it, whoever runs the program.
    static const bool noSettings = [] {
        for (const QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat })
            QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
        return true;
    }();
    (void)noSettings;
}

int QtPlatform::messageBox(QWidget* parent, const QString& text, int style, const QString& title)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(boxText(text));
    box.setIcon(iconOf(style));
    const QList<Choice> choices = choicesOf(style);
    QMessageBox::StandardButtons buttons;
    for (const auto& choice : choices)
        buttons |= choice.button;
    box.setStandardButtons(buttons);
    box.setDefaultButton(choices.first().button);
    // Closing the box by its title bar answers as its last button does (No, Cancel or OK).
    box.setEscapeButton(choices.last().button);
    // A short text makes a narrow box, whose title bar would cut the title down to its first and last letters.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(boxMinimumWidth(title, box.font()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto& choice : choices) {
        if (choice.button == clicked)
            return choice.answer;
    }
    return choices.last().answer;
}

QString QtPlatform::chooseFile(
    QWidget* parent, const QStringList& filters, int filterIndex, int /*dialogType*/, const QString& startFolder)
{
    QStringList nameFilters;
    for (const auto& entry : filters)
        nameFilters << qtNameFilter(entry);
    QFileDialog dialog(parent);
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Any name may be typed: the same dialog names the files a tool writes.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters);
    if (filterIndex >= 1 && filterIndex <= nameFilters.size())
        dialog.selectNameFilter(nameFilters.at(filterIndex - 1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

void QtPlatform::setBusyPointer(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_busyDepth;
    } else {
        while (m_busyDepth > 0) {
            QApplication::restoreOverrideCursor();
            --m_busyDepth;
        }
    }
}

void QtPlatform::setWindowBusy(QWidget* window, bool busy)
{
    if (!window)
        return;
    if (busy)
        window->setCursor(Qt::WaitCursor);
    else
        window->unsetCursor();
}

QDateTime QtPlatform::now()
{
    return QDateTime::currentDateTime();
}

bool QtPlatform::openDocument(const QString& path, QString* error)
{
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOENT));
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (QDesktopServices::openUrl(url))
        return true;
    // A window system without desktop services (or none at all): the desktop's opener itself, given the file as
    // one encoded URL, so that nothing in the name can read as an option or reach a shell.
    if (QProcess::startDetached(QStringLiteral("xdg-open"), { QString::fromLatin1(url.toEncoded()) }))
        return true;
    if (error)
        *error = QStringLiteral("No application is available to open ") + path + QLatin1Char('.');
    return false;
}

bool QtPlatform::isExistingFile(const QString& path)
{
    return core::isExistingFile(path.toStdString());
}

QString QtPlatform::programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString QtPlatform::documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QSize QtPlatform::screenSize()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->size();
    return { 1024, 768 };
}

double QtPlatform::logicalDpiX()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchX();
    return 96.0;
}

double QtPlatform::logicalDpiY()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    return 96.0;
}

QString QtPlatform::currentDirectory()
{
    return QDir::currentPath();
}

bool QtPlatform::setCurrentDirectory(const QString& path, QString* error)
{
    if (QDir::setCurrent(path))
        return true;
    if (error) {
        const int code = QFileInfo::exists(path) ? ENOTDIR : ENOENT;
        *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
    }
    return false;
}

} // namespace quillmark
