#include "home/ConnectionSection.h"

#include "cloud/CoupleCloud.h"
#include "home/HomeKit.h"
#include "home/TextButton.h"
#include "platform/Lang.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

using Case = CoupleCloud::Status::Case;

QString pairedLine(const CoupleCloud& cloud) {
    return T("%@ ile bağlısın", cloud.partnerName().value_or(T("Sevgilin")));
}

QString liveCaption(const CoupleCloud& cloud) {
    if (cloud.live()) return T("Anlık");
    return cloud.reachable() ? T("Bağlanıyor…") : T("Sunucuya ulaşılamadı");
}

}  // namespace

QStringList ConnectionSection::texts(const CoupleCloud& cloud, bool confirmLeave) {
    const CoupleCloud::Status& status = cloud.status();
    switch (status.value) {
        case Case::paired: {
            QStringList out{pairedLine(cloud), liveCaption(cloud),
                            confirmLeave ? T("Emin misin? Çiftten ayrıl") : T("Çiftten ayrıl")};
            if (confirmLeave) out << T("Ayrılırsan eşleşme ikiniz için de biter.");
            return out;
        }
        case Case::waiting:
            return {T("Davet gönderildi, sevgilin bekleniyor · Kod: %@", status.code),
                    T("Davet penceresini aç")};
        case Case::unpaired:
            return {T("Henüz eşleşmedin. Gönderdiklerin şimdilik sadece bu bilgisayarda kalıyor."),
                    T("Sevgilinle eşleş")};
        case Case::offline:
            return {T("Sunucuya ulaşılamadı. İnternet gelince kendiliğinden bağlanır.")};
    }
    return {};
}

void ConnectionSection::build(QVBoxLayout* column, CoupleCloud& cloud, const HomeActions& actions,
                              bool& confirmLeave, bool dark, const std::function<void()>& rebuild) {
    const QStringList t = texts(cloud, confirmLeave);
    const QColor ink = Palette::ink().resolve(dark);
    const QColor muted = Palette::muted().resolve(dark);
    const QColor accent = Palette::accent().resolve(dark);
    auto pairButton = [&](const QString& title, double size) {
        auto* b = new TextButton(title, size, QFont::DemiBold, accent);
        b->setObjectName("connectionButton");
        auto pair = actions.pair;
        QObject::connect(b, &QAbstractButton::clicked, b, [pair] {
            if (pair) pair();
        });
        return b;
    };
    auto wrapped = [&](const QString& text, double size, QFont::Weight weight, const QColor& c) {
        QLabel* l = HomeKit::label(text, size, weight, c);
        l->setWordWrap(true);
        return l;
    };

    switch (cloud.status().value) {
        case Case::paired: {
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            const bool live = cloud.live();
            row->addWidget(
                new PanelKit::Dot(live ? QColor(0x34, 0xC7, 0x59) : QColor(0xFF, 0x95, 0x00)));
            row->addWidget(HomeKit::label(t[0], 13, QFont::DemiBold, ink), 1);
            row->addWidget(HomeKit::label(t[1], 11, QFont::Normal, muted));
            column->addLayout(row);
            bool* armed = &confirmLeave;
            QPointer<CoupleCloud> client(&cloud);
            auto* leave = new TextButton(t[2], 12, QFont::Normal, confirmLeave ? accent : muted);
            leave->setObjectName("leaveButton");
            QObject::connect(leave, &QAbstractButton::clicked, leave, [armed, client, rebuild] {
                if (!*armed) {
                    *armed = true;
                } else {
                    *armed = false;
                    if (client) client->leave();
                }
                if (rebuild) rebuild();
            });
            column->addWidget(leave);
            if (confirmLeave) column->addWidget(wrapped(t[3], 11, QFont::Normal, muted));
            break;
        }
        case Case::waiting:
            column->addWidget(wrapped(t[0], 13, QFont::Normal, ink));
            column->addWidget(pairButton(t[1], 12));
            break;
        case Case::unpaired:
            column->addWidget(wrapped(t[0], 12, QFont::Normal, muted));
            column->addWidget(pairButton(t[1], 13));
            break;
        case Case::offline:
            column->addWidget(wrapped(t[0], 12, QFont::Normal, muted));
            break;
    }
}
