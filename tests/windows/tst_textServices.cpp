// SPDX-License-Identifier: MIT
#include "WindowTest.h"

#include "platform/ScriptedPlatform.h"
#include "services/clsFileController.h"
#include "support/TempDir.h"

#include <QFile>
#include <QtTest>

#include <sys/stat.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {
// Every byte value, over and over: NUL, CR, LF, 8-bit bytes all must come back as they are.
std::string allBytes(int size)
{
    // The string starts as size NUL bytes and the loop then overwrites every one, so a size of 0
    // gives an empty string. Because 7 and 256 share no factor, every run of 256 indices covers
    // all 256 byte values: i = 0 gives 3, i = 36 gives 255, i = 37 wraps to 6.
    std::string bytes(size_t(size), '\0');
    for (int i = 0; i < size; ++i)
        bytes[size_t(i)] = char((i * 7 + 3) % 256);
    return bytes;
}
} // namespace

// QtTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name without it.
class TestTextServices : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before every test function, so each test starts under the same setting.
    void init() { failOnScriptWarnings(); }

    // The rows sit on both sides of the 32000-byte read limit (31999, 32000, 32001) and far past
    // it, plus the empty and one-byte cases.
    void openGivesTheFirst32000BytesUnchanged_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte") << 1;
        QTest::newRow("one short of the limit") << 31999;
        QTest::newRow("at the limit") << 32000;
        QTest::newRow("one over") << 32001;
        QTest::newRow("much longer") << 100000;
    }

    void openGivesTheFirst32000BytesUnchanged()
    {
        QFETCH(int, size);
        TempDir dir;
        const std::string content = allBytes(size);
        const auto path = dir.write("list.txt", content);
        ScriptedPlatform platform;
        clsFileController controller(platform);
        const QByteArray text = controller.openTextFile(q(path));
        // substr clips to the string's length, so for 0 or 31999 bytes the whole content is
        // expected, and for 100000 bytes only the first 32000.
        QCOMPARE(text, QByteArray::fromStdString(content.substr(0, 32000)));
        QVERIFY(platform.boxes().isEmpty());
        // The pointer is set busy once and then back to normal once, with no message box on
        // success.
        QCOMPARE(platform.pointerChanges(), QList<bool>({ true, false }));
        // Opening must leave the file on disk byte for byte as it was, including its part past the
        // limit.
        QCOMPARE(readFile(path), content);
    }

    void openCreatesAMissingFileEmpty()
    {
        TempDir dir;
        ScriptedPlatform platform;
        clsFileController controller(platform);
        const QString path = q(dir.file("new list.txt"));
        // A missing file gives empty text and no box, and afterwards exists as a regular file of
        // size 0.
        QCOMPARE(controller.openTextFile(path), QByteArray());
        QVERIFY(platform.boxes().isEmpty());
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(QFileInfo(path).size(), 0);
        QCOMPARE(platform.pointerChanges(), QList<bool>({ true, false }));
    }

    // A named pipe has no writer here: waiting for one would hang the program.
    void openOfANamedPipeReturnsAtOnce()
    {
        TempDir dir;
        const auto path = dir.file("pipe");
        // mkfifo returns 0 on success; the pipe is made readable and writable only by its owner.
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
        ScriptedPlatform platform;
        clsFileController controller(platform);
        QCOMPARE(controller.openTextFile(q(path)), QByteArray());
        QVERIFY(platform.boxes().isEmpty());
        QCOMPARE(platform.pointerChanges(), QList<bool>({ true, false }));
    }

    void openFailureShowsTheSystemText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // "." names the temporary folder itself, and the empty name stands for no path at all.
        QTest::newRow("folder missing") << "no folder/list.txt"
                                        << "No such file or directory";
        QTest::newRow("a folder") << "."
                                  << "Is a directory";
        QTest::newRow("no name") << ""
                                 << "No such file or directory";
    }

    void openFailureShowsTheSystemText()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        TempDir dir;
        // An empty name becomes a null QString, so the box falls back to "(no file name)" in place
        // of a path.
        const QString path = name.isEmpty() ? QString() : q(dir.file(name.toStdString()));
        ScriptedPlatform platform;
        clsFileController controller(platform);
        QCOMPARE(controller.openTextFile(path), QByteArray());
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, (path.isEmpty() ? QStringLiteral("(no file name)") : path) + ": " + reason);
        QCOMPARE(platform.boxes()[0].style, 48);
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Open File"));
        QCOMPARE(platform.pointerChanges(), QList<bool>({ true, false }));
        // A failed open must not create the missing parent folder.
        QVERIFY(!QFile::exists(q(dir.file("no folder"))));
    }

    void saveWritesANewFileWithoutAsking()
    {
        TempDir dir;
        ScriptedPlatform platform;
        clsFileController controller(platform);
        // 70000 bytes is more than twice the read limit, so saving is shown to have no such limit.
        const std::string content = allBytes(70000);
        const auto path = dir.file("saved.txt");
        controller.saveTextFile(q(path), QByteArray::fromStdString(content));
        QVERIFY(platform.boxes().isEmpty());
        QCOMPARE(readFile(path), content); // no limit, no line end added, no conversion
        QCOMPARE(platform.pointerChanges(), QList<bool>({ true, false }));
    }

    void saveOverAnExistingFileAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QList<bool>>("pointer");
        const QByteArray old = "a much longer earlier content\r\nb@y\r\n";
        const QList<bool> busyThenNormal { true, false };
        QTest::newRow("yes, shorter text") << 6 << QByteArray("new@x") << QByteArray("new@x") << busyThenNormal;
        QTest::newRow("yes, empty text") << 6 << QByteArray() << QByteArray() << busyThenNormal;
        // With answer 7 the file keeps its old content and the pointer is never changed, while
        // answer 6 replaces it and sets the pointer busy and back.
        QTest::newRow("no") << 7 << QByteArray("new@x") << old << QList<bool>();
    }

    void saveOverAnExistingFileAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QFETCH(QList<bool>, pointer);
        TempDir dir;
        const auto path = dir.write("list.txt", "a much longer earlier content\r\nb@y\r\n");
        ScriptedPlatform platform;
        platform.answerBox(answer);
        clsFileController controller(platform);
        controller.saveTextFile(q(path), text);
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, "The file " + q(path) + " already existing, do you want to replace it?");
        // The question box is expected with style 4 + 32 and the failure boxes with 48.
        QCOMPARE(platform.boxes()[0].style, 4 + 32);
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Save File"));
        QCOMPARE(QByteArray::fromStdString(readFile(path)), expected);
        QCOMPARE(platform.pointerChanges(), pointer);
    }

    void saveFailureShowsTheSystemTextWithoutAsking_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder missing") << "no folder/list.txt"
                                        << "No such file or directory";
        QTest::newRow("a folder") << "."
                                  << "Is a directory";
        QTest::newRow("disk full") << "/dev/full"
                                   << "No space left on device";
    }

    void saveFailureShowsTheSystemTextWithoutAsking()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        TempDir dir;
        const QString path = name.startsWith('/') ? name : q(dir.file(name.toStdString()));
        ScriptedPlatform platform;
        clsFileController controller(platform);
        controller.saveTextFile(path, "a@x\r\n");
        // "." and /dev/full already exist, yet exactly one box appears and it holds the failure,
        // so no replace question comes first for them.
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, path + ": " + reason);
        QCOMPARE(platform.boxes()[0].style, 48);
        QCOMPARE(platform.boxes()[0].title, QStringLiteral("Save File"));
        QCOMPARE(platform.pointerChanges(), QList<bool>({ true, false }));
    }

    // A name with wildcard characters names that one file: it neither matches nor replaces another.
    void saveTakesWildcardsLiterally()
    {
        TempDir dir;
        const auto other = dir.write("abc.txt", "keep\r\n");
        ScriptedPlatform platform;
        clsFileController controller(platform);
        const QString starred = q(dir.file("a*.txt"));
        // The starred name does not exist yet, so the save writes it without a box, and abc.txt,
        // which a wildcard would match, keeps its content.
        controller.saveTextFile(starred, "new\r\n");
        QVERIFY(platform.boxes().isEmpty());
        QCOMPARE(readFile(starred.toStdString()), "new\r\n");
        QCOMPARE(readFile(other), "keep\r\n");

        // Once it exists, saving to it again asks about that very name.
        platform.answerBox(6);
        // With answer 6 the question names the starred file itself, and abc.txt is still untouched
        // after the replace.
        controller.saveTextFile(starred, "newer");
        QCOMPARE(platform.boxes().size(), 1);
        QCOMPARE(platform.boxes()[0].text, "The file " + starred + " already existing, do you want to replace it?");
        QCOMPARE(readFile(starred.toStdString()), "newer");
        QCOMPARE(readFile(other), "keep\r\n");
    }

    void savedTextOpensAgainUnchanged()
    {
        TempDir dir;
        ScriptedPlatform platform;
        clsFileController controller(platform);
        // 5000 bytes stays under the 32000-byte limit, so opening must return the saved text in
        // full.
        const QByteArray text = QByteArray::fromStdString(allBytes(5000));
        const QString path = q(dir.file("round trip.adr"));
        controller.saveTextFile(path, text);
        QCOMPARE(controller.openTextFile(path), text);
        QVERIFY(platform.boxes().isEmpty());
    }
};

// QTEST_MAIN supplies main, which creates the application object and runs every test slot of the
// class.
QTEST_MAIN(TestTextServices)
#include "tst_textServices.moc"
