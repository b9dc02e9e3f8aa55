/*
 * Turns the state of the pair into a list of texts and then into rows of labels and buttons.
 * texts() alone decides the wording and the order, and build() picks its strings from that list by
 * position, so the two must be changed together. Clicks go to the callbacks in HomeActions; the
 * leave button also flips the caller's confirmLeave flag and asks for a rebuild, which is how the
 * changed texts get on screen.
 */
#include "home/ConnectionSection.h"

#include "home/HomeKit.h"
#include "home/TextButton.h"
#include "platform/Lang.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using Case = PairStatus::Case;

// Without a partner name the line uses a general word for the partner.
QString pairedLine(const PairConnection& pair) {
    return T("%@ ile bağlısın", pair.partnerName.value_or(T("Sevgilin")));
}

// What keeps the client from its server comes first: a live channel still
// brings the partner's moments when, say, the session is refused.
QString liveCaption(const PairConnection& pair) {
    if (!pair.reachable()) return CloudTroubles::caption(pair.trouble);
    return pair.live ? T("Anlık") : T("Bağlanıyor…");
}

// What the user or the server's owner must set right: said in full, since
// it does not pass on its own.
QString troubleDetail(const PairConnection& pair) {
    // Empty both for no trouble and for plain unreachability; callers test for empty to leave the
    // line out.
    const CloudTrouble trouble = pair.trouble;
    if (trouble == CloudTrouble::none || trouble == CloudTrouble::unreachable) return {};
    return CloudTroubles::detail(trouble);
}

}  // namespace

QStringList ConnectionSection::texts(const PairConnection& pair, bool confirmLeave) {
    const PairStatus& status = pair.status;
    switch (status.value) {
        case Case::paired: {
            // The order is fixed: names, caption, detail if there is one, leave button, warning if
            // armed. That makes 3 to 5 entries.
            QStringList out{pairedLine(pair), liveCaption(pair)};
            if (const QString detail = troubleDetail(pair); !detail.isEmpty()) out << detail;
            out << (confirmLeave ? T("Emin misin? Çiftten ayrıl") : T("Çiftten ayrıl"));
            if (confirmLeave) out << T("Ayrılırsan eşleşme ikiniz için de biter.");
            return out;
        }
        case Case::waiting:
            return {T("Davet gönderildi, sevgilin bekleniyor · Kod: %@", status.code),
                    T("Davet penceresini aç")};
        case Case::unpaired:
            return {T("Henüz eşleşmedin. Gönderdiklerin şimdilik sadece bu bilgisayarda kalıyor."),
                    T("Sevgilinle eşleş")};
        // There is always a line to show here: without a detail of its own, the state falls back
        // to the text for an unreachable server.
        case Case::offline: {
            const QString detail = troubleDetail(pair);
            return {detail.isEmpty() ? CloudTroubles::detail(CloudTrouble::unreachable) : detail};
        }
    }
    return {};
}

void ConnectionSection::build(QVBoxLayout* column, const PairConnection& pair,
                              const HomeActions& actions, bool& confirmLeave, bool dark,
                              const std::function<void()>& rebuild) {
    const QStringList t = texts(pair, confirmLeave);
    const QColor ink = Palette::ink().resolve(dark);
    const QColor muted = Palette::muted().resolve(dark);
    const QColor accent = Palette::accent().resolve(dark);
    auto pairButton = [&](const QString& title, double size) {
        auto* b = new TextButton(title, size, QFont::DemiBold, accent);
        b->setObjectName("connectionButton");
        // Copied into the click handler, which runs long after build() has returned and its
        // references may have ended.
        auto open = actions.pair;
        QObject::connect(b, &QAbstractButton::clicked, b, [open] {
            if (open) open();
        });
        return b;
    };
    auto wrapped = [&](const QString& text, double size, QFont::Weight weight, const QColor& c) {
        QLabel* l = HomeKit::label(text, size, weight, c);
        l->setWordWrap(true);
        return l;
    };

    switch (pair.status.value) {
        case Case::paired: {
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            const bool live = pair.live;
            // The dot follows the live channel alone. With a live channel and an unreachable
            // client it is green while the caption beside it names the trouble.
            row->addWidget(
                new PanelKit::Dot(live ? QColor(0x34, 0xC7, 0x59) : QColor(0xFF, 0x95, 0x00)));
            row->addWidget(HomeKit::label(t[0], 13, QFont::DemiBold, ink), 1);
            row->addWidget(HomeKit::label(t[1], 11, QFont::Normal, muted));
            column->addLayout(row);
            // The detail, when there is one, comes between the row and the button.
            const qsizetype button = t.size() - (confirmLeave ? 2 : 1);
            if (button == 3) column->addWidget(wrapped(t[2], 11, QFont::Normal, ink));
            // The handler writes to the caller's flag through this pointer, so the flag must
            // outlive the button.
            bool* armed = &confirmLeave;
            auto leaving = actions.leave;
            auto* leave =
                new TextButton(t[button], 12, QFont::Normal, confirmLeave ? accent : muted);
            leave->setObjectName("leaveButton");
            // The first click only arms the button. The second disarms it before calling leave, so
            // whatever that call sets off already sees the flag cleared. Both end in a rebuild,
            // last, because the texts depend on the flag.
            QObject::connect(leave, &QAbstractButton::clicked, leave, [armed, leaving, rebuild] {
                if (!*armed) {
                    *armed = true;
                } else {
                    *armed = false;
                    if (leaving) leaving();
                }
                if (rebuild) rebuild();
            });
            column->addWidget(leave);
            if (confirmLeave) column->addWidget(wrapped(t.last(), 11, QFont::Normal, muted));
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
