/*
 * Builds the tray icon, a heart drawn in code, and the menu it opens, whose one entry quits the
 * program.
 */
#include "app/AppDelegate.h"

#include "stage/Lang.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

namespace {

QIcon heartIcon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath heart;
    // Starts at the bottom tip and mirrors around x = 32: control points 4 and 60, 27 and 37.
    heart.moveTo(32, 56);
    heart.cubicTo(4, 36, 4, 10, 20, 10);
    heart.cubicTo(27, 10, 31, 15, 32, 19);
    heart.cubicTo(33, 15, 37, 10, 44, 10);
    heart.cubicTo(60, 10, 60, 36, 32, 56);
    p.fillPath(heart, QColor(236, 84, 110));
    return QIcon(pixmap);
}

}  // namespace

void AppDelegate::setupMenu() {
    // Made before the tray check, so developerMenu_ is set without a tray too.
    developerMenu_ = new QMenu;
    QAction* quit = developerMenu_->addAction(T("Çıkış"));
    connect(quit, &QAction::triggered, qApp, &QApplication::quit);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;  // the program also runs without a tray
    statusItem_ = new QSystemTrayIcon(heartIcon(), this);
    statusItem_->setContextMenu(developerMenu_);
    statusItem_->show();
}

void AppDelegate::setupHotKeys() {}
