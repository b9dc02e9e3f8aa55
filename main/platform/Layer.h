#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QStaticText>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <limits>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// A retained layer tree in the system's coordinates (origin bottom-left, y up):
// model values plus keyed animations; the presentation value of a property is
// its model value with the running animations applied at the clock's time.

// The 2-D part of a layer transform, applied about the anchor point as
// translation, then z rotation, then scale (the order a decomposed transform uses).
struct LayerTransform {
    double scaleX = 1, scaleY = 1;
    double rotation = 0;  // radians about z, counter-clockwise on screen
    double tx = 0, ty = 0;

    static LayerTransform identity() { return {}; }
    static LayerTransform scale(double s) { return {s, s, 0, 0, 0}; }
    static LayerTransform scale(double sx, double sy) { return {sx, sy, 0, 0, 0}; }
    static LayerTransform rotationZ(double r) { return {1, 1, r, 0, 0}; }
    static LayerTransform translation(double x, double y) { return {1, 1, 0, x, y}; }
    QTransform matrix() const;
    bool operator==(const LayerTransform&) const = default;
};

using LayerValue = std::variant<std::monostate, double, QPointF, QSizeF, QRectF, QColor,
                                LayerTransform, QPainterPath, QImage>;

// Interpolates two values of one kind; values that cannot be blended switch at the end.
LayerValue interpolate(const LayerValue& from, const LayerValue& to, double t);

enum class Timing { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };
// The cubic-Bezier timing curve: progress for a fraction of time in [0, 1].
double timingCurve(Timing timing, double t);

enum class ContentsGravity { Resize, ResizeAspect, ResizeAspectFill, Center, Bottom, Top };

struct LayerAnimation {
    enum class Type { Basic, Spring, Keyframe };
    Type type = Type::Basic;
    QString keyPath;
    LayerValue from, to;            // basic and spring; an empty `from` jumps to `to`
    QList<LayerValue> values;       // keyframe values
    QList<double> keyTimes;         // keyframe times in [0, 1]; even spacing when empty
    QList<Timing> timingFunctions;  // keyframe: one per segment; basic: the first
    bool hasTiming = false;         // basic: without a timing function the curve is linear
    double duration = 0.25;
    double beginTime = 0;   // clock time; 0 means "when added"
    float repeatCount = 0;  // 0 plays once; infinity repeats until removed
    bool autoreverses = false;
    bool removedOnCompletion = true;
    bool fillsBackwards = false;  // before beginTime, shows its first value
    double mass = 1, stiffness = 100, damping = 10, initialVelocity = 0;

    static constexpr float kForever = std::numeric_limits<float>::infinity();

    // Time for the spring to come to rest (see Layer.cpp for the threshold).
    double settlingDuration() const;
    // How long the animation runs in all, repeats included (infinity for ever).
    double activeDuration() const;
    // The value at a time since beginTime (clamped to the active span).
    LayerValue valueAt(double elapsed) const;
};

enum class LayerKind { Plain, Shape, Text, Gradient };

// A key path that LayerProps knows, resolved once (see Layer.cpp).
enum class LayerKeyPath : quint8;

struct LayerProps {
    QPointF position;
    QRectF bounds;
    QPointF anchorPoint{0.5, 0.5};
    double opacity = 1;
    LayerTransform transform;
    bool hidden = false;
    double zPosition = 0;
    bool masksToBounds = false;
    QImage contents;
    ContentsGravity contentsGravity = ContentsGravity::Resize;
    double contentsScale = 1;
    QColor backgroundColor;  // invalid: none
    double cornerRadius = 0;
    QColor borderColor = Qt::black;
    double borderWidth = 0;
    QColor shadowColor = Qt::black;
    double shadowOpacity = 0;
    double shadowRadius = 3;
    QSizeF shadowOffset{0, -3};
    // shape layers
    QPainterPath path;
    QColor fillColor = Qt::black;
    QColor strokeColor;  // invalid: no stroke
    double lineWidth = 1;
    double strokeStart = 0, strokeEnd = 1;
    Qt::PenCapStyle lineCap = Qt::FlatCap;
    Qt::PenJoinStyle lineJoin = Qt::MiterJoin;
    QList<double> lineDashPattern;
    // text layers
    QString string;
    QFont font;
    double fontSize = 36;
    QColor foregroundColor = Qt::white;
    Qt::Alignment alignmentMode = Qt::AlignLeft;
    bool wrapped = false;
    // gradient layers (unit coordinates of the bounds)
    QList<QColor> colors;
    QList<double> locations;
    QPointF startPoint{0.5, 0}, endPoint{0.5, 1};

