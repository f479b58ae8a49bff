// SPDX-License-Identifier: MIT
#include "shell/frmMain.h"

#include "platform/CenterForm.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "retrieve/frmRetrieve.h"
#include "shell/ApplicationIcon.h"
#include "shell/frmAbout.h"
#include "tools/frmExtract.h"
#include "tools/frmMerge.h"
#include "tools/frmRemove.h"
#include "tools/frmSort.h"
#include "tools/frmSplit.h"
#include "tools/frmStatistics.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <memory>

namespace quillmark {

namespace {
const char* const kUtilityCaptions[] = { "&Remove", "&Merge", "S&plit", "&Extract", "&Sort and De-duplicate", "-",
    "Misce&llaneous Retrieve", "Statis&tics" };
const char* const kHelpCaptions[] = { "&Contents", "-", "&About Quillmark" };
constexpr const char* kHelpFileName = "qmk.html";

// The items of menu, one for each caption ("-" is a separator), named name_0, name_1, ... as designed.
template <std::size_t N>
void addItems(QMenu* menu, const char* const (&captions)[N], const QString& name, std::array<QAction*, N>& items)
{
    for (std::size_t i = 0; i < N; ++i) {
        const QString caption = QString::fromLatin1(captions[i]);
        items[i] = caption == QLatin1String("-") ? menu->addSeparator() : menu->addAction(caption);
        items[i]->setObjectName(name + QStringLiteral("_%1").arg(i));
    }
}
} // namespace

frmMain::frmMain(Platform& platform, QWidget* parent)
    : QMainWindow(parent)
    , m_platform(platform)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quillmark"));
    setWindowIcon(applicationIcon());

    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFileItems[0] = mnuFile->addAction(QStringLiteral("&Exit"));
    mnuFileItems[0]->setObjectName(QStringLiteral("mnuFileItems_0"));
    connect(mnuFileItems[0], &QAction::triggered, this, &QWidget::close);

    mnuUtility = menuBar()->addMenu(QStringLiteral("&Utility"));
    mnuUtility->setObjectName(QStringLiteral("mnuUtility"));
    addItems(mnuUtility, kUtilityCaptions, QStringLiteral("mnuUtilityItems"), mnuUtilityItems);
    for (int i = 0; i < int(mnuUtilityItems.size()); ++i)
        connect(mnuUtilityItems[i], &QAction::triggered, this, [this, i] { openUtility(i); });

    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    addItems(mnuHelp, kHelpCaptions, QStringLiteral("mnuHelpItems"), mnuHelpItems);
    connect(mnuHelpItems[0], &QAction::triggered, this, &frmMain::showHelpContents);
    connect(mnuHelpItems[2], &QAction::triggered, this, [this] {
        frmAbout window(m_platform, this);
        window.exec();
    });
    // F1 anywhere in the program opens the same help. The shortcut serves this window; a tool window or the About
    // window is modal and blocks it, so there the key itself is caught on its way to the window (eventFilter).
    mnuHelpItems[0]->setShortcut(QKeySequence::HelpContents);
    mnuHelpItems[0]->setShortcutContext(Qt::ApplicationShortcut);
    qApp->installEventFilter(this);

    // The window is a strip: the menu bar and next to nothing of a client area, with nothing to maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    const double dpiX = platform.logicalDpiX();
    const double dpiY = platform.logicalDpiY();
    setFixedSize(twipsToPixels(6030, dpiX), menuBar()->sizeHint().height() + twipsToPixels(60, dpiY));
    CenterForm(*this, platform);
    move(x(), twipsToPixels(1350, dpiY));
}

QString frmMain::helpPath()
{
    const QString folder = m_platform.programFolder();
    QString besideProgram = folder + QLatin1Char('/') + QLatin1String(kHelpFileName);
    // Installed, the program lies in bin/ and the document in share/quillmark/ under the same prefix; in the build
    // tree the document is copied beside the program.
    const QString installed = folder + QLatin1Char('/') + QStringLiteral(QUILLMARK_HELP_FROM_PROGRAM) + QLatin1Char('/')
        + QLatin1String(kHelpFileName);
    if (!QFileInfo(besideProgram).isFile() && QFileInfo(installed).isFile())
        return QFileInfo(installed).canonicalFilePath();
    return besideProgram;
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        // The main window's own F1 is its shortcut's; every other window of the program gets it here.
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && window != this) {
            if (!key->isAutoRepeat())
                showHelpContents();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::showHelpContents()
{
    QString error;
    if (!m_platform.openDocument(helpPath(), &error)) {
        // Over the window F1 was pressed in, when a tool window or the About window is open.
        QWidget* over = QApplication::activeModalWidget();
        m_platform.messageBox(over ? over : this, error, core::kExclamation, QStringLiteral("Quillmark"));
    }
}

std::unique_ptr<QDialog> frmMain::makeUtility(int index)
{
    switch (index) {
    case 0:
        return std::make_unique<frmRemove>(m_platform, this);
    case 1:
        return std::make_unique<frmMerge>(m_platform, this);
    case 2:
        return std::make_unique<frmSplit>(m_platform, this);
    case 3:
        return std::make_unique<frmExtract>(m_platform, this);
    case 4: {
        auto sort = std::make_unique<frmSort>(m_platform, this);
        m_state.follow(*sort);
        return sort;
    }
    case 6:
        return std::make_unique<frmRetrieve>(m_platform, this);
    case 7:
        return std::make_unique<frmStatistics>(m_platform, this);
    default:
        return nullptr; // the separator
    }
}

void frmMain::openUtility(int index)
{
    // A fresh window each time, so every opening starts from its designed contents.
    if (const std::unique_ptr<QDialog> window = makeUtility(index))
        window->exec();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    m_state.removeWorkFiles();
    event->accept();
}

} // namespace quillmark
