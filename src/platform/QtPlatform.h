// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Platform.h"

class QFont;

namespace quillmark {

// The real platform: Qt's message box, file dialog, override cursor and clock, and the desktop's opener.
class QtPlatform : public Platform
{
public:
    // The program keeps no settings. Qt's file dialog writes its history and last folder into the user's
    // settings whenever it closes, and reads them when it opens: making the first QtPlatform points the user's
    // settings at a place where nothing can be written, so the dialog neither keeps nor finds any.
    QtPlatform();

    int messageBox(QWidget* parent, const QString& text, int style, const QString& title) override;
    QString chooseFile(QWidget* parent, const QStringList& filters, int filterIndex, int dialogType,
        const QString& startFolder) override;
    void setBusyPointer(bool busy) override;
    void setWindowBusy(QWidget* window, bool busy) override;
    QDateTime now() override;
    bool openDocument(const QString& path, QString* error) override;
    bool isExistingFile(const QString& path) override;
    QString programFolder() override;
    QString documentsFolder() override;
    QSize screenSize() override;
    double logicalDpiX() override;
    double logicalDpiY() override;
    QString currentDirectory() override;
    bool setCurrentDirectory(const QString& path, QString* error) override;

private:
    int m_busyDepth = 0;
};

// The text of a box as Qt shows it: CR LF and lone CR become line breaks.
QString boxText(const QString& text);

// The narrowest a message box may be so that its title bar shows the title whole, in the box's font.
int boxMinimumWidth(const QString& title, const QFont& font);

// A filter entry "description|pattern" as Qt's file dialog takes it. "*.*" means every file, with or without
// an extension.
QString qtNameFilter(const QString& entry);

} // namespace quillmark
