#include "app/ReportController.h"

#include "app/ReportPanel.h"
#include "app/Safety.h"
#include "cloud/CoupleCloud.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"

#include <QPointer>

ReportController::ReportController(CoupleCloud& cloud, QString kind, std::optional<QString> excerpt,
                                   QObject* parent)
    : QObject(parent), cloud_(cloud), kind_(std::move(kind)), excerpt_(std::move(excerpt)) {}

QString ReportController::resultText() const {
    if (!sent_) return {};
    return *sent_ ? T("Şikâyetin alındı. Teşekkürler.")
                  : T("Gönderilemedi. İnternet bağlantını kontrol et.");
}

void ReportController::setReason(int index) {
    if (index < 0 || index >= ReportPanel::reasons().size()) return;
    reason_ = index;
    emit changed();
}

void ReportController::setDetail(const QString& detail) {
    detail_ = detail;
    emit changed();
}

void ReportController::submit() {
    if (sending_) return;
    sending_ = true;
    emit changed();
    const QString reason = Safety::reasonText(ReportPanel::reasons().value(reason_), detail_);
    QPointer<ReportController> self(this);
    cloud_.report(kind_, reason, excerpt_).then([self](bool ok) {
        if (!self) return;
        self->sending_ = false;
        self->sent_ = ok;
        emit self->changed();
        if (ok) {
            wait(1.2, [self] {
                if (self) emit self->finished();
            });
        }
    });
}

void ReportController::blockAndLeave() {
    Safety::blockAndLeave(&cloud_);
}
