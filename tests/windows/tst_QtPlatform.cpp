// SPDX-License-Identifier: MIT
// The desktop platform layer itself: a document (the viewer's output file, the help page) goes to the desktop's
// opener as one file URL, whatever a shell would make of its name.
#include "WindowTest.h"

#include "platform/QtPlatform.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <unistd.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// The arguments of the recorder's first start, once it has written them.
QStringList recordedArguments(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (!bytes.endsWith('\n'))
        return {};
    bytes.chop(1);
    QStringList arguments;
    for (const QByteArray& argument : bytes.split('\0'))
        arguments << QString::fromLocal8Bit(argument);
    arguments.removeLast(); // the piece after the last NUL
    return arguments;
}

} // namespace

class TestQtPlatform : public QObject
{
    Q_OBJECT

    TempDir m_launchers;
    TempDir m_configuration;
    const std::string m_recorder = QUILLMARK_BIN_DIR "/quillmark_argv_recorder";

private slots:
    void cleanup() { stopModalWatches(); }

    void initTestCase()
    {
        // The recorder answers as the desktop's opener, found first on the search path.
        QVERIFY(::symlink(m_recorder.c_str(), m_launchers.file("xdg-open").c_str()) == 0);
        qputenv("PATH", q(m_launchers.path()).toLocal8Bit() + ":" + qgetenv("PATH"));
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        // Where Qt would keep the user's settings: read before the first settings are made.
        qputenv("XDG_CONFIG_HOME", q(m_configuration.path()).toLocal8Bit());
    }

    void specialNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks") << "my list.txt";
        QTest::newRow("quotes") << "say \"hi\" 'there'.txt";
        QTest::newRow("semicolon and ampersand") << "a;b & c|d.txt";
        QTest::newRow("command substitution") << "$(touch substituted).txt";
        QTest::newRow("backquotes") << "`touch backquoted`.txt";
        QTest::newRow("newline") << "new\nline.txt";
        QTest::newRow("leading dash") << "-h --help.txt";
        QTest::newRow("percent and hash") << "100% #1?.txt";
    }

    void openDocumentGivesTheOpenerOneFileUrl_data() { specialNames_data(); }
    void openDocumentGivesTheOpenerOneFileUrl()
    {
        QFETCH(QString, name);
        TempDir dir;
        const QString document = q(dir.write(name.toStdString(), "a@x\r\n"));
        const QString record = q(dir.file("arguments"));
        qputenv("QUILLMARK_ARGV_FILE", record.toLocal8Bit());
        QtPlatform platform;
        QString error;
        QVERIFY2(platform.openDocument(document, &error), qPrintable(error));
        QTRY_VERIFY(!recordedArguments(record).isEmpty());
        const QStringList arguments = recordedArguments(record);
        QCOMPARE(arguments.size(), 1);
        QVERIFY2(arguments[0].startsWith("file:///"), qPrintable(arguments[0]));
        QCOMPARE(QUrl::fromEncoded(arguments[0].toUtf8()).toLocalFile(), document);
        QVERIFY(!QFile::exists("substituted") && !QFile::exists("backquoted"));
        QVERIFY(!QFile::exists(q(dir.file("substituted"))) && !QFile::exists(q(dir.file("backquoted"))));
    }

    // A box with a short text is still wide enough for its title bar to show the title whole.
    void shortBoxIsWideEnoughForItsTitle()
    {
        QtPlatform platform;
        int width = 0;
        int needed = 0;
        QString text;
        whenModalOpens([&](QWidget& box) {
            needed = boxMinimumWidth(box.windowTitle(), box.font());
            width = box.width();
            text = box.windowTitle();
        });
        platform.messageBox(nullptr, "Retrieve Done !", 64, "Quillmark");
        QCOMPARE(text, QStringLiteral("Quillmark"));
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
        QFont bold;
        bold.setBold(true);
        QVERIFY(needed > QFontMetrics(bold).horizontalAdvance(QStringLiteral("Quillmark")) + 100);
    }

    // The chooser opens in the folder it is given, and leaves nothing in the user's configuration folder: the
    // program keeps no settings, not even the file dialog's history of folders.
    void chooserOpensInItsFolderAndWritesNoSettings()
    {
        TempDir start;
        const QString folder = QDir(q(start.path())).canonicalPath();
        QtPlatform platform;
        QString shown;
        whenModalOpens([&](QWidget& dialog) {
            if (auto* chooser = qobject_cast<QFileDialog*>(&dialog))
                shown = chooser->directory().canonicalPath();
        });
        QCOMPARE(platform.chooseFile(nullptr, { "All Files (*.*)|*.*" }, 1, 1, folder), QString());
        QCOMPARE(shown, folder);
        QCOMPARE(QDir(q(m_configuration.path())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
    }
};

QTEST_MAIN(TestQtPlatform)
#include "tst_QtPlatform.moc"
