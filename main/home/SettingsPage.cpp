/*
 * Builds the settings column from the model, the pair's connection and the callbacks in HomeOwners
 * and HomeActions. Controls write to the model or call a callback, and the page follows by a
 * rebuild when signature() differs. Model changes arrive through PageView, connection changes
 * through PairConnection::watch(). A value that build() shows and that can change while the page
 * lives therefore belongs in signature(), with the partner's name as the exception. A rebuild
 * deletes the old controls, so the refreshes asked for here are queued.
 */
#include "home/SettingsPage.h"

#include "home/Avatar.h"
#include "home/ConnectionSection.h"
#include "home/ExtraRow.h"
#include "home/HomeKit.h"
#include "home/HomeModel.h"
#include "home/HomeOwners.h"
#include "home/LabeledRow.h"
#include "home/PageTitle.h"
#include "home/PairConnection.h"
#include "home/SafetyRow.h"
#include "home/Segmented.h"
#include "home/SettingsGroup.h"
#include "home/SwitchRow.h"
#include "home/TextButton.h"
#include "platform/Lang.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"
#include "stage/Sprites.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QLabel* note(const QString& text, bool dark) {
    QLabel* l = HomeKit::label(text, 11, QFont::Normal, Palette::muted().resolve(dark));
    l->setWordWrap(true);
    return l;
}

// One sheet serves line edits and combo boxes, since each selector matches only its own kind. It
// hides the combo box's own arrow, so a box styled here needs to draw one itself, as PopUp does.
void styleControl(QWidget* w, bool dark) {
    const QString fill = PanelKit::css(Palette::card().resolve(dark));
    const QString line = PanelKit::css(Palette::line().resolve(dark));
    const QString ink = PanelKit::css(Palette::ink().resolve(dark));
    const QString accent = PanelKit::css(Palette::accent().resolve(dark));
    // One arg() call fills in the four values, so a marker such as %4 can recur and each of its
    // places is filled.
    w->setStyleSheet(QString("QLineEdit, QComboBox { background: %1; border: 1px solid %2; "
                             "border-radius: 7px; padding: 4px 8px; color: %3; "
                             "selection-background-color: %4; font-size: 13px; }"
                             "QLineEdit:focus, QComboBox:focus { border: 1px solid %4; }"
                             "QComboBox::drop-down { border: none; width: 22px; }"
                             "QComboBox::down-arrow { image: none; }"
                             "QComboBox QAbstractItemView { background: %1; color: %3; "
                             "selection-background-color: %4; border: 1px solid %2; }")
                         .arg(fill, line, ink, accent));
}

// A pop-up picker in the panel colours, with its arrow drawn in them too.
class PopUp : public QComboBox {
  public:
    // Keeps the appearance of the build it belongs to; a change of appearance replaces the control
    // along with the column.
    explicit PopUp(bool dark) : dark_(dark) {}

  protected:
    void paintEvent(QPaintEvent* event) override {
        QComboBox::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moves the origin to the arrow's centre, 15 px from the right edge, so that the quarter
        // turn clockwise makes the right-pointing chevron point down in place.
        p.translate(width() - 15, height() / 2.0);
        p.rotate(90);
        const QColor muted = Palette::muted().resolve(dark_);
        AppIcons::paint(p, QRectF(-5, -5, 10, 10), "chevron.right", muted, muted);
    }

  private:
    bool dark_;
};

