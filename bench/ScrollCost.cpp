// What scrolling a long history costs: the inbox's letters or the keepsake
// box's letters tab, scrolled from top to bottom by wheel steps (each one
// painted), with the CPU time and the resident memory after every 500 steps.
// Run by hand on the stores of $HOME, filled first by HistoryGrowth:
//   HOME=... HistoryGrowth 10000 --fill
//   HOME=... scripts/xsession build/bench/ScrollCost inbox|letters [FROM [STEPS]]
// FROM (0 to 1) is where the wheel starts, STEPS how many it turns at most:
// two runs side by side, one at the top and one near the end, compare the
// two ends under the same load.
#include "ServiceSet.h"
#include "home/HomeModel.h"
#include "home/HomeView.h"
#include "keepsakes/BoxPanel.h"
#include "keepsakes/BoxView.h"
#include "notes/ReminderStore.h"

#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <sys/resource.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

double cpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_utime.tv_sec + use.ru_utime.tv_usec / 1e6 + use.ru_stime.tv_sec +
           use.ru_stime.tv_usec / 1e6;
}

double residentMB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
    }
    return 0;
}

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The tallest scroll area in `window`: the list's.
QScrollArea* listArea(QWidget* window) {
    QScrollArea* best = nullptr;
    for (auto* area : window->findChildren<QScrollArea*>()) {
        if (!best || area->verticalScrollBar()->maximum() > best->verticalScrollBar()->maximum())
            best = area;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const QByteArray which = argc > 1 ? QByteArray(argv[1]) : "inbox";
    const double from = argc > 2 ? std::atof(argv[2]) : 0;
    const int most = argc > 3 ? std::atoi(argv[3]) : INT_MAX;
    QApplication app(argc, argv);
    const ServiceSet services;
    ReminderStore::shared().start();

    std::unique_ptr<HomeModel> model;
    std::unique_ptr<HomeView> home;
    QWidget* window = nullptr;
    if (which == "letters") {
        BoxPanel::show(BoxTab::letters);
        window = BoxPanel::window();
    } else {
        model = std::make_unique<HomeModel>();
        model->reload();
        model->setPage(HomePage::inbox);
        home = std::make_unique<HomeView>(*model, HomeActions{});
        home->show();
        window = home.get();
    }
    for (int i = 0; i < 5; ++i) settle();
    QScrollArea* area = listArea(window);
    if (!area) {
        std::fprintf(stderr, "no list to scroll\n");
        return 1;
    }
    QScrollBar* bar = area->verticalScrollBar();
    QWidget* viewport = area->viewport();
    const QPointF at = QRectF(viewport->rect()).center();
    bar->setValue(int(from * bar->maximum()));
    for (int i = 0; i < 5; ++i) settle();
    std::printf("%s: %d px to scroll from %d\n", which.constData(), bar->maximum(), bar->value());
    int steps = 0;
    double cpu = cpuSeconds();
    while (bar->value() < bar->maximum() && steps < most) {
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        settle();
        if (++steps % 500 == 0 || bar->value() >= bar->maximum() || steps == most) {
            const double now = cpuSeconds();
            std::printf("steps %6d  at %8d of %8d px  CPU %.2f s  resident %.1f MB\n", steps,
                        bar->value(), bar->maximum(), now - cpu, residentMB());
            std::fflush(stdout);
            cpu = now;
        }
    }
    BoxPanel::close();
    return 0;
}
