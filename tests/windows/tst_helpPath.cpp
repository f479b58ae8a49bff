// SPDX-License-Identifier: MIT
#include "WindowTest.h"

#include "platform/QtPlatform.h"
#include "platform/ScriptedPlatform.h"
#include "shell/frmMain.h"
#include "support/TempDir.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace quillmark;
using namespace quillmark::test;

// Each test checks where frmMain::helpPath looks for the qmk.html help document.
class TestHelpPath : public QObject
{
    Q_OBJECT

private:
    // QVERIFY in this void helper returns only from the helper, but it still marks the running
    // test as failed.
    static void writeHelp(const QString& path)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html></html>");
    }

private slots:
    void init() { failOnScriptWarnings(); }

    // The tests run from the build's program folder, where the build copies the document.
    void buildTreeHasTheDocumentBesideThePrograms()
    {
        // The real QtPlatform is used, so the program folder is the folder of the running test
        // binary.
        QtPlatform platform;
        frmMain window(platform);
        const QString path = window.helpPath();
        QCOMPARE(path, QCoreApplication::applicationDirPath() + "/qmk.html");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("<title>Quillmark Help</title>"));
    }

    // With nothing in bin, the document is found under share/quillmark beside bin. It is returned
    // as a canonical path, and the first Help menu item opens exactly that path.
    void installedDocumentIsFoundUnderShare()
    {
        TempDir prefix;
        const QString root = QString::fromStdString(prefix.path());
        QVERIFY(QDir().mkpath(root + "/bin"));
        writeHelp(root + "/share/quillmark/qmk.html");
        ScriptedPlatform platform;
        platform.setProgramFolder(root + "/bin");
        frmMain window(platform);
        QCOMPARE(window.helpPath(), QFileInfo(root + "/share/quillmark/qmk.html").canonicalFilePath());
        window.mnuHelpItems[0]->trigger();
        QCOMPARE(platform.openedDocuments(), QStringList({ window.helpPath() }));
    }

    // When both copies exist, the one in the program folder wins, and its path is returned as
    // built, not canonicalized.
    void documentBesideTheProgramComesFirst()
    {
        TempDir prefix;
        const QString root = QString::fromStdString(prefix.path());
        writeHelp(root + "/bin/qmk.html");
        writeHelp(root + "/share/quillmark/qmk.html");
        ScriptedPlatform platform;
        platform.setProgramFolder(root + "/bin");
        frmMain window(platform);
        QCOMPARE(window.helpPath(), root + "/bin/qmk.html");
    }
};

QTEST_MAIN(TestHelpPath)
#include "tst_helpPath.moc"
