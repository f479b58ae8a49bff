// SPDX-License-Identifier: MIT
#include "WindowTest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace quillmark::test {

void fill(QWidget& window, const QString& name, const QString& text)
{
    // control warns when the box is missing, and with failOnScriptWarnings in force that warning
    // fails the test. setText replaces the whole text as one change.
    if (auto* box = control<QLineEdit>(window, name))
        box->setText(text);
}

void click(QWidget& window, const QString& name)
{
    if (auto* button = control<QAbstractButton>(window, name)) {
        // Shows the window only while it is hidden, so that the mouse click lands on a visible
        // button.
        if (!window.isVisible())
            window.show();
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

QStringList listTexts(QWidget& window, const QString& list)
{
    QStringList texts;
    auto* widget = control<QListWidget>(window, list);
    for (int i = 0; i < widget->count(); ++i)
        texts << widget->item(i)->text();
    return texts;
}

void clickListEntry(QWidget& window, const QString& list, int row)
{
    auto* widget = control<QListWidget>(window, list);
    window.show();
    // The point is the centre of the entry's rectangle in viewport coordinates. That rectangle
    // only has a place once the window is shown.
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualItemRect(widget->item(row)).center());
}

QString nextTabStop(QWidget& window, const QString& name)
{
    // Follows the focus chain, skipping widgets whose policy lacks Tab focus, until a real tab
    // stop is reached.
    QWidget* next = control<QWidget>(window, name)->nextInFocusChain();
    while (!(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next->objectName();
}

QString text(QWidget& window, const QString& name)
{
    if (auto* box = control<QLineEdit>(window, name))
        return box->text();
    return {};
}

bool enabled(QWidget& window, const QString& name)
{
    auto* widget = control<QWidget>(window, name);
    return widget && widget->isEnabled();
}

namespace {
// The parent of every waiting watch, so that cleanup can end them all.
QObject& modalWatches()
{
    // Made once, as a child of qApp, so it outlives every test and is deleted with the
    // application. Every watch shares this one parent.
    static QObject* watches = new QObject(qApp);
    return *watches;
}
} // namespace

void whenModalOpens(std::function<void(QWidget&)> action, int deadlineMs)
{
    // The timer polls every 10 ms. waited is copied into the lambda, so the clock started here
    // keeps running, and the timer as context object ends the connection when the timer goes. With
    // the default 10000 ms deadline, that is about 1000 polls before the watch gives up.
    auto* timer = new QTimer(&modalWatches());
    timer->setInterval(10);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, waited, deadlineMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (waited.hasExpired(deadlineMs)) {
                timer->stop();
                timer->deleteLater();
                qWarning("whenModalOpens: no modal window opened within %d ms", deadlineMs);
            }
            return;
        }
        // The timer is stopped before action runs, so a modal window opened by the action is not
        // taken by this same watch. deleteLater defers the deletion because this code runs inside
        // the timer's own signal.
        timer->stop();
        timer->deleteLater();
        // The QPointer turns null if the action destroyed the window, so close is never called on
        // a deleted widget.
        QPointer<QWidget> guard(modal);
        action(*modal);
        if (guard && guard->isVisible())
            guard->close();
    });
    timer->start();
}

void stopModalWatches()
{
    // Only direct children are timers of watches. Each one is deleted at once, which also ends any
    // watch whose deleteLater is still pending.
    for (QTimer* timer : modalWatches().findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        timer->stop();
        delete timer;
    }
}

void failOnScriptWarnings()
{
    // Each pattern is anchored with ^ to the start of the warnings that ScriptedPlatform, control
    // and whenModalOpens print. This has to be called again before every test function.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^ScriptedPlatform:")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^no control ")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^whenModalOpens: ")));
}

} // namespace quillmark::test