// A row that opens something: a title over a one-line explanation, beside
// what the row draws at its ends.
class OpenerRow : public PressStyle {
  public:
    OpenerRow(const QString& title, const QString& detail)
        : PressStyle(false), title_(title), detail_(detail) {
        // The texts are only painted, so assistive tools would find no name without this.
        setAccessibleName(title);
        setFixedHeight(36);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    // The two lines from `left`, `width` wide, `gap` apart.
    void paintLines(QPainter& p, const QRectF& rect, double left, double width, double gap) {
        const bool d = dark();
        // At height 36 the title starts at 2; a title 16 high with a gap of 1 puts the detail at
        // 19.
        double y = rect.center().y() - 16;
        y += gap + HomeKit::drawText(p, QRectF(left, y, width, 18), title_,
                                     PanelKit::font(13, QFont::DemiBold), Palette::ink().resolve(d),
                                     1);
        HomeKit::drawText(p, QRectF(left, y, width, 16), detail_, PanelKit::font(11),
                          Palette::muted().resolve(d), 1);
    }

  private:
    QString title_;
    QString detail_;
};

// The row that opens the character choice.
class CharacterButton : public OpenerRow {
  public:
    CharacterButton()
        : OpenerRow(T("Karakterim"),
                    T("Sevgilinin ekranında hangi karakter olarak görüneceğini seç")) {}

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override {
        const QColor muted = Palette::muted().resolve(dark());
        const QColor accent = Palette::accent().resolve(dark());
        AppIcons::paint(p, QRectF(0, rect.center().y() - 13, 26, 26), "app_logo", accent, accent);
        AppIcons::paint(p, QRectF(rect.right() - 10, rect.center().y() - 5, 10, 10),
                        "chevron.right", muted, muted);
        // The logo's 26 plus a gap of 10. At width 400 the texts get 344 and end at 380, 10 before
        // the chevron.
        const double left = 26 + 10;
        paintLines(p, rect, left, rect.width() - left - 20, 1);
    }
};

// The developer's row that opens the partner's side.
class PartnerSideButton : public OpenerRow {
  public:
    PartnerSideButton()
        : OpenerRow(T("Onun tarafını aç"),
                    T("Sevgilinin yerine geçip sana kalp, not ve oyun hamlesi gönder")) {}

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override {
        const QString keys = "Control + Alt + P";
        const QFont small = PanelKit::font(11);
        const double keysW = HomeKit::textWidth(keys, small);
        p.setFont(small);
        p.setPen(Palette::muted().resolve(dark()));
        p.drawText(QRectF(rect.right() - keysW - 1, 0, keysW + 1, rect.height()), Qt::AlignVCenter,
                   keys);
        paintLines(p, rect, 0, rect.width() - keysW - 12, 2);
    }
};

// Returns the button in its own type, so a row can be created, connected and added in one
// expression. The button is also the connection's context, so the connection ends when the button
// is deleted.
template <typename Button, typename Fn>
Button* onClick(Button* button, Fn fn) {
    QObject::connect(button, &QAbstractButton::clicked, button, fn);
    return button;
}

// Calling an empty std::function throws, so a callback that was not filled in is skipped here and
// the click does nothing.
void call(const std::function<void()>& fn) {
    if (fn) fn();
}

}  // namespace

SettingsPage::SettingsPage(HomeModel& model, HomeActions actions, bool& confirmLeave,
                           QWidget* parent)
    : PageView(model, std::move(actions), true, parent), confirmLeave_(confirmLeave) {
    setObjectName("settingsPage");
    PairConnection::watch(this, [this] {
        // Queued so that the rebuild runs after the client's signal has been handled and not in
        // the middle of it. The call is dropped if the page is gone by then.
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    });
}

void SettingsPage::chooseLanguage(const QString& code) {
    // Picking the language already in use would otherwise relaunch the application for nothing.
    if (code == Lang::code()) return;
    Lang::setCode(code);
    call(HomeOwners::shared().relaunch);
}

void SettingsPage::setLoginItem(HomeModel& model, bool on) {
    const HomeOwners& owners = HomeOwners::shared();
    if (owners.setLoginItem) owners.setLoginItem(on);  // a refusal shows as the state read back
    // The model gets what the owner reports and not `on`: if turning it on was refused, false is
    // stored. Without a `loginItem` callback it is false as well.
    model.setLoginItem(owners.loginItem ? owners.loginItem() : false);
}

QString SettingsPage::signature() const {
    // The partner's name is left out: typing it must not rebuild the field.
    const PairConnection pair = PairConnection::now();
    const HomeOwners& owners = HomeOwners::shared();
    // Each value keeps its place, with an empty string for a flag that is off, and 0x1f parts the
    // fields. The connection's texts are a list of their own, joined by 0x1e so that their borders
    // do not look like field borders. cacheKey() stands for the avatar's picture, so a new one is
    // noticed without comparing pixels.
    return QStringList{QString::number(int(model_.theme())),
                       model_.edgeBadge() ? "e" : "",
                       QString::number(model_.avatar().cacheKey()),
                       QString::number(int(model_.animation())),
                       QString::number(model_.sizeIndex()),
                       model_.sound() ? "s" : "",
                       model_.nightQuiet() ? "n" : "",
                       model_.alwaysSeal() ? "a" : "",
                       model_.loginItem() ? "l" : "",
                       ConnectionSection::texts(pair, confirmLeave_).join('\x1e'),
                       QString::number(int(pair.status.value)),
                       owners.devMode && owners.devMode() ? "dev" : ""}
        .join('\x1f');
}

