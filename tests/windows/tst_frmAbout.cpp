// SPDX-License-Identifier: MIT
#include "WindowTest.h"

#include "platform/ScriptedPlatform.h"
#include "shell/ApplicationIcon.h"
#include "shell/frmAbout.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QSet>
#include <QtTest>

using namespace quillmark;
using namespace quillmark::test;

namespace {
// The opaque colours of a picture.
QSet<QRgb> colours(const QImage& image)
{
    QSet<QRgb> found;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(argb.pixel(x, y)) != 0)
                found.insert(argb.pixel(x, y));
        }
    }
    return found;
}

QImage picture(const QIcon& icon, int size)
{
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}
} // namespace

class TestFrmAbout : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnScriptWarnings(); }
    void cleanup() { stopModalWatches(); }

    void designedWindow()
    {
        ScriptedPlatform platform;
        // Fixing the screen at 96 dpi gives 15 twips per pixel, so the design size traces as 5580
        // / 15 = 372 and 3255 / 15 = 217.
        platform.setScreen({ 1024, 768 }, 96);
        frmAbout window(platform);
        QCOMPARE(window.windowTitle(), QStringLiteral("About Quillmark 1.0"));
        QCOMPARE(window.size(), QSize(372, 217)); // 5580 x 3255 twips at 96 dpi
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // Horizontally (1024 - 372) / 2 = 326 is exact centring; the exact vertical centre would
        // be (768 - 217) / 2 = 275.5, so 262 sits about 13 pixels higher.
        QCOMPARE(window.pos(), QPoint(326, 262)); // centred, slightly above the middle
        QCOMPARE(window.palette().color(QPalette::Window), QColor(192, 192, 192));

        QCOMPARE(window.btnOk->text(), QStringLiteral("OK"));
        QCOMPARE(window.btnOk->geometry(), QRect(288, 11, 68, 21));
        QCOMPARE(window.Label1->text(), QStringLiteral("Quillmark"));
        QCOMPARE(window.Label2->text(), QStringLiteral("For Windows 95 or WindowNT"));
        QCOMPARE(window.lblVersion->text(), QStringLiteral("Version 1.0.1"));
        QCOMPARE(window.Label1->pos(), QPoint(72, 12));
        QCOMPARE(window.Label2->pos(), QPoint(72, 28));
        QCOMPARE(window.lblVersion->pos(), QPoint(188, 12));
        QCOMPARE(window.Image1->geometry(), QRect(24, 12, 32, 32));
        // Each label must be at least as large as its size hint, so its caption is not clipped
        // where it is placed.
        for (QLabel* label : { window.Label1, window.Label2, window.lblVersion }) {
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
            QVERIFY2(label->height() >= label->sizeHint().height(), qPrintable(label->objectName()));
        }
        // The lookup by object name must return the same pointer as the member, so tests that
        // reach controls by name, such as the Help menu test below, act on the real controls.
        QCOMPARE(window.findChild<QFrame*>("Line1"), window.Line1);
        QCOMPARE(window.btnOk->objectName(), QStringLiteral("btnOk"));
    }

    void etchedRuleIsDarkOverWhite()
    {
        ScriptedPlatform platform;
        frmAbout window(platform);
        // At 15 twips per pixel, 1080 / 15 = 72 and 2565 / 15 = 171; the span 5040 - 1080 = 3960
        // gives 264 pixels, plus the end point, for a width of 265.
        QCOMPARE(window.Line2->geometry(), QRect(72, 171, 265, 1)); // (1080, 2565) to (5040, 2565)
        QCOMPARE(window.Line1->geometry(), QRect(72, 172, 265, 1)); // directly under it
        const QImage shot = window.grab().toImage();
        // Column 200 lies inside both one-pixel rules, which run from x 72 to 336; row 180 is
        // below them and shows the plain face.
        QCOMPARE(QColor(shot.pixel(200, 171)), QColor(Qt::black));
        QCOMPARE(QColor(shot.pixel(200, 172)), QColor(Qt::white));
        QCOMPARE(QColor(shot.pixel(200, 180)), QColor(192, 192, 192));
    }

    // Under a dark colour scheme the face and the text are the scheme's own, light on dark, and the rule is drawn
    // in its shadow and light colours.
    void darkSchemeKeepsTextLightOnDark()
    {
        const QPalette before = QApplication::palette();
        QPalette dark = before;
        dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
        dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
        dark.setColor(QPalette::Button, QColor(0x38, 0x38, 0x38));
        dark.setColor(QPalette::ButtonText, QColor(0xF0, 0xF0, 0xF0));
        dark.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
        dark.setColor(QPalette::Light, QColor(0x60, 0x60, 0x60));
        QApplication::setPalette(dark);
        ScriptedPlatform platform;
        frmAbout window(platform);
        const QImage shot = window.grab().toImage();
        // The palette is restored right after the grab and before any check, so a failing
        // comparison cannot leave the dark palette in force for later tests.
        QApplication::setPalette(before);
        // The face follows the scheme's Button colour (0x38) and the text its ButtonText (0xF0),
        // not Window or WindowText; those were set to different values so the two can be told
        // apart.
        QCOMPARE(window.palette().color(QPalette::Window), QColor(0x38, 0x38, 0x38));
        QCOMPARE(window.Label1->palette().color(QPalette::WindowText), QColor(0xF0, 0xF0, 0xF0));
        QCOMPARE(QColor(shot.pixel(200, 171)), QColor(0x10, 0x10, 0x10));
        QCOMPARE(QColor(shot.pixel(200, 172)), QColor(0x60, 0x60, 0x60));
        QCOMPARE(QColor(shot.pixel(200, 180)), QColor(0x38, 0x38, 0x38));
    }

    void versionCaptionWritesEveryNumberInFull_data()
    {
        QTest::addColumn<int>("majorNumber");
        QTest::addColumn<int>("minorNumber");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("caption");
        // Each row passes major, minor and revision numbers with the caption expected; a zero
        // revision must still be written, and multi-digit numbers must not be cut.
        QTest::newRow("this release") << 1 << 0 << 1 << "Version 1.0.1";
        QTest::newRow("several digits") << 2 << 10 << 100 << "Version 2.10.100";
        QTest::newRow("revision 0") << 1 << 0 << 0 << "Version 1.0.0";
    }

    void versionCaptionWritesEveryNumberInFull()
    {
        QFETCH(int, majorNumber);
        QFETCH(int, minorNumber);
        QFETCH(int, revision);
        QFETCH(QString, caption);
        ScriptedPlatform platform;
        // Only the caption follows the numbers passed in; the title is checked below to stay at
        // 1.0 whatever they are.
        frmAbout window(platform, VersionNumbers { majorNumber, minorNumber, revision });
        QCOMPARE(window.lblVersion->text(), caption);
        QVERIFY(window.lblVersion->width() >= window.lblVersion->sizeHint().width());
        QCOMPARE(window.windowTitle(), QStringLiteral("About Quillmark 1.0"));
    }

    void okHoldsTheFocusAndEnterOrSpaceCloses_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void okHoldsTheFocusAndEnterOrSpaceCloses()
    {
        QFETCH(int, key);
        ScriptedPlatform platform;
        frmAbout window(platform);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // OK must hold the focus as soon as the window is active.
        QCOMPARE(QApplication::focusWidget(), window.btnOk);
        // Tab cannot move the focus: no other control takes it.
        QTest::keyClick(&window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.btnOk);
        // Every other child refuses focus, which is why the Tab above left the focus on OK.
        for (QWidget* child : window.findChildren<QWidget*>()) {
            if (child != window.btnOk)
                QVERIFY2(child->focusPolicy() == Qt::NoFocus, qPrintable(child->objectName()));
        }
        // The key goes to the focused widget, which is OK; the dialog must then hide and report
        // Accepted.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }

    void iconIsTheMainWindowsInSixteenColours()
    {
        ScriptedPlatform platform;
        // The main window is built as well, so its window icon can be compared with the same
        // pictures.
        frmMain main(platform);
        frmAbout window(platform);
        const QIcon icon = applicationIcon();
        QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
        QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
        for (int size : { 16, 32 }) {
            // At each size the icon may use no more than 16 distinct opaque colours.
            QVERIFY(colours(picture(icon, size)).size() <= 16);
            QCOMPARE(picture(main.windowIcon(), size), picture(icon, size));
            QCOMPARE(picture(window.windowIcon(), size), picture(icon, size));
        }
        // The picture inside the window is the 32 by 32 rendering of the same icon.
        QCOMPARE(window.Image1->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), picture(icon, 32));
    }

    // The pictures installed for the desktop are the ones the windows show.
    void installedPicturesMatchTheCompiledOnes()
    {
        for (int size : { 16, 32 }) {
            // QFINDTESTDATA returns an empty string when the file is not found, which the next
            // check catches before anything is loaded.
            const QString png = QFINDTESTDATA(QStringLiteral("../../resources/icons/quillmark-%1.png").arg(size));
            QVERIFY(!png.isEmpty());
            const QImage installed = QImage(png).convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(installed.size(), QSize(size, size));
            // The comparison is pixel by pixel in one format, so any difference in any pixel
            // fails.
            QCOMPARE(installed, picture(applicationIcon(), size));
        }
    }

    void helpAboutOpensModallyAndFreshEachTime()
    {
        ScriptedPlatform platform;
        frmMain main(platform);
        main.show();
        QVERIFY(main.mnuHelpItems[2]->isEnabled());
        // Two openings must each show the same title and version, which a window created afresh
        // for each opening provides.
        for (int opening = 0; opening < 2; ++opening) {
            QString title;
            QString version;
            bool mainBlocked = false;
            // The callback records what the open window shows and whether it, rather than the main
            // window, is the active modal widget, then clicks OK to close it.
            whenModalOpens([&](QWidget& about) {
                title = about.windowTitle();
                version = about.findChild<QLabel*>("lblVersion")->text();
                mainBlocked = QApplication::activeModalWidget() == &about && &about != &main;
                click(about, "btnOk");
            });
            main.mnuHelpItems[2]->trigger();
            QCOMPARE(title, QStringLiteral("About Quillmark 1.0"));
            QCOMPARE(version, QStringLiteral("Version 1.0.1"));
            QVERIFY(mainBlocked);
            // Once the trigger returns, no modal widget remains, so the dialog closed with its OK
            // click.
            QVERIFY(QApplication::activeModalWidget() == nullptr);
        }
        QVERIFY(main.findChildren<frmAbout*>().isEmpty()); // each opening's window is gone when it closes
        // Neither opening may raise a message box.
        QVERIFY(platform.boxes().isEmpty());
    }
};

QTEST_MAIN(TestFrmAbout)
#include "tst_frmAbout.moc"