    LayerValue value(const QString& keyPath) const;
    // False when the key path is unknown or the value is of another kind.
    bool setValue(const QString& keyPath, const LayerValue& value);
};

class Layer;
using LayerPtr = std::shared_ptr<Layer>;

class Layer : public std::enable_shared_from_this<Layer> {
  public:
    explicit Layer(LayerKind kind = LayerKind::Plain) : kind_(kind) {}
    virtual ~Layer() = default;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    static LayerPtr make(LayerKind kind = LayerKind::Plain) {
        return std::make_shared<Layer>(kind);
    }
    LayerKind kind() const { return kind_; }

    // Model values.
    const LayerProps& model() const { return props_; }
    LayerValue value(const QString& keyPath) const { return props_.value(keyPath); }
    bool setValue(const QString& keyPath, const LayerValue& value);

#define LAYER_PROPERTY(Type, name, setter) \
    const Type& name() const {             \
        return props_.name;                \
    }                                      \
    void setter(const Type& v) {           \
        if (props_.name == v) return;      \
        props_.name = v;                   \
        changed();                         \
    }
    LAYER_PROPERTY(QPointF, position, setPosition)
    LAYER_PROPERTY(QRectF, bounds, setBounds)
    LAYER_PROPERTY(QPointF, anchorPoint, setAnchorPoint)
    LAYER_PROPERTY(double, opacity, setOpacity)
    LAYER_PROPERTY(LayerTransform, transform, setTransform)
    LAYER_PROPERTY(bool, hidden, setHidden)
    LAYER_PROPERTY(double, zPosition, setZPosition)
    LAYER_PROPERTY(bool, masksToBounds, setMasksToBounds)
    LAYER_PROPERTY(QImage, contents, setContents)
    LAYER_PROPERTY(ContentsGravity, contentsGravity, setContentsGravity)
    LAYER_PROPERTY(double, contentsScale, setContentsScale)
    LAYER_PROPERTY(QColor, backgroundColor, setBackgroundColor)
    LAYER_PROPERTY(double, cornerRadius, setCornerRadius)
    LAYER_PROPERTY(QColor, borderColor, setBorderColor)
    LAYER_PROPERTY(double, borderWidth, setBorderWidth)
    LAYER_PROPERTY(QColor, shadowColor, setShadowColor)
    LAYER_PROPERTY(double, shadowOpacity, setShadowOpacity)
    LAYER_PROPERTY(double, shadowRadius, setShadowRadius)
    LAYER_PROPERTY(QSizeF, shadowOffset, setShadowOffset)
    LAYER_PROPERTY(QPainterPath, path, setPath)
    LAYER_PROPERTY(QColor, fillColor, setFillColor)
    LAYER_PROPERTY(QColor, strokeColor, setStrokeColor)
    LAYER_PROPERTY(double, lineWidth, setLineWidth)
    LAYER_PROPERTY(double, strokeStart, setStrokeStart)
    LAYER_PROPERTY(double, strokeEnd, setStrokeEnd)
    LAYER_PROPERTY(Qt::PenCapStyle, lineCap, setLineCap)
    LAYER_PROPERTY(Qt::PenJoinStyle, lineJoin, setLineJoin)
    LAYER_PROPERTY(QList<double>, lineDashPattern, setLineDashPattern)
    LAYER_PROPERTY(QString, string, setString)
    LAYER_PROPERTY(QFont, font, setFont)
    LAYER_PROPERTY(double, fontSize, setFontSize)
    LAYER_PROPERTY(QColor, foregroundColor, setForegroundColor)
    LAYER_PROPERTY(Qt::Alignment, alignmentMode, setAlignmentMode)
    LAYER_PROPERTY(bool, wrapped, setWrapped)
    LAYER_PROPERTY(QList<QColor>, colors, setColors)
    LAYER_PROPERTY(QList<double>, locations, setLocations)
    LAYER_PROPERTY(QPointF, startPoint, setStartPoint)
    LAYER_PROPERTY(QPointF, endPoint, setEndPoint)
#undef LAYER_PROPERTY

