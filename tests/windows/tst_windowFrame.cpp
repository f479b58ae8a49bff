// SPDX-License-Identifier: MIT
// What every window leans on: the caption fitting of its controls and the busy pointer of its runs.
#include "WindowTest.h"

#include "platform/Platform.h"
#include "platform/ScriptedPlatform.h"
#include "tools/StatusPanel.h"
#include "tools/ToolWindow.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QtTest>

#include <stdexcept>
#include <string>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// Records what reaches the window, in order.
class Recording : public core::ProgressSink
{
public:
    QStringList events;
    void percent(double value) override { events << QStringLiteral("percent %1").arg(value); }
    void count(std::int64_t value) override { events << QStringLiteral("count %1").arg(value); }
    void readingAddressList() override { events << QStringLiteral("readingAddressList"); }
};

// The smallest stretch of { 100, 87, 75 } at which text fits in room, or 75.
int stretchFor(const QFont& font, const QString& text, int room)
{
    QFont face = font;
    for (const int stretch : { 100, 87 }) {
        face.setStretch(stretch);
        if (QFontMetrics(face).horizontalAdvance(text) <= room)
            return stretch;
    }
    return 75;
}

} // namespace

class TestWindowFrame : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnScriptWarnings(); }

    // Each kind of control grows from the place it keeps: a label its top-left corner, a check box its left edge
    // and middle line, a command button its middle; a caption that fits leaves the box as designed.
    void growKeepsEachKindsAnchor()
    {
        QWidget window;
        window.resize(600, 200);
        auto* label = new QLabel(QStringLiteral("A caption far wider than its box"), &window);
        label->setGeometry(10, 10, 30, 5);
        auto* check = new QCheckBox(QStringLiteral("A long check box caption"), &window);
        check->setGeometry(10, 60, 30, 6);
        auto* button = new QPushButton(QStringLiteral("&A long command caption"), &window);
        button->setGeometry(300, 100, 40, 21);
        auto* roomy = new QLabel(QStringLiteral("ok"), &window);
        roomy->setGeometry(10, 150, 200, 40);

        for (QWidget* control : { static_cast<QWidget*>(label), static_cast<QWidget*>(check),
                 static_cast<QWidget*>(button), static_cast<QWidget*>(roomy) })
            fitCaption(control, CaptionFit::Grow);

        QCOMPARE(label->geometry(), QRect(QPoint(10, 10), label->sizeHint()));
        const QSize checkNeeds = check->sizeHint();
        QVERIFY(checkNeeds.height() > 6);
        QCOMPARE(check->geometry(), QRect(10, 62 - checkNeeds.height() / 2, checkNeeds.width(), checkNeeds.height()));
        const int buttonNeeds = button->fontMetrics().horizontalAdvance(QStringLiteral("A long command caption")) + 12;
        QCOMPARE(button->geometry(), QRect(319 - buttonNeeds / 2, 100, buttonNeeds, 21));
        QCOMPARE(roomy->geometry(), QRect(10, 150, 200, 40));
        QCOMPARE(roomy->font().stretch(), window.font().stretch());
    }

    // A box that may not grow keeps its size and narrows its face, as far as the caption needs.
    void narrowKeepsTheBoxAndNarrowsTheFace_data()
    {
        QTest::addColumn<int>("stretch"); // the stretch at which the caption just fits
        QTest::newRow("fits as it is") << 100;
        QTest::newRow("fits narrowed once") << 87;
        QTest::newRow("fits narrowed twice") << 75;
    }

    void narrowKeepsTheBoxAndNarrowsTheFace()
    {
        QFETCH(int, stretch);
        QWidget window;
        window.resize(600, 100);
        const QString caption = QStringLiteral("Please enter a domain name such as '.com' etc.");
        QFont face = window.font();
        face.setStretch(stretch);
        const int room = QFontMetrics(face).horizontalAdvance(caption);
        auto* label = new QLabel(caption, &window);
        label->setGeometry(5, 5, room, 16);
        QCOMPARE(stretchFor(window.font(), caption, room), stretch);

        fitCaption(label, CaptionFit::Narrow);

        QCOMPARE(label->geometry(), QRect(5, 5, room, 16));
        QCOMPARE(label->font().stretch(), stretch);
        QVERIFY(QFontMetrics(label->font()).horizontalAdvance(caption) <= label->width());
    }

    // A status panel's caption is centred: the part of the panel past its window's edge is lost on both sides.
    void narrowPanelCountsThePartPastTheWindowsEdge()
    {
        QWidget window;
        window.resize(300, 100);
        auto* panel = new StatusPanel(&window);
        const QString caption = QStringLiteral("Total new addresses:  1234567");
        const int natural = QFontMetrics(window.font()).horizontalAdvance(caption);
        const int frame = 2 * panel->frameWidth() + 2;
        panel->setGeometry(0, 50, natural + frame, 17);
        panel->setCaption(caption);
        fitCaption(panel, CaptionFit::Narrow);
        QCOMPARE(panel->font().stretch(), 100); // all of it inside the window: it fits as it is

        const int hidden = natural / 10;
        panel->move(300 - panel->width() + hidden, 50);
        fitCaption(panel, CaptionFit::Narrow);
        QVERIFY(panel->font().stretch() < 100);
        QCOMPARE(panel->width(), natural + frame);
        QVERIFY(QFontMetrics(panel->font()).horizontalAdvance(caption) <= natural - 2 * hidden);
    }

    // The busy pointer goes back to normal once, however the guarded code ends, on the pointer it was set on.
    void busyPointerIsSetBackOnEveryPath_data()
    {
        QTest::addColumn<bool>("ownWindow");
        QTest::addColumn<QString>("ending");
        for (const bool ownWindow : { false, true }) {
            for (const char* ending : { "scope end", "early release", "exception" })
                QTest::newRow(qPrintable(QString::fromLatin1(ownWindow ? "window, " : "application, ") + ending))
                    << ownWindow << QString::fromLatin1(ending);
        }
    }

    void busyPointerIsSetBackOnEveryPath()
    {
        QFETCH(bool, ownWindow);
        QFETCH(QString, ending);
        ScriptedPlatform platform;
        QWidget window;
        QWidget* target = ownWindow ? &window : nullptr;
        const auto changes = [&] {
            QList<bool> seen = platform.pointerChanges();
            for (const auto& change : platform.windowPointerChanges()) {
                if (change.first == &window)
                    seen << change.second;
            }
            return seen;
        };
        try {
            BusyPointer busy(platform, target);
            QCOMPARE(changes(), QList<bool>({ true }));
            if (ending == "early release") {
                busy.release();
                QCOMPARE(changes(), QList<bool>({ true, false }));
            } else if (ending == "exception") {
                throw std::runtime_error("run failed");
            }
        } catch (const std::runtime_error&) {
            QCOMPARE(ending, QStringLiteral("exception"));
        }
        QCOMPARE(changes(), QList<bool>({ true, false }));
        QCOMPARE(ownWindow ? platform.pointerChanges().isEmpty() : platform.windowPointerChanges().isEmpty(), true);
    }

    // A burst of running values reaches the window once, as the last value of each kind; a step arrives behind the
    // values reported before it; the end of the run brings the last values. Nothing is delivered before the window
    // takes it, so the whole run here is one burst.
    void relayCoalescesABurstAndKeepsItsOrder()
    {
        QObject window;
        Recording shown;
        ProgressRelay relay(&window, shown);
        for (int i = 1; i <= 100000; ++i) {
            relay.percent(i / 1000.0);
            relay.count(i);
        }
        relay.readingAddressList();
        for (int i = 1; i <= 50000; ++i)
            relay.percent(i / 1000.0);
        bool finished = false;
        relay.finish([&finished] { finished = true; });
        QVERIFY(shown.events.isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(finished);
        QCOMPARE(shown.events, QStringList({ "count 100000", "percent 100", "readingAddressList", "percent 50" }));
    }

    // A frame that comes while a step is on its way hands nothing on: the values stored then are newer than the
    // ones travelling with the step, and come at the next frame after it.
    void relayFrameWaitsForAStepOnItsWay()
    {
        QObject window;
        Recording shown;
        ProgressRelay relay(&window, shown);
        relay.percent(1);
        relay.readingAddressList();
        relay.percent(2);
        relay.deliver();
        QVERIFY(shown.events.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(shown.events, QStringList({ "percent 1", "readingAddressList" }));
        relay.deliver();
        relay.deliver();
        QCOMPARE(shown.events, QStringList({ "percent 1", "readingAddressList", "percent 2" }));
    }

    // A panel keeps the designed grey face, black text and navy bar under a light colour scheme; under a dark one
    // it takes the scheme's button face and text and its highlight, so its text stays light on dark.
    void panelsFollowTheColourScheme_data()
    {
        QTest::addColumn<bool>("darkScheme");
        QTest::addColumn<QColor>("face");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("bar");
        QTest::newRow("light") << false << QColor(0xC0, 0xC0, 0xC0) << QColor(Qt::black) << QColor(0x00, 0x00, 0x80);
        QTest::newRow("dark") << true << QColor(0x38, 0x38, 0x38) << QColor(0xF0, 0xF0, 0xF0)
                              << QColor(0x3D, 0x7A, 0xC8);
    }
    void panelsFollowTheColourScheme()
    {
        QFETCH(bool, darkScheme);
        QFETCH(QColor, face);
        QFETCH(QColor, text);
        QFETCH(QColor, bar);
        QPalette scheme;
        scheme.setColor(QPalette::Window, darkScheme ? QColor(0x30, 0x30, 0x30) : QColor(0xEF, 0xEF, 0xEF));
        scheme.setColor(QPalette::WindowText, darkScheme ? QColor(0xEE, 0xEE, 0xEE) : QColor(Qt::black));
        scheme.setColor(QPalette::Button, darkScheme ? QColor(0x38, 0x38, 0x38) : QColor(0xEF, 0xEF, 0xEF));
        scheme.setColor(QPalette::ButtonText, darkScheme ? QColor(0xF0, 0xF0, 0xF0) : QColor(Qt::black));
        scheme.setColor(QPalette::Highlight, QColor(0x3D, 0x7A, 0xC8));
        QWidget window;
        window.setPalette(scheme);
        window.resize(300, 40);
        auto* panel = new StatusPanel(&window);
        panel->setGeometry(0, 0, 300, 20);
        QCOMPARE(panel->palette().color(QPalette::Window), face);
        QCOMPARE(panel->palette().color(QPalette::WindowText), text);
        panel->setBarStyle(1);
        panel->setPercent(100);
        const QImage shot = panel->grab().toImage();
        QCOMPARE(QColor(shot.pixel(10, 10)), bar);
    }
};

QTEST_MAIN(TestWindowFrame)
#include "tst_windowFrame.moc"
