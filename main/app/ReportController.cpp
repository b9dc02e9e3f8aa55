/*
 * Holds the state of one report and sends it through CoupleCloud. Each setter and each step of the
 * sending emits changed(), on which the view reads the getters again. submit() is guarded by
 * sending_, so one report at a time is under way from a controller.
 */
#include "app/ReportController.h"

#include "app/ReportPanel.h"
#include "app/Safety.h"
#include "cloud/CoupleCloud.h"
#include "cloud/TextLimits.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"

#include <QPointer>

#include <algorithm>

ReportController::ReportController(CoupleCloud& cloud, QString kind, std::optional<QString> excerpt,
                                   QObject* parent)
    : QObject(parent), cloud_(cloud), kind_(std::move(kind)), excerpt_(std::move(excerpt)) {}

ReportController::ReportController(QString kind, std::optional<QString> excerpt, QObject* parent)
    : ReportController(CoupleCloud::shared(), std::move(kind), std::move(excerpt), parent) {}

QString ReportController::reasonText() const {
    return Safety::reasonText(ReportPanel::reasons().value(reason_), detail_);
}

QString ReportController::resultText() const {
    // The limit applies to the chosen reason and the description together. If the whole is 10 over
    // and the description is 200 long, the message allows 190; it stops at 0 should the reason's
    // own words take up everything.
    const qsizetype over = TextLimits::length(reasonText()) - TextLimits::reason;
    if (over > 0) {
        return T("Açıklama çok uzun: en fazla %ld karakter yazabilirsin.",
                 std::max<qsizetype>(0, TextLimits::length(detail_) - over));
    }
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
    // Too long for the backends: the window says so, and nothing is sent.
    if (sending_ || TextLimits::length(reasonText()) > TextLimits::reason) return;
    sending_ = true;
    emit changed();
    const QString reason = reasonText();
    QPointer<ReportController> self(this);
    // The answer may come after the window and this controller are gone, so it goes through a
    // guarded pointer. That is tested again after the delay, since the user can close the window
    // meanwhile.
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
