// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>
#include <QString>

class QAccessibleEvent;

namespace quillmark {

// A status panel along the bottom of a tool window: a one-line caption and a percentage bar.
// Bar style 0 shows no bar, 1 shows it; the percentage is a floating value, and values above 100 show a full bar.
class StatusPanel : public QFrame
{
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    int barStyle() const { return m_barStyle; }
    void setBarStyle(int style);
    double percent() const { return m_percent; }
    void setPercent(double value);
    // How many times the percentage was set since the panel was made.
    int percentUpdates() const { return m_percentUpdates; }
    // What the panel shows: the percentage while the bar shows, the caption otherwise. Assistive technology reads
    // it as the panel's value, and hears of each change of the caption.
    QString shownText() const;

    // Where the panels send the event of a new caption: QAccessible::updateAccessibility, which passes it on to
    // assistive technology when the window system offers any (the offscreen one of the tests does not). A seam for
    // tests, which record the events instead; nullptr puts the default back.
    using Announcer = void (*)(QAccessibleEvent* event);
    static void setAnnouncer(Announcer announcer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    int m_barStyle = 0;
    double m_percent = 0.0;
    int m_percentUpdates = 0;
};

} // namespace quillmark
