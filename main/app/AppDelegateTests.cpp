#include "app/AppDelegate.h"

void AppDelegate::runFeaturesTest() {}
void AppDelegate::runMomentTest(const QString&) {}
void AppDelegate::runCloudTest(const QString&) {}
void AppDelegate::addTestNotes() {}
void AppDelegate::runPanelSnapshot(const QString&) {}
