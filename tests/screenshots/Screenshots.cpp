// SPDX-License-Identifier: MIT
// Writes a picture of every window, and of the box a Retrieve run ends with, into the folder given as the first
// argument. Under a window manager the pictures hold the title bars too. The sample lists are written into the
// folder given as the second argument (example paths for the pictures), or a temporary one. The Split window is
// shown as an installed program has it: its program in /usr/bin, its files in the documents folder.
#include "platform/QtPlatform.h"
#include "retrieve/frmRetrieve.h"
#include "shell/frmAbout.h"
#include "shell/frmMain.h"
#include "tools/frmExtract.h"
#include "tools/frmMerge.h"
#include "tools/frmRemove.h"
#include "tools/frmSort.h"
#include "tools/frmSplit.h"
#include "tools/frmStatistics.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>

using namespace quillmark;

namespace {

// The window as the screen shows it, with the frame the window manager gives it; without a window manager (or a
// screen to take it from) the window alone.
QPixmap picture(QWidget& window)
{
    const QRect frame = window.frameGeometry();
    if (QScreen* screen = window.screen(); screen && frame != window.geometry()) {
        const QPixmap shown = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        if (!shown.isNull())
            return shown;
    }
    return window.grab();
}

bool savePicture(QWidget& window, const QString& folder, const QString& name)
{
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool saved = picture(window).save(path);
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

bool save(QWidget& window, const QString& folder, const QString& name)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window, 5000))
        std::fprintf(stderr, "%s was not exposed\n", qPrintable(name));
    QTest::qWait(400); // the window manager's frame and a repaint
    const bool saved = savePicture(window, folder, name);
    window.hide();
    return saved;
}

// The program as a package installs it: in a system folder, so Split writes into the documents folder.
class InstalledPlatform : public QtPlatform
{
public:
    QString programFolder() override { return QStringLiteral("/usr/bin"); }
};

void writeSample(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

} // namespace

