#include "stage/SceneKind.h"

#include "platform/RunLoop.h"
#include "stage/Lang.h"

namespace {

// Stands in for a kind whose scene has no windows yet: ends on the next turn
// so the director's queue keeps moving.
class EmptyScene : public StageScene {
public:
    void play(std::function<void()> done) override { wait(0, std::move(done)); }
};

}  // namespace

namespace SceneKinds {

const QList<SceneKind>& all() {
    static const QList<SceneKind> kinds{SceneKind::play,  SceneKind::notch, SceneKind::walk,
                                        SceneKind::peek,  SceneKind::knock, SceneKind::heart,
                                        SceneKind::window, SceneKind::sleep};
    return kinds;
}

const QList<SceneKind>& demo() {
    static const QList<SceneKind> kinds = all().mid(1);
    return kinds;
}

QString rawValue(SceneKind kind) {
    switch (kind) {
        case SceneKind::play: return "play";
        case SceneKind::notch: return "notch";
        case SceneKind::walk: return "walk";
        case SceneKind::peek: return "peek";
        case SceneKind::knock: return "knock";
        case SceneKind::heart: return "heart";
        case SceneKind::window: return "window";
        case SceneKind::sleep: return "sleep";
    }
    return {};
}

std::optional<SceneKind> fromRaw(const QString& raw) {
    for (SceneKind kind : all()) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

QString title(SceneKind kind) {
    switch (kind) {
        case SceneKind::play: return T("Oyna: tut, fırlat, dokun ✋");
        case SceneKind::notch: return T("Notch'tan çık");
        case SceneKind::walk: return T("Yürüyerek gel (özledim)");
        case SceneKind::peek: return T("Alttan bak ve el salla");
        case SceneKind::knock: return T("Cama vur");
        case SceneKind::heart: return T("Kalp at (tıklayıp yakala)");
        case SceneKind::window: return T("Pencerenin üstünde bekle");
        case SceneKind::sleep: return T("İyi geceler");
    }
    return {};
}

std::shared_ptr<StageScene> make(SceneKind) { return std::make_shared<EmptyScene>(); }

}  // namespace SceneKinds
