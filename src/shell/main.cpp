// SPDX-License-Identifier: MIT
#include "core/cleanup.h"
#include "platform/QtPlatform.h"
#include "shell/ApplicationIcon.h"
#include "shell/frmAbout.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {

// Writes text to standard output; a failed write (a full disk, a closed pipe) fails the command.
int printAndExit(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    std::perror("quillmark: standard output");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // A write beyond the file-size limit fails like any other write and is shown as the run's error.
    quillmark::core::ignoreFileSizeSignal();
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    const quillmark::VersionNumbers version = quillmark::programVersion();
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(version.majorNumber).arg(version.minorNumber).arg(version.revision));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Desktop tools for e-mail address lists kept in plain text files. Qt's own options, such as\n"
        "-platform NAME and -style NAME, are taken too. quillmark-cli runs the same tools from a shell."));
    const QCommandLineOption helpOption({ QStringLiteral("h"), QStringLiteral("help") },
        QStringLiteral("Print this help and exit, without opening a window."));
    const QCommandLineOption versionOption({ QStringLiteral("v"), QStringLiteral("version") },
        QStringLiteral("Print the version and exit, without opening a window."));
    parser.addOption(helpOption);
    parser.addOption(versionOption);
    // --help and --version are answered before the application object exists, so they open no window and need no
    // display. Qt's own options (-platform, -style, ...) are unknown to this parser; QApplication takes them.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    parser.parse(arguments);
    if (parser.isSet(helpOption)) {
        // Without an application object the parser cannot know the program's name.
        return printAndExit(
            parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("quillmark")));
    }
    if (parser.isSet(versionOption))
        return printAndExit(QApplication::applicationName() + QLatin1Char(' ') + QApplication::applicationVersion()
            + QLatin1Char('\n'));

    QApplication application(argc, argv);
    // What is left once Qt has taken its options must be empty.
    if (!parser.parse(QApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
        const QString problem = parser.errorText().isEmpty()
            ? QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst())
            : parser.errorText();
        std::fprintf(
            stderr, "quillmark: %s\nRun 'quillmark --help' for the options.\n", problem.toLocal8Bit().constData());
        return 2;
    }
    // Every window, and the desktop's task bar, show the program's icon; the desktop entry is quillmark.desktop.
    QApplication::setWindowIcon(quillmark::applicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmark"));
    quillmark::QtPlatform platform;
    quillmark::frmMain window(platform);
    window.show();
    return application.exec();
}
