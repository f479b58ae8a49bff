// SPDX-License-Identifier: MIT
// Runs the Remove or the Extract window once over the given files on the real window system, the way a user's
// click on Start does, and prints how long the run took from the click to its end, the processor time of the whole
// process, and how often the window's panels were painted while it ran. Boxes go to the scripted platform.
// Usage: tool_run remove LIST REMOVELIST OUTPUT
//        tool_run extract LIST OUTPUT KEYWORD
#include "paint_counter.h"
#include "platform/ScriptedPlatform.h"
#include "tools/StatusPanel.h"
#include "tools/frmExtract.h"
#include "tools/frmRemove.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

template <typename Window, std::size_t N>
int runAndReport(quillmark::ScriptedPlatform& platform, Window& window, QPushButton* start,
    const std::array<quillmark::StatusPanel*, N>& panels)
{
    PaintCounter counter;
    for (quillmark::StatusPanel* panel : panels)
        panel->installEventFilter(&counter);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    start->click();
    const qint64 elapsed = timer.elapsed();
    const double cpu = cpuSeconds() - cpuBefore;
    int updates = 0;
    for (quillmark::StatusPanel* panel : panels)
        updates += panel->percentUpdates();
    std::printf("run %lld ms, processor %.3f s, bar updates %d, panel paints %d, caption \"%s\", box \"%s\"\n",
        static_cast<long long>(elapsed), cpu, updates, counter.paints, qPrintable(panels[0]->caption()),
        platform.boxes().isEmpty() ? "" : qPrintable(platform.boxes().constLast().text));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: tool_run remove LIST REMOVELIST OUTPUT | extract LIST OUTPUT KEYWORD\n");
        return 2;
    }
    quillmark::ScriptedPlatform platform;
    platform.setScreen(QGuiApplication::primaryScreen()->size());
    const auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
    if (std::strcmp(argv[1], "remove") == 0) {
        quillmark::frmRemove window(platform);
        window.show();
        QCoreApplication::processEvents();
        for (int i = 0; i < 3; ++i)
            window.txtListFile[static_cast<std::size_t>(i)]->setText(arg(i + 2));
        return runAndReport(platform, window, window.Command2[0], window.SSPanel1);
    }
    if (std::strcmp(argv[1], "extract") == 0) {
        quillmark::frmExtract window(platform);
        window.show();
        QCoreApplication::processEvents();
        window.lstExtractFiles->addItem(arg(2));
        window.txtExtractFile->setText(arg(3));
        window.txtKeyword->setText(arg(4));
        window.Command2[0]->setEnabled(true);
        return runAndReport(platform, window, window.Command2[0], window.SSPanel1);
    }
    std::fprintf(stderr, "tool_run: unknown tool %s\n", argv[1]);
    return 2;
}
