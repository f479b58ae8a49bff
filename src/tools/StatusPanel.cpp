// SPDX-License-Identifier: MIT
#include "tools/StatusPanel.h"

#include "platform/Colours.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmark {

namespace {

// What assistive technology reads of a panel: a status bar whose value is what it shows.
class PanelAccessible : public QAccessibleWidget
{
public:
    explicit PanelAccessible(StatusPanel* panel)
        : QAccessibleWidget(panel, QAccessible::StatusBar)
    {
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return static_cast<const StatusPanel*>(widget())->shownText();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* panelInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String(StatusPanel::staticMetaObject.className()) && object->isWidgetType())
        return new PanelAccessible(static_cast<StatusPanel*>(object));
    return nullptr;
}

StatusPanel::Announcer& announcer()
{
    static StatusPanel::Announcer current = &QAccessible::updateAccessibility;
    return current;
}

} // namespace

void StatusPanel::setAnnouncer(Announcer sender)
{
    announcer() = sender ? sender : &QAccessible::updateAccessibility;
}

StatusPanel::StatusPanel(QWidget* parent)
    : QFrame(parent)
{
    static const bool factory = [] {
        QAccessible::installFactory(panelInterface);
        return true;
    }();
    (void)factory;
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    // The designed grey face and black text in a light palette, the desktop's own colours in a dark one.
    setPalette(facePalette(palette()));
}

QString StatusPanel::shownText() const
{
    if (m_barStyle == 1)
        return QString::number(static_cast<int>(std::clamp(std::isfinite(m_percent) ? m_percent : 0.0, 0.0, 100.0)))
            + QLatin1Char('%');
    return m_caption;
}

void StatusPanel::setCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
    // Screen readers announce the new caption.
    QAccessibleValueChangeEvent changed(this, caption);
    announcer()(&changed);
}

void StatusPanel::setBarStyle(int style)
{
    m_barStyle = style;
    update();
}

void StatusPanel::setPercent(double value)
{
    ++m_percentUpdates;
    m_percent = value;
    if (m_barStyle == 1)
        update();
}

void StatusPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inside = contentsRect().adjusted(1, 0, -1, 0);
    if (m_barStyle == 1) {
        const double share = std::clamp(std::isfinite(m_percent) ? m_percent : 0.0, 0.0, 100.0) / 100.0;
        const int whole = static_cast<int>(share * 100.0);
        QRect bar = inside.adjusted(0, 1, 0, -1);
        bar.setWidth(static_cast<int>(std::lround(bar.width() * share)));
        const FaceColours colours = faceColours(palette());
        painter.fillRect(bar, colours.bar);
        const QString text = QString::number(whole) + QLatin1Char('%');
        painter.setPen(colours.text);
        painter.drawText(inside, Qt::AlignCenter, text);
        // The part of the text over the bar is drawn in the bar's own text colour, as the bar covers it.
        painter.setClipRect(bar);
        painter.setPen(colours.textOverBar);
        painter.drawText(inside, Qt::AlignCenter, text);
        return;
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(inside, Qt::AlignCenter | Qt::TextSingleLine, m_caption);
}

} // namespace quillmark
