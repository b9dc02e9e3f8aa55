/*
 * Shows one policy window at a time and finds it again through a QPointer held in Services, which
 * reads null once the window is destroyed. A second show() only raises that window, without
 * reading the text again; closing it empties the pointer, so the next show() builds afresh.
 */
#include "app/PrivacyPanel.h"

#include "app/MarkdownPage.h"
#include "platform/Lang.h"
#include "platform/Services.h"
#include "stage/PanelKit.h"

#include <QFile>
#include <QPointer>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace {

struct Open {
    QPointer<PanelKit::Window> window;
};

QPointer<PanelKit::Window>& open() {
    return Services::get<Open>().window;
}

}  // namespace

Services::Maker PrivacyPanel::openState() {
    return Services::maker<Open>([] { return new Open; });
}

QString PrivacyPanel::resource(const QString& languageCode) {
    return languageCode == "tr" ? ":/Legal/gizlilik.md" : ":/Legal/privacy_en.md";
}

QString PrivacyPanel::text(const QString& languageCode) {
    QFile file(resource(languageCode));
    if (file.open(QIODevice::ReadOnly)) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        // Calling the decoder yields a lazy object, and the conversion to QString does the
        // decoding, so hasError() means something only after this line. Malformed UTF-8 gets the
        // notice, while an empty file yields empty text.
        const QString decoded = utf8(file.readAll());
        if (!utf8.hasError()) return decoded;
    }
    return T("Gizlilik politikası bulunamadı.");
}

QWidget* PrivacyPanel::current() {
    return open().data();
}

void PrivacyPanel::show() {
    if (auto* window = open().data()) {
        window->bringForward();
        return;
    }
    auto* window = new PanelKit::Window(T("Gizlilik politikası"));
    window->setFixedSize(520, 600);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MarkdownPage(text(Lang::code()), window->dark()));
    window->onClose = [] { open().clear(); };
    open() = window;
    window->centre();
    window->bringForward();
}

void PrivacyPanel::close() {
    if (auto* window = open().data()) window->close();
}
