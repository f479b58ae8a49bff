// SPDX-License-Identifier: MIT
// What assistive technology finds in the windows: a name and a description for every control that takes the focus,
// the names of the path boxes and panels, and the panels' captions as they change.
#include "WindowTest.h"

#include "platform/ScriptedPlatform.h"
#include "retrieve/frmRetrieve.h"
#include "shell/frmAbout.h"
#include "shell/frmMain.h"
#include "support/TempDir.h"
#include "tools/StatusPanel.h"
#include "tools/frmExtract.h"
#include "tools/frmMerge.h"
#include "tools/frmRemove.h"
#include "tools/frmSort.h"
#include "tools/frmSplit.h"
#include "tools/frmStatistics.h"

#include <QAccessible>
#include <QtTest>

#include <memory>

using namespace quillmark;
using namespace quillmark::test;

namespace {

const QMap<QString, WindowFactory>& windows()
{
    // Built once and shared. QMap keeps its keys sorted, so the data rows come out in alphabetical
    // order of window name.
    static const QMap<QString, WindowFactory> all { { "Main", windowFactory<frmMain>() },
        { "About", windowFactory<frmAbout>() }, { "Remove", windowFactory<frmRemove>() },
        { "Merge", windowFactory<frmMerge>() }, { "Extract", windowFactory<frmExtract>() },
        { "Sort", windowFactory<frmSort>() }, { "Split", windowFactory<frmSplit>() },
        { "Statistics", windowFactory<frmStatistics>() }, { "Retrieve", windowFactory<frmRetrieve>() } };
    return all;
}

QString accessibleText(QWidget* widget, QAccessible::Text kind)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    // A widget without an accessible interface gives an empty string, which the tests count as
    // missing text.
    return face ? face->text(kind) : QString();
}

// The panel value changes assistive technology was told of: the panel and the value.
QList<QPair<QObject*, QString>>& announced()
{
    // A single list shared by every test function, so init empties it before each one.
    static QList<QPair<QObject*, QString>> events;
    return events;
}

