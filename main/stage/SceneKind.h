#pragma once

#include "stage/StageScene.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The eight scenes users can send and the menu can play.
enum class SceneKind { play, notch, walk, peek, knock, heart, window, sleep };

namespace SceneKinds {

const QList<SceneKind>& all();
// Every kind but `play`, in order.
const QList<SceneKind>& demo();
QString rawValue(SceneKind kind);
std::optional<SceneKind> fromRaw(const QString& raw);
// The translated menu title.
QString title(SceneKind kind);
// A fresh scene of the kind.
std::shared_ptr<StageScene> make(SceneKind kind);

}  // namespace SceneKinds