    // The frame in the superlayer's coordinates, from position, anchor point
    // and bounds size (the transform is not applied).
    QRectF frame() const;
    void setFrame(const QRectF& frame);
    void setShadow(const QColor& color, double opacity, double radius, const QSizeF& offset);

    // The actions list switched off by the kit; kept for inspection only,
    // since this tree never animates a change by itself.
    const QStringList& disabledActions() const {
        return disabledActions_;
    }
    void setDisabledActions(const QStringList& keys) {
        disabledActions_ = keys;
    }

    // Tree.
    void addSublayer(const LayerPtr& layer);
    void insertSublayer(const LayerPtr& layer, int index);
    void removeFromSuperlayer();
    void removeAllSublayers();
    const std::vector<LayerPtr>& sublayers() const {
        return sublayers_;
    }
    Layer* superlayer() const {
        return superlayer_;
    }
    const LayerPtr& mask() const {
        return mask_;
    }
    void setMask(const LayerPtr& mask);

    // Animations, kept in the order added. Adding under a key that is in use
    // replaces that animation.
    void addAnimation(LayerAnimation animation, const QString& key);
    void removeAnimation(const QString& key);
    void removeAllAnimations();
    const LayerAnimation* animation(const QString& key) const;
    QStringList animationKeys() const;
    bool hasAnimations() const {
        return !animations_.empty();
    }
    // True while some animation has not yet run its course at `time`
    // (those still to begin included).
    bool animatesAt(double time) const;
    // Drops animations that are over at `time`; true when some still run.
    bool pruneFinished(double time);

    // Model values with the running animations applied at `time`.
    LayerProps presentation(double time) const;
    LayerValue presentationValue(const QString& keyPath, double time) const;

    // Renderer data kept between frames.
    struct RenderCache {
        // An image drawn at another pixel size, prepared once per size.
        struct Prepared {
            qint64 key = 0;
            QSize size;
            QImage image;
            QSize lastSize;  // asked for at the last frame
        };
        quint64 shadowKey = 0;
        QImage shadow;  // blurred and tinted
        Prepared contents, shadowPrepared, shape;
        // A text layer's laid-out string: laying it out again on every frame
        // cost more than drawing it.
        quint64 textKey = 0;
        QStaticText text;
        // The presentation values of an animated layer at one time, shared
        // by a frame's damage pass and its drawing.
        std::optional<LayerProps> presented;
        double presentedTime = 0;
        quint64 presentedRevision = 0;
    };
    RenderCache& renderCache() const;
    // Counts the changes of model values and animations.
    quint64 revision() const {
        return revision_;
    }

    // What the view showing this tree last drew of this layer, kept by the
    // renderer's damage pass so that a view repaints only what changed.
    struct Damage {
        bool dirty = true;      // a model value changed since the last pass
        bool animated = false;  // it animated at the last pass
        QRect drawn;            // the device rect it covered at the last pass
        QRegion lost;           // a tree's top layer: where removed layers were
        // Nothing in the subtree changed, animated or went since the last
        // pass: the next pass skips it unless a layer above moved.
        bool quiet = false;
    };
    Damage& damage() const {
        return damage_;
    }

  private:
    void changed();
    void animationsChanged();
    // This layer and those above it are looked at again by the next damage pass.
    void disturb();

    LayerKind kind_;
    LayerProps props_;
    QStringList disabledActions_;
    std::vector<LayerPtr> sublayers_;
    Layer* superlayer_ = nullptr;
    LayerPtr mask_;
    // Each with the key path it animates resolved when added: the
    // presentation values are worked out on every frame.
    struct Added {
        QString key;
        LayerAnimation animation;
        LayerKeyPath keyPath;
    };
    std::vector<Added> animations_;
    mutable std::shared_ptr<RenderCache> renderCache_;
    quint64 revision_ = 0;
    mutable Damage damage_;
};