void recordEvent(QAccessibleEvent* event)
{
    // Only ValueChanged events are kept, and that type check is what allows the cast to the value
    // change event.
    if (event->type() == QAccessible::ValueChanged)
        announced().append({ event->object(), static_cast<QAccessibleValueChangeEvent*>(event)->value().toString() });
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The offscreen window system has no assistive technology to pass events to: the panels' events are
        // recorded where they leave the panel.
        StatusPanel::setAnnouncer(recordEvent);
    }
    void cleanupTestCase() { StatusPanel::setAnnouncer(nullptr); }
    void init()
    {
        // Runs before each test function, so a missing control or an unanswered box fails that
        // test.
        failOnScriptWarnings();
        announced().clear();
    }

    void everyFocusableControlHasANameAndADescription_data()
    {
        QTest::addColumn<QString>("window");
        for (const QString& name : windows().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyFocusableControlHasANameAndADescription()
    {
        QFETCH(QString, window);
        ScriptedPlatform platform;
        // value() on an unknown key would give an empty function, and calling it would throw. The
        // data rows only use keys taken from this map.
        const auto shown = windows().value(window)(platform);
        int focusable = 0;
        for (QWidget* control : shown->findChildren<QWidget*>()) {
            // findChildren searches the whole tree. Child windows are skipped as separate windows,
            // and so is every widget that never takes focus.
            if (control->isWindow() || control->focusPolicy() == Qt::NoFocus)
                continue;
            ++focusable;
            // The object name and class name label the failure, so a broken row names the control
            // at fault.
            const QString which = control->objectName() + QLatin1Char(' ') + control->metaObject()->className();
            QVERIFY2(!accessibleText(control, QAccessible::Name).trimmed().isEmpty(), qPrintable(which));
            QVERIFY2(!accessibleText(control, QAccessible::Description).trimmed().isEmpty(), qPrintable(which));
        }
        // The main window's one control, its menu bar, takes no focus.
        QVERIFY(focusable > 0 || window == "Main");
    }

    // The names a screen reader speaks for the controls whose own text says nothing: path boxes after their
    // buttons or labels, lists after their labels, panels "Status" or "Progress".
    void names_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("Remove address list") << "Remove"
                                             << "txtListFile_0"
                                             << "Address List File path";
        QTest::newRow("Remove remove list") << "Remove"
                                            << "txtListFile_1"
                                            << "Remove List File path";
        QTest::newRow("Remove new list") << "Remove"
                                         << "txtListFile_2"
                                         << "New List File path";
        QTest::newRow("Remove first panel") << "Remove"
                                            << "SSPanel1_0"
                                            << "Status";
        QTest::newRow("Remove bar panel") << "Remove"
                                          << "SSPanel1_2"
                                          << "Progress";
        QTest::newRow("Remove start") << "Remove"
                                      << "Command2_0"
                                      << "Start";
        QTest::newRow("Merge output") << "Merge"
                                      << "txtMergeFile"
                                      << "Output the merge file to";
        QTest::newRow("Merge list") << "Merge"
                                    << "lstMergeFiles"
                                    << "The files to be merged";
        QTest::newRow("Extract keyword") << "Extract"
                                         << "txtKeyword"
                                         << "Keyword";
        QTest::newRow("Sort list") << "Sort"
                                   << "lstSortFiles"
                                   << "Files to sort and De-duplicate";
        QTest::newRow("Split number") << "Split"
                                      << "txtNumber"
                                      << "Number Per File";
        QTest::newRow("Statistics valid list") << "Statistics"
                                               << "txtOutput_1"
                                               << "Valid addresses to (optional)";
        QTest::newRow("Statistics table") << "Statistics"
                                          << "tblDomains"
                                          << "Domains";
        QTest::newRow("Statistics bar panel") << "Statistics"
                                              << "SSPanel1_0"
                                              << "Progress";
        QTest::newRow("Retrieve input") << "Retrieve"
                                        << "txtInputFile"
                                        << "Input File path";
        QTest::newRow("Retrieve output") << "Retrieve"
                                         << "txtOutputFile"
                                         << "Output File path";
        QTest::newRow("Retrieve caption panel") << "Retrieve"
                                                << "SSPanel1_0"
                                                << "Status";
    }
    void names()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, name);
        ScriptedPlatform platform;
        const auto shown = windows().value(window)(platform);
        // The name is qualified because the QFETCH variable called control hides the template
        // function.
        QCOMPARE(accessibleText(test::control<QWidget>(*shown, control), QAccessible::Name), name);
    }

    // A run's final captions are announced, and a panel's value is what it shows.
    void panelsAnnounceTheirCaptions()
    {
        TempDir dir;
        ScriptedPlatform platform;
        frmRemove window(platform);
        // The list holds two addresses and the remove list one of them, so one is removed and one
        // is kept. That gives the expected 1 and 1.
        fill(window, "txtListFile_0", q(dir.write("list.txt", "a@x.org\r\nb@x.org\r\n")));
        fill(window, "txtListFile_1", q(dir.write("remove.txt", "b@x.org\r\n")));
        fill(window, "txtListFile_2", q(dir.file("new.txt")));
        // The captions are read right after click returns. The test therefore expects the run, and
        // all its announcements, to have finished within the click.
        click(window, "Command2_0");
        const QStringList finals { "Removed:  1", "New Address:  1", "Time: 00:00" };
        for (int i = 0; i < 3; ++i) {
            auto* panel = control<StatusPanel>(window, QStringLiteral("SSPanel1_%1").arg(i));
            QString last;
            // A run may announce many values in between, so only the last value announced for each
            // panel is compared.
            for (const auto& [object, value] : announced()) {
                if (object == panel)
                    last = value;
            }
            QCOMPARE(last, finals[i]);
            // The value given through accessibility must be the same caption the panel shows.
            QCOMPARE(accessibleText(panel, QAccessible::Value), finals[i]);
        }
        // The caption that was already there is not announced again.
        const qsizetype count = announced().size();
        // Setting the caption the panel already shows must add no event to the list.
        control<StatusPanel>(window, "SSPanel1_0")->setCaption(finals[0]);
        QCOMPARE(announced().size(), count);
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
