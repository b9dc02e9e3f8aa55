#include "app/AppDelegate.h"

#include "cloud/CoupleCloud.h"
#include "platform/Log.h"

void AppDelegate::runFeaturesTest() {}
void AppDelegate::runMomentTest(const QString&) {}
void AppDelegate::runCloudTest(const QString&) {
    // The opening of the cloud self-test: the client's diagnostic lines on,
    // and its status once its first refresh has been answered.
    CloudTest::active() = true;
    CoupleCloud& cloud = CoupleCloud::shared();
    QObject::connect(
        &cloud, &CoupleCloud::statusChanged, this,
        [&cloud] {
            const auto& status = cloud.status();
            QString text = status.name();
            if (status.value == CoupleCloud::Status::Case::waiting)
                text += "(\"" + status.code + "\")";
            logLine("CLOUD status: " + text + " live: " + (cloud.live() ? "true" : "false"));
        },
        Qt::SingleShotConnection);
    cloud.start();
}
void AppDelegate::addTestNotes() {}
void AppDelegate::runPanelSnapshot(const QString&) {}