void SettingsPage::build(QVBoxLayout* column) {
    const bool d = dark();
    const HomeOwners& owners = HomeOwners::shared();
    const QColor muted = Palette::muted().resolve(d);
    const QColor accent = Palette::accent().resolve(d);
    column->addWidget(new PageTitle(T("Ayarlar"), std::nullopt, d));

    // Connection.
    auto* connection = new SettingsGroup(T("Bağlantı"), d);
    // One snapshot serves the connection section and the block row further down, so the two agree
    // within a build.
    const PairConnection pair = PairConnection::now();
    // The callback is queued because a control in this section may call it, and refresh() deletes
    // that control with the column; its own handler must return first.
    ConnectionSection::build(connection->rows(), pair, actions_, confirmLeave_, d, [this] {
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    });
    column->addWidget(connection);

    // Language.
    auto* language = new SettingsGroup(T("Dil"), d);
    auto* picker = new PopUp(d);
    picker->setObjectName("languagePicker");
    // The name is shown and the code is stored beside it, so the handler can read the code back
    // from the chosen item.
    for (const Lang::Language& l : Lang::supported()) picker->addItem(l.name, l.code);
    // findData() gives -1 for a code that is not in the list, which leaves the picker without a
    // choice.
    picker->setCurrentIndex(picker->findData(Lang::code()));
    styleControl(picker, d);
    // activated is sent for a choice by the user, so setting the index in code cannot start a
    // relaunch.
    connect(picker, &QComboBox::activated, this,
            [picker](int index) { chooseLanguage(picker->itemData(index).toString()); });
    language->add(new LabeledRow(T("Uygulama dili"), picker, d));
    column->addWidget(language);

    // Look.
    auto* look = new SettingsGroup(T("Görünüm"), d);
    // The titles must stand in the order of PanelThemes::all(): the index marks the current theme
    // here and looks up the new one in onChoose.
    auto* theme = new Segmented({T("Açık|tema"), T("Koyu"), T("Sisteme göre")},
                                int(PanelThemes::all().indexOf(model_.theme())));
    theme->setObjectName("themePicker");
    theme->onChoose = [this](int i) { model_.setTheme(PanelThemes::all()[i]); };
    look->add(theme);
    look->add(new SwitchRow(
        T("Kenar düğmesini göster"), model_.edgeBadge(),
        [this](bool on) { model_.setEdgeBadge(on); }, d));
    look->add(note(T("Panel kapalıyken ekranın sağ kenarında yarım görünen Zinvo düğmesi. Yukarı "
                     "aşağı sürükleyebilirsin; tam ekran video ya da sunumda gizlenir."),
                   d));
    column->addWidget(look);

    // The partner.
    auto* partner = new SettingsGroup(T("Sevgilin"), d);
    auto* nameRow = new QWidget;
    auto* nameLayout = new QHBoxLayout(nameRow);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->setSpacing(12);
    nameLayout->addWidget(new Avatar(model_.avatar(), 40));
    auto* name = new QLineEdit(model_.partnerName());
    name->setObjectName("partnerName");
    name->setPlaceholderText(T("Adı"));
    styleControl(name, d);
    // textEdited is sent for the user's edits and not for setText(), so filling the field in code
    // would not write back to the model.
    connect(name, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setPartnerName(text); });
    nameLayout->addWidget(name, 1);
    partner->add(nameRow);
    partner->add(onClick(new CharacterButton, [this] { call(actions_.character); }));
    column->addWidget(partner);

    // The character.
    auto* character = new SettingsGroup(T("Karakter"), d);
    auto* often = new QWidget;
    auto* oftenColumn = new QVBoxLayout(often);
    oftenColumn->setContentsMargins(0, 0, 0, 0);
    oftenColumn->setSpacing(6);
    oftenColumn->addWidget(HomeKit::label(T("Karakter ne kadar sık görünsün?"), 13, QFont::Normal,
                                          Palette::ink().resolve(d)));
    QStringList styles;
    // Titles and index come from the same list, so a position means the same style when it is
    // shown and when it is chosen.
    for (AnimationStyle s : AnimationStyles::all()) styles << AnimationStyles::title(s);
    auto* frequency =
        new Segmented(styles, int(AnimationStyles::all().indexOf(model_.animation())));
    frequency->setObjectName("frequencyPicker");
    frequency->onChoose = [this](int i) { model_.setAnimation(AnimationStyles::all()[i]); };
    oftenColumn->addWidget(frequency);
    oftenColumn->addWidget(
        note(T("Karakter sadece duygusal anlarda gelir (onun notu, kalp, özledim, "
               "iyi geceler). Hatırlatıcı, takvim ve liste her zaman küçük kart "
               "olarak kalbin altında açılır."),
             d));
    character->add(often);
    auto* size = new PopUp(d);
    size->setObjectName("sizePicker");
    size->setFixedWidth(200);
    // The position in Sprites::sizes() is itself the stored value: choosing the third preset sets
    // size index 2.
    for (const Sprites::SizePreset& preset : Sprites::sizes()) size->addItem(preset.title);
    size->setCurrentIndex(model_.sizeIndex());
    styleControl(size, d);
    connect(size, &QComboBox::activated, this, [this](int i) { model_.setSizeIndex(i); });
    character->add(new LabeledRow(T("Boyut"), size, d));
    character->add(new SwitchRow(
        T("Ses"), model_.sound(), [this](bool on) { model_.setSound(on); }, d));
    character->add(
        onClick(new ExtraRow("figure.wave", T("Karakterle oyna"),
                             T("Notch'tan sarkar, tut ve fırlat"), std::nullopt, "chevron.right"),
                [this] { call(actions_.play); }));
    column->addWidget(character);

    // Quiet.
    auto* quiet = new SettingsGroup(T("Sessizlik"), d);
    quiet->add(new SwitchRow(
        T("Gece sessiz (23:00–08:00)"), model_.nightQuiet(),
        [this](bool on) { model_.setNightQuiet(on); }, d));
    quiet->add(note(T("Gece gelenler yine görünür, sadece ses çıkmaz."), d));
    quiet->add(new SwitchRow(
        T("Zarfları hep mühürlü getir"), model_.alwaysSeal(),
        [this](bool on) { model_.setAlwaysSeal(on); }, d));
    column->addWidget(quiet);

    // This computer.
    auto* system = new SettingsGroup("Linux", d, SettingsGroup::Title::fixed);
    // Unlike the other switches, this one changes something outside the model first, so it goes
    // through setLoginItem() and not straight to the model's setter.
    system->add(new SwitchRow(
        T("Bilgisayar açılınca başlat"), model_.loginItem(),
        [this](bool on) { setLoginItem(model_, on); }, d));
    auto* version = new QWidget;
    auto* versionRow = new QHBoxLayout(version);
    versionRow->setContentsMargins(0, 0, 0, 0);
    versionRow->addWidget(HomeKit::label(
        T("Sürüm %@", owners.version ? owners.version() : QString("?")), 12, QFont::Normal, muted));
    versionRow->addStretch(1);
    // HomeOwners is asked at the click, so a callback set after this build is still found.
    versionRow->addWidget(
        onClick(new TextButton(T("Güncellemeleri denetle…"), 12, QFont::DemiBold, accent),
                [] { call(HomeOwners::shared().checkForUpdates); }));
    system->add(version);
    column->addWidget(system);

    // Privacy and safety.
    auto* safety = new SettingsGroup(T("Gizlilik ve güvenlik"), d);
    safety->add(onClick(
        new SafetyRow(T("Gizlilik politikası"), T("Neyi topluyoruz, ne kadar saklıyoruz"), false),
        [] { call(HomeOwners::shared().showPrivacy); }));
    safety->add(onClick(
        new SafetyRow(T("Şikâyet et"), T("Rahatsız edici bir şey olursa bize bildir"), false), [] {
            // This callback takes two arguments, so call() does not fit and the check for an empty
            // one is made here.
            if (auto& report = HomeOwners::shared().report) report("general", std::nullopt);
        }));
    // The status is part of signature(), so this row comes or goes at the next refresh after
    // pairing or leaving.
    if (pair.status.value == PairStatus::Case::paired) {
        safety->add(onClick(new SafetyRow(T("Engelle ve çiftten ayrıl"),
                                          T("Sana artık hiçbir şey gönderemez"), false),
                            [] { call(HomeOwners::shared().blockAndLeave); }));
    }
    safety->add(onClick(
        new SafetyRow(T("Hesabımı ve verilerimi sil"),
                      T("Sunucudaki hesabın ve bu bilgisayardaki bütün Zinvo verileri"), true),
        [] { call(HomeOwners::shared().deleteEverything); }));
    column->addWidget(safety);

    // The developer's shortcut.
    if (owners.devMode && owners.devMode()) {
        auto* test = new SettingsGroup("Test", d, SettingsGroup::Title::fixed);
        test->add(onClick(new PartnerSideButton, [this] { call(actions_.partnerPanel); }));
        column->addWidget(test);
    }

    auto* quit = onClick(new TextButton(T("Zinvo'dan çık"), 13, QFont::Normal, muted),
                         [] { call(HomeOwners::shared().quit); });
    quit->setObjectName("quitButton");
    column->addWidget(quit);
}
