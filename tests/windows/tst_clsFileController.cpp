// SPDX-License-Identifier: MIT
#include "WindowTest.h"

#include "platform/QtPlatform.h"
#include "platform/ScriptedPlatform.h"
#include "services/CommonDialog.h"
#include "services/clsFileController.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace quillmark;
using namespace quillmark::test;

class TestFileController : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnScriptWarnings(); }

    void everyCallStartsAfreshWithTheFirstFilter()
    {
        ScriptedPlatform platform;
        QWidget window;
        // The dialog is made a child of the window. The next test shows that a window without one
        // gives an empty name and opens no chooser.
        auto* dialog = new CommonDialog(platform, &window);
        clsFileController controller(platform);
        platform.answerFile("/home/u/a.adr");
        QCOMPARE(controller.GetFileName(&window, 1), QStringLiteral("/home/u/a.adr"));
        // An empty queued answer acts as a cancel, and GetFileName then returns an empty string.
        platform.answerFile("");
        QCOMPARE(controller.GetFileName(&window, 1), QString());
        // The name from the first call must be gone after the second call, which the user
        // cancelled.
        QCOMPARE(dialog->filename, QString()); // cleared before the second display
        QCOMPARE(dialog->FilterIndex, 1);
        // Descriptions and patterns alternate between the pipes: eight pieces make the four
        // filters counted below.
        QCOMPARE(dialog->Filter,
            QStringLiteral("All Files (*.*)|*.*|Text files (*.txt)|*.txt|Address File "
                           "(*.adr)|*.adr|Newsgroup File (*.nsg)|*.nsg"));
        QCOMPARE(platform.choosers().size(), 2);
        QCOMPARE(platform.choosers()[1].filters.size(), 4);
        QVERIFY(platform.boxes().isEmpty());
    }

    void windowWithoutItsDialogGivesEmptyAndShowsNothing()
    {
        ScriptedPlatform platform;
        QWidget window;
        clsFileController controller(platform);
        QCOMPARE(controller.GetFileName(&window, 1), QString());
        // A null window is handled the same way, giving an empty string and no dialog.
        QCOMPARE(controller.GetFileName(nullptr, 1), QString());
        QVERIFY(platform.choosers().isEmpty());
        QVERIFY(platform.boxes().isEmpty());
    }

    void qtFiltersShowEveryFileForAllFiles()
    {
        // "*.*" becomes "*" so that files without a dot show up too. The pattern after the pipe is
        // dropped.
        QCOMPARE(qtNameFilter("All Files (*.*)|*.*"), QStringLiteral("All Files (*)"));
        QCOMPARE(qtNameFilter("Address File (*.adr)|*.adr"), QStringLiteral("Address File (*.adr)"));
    }

    // The one test that meets a real message box: the style code picks icon and buttons, the answer is mapped.
    void realMessageBoxMapsStyleAndAnswer()
    {
        QtPlatform platform;
        QString seenText;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        // messageBox blocks in the box's own event loop, so this zero-delay shot is queued first
        // and runs while the box is open.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seenText = box->text();
            seenIcon = box->icon();
            box->button(QMessageBox::No)->click();
        });
        // Style 4 + 32 must produce a box with a No button and the question icon, and a click on
        // No must come back as 7. The \r in the text must reach the box as \n.
        const int answer = platform.messageBox(nullptr, "Replace it?\rReally", 4 + 32, "Save File");
        QCOMPARE(answer, 7);
        QCOMPARE(seenText, QStringLiteral("Replace it?\nReally"));
        QCOMPARE(seenIcon, QMessageBox::Question);
    }
};

QTEST_MAIN(TestFileController)
#include "tst_clsFileController.moc"
