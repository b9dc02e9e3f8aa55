/*
 * Collects texts that were drawn shortened and pushes a window back into its screen's available
 * area. The collected texts sit in one service object behind a lock, which both the noting and the
 * taking hold while they touch the list.
 */
#include "stage/Fit.h"

#include "platform/Services.h"

#include <QGuiApplication>
#include <QMutex>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace Fit {

namespace {
struct Elided {
    QMutex lock;
    QStringList texts;
};
Elided& elided() {
    return Services::get<Elided>();
}
}  // namespace

Services::Maker noted() {
    return Services::maker<Elided>([] { return new Elided; });
}

void noteElided(const QString& text) {
    Elided& e = elided();
    QMutexLocker guard(&e.lock);
    // Caps the list in a run where nobody takes it: from 1000 texts on, new ones are dropped until
    // the next take empties it.
    if (e.texts.size() < 1000) e.texts << text;
}

QStringList takeElided() {
    Elided& e = elided();
    QMutexLocker guard(&e.lock);
    return std::exchange(e.texts, {});
}

void keepInside(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame's margins as last placed; the size is the one just set.
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    const QSize frame =
        window->size() + QSize(outer.width() - inner.width(), outer.height() - inner.height());
    const QPoint at = window->pos();
    // QRect::right() is left + width - 1, hence the + 1. On an area 1920 wide from 0, a frame 500
    // wide at x 1600 moves to 1420. The outer max lets the left edge win when the frame is wider
    // than the area.
    const int x = std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height()));
    if (QPoint(x, y) != at) window->move(x, y);
}

}  // namespace Fit