// A desktop with a dark colour scheme: light text on dark faces.
QPalette darkPalette()
{
    QPalette dark;
    const QColor face(0x35, 0x35, 0x35);
    const QColor text(0xE8, 0xE8, 0xE8);
    for (const auto role : { QPalette::Window, QPalette::Button })
        dark.setColor(role, face);
    for (const auto role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::BrightText })
        dark.setColor(role, text);
    dark.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
    dark.setColor(QPalette::AlternateBase, face);
    dark.setColor(QPalette::Light, QColor(0x5A, 0x5A, 0x5A));
    dark.setColor(QPalette::Midlight, QColor(0x48, 0x48, 0x48));
    dark.setColor(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    dark.setColor(QPalette::Highlight, QColor(0x3D, 0x7A, 0xC8));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    return dark;
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // --dark: the Remove window alone, after a run, under a dark colour scheme (frmRemove-dark.png).
    const bool dark = argc > 1 && std::strcmp(argv[1], "--dark") == 0;
    if (dark) {
        --argc;
        ++argv;
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(darkPalette());
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: quillmark_screenshots [--dark] FOLDER [SAMPLES]\n");
        return 2;
    }
    // Absolute: the Sort window moves the working directory to its output folder.
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(folder);
    InstalledPlatform platform;
    QTemporaryDir temporary;
    const QDir samples(argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path());
    QDir().mkpath(samples.path());
    bool ok = true;

    if (!dark) {
        frmMain window(platform);
        ok &= save(window, folder, QStringLiteral("frmMain"));
    }
    if (!dark) {
        frmAbout window(platform);
        ok &= save(window, folder, QStringLiteral("frmAbout"));
    }
    {
        frmRemove window(platform);
        const QString list = samples.filePath(QStringLiteral("customers.txt"));
        const QString removeList = samples.filePath(QStringLiteral("unsubscribed.txt"));
        writeSample(list, "ann@example.com\r\nbob@example.org\r\ncarol@example.net\r\n");
        writeSample(removeList, "bob@example.org\r\n");
        window.txtListFile[0]->setText(list);
        window.txtListFile[1]->setText(removeList);
        window.txtListFile[2]->setText(samples.filePath(QStringLiteral("customers-new.txt")));
        window.show();
        window.Command2[0]->click();
        ok &= save(window, folder, dark ? QStringLiteral("frmRemove-dark") : QStringLiteral("frmRemove"));
    }
    if (dark)
        return ok ? 0 : 1;
    const QString a = samples.filePath(QStringLiteral("customers.txt"));
    const QString b = samples.filePath(QStringLiteral("newsletter.adr"));
    writeSample(a, "ann@example.com\r\nbob@example.org\r\ncarol@example.net\r\nbob@example.org\r\n");
    QByteArray many;
    for (int i = 1; i <= 25; ++i)
        many += "user" + QByteArray::number(i) + "@example.com\r\n";
    writeSample(b, many);
    {
        frmMerge window(platform);
        window.txtMergeFile->setText(samples.filePath(QStringLiteral("all-customers.txt")));
        window.lstMergeFiles->addItem(a);
        window.lstMergeFiles->addItem(b);
        window.show();
        window.Command2[0]->click();
        ok &= save(window, folder, QStringLiteral("frmMerge"));
    }
    {
        frmSplit window(platform);
        window.txtInputFile->setText(b);
        window.txtNumber->setText(QStringLiteral("10"));
        window.show();
        window.Command1[1]->click();
        ok &= save(window, folder, QStringLiteral("frmSplit"));
    }
    {
        frmExtract window(platform);
        window.txtExtractFile->setText(samples.filePath(QStringLiteral("dot-com.txt")));
        window.txtKeyword->setText(QStringLiteral(".com"));
        window.lstExtractFiles->addItem(a);
        window.lstExtractFiles->addItem(b);
        window.show();
        window.Command2[0]->click();
        ok &= save(window, folder, QStringLiteral("frmExtract"));
    }
    {
        const QString before = QDir::currentPath();
        frmSort window(platform);
        window.txtSortFile->setText(samples.filePath(QStringLiteral("sorted.txt")));
        window.lstSortFiles->addItem(a);
        window.lstSortFiles->addItem(b);
        window.Command2[0]->setEnabled(true);
        window.show();
        window.Command2[0]->click();
        ok &= save(window, folder, QStringLiteral("frmSort"));
        QDir::setCurrent(before);
    }
    {
        // A list of a few domains, some addresses repeated in another letter case and a few items no address.
        const QString list = samples.filePath(QStringLiteral("subscribers.txt"));
        QByteArray subscribers;
        const char* const domains[] = { "example.com", "example.org", "mail.example.net", "example.de", "example.fr",
            "post.example.co.uk", "example.it" };
        for (int i = 0; i < 140; ++i) {
            const QByteArray domain = domains[(i * i) % 29 % 7];
            subscribers
                += "user" + QByteArray::number(i % 120) + "@" + (i % 17 == 0 ? domain.toUpper() : domain) + "\r\n";
            if (i % 23 == 0)
                subscribers += "no address here\r\n";
        }
        writeSample(list, subscribers);
        frmStatistics window(platform);
        window.lstStatFiles->addItem(list);
        window.lstStatFiles->addItem(a);
        window.txtOutput[0]->setText(samples.filePath(QStringLiteral("subscribers-report.txt")));
        window.show();
        window.Command2[0]->click();
        ok &= save(window, folder, QStringLiteral("frmStatistics"));
    }
    {
        frmRetrieve window(platform);
        ok &= save(window, folder, QStringLiteral("frmRetrieve"));
        // A run over comma-separated text, and the box it ends with.
        window.Option1[3]->setChecked(true);
        window.txtInputFile->setText(a);
        window.txtOutputFile->setText(samples.filePath(QStringLiteral("addresses.txt")));
        window.show();
        QTest::qWait(200);
        QTimer::singleShot(600, &window, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                ok &= savePicture(*box, folder, QStringLiteral("retrieveDone"));
                box->close();
            } else {
                std::fprintf(stderr, "no box at the end of the count\n");
                ok = false;
            }
        });
        window.Command2[0]->click();
    }
    return ok ? 0 : 1;
}
