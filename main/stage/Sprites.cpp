#include "stage/Sprites.h"

#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "stage/Anim.h"

#include <QCoreApplication>
#include <QHash>
#include <QImageReader>

namespace {

// A decoded pose is half a megabyte. One that no layer shows and no scene
// has asked for in a while is let go when another pose is decoded; poses that
// a scene flips between stay.
constexpr double kUnusedPoseSeconds = 10;

struct Decoded {
    QImage image;
    double lastUsed = 0;
};

struct State {
    std::optional<double> scale;
    std::optional<std::optional<DefaultCharacter>> forced;
    QHash<Pose, Decoded> cache;
    QHash<Pose, QSize> builtInSizes;
    std::optional<QString> cachedCharacter;
    QHash<Pose, QString> errors;
    std::optional<QStringList> arguments;
};

State& state() {
    return Services::get<State>();
}

std::optional<QImage> decode(const QString& path, QString& error) {
    QImageReader reader(path);
    // Keep Qt's allocation limit: a drawn character's file comes from outside.
    QImage image = reader.read();
    if (image.isNull()) {
        error = reader.errorString();
        return std::nullopt;
    }
    return std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);  // in place
}

}  // namespace

namespace Sprites {

QList<SizePreset> sizes() {
    return {
        {T("Küçük"), 0.34},
        {T("Orta"), 0.44},
        {T("Büyük"), 0.54},
    };
}

double scale() {
    auto& s = state();
    if (!s.scale) {
        double stored = Settings::number("characterScale", 0);
        s.scale = stored > 0 ? stored : 0.44;
    }
    return *s.scale;
}

void setScale(double value) {
    state().scale = value;
    Settings::set("characterScale", value);
}

double k() {
    return scale() / 0.34;
}

std::optional<DefaultCharacter> forced() {
    auto& s = state();
    if (!s.forced) {
        const QStringList args = s.arguments.value_or(QCoreApplication::arguments());
        const int at = args.indexOf("--avatar");
        s.forced = (at >= 0 && at + 1 < args.size()) ? DefaultCharacters::fromRaw(args[at + 1])
                                                     : std::nullopt;
    }
    return *s.forced;
}

Services::Maker memory() {
    return Services::maker<State>([] { return new State; });
}

DrawnCharacters& drawn() {
    return Services::get<DrawnCharacters>();
}

QString shownOwner() {
    return drawn().shownOwner ? drawn().shownOwner() : QString("mine");
}

DefaultCharacter shownDefault() {
    if (auto f = forced()) return *f;
    auto choice =
        shownOwner() == "partner" ? DefaultCharacters::partner() : DefaultCharacters::mine();
    return choice.value_or(DefaultCharacters::fallback);
}

QString shownKey() {
    if (auto f = forced()) return "forced:" + DefaultCharacters::rawValue(*f);
    const auto owner = shownOwner();
    const auto installed = drawn().installedID ? drawn().installedID(owner) : std::nullopt;
    return owner + ":" + installed.value_or(DefaultCharacters::rawValue(shownDefault()));
}

namespace {

// Forgets what was read of another character.
State& current() {
    auto& s = state();
    const QString key = shownKey();
    if (s.cachedCharacter != key) {
        s.cache.clear();
        s.builtInSizes.clear();
        s.errors.clear();
        s.cachedCharacter = key;
    }
    return s;
}

// The drawn character's file for the pose, if one is shown.
std::optional<QString> drawnFile(Pose pose) {
    if (forced() || !drawn().sprite) return std::nullopt;
    return drawn().sprite(Poses::rawValue(pose), shownOwner());
}

QString builtInFile(Pose pose) {
    return ":/Sprites/" + DefaultCharacters::rawValue(shownDefault()) + "/" +
           Poses::rawValue(pose) + ".png";
}

}  // namespace

QImage image(Pose pose) {
    auto& s = current();
    const double now = RunLoop::uptime();
    if (auto it = s.cache.find(pose); it != s.cache.end()) {
        it->lastUsed = now;
        return it->image;
    }
    s.cache.removeIf([now](const auto& entry) {
        const Decoded& d = entry.value();
        return d.image.isDetached() && now - d.lastUsed >= kUnusedPoseSeconds;
    });

    // A drawn character's broken file is reported, not replaced by the built-in one.
    const QString file = drawnFile(pose).value_or(builtInFile(pose));
    QString error;
    if (auto decoded = decode(file, error)) {
        s.cache.insert(pose, Decoded{*decoded, now});
        s.errors.remove(pose);
        return *decoded;
    }
    const QString message = "Sprite bulunamadı: " + Poses::rawValue(pose);
    if (!s.errors.contains(pose)) logLine(message);
    s.errors.insert(pose, message);
    return QImage();
}

std::optional<QString> imageError(Pose pose) {
    auto it = state().errors.constFind(pose);
    if (it == state().errors.constEnd()) return std::nullopt;
    return *it;
}

QSizeF size(Pose pose) {
    auto& s = current();
    QSize px;
    if (auto it = s.cache.constFind(pose); it != s.cache.constEnd()) {
        px = it->image.size();
    } else if (drawnFile(pose)) {
        px = image(pose).size();  // a drawn file's header alone may promise what it cannot decode
    } else {
        // The built-in poses' sizes come from their headers: a scene that
        // sizes its window for every pose it might take decodes none of them.
        auto known = s.builtInSizes.constFind(pose);
        if (known == s.builtInSizes.constEnd())
            known = s.builtInSizes.insert(pose, QImageReader(builtInFile(pose)).size());
        px = known->isValid() ? *known : image(pose).size();
    }
    return QSizeF(px.width() * scale(), px.height() * scale());
}

LayerPtr layer(Pose pose, double scaleFactor) {
    LayerPtr l = plain();
    l->setContents(image(pose));
    l->setContentsGravity(ContentsGravity::Resize);
    l->setContentsScale(scaleFactor);
    l->setShadow(Qt::black, 0.22, 5, QSizeF(0, -2));
    return l;
}

void resetForTesting(std::optional<QStringList> arguments) {
    state() = State{};
    state().arguments = std::move(arguments);
}

}  // namespace Sprites
