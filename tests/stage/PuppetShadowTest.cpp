/*
 * Renders a puppet, notes the cache key of the shadow image its sprite layer then holds, and
 * renders it again under four transforms. Each new frame must differ from the first while the key
 * stays the same.
 */
#include "platform/LayerRenderer.h"
#include "stage/Anim.h"
#include "stage/Puppet.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

// Scenes swing and squash the character for seconds at 60 frames a second:
// its soft shadow is blurred once and then reused, not blurred every frame.
TEST(PuppetShadow, ASwingingOrSquashingCharacterKeepsItsBlurredShadow) {
    LayerPtr root = plain();
    root->setFrame(QRectF(0, 0, 400, 400));
    Puppet puppet(Pose::wave, QPointF(0.5, 0), 1);
    puppet.holder()->setPosition(QPointF(200, 20));
    root->addSublayer(puppet.holder());
    const Layer& sprite = *puppet.sprite();

    QImage first = LayerRenderer::renderImage(*root, QSize(400, 400));
    const qint64 blurred = sprite.renderCache().shadow.cacheKey();
    // A null QImage has the key 0, so this makes sure the first render filled the cache before
    // later keys are compared with it.
    ASSERT_NE(blurred, 0);
    struct Row {
        const char* name;
        LayerTransform holder, sprite;
    };
    const Row rows[] = {
        {"swung left", LayerTransform::rotationZ(0.16), {}},
        {"swung right", LayerTransform::rotationZ(-0.1), {}},
        {"squashed", {}, LayerTransform::scale(1.048, 0.92)},
        {"stretched", {}, LayerTransform::scale(0.976, 1.032)},
    };
    for (const Row& row : rows) {
        // Both transforms are set for each row, so none is left over from the row before.
        puppet.holder()->setTransform(row.holder);
        puppet.sprite()->setTransform(row.sprite);
        const QImage frame = LayerRenderer::renderImage(*root, QSize(400, 400));
        EXPECT_EQ(sprite.renderCache().shadow.cacheKey(), blurred) << row.name;
        EXPECT_NE(frame, first) << row.name << ": drawn as it moved";
    }
}
