// The sprite effect and the flare on a recording renderer: which technique a card gets,
// where sprites are drawn (their vertices are world positions), how blending routes them
// through the sorted list and keeps them out of the depth buffer, and the flare's point or
// camera-facing quad, its bound, its buffers after a load on another card, and its stored
// form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Stream.h"
#include "engine/render/SpriteEffect.h"
#include "engine/render/Technique.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Flare.h"
#include "engine/scene/Points.h"
#include "engine/scene/SceneAuthoring.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SphereBoundingVolume.h"
#include "tests/support/ByteStream.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderer.h"

using namespace Vorn;

namespace {

Transform Placed(const Vector3& translation, const Quaternion& rotation = Quaternion())
{
    return Transform(translation, rotation, Vector3(1, 1, 1));
}

void ExpectNear(const Vector3& seen, const Vector3& expected, const std::string& what)
{
    EXPECT_NEAR(seen.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(seen.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(seen.z, expected.z, 1e-4f) << what;
}

bool SameMatrix(const Matrix4& a, const Matrix4& b)
{
    return std::memcmp(a.m, b.m, sizeof a.m) == 0;
}

float BoundRadius(const GeometryNode& node)
{
    return static_cast<const SphereBoundingVolume*>(node.GetModelBound())->GetRadius();
}

size_t Count(const std::vector<std::string>& lines, const std::string& line)
{
    return size_t(std::count(lines.begin(), lines.end(), line));
}

// A scene root and a camera the renderer draws through, on a card with one texture stage.
class SpriteTest : public RecordingRendererTest {
protected:
    void SetUp() override
    {
        RecordingRendererTest::SetUp();
        renderer->SetMaxTextures(1);
        root = new SceneNode(String("Root"));
        camera = new Camera(String("Eye"));
    }
    void TearDown() override
    {
        renderer->SetCamera(nullptr);
        renderer->SetCurrentGeometry(nullptr);
        RecordingRendererTest::TearDown();
    }
    // A new renderer, scene and camera for the next case of a table.
    void Restart()
    {
        TearDown();
        SetUp();
    }

    // Updates the camera and the scene, then draws the scene and flushes the sorted list.
    void UpdateAndDraw()
    {
        camera->UpdateGeometricState(0.0, true);
        renderer->SetCamera(camera.Get());
        root->UpdateGeometricState(0.0, true);
        root->OnDraw(*renderer);
        renderer->FlushSortedGeometry();
    }

    // Two points whose vertices hold world positions, drawn indexed by a sprite effect.
    Points* SpritePoints(SceneNode& parent, const Vector3& local, SpriteEffect* effect)
    {
        Points* points = new Points(String("Sparks"));
        points->localTransform = Placed(local);
        points->SetVertices(new Vector3Buffer(2, new Vector3[2]{ { 1, 2, 3 }, { -4, 0, 9 } }));
        points->SetColors(new ColorBuffer(2, new Color[2]{ { 1, 0, 0, 1 }, { 0, 1, 0, 1 } }));
        points->SetPointSizes(new FloatBuffer(2, new float[2]{ 0.5f, 0.25f }));
        points->SetTextureCoordinates(0, new Vector2Buffer(2));
        points->SetIndices(new IntBuffer(2, new int32_t[2]{ 0, 1 }));
        points->UpdateModelState(false, false);
        points->SetEffect(effect);
        EXPECT_EQ(SceneAuthoring::AttachChild(parent, points), 0);
        return points;
    }

    Flare* AttachFlare(SceneNode& parent, const Vector3& local)
    {
        Flare* flare = new Flare(String("Glow"));
        flare->localTransform = Placed(local);
        EXPECT_EQ(SceneAuthoring::AttachChild(parent, flare), 0);
        return flare;
    }

    Pointer<SceneNode> root;
    Pointer<Camera> camera;
};

// --- Sprite effect ------------------------------------------------------------------------------

TEST_F(SpriteTest, WithoutATextureStageNoTechniqueIsChosenAndNothingIsDrawn)
{
    renderer->SetMaxTextures(0);
    Pointer<SpriteEffect> sprites = new SpriteEffect();
    SpritePoints(*root, Vector3(0, 0, 5), sprites.Get());
    Flare* flare = AttachFlare(*root, Vector3(0, 0, 5));
    UpdateAndDraw();
    EXPECT_EQ(sprites->GetCurrentTechnique(), nullptr);
    EXPECT_EQ(static_cast<SpriteEffect*>(flare->GetEffect())->GetCurrentTechnique(), nullptr);
    for (const std::string& event : renderer->events)
        EXPECT_EQ(event.rfind("draw", 0), std::string::npos) << event;
    for (const std::string& line : renderer->screen)
        EXPECT_EQ(line.rfind("draw", 0), std::string::npos) << line;
}

// The parent moves and turns the node, and the node has an offset of its own: the device is
// still given the vertices as they are, under an identity world matrix, with the camera's
// view and projection, the effect's texture on stage 0 and the node's indices.
TEST_F(SpriteTest, ASpriteNodeMovedByItsParentDrawsAtTheWorldPositionsInItsVertices)
{
    SceneNode* moved = new SceneNode(String("Cart"));
    moved->localTransform = Placed(Vector3(5, -1, 2), Quaternion::FromAxisAngle(Vector3(0, 1, 0), 0.8f));
    ASSERT_EQ(SceneAuthoring::AttachChild(*root, moved), 0);
    Pointer<SpriteEffect> sprites = new SpriteEffect();
    Pointer<Texture> glow = new Texture(String("glow"));
    sprites->SetTexture(glow.Get());
    Points* points = SpritePoints(*moved, Vector3(0, 3, 0), sprites.Get());
    camera->localTransform = Placed(Vector3(0, 1, -30));

    // The device still holds some other node's world matrix.
    renderer->SetWorldMatrix(Placed(Vector3(7, 7, 7)).ToMatrix());
    UpdateAndDraw();

    ASSERT_EQ(Count(renderer->events, "draw Sparks"), 1u);
    EXPECT_TRUE(renderer->overreachingDraws.empty()) << "the pass binds the node's indices";
    Matrix4 world, view, projection;
    renderer->GetWorldMatrix(world);
    renderer->GetViewMatrix(view);
    renderer->GetProjectionMatrix(projection);
    EXPECT_TRUE(SameMatrix(world, Matrix4::Identity()));
    EXPECT_TRUE(SameMatrix(view, camera->GetViewMatrix()));
    EXPECT_TRUE(SameMatrix(projection, camera->GetProjectionMatrix()));
    ASSERT_EQ(renderer->boundPositions, points->vertices.Get());
    const Vector3* bound = static_cast<Vector3Buffer*>(renderer->boundPositions)->GetElements();
    ExpectNear(world.TransformPoint(bound[0]), Vector3(1, 2, 3), "first point");
    ExpectNear(world.TransformPoint(bound[1]), Vector3(-4, 0, 9), "second point");
    EXPECT_EQ(renderer->textures[0], glow.Get());
}

// Blending adds the sprite's light (source alpha, one) after the opaque scene and leaves the
// depth buffer alone; opaque sprites draw in place and write depth. Point sprites are on in
// either case, and the block follows the flag when it changes after the technique was chosen.
TEST_F(SpriteTest, BlendedSpritesGoThroughTheSortedListAndDoNotWriteDepth)
{
    for (const bool blended : { false, true }) {
        SCOPED_TRACE(blended ? "blended" : "opaque");
        Restart();
        Pointer<SpriteEffect> sprites = new SpriteEffect();
        SpritePoints(*root, Vector3(0, 0, 5), sprites.Get());
        ASSERT_EQ(sprites->GetPassCount(), 1);
        sprites->blended = blended;
        sprites->RefreshPasses();
        const RenderStateBlock& block = *sprites->GetCurrentTechnique()->GetPass(0)->GetRenderStateBlock();
        EXPECT_TRUE(block.pointSprites);
        EXPECT_EQ(block.alphaBlend, blended);
        EXPECT_EQ(block.depthWrite, !blended);
        EXPECT_EQ(block.sourceBlend, int32_t(BlendSourceAlpha));
        EXPECT_EQ(block.destinationBlend, int32_t(BlendOne));

        camera->UpdateGeometricState(0.0, true);
        renderer->SetCamera(camera.Get());
        root->UpdateGeometricState(0.0, true);
        root->OnDraw(*renderer);
        EXPECT_EQ(renderer->GetSortedGeometryCount(), blended ? 1 : 0);
        EXPECT_EQ(Count(renderer->events, "draw Sparks"), blended ? 0u : 1u);
        renderer->FlushSortedGeometry();
        EXPECT_EQ(Count(renderer->events, "draw Sparks"), 1u);
    }
}

// --- Flare --------------------------------------------------------------------------------------

TEST_F(SpriteTest, OnAPointSpriteCardAFlareIsOnePointAtItsWorldPosition)
{
    renderer->SetDevicePointSprites(true);
    SceneNode* moved = new SceneNode(String("Lamp post"));
    moved->localTransform = Placed(Vector3(2, 0, 6));
    ASSERT_EQ(SceneAuthoring::AttachChild(*root, moved), 0);
    Flare* flare = AttachFlare(*moved, Vector3(0, 3, 1));
    flare->color = Color(1.0f, 0.8f, 0.2f, 0.5f);
    flare->SetSize(0.5f);
    UpdateAndDraw();

    EXPECT_EQ(flare->GetPrimitiveType(), int32_t(PrimitivePoints));
    ASSERT_EQ(flare->vertices->GetCount(), 1);
    ExpectNear(static_cast<Vector3Buffer*>(flare->vertices.Get())->GetElements()[0], Vector3(2, 3, 7), "point");
    ASSERT_TRUE(flare->colors && flare->pointSizes && flare->GetTextureCoordinates(0));
    EXPECT_EQ(flare->colors->GetElements()[0].g, 0.8f);
    EXPECT_EQ(flare->colors->GetElements()[0].a, 0.5f);
    EXPECT_EQ(flare->pointSizes->GetElements()[0], 0.5f);
    EXPECT_EQ(flare->GetTextureCoordinates(0)->GetCount(), 1);
    EXPECT_EQ(flare->indices.Get(), nullptr);
    EXPECT_FLOAT_EQ(BoundRadius(*flare), 2500.0f);
    EXPECT_EQ(Count(renderer->screen, "draw 1"), 1u);
}

// Seen from a turned and rolled camera, the quad's corners lie half its size from the
// flare along the camera's diagonals, coordinate (0, 0) at the upper left, and both
// triangles face the camera (so that culling keeps them).
TEST_F(SpriteTest, AFlareQuadFacesTheCameraWithItsTextureUpright)
{
    Flare* flare = AttachFlare(*root, Vector3(3, 1, 10));
    flare->color = Color(0.2f, 0.4f, 0.6f, 1.0f);
    flare->SetSize(2.0f);
    camera->localTransform = Placed(Vector3(-1, 2, 0), Quaternion::FromAxisAngle(Vector3(0, 1, 0), 0.4f) *
                                                           Quaternion::FromAxisAngle(Vector3(0, 0, 1), 0.3f));
    UpdateAndDraw();

    EXPECT_EQ(flare->GetPrimitiveType(), int32_t(PrimitiveTriangles));
    ASSERT_EQ(flare->vertices->GetCount(), Flare::QuadVertexCount);
    ASSERT_EQ(flare->colors->GetCount(), Flare::QuadVertexCount);
    const Buffer* coordinateSet = flare->GetTextureCoordinates(0);
    ASSERT_TRUE(coordinateSet && coordinateSet->IsKindOf(Vector2Buffer::TYPE));
    ASSERT_EQ(coordinateSet->GetCount(), Flare::QuadVertexCount);
    const Vector3* corners = static_cast<Vector3Buffer*>(flare->vertices.Get())->GetElements();
    const Vector2* uv = static_cast<const Vector2Buffer*>(coordinateSet)->GetElements();
    const Vector3 right = camera->GetWorldRight(), up = camera->GetWorldUp(), ahead = camera->GetWorldDirection();
    const Vector3 centre(3, 1, 10);
    for (int32_t i = 0; i < Flare::QuadVertexCount; ++i) {
        SCOPED_TRACE(i);
        const Vector3 offset = corners[i] - centre;
        // The half diagonal of a square whose diagonal is the size.
        EXPECT_NEAR(offset.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(offset.Dot(ahead), 0.0f, 1e-5f);
        const float across = offset.Dot(right), upward = offset.Dot(up);
        EXPECT_NEAR(std::fabs(across), std::sqrt(0.5f), 1e-5f);
        EXPECT_EQ(across > 0, uv[i].x == 1.0f) << "u runs left to right";
        EXPECT_EQ(upward > 0, uv[i].y == 0.0f) << "v runs top to bottom";
        EXPECT_EQ(flare->colors->GetElements()[i].b, 0.6f);
    }
    for (int32_t triangle = 0; triangle < 2; ++triangle) {
        const Vector3* t = corners + 3 * triangle;
        EXPECT_LT((t[1] - t[0]).Cross(t[2] - t[0]).Dot(ahead), 0.0f) << "triangle " << triangle << " faces the camera";
    }
    EXPECT_EQ(Count(renderer->screen, "draw 2"), 1u);
}

TEST_F(SpriteTest, AFlareOfSizeZeroIsADegenerateQuadOrAPointOfSizeZero)
{
    for (const bool points : { false, true }) {
        SCOPED_TRACE(points ? "point" : "quad");
        Restart();
        renderer->SetDevicePointSprites(points);
        Flare* flare = AttachFlare(*root, Vector3(1, 2, 8));
        flare->SetSize(0.0f);
        UpdateAndDraw();
        ASSERT_EQ(flare->vertices->GetCount(), points ? 1 : Flare::QuadVertexCount);
        for (int32_t i = 0; i < flare->vertices->GetCount(); ++i)
            ExpectNear(static_cast<Vector3Buffer*>(flare->vertices.Get())->GetElements()[i], Vector3(1, 2, 8), "corner");
        if (points) {
            EXPECT_EQ(flare->pointSizes->GetElements()[0], 0.0f);
        }
        EXPECT_EQ(BoundRadius(*flare), 0.0f);
    }
}

// A flare saved on one card and loaded on another, or with buffers missing: before its
// first update it draws nothing its buffers do not hold, and the update makes the buffers
// the card's choice needs, as at construction.
TEST_F(SpriteTest, ALoadedFlareWhoseBuffersDoNotFitTheCardIsRebuiltAtItsFirstUpdate)
{
    const struct {
        const char* name;
        bool savedWithPoints;
        bool loadedWithPoints;
        void (*damage)(Flare&);
    } cases[] = {
        { "points loaded without point sprites", true, false, nullptr },
        { "quad loaded with point sprites", false, true, nullptr },
        { "point without colours", true, true, [](Flare& f) { f.SetColors(nullptr); } },
        { "point without sizes", true, true, [](Flare& f) { f.SetPointSizes(nullptr); } },
        { "quad with four vertices", false, false, [](Flare& f) { f.SetVertices(new Vector3Buffer(4)); } },
        { "quad with positions of four floats", false, false,
          [](Flare& f) { f.SetVertices(new Vector4Buffer(Flare::QuadVertexCount)); } },
        { "quad with one point size", false, false, [](Flare& f) { f.SetPointSizes(new FloatBuffer(1)); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        renderer->SetDevicePointSprites(c.savedWithPoints);
        Pointer<Flare> saved = new Flare(String("Glow"));
        if (c.damage)
            c.damage(*saved);
        Stream stream(0, 1024);
        ASSERT_EQ(WriteScene(stream, saved.Get()), 0);

        renderer->SetDevicePointSprites(c.loadedWithPoints);
        ByteStream reader(WrittenBytes(stream));
        Pointer<Object> loadedObject;
        ASSERT_EQ(ReadScene(reader, loadedObject), 0);
        ASSERT_TRUE(loadedObject && loadedObject->IsKindOf(Flare::TYPE));
        Flare* loaded = static_cast<Flare*>(loadedObject.Get());
        ASSERT_EQ(SceneAuthoring::AttachChild(*root, loaded), 0);
        camera->UpdateGeometricState(0.0, true);
        renderer->SetCamera(camera.Get());
        loaded->DrawSorted(*renderer);
        EXPECT_TRUE(std::none_of(renderer->screen.begin(), renderer->screen.end(),
                                 [](const std::string& line) { return line.rfind("draw", 0) == 0; }));

        UpdateAndDraw();
        const int32_t count = c.loadedWithPoints ? 1 : Flare::QuadVertexCount;
        ASSERT_TRUE(loaded->vertices && loaded->vertices->IsKindOf(Vector3Buffer::TYPE));
        EXPECT_EQ(loaded->vertices->GetCount(), count);
        ASSERT_TRUE(loaded->colors);
        EXPECT_EQ(loaded->colors->GetCount(), count);
        ASSERT_TRUE(loaded->GetTextureCoordinates(0));
        EXPECT_EQ(loaded->GetTextureCoordinates(0)->GetCount(), count);
        EXPECT_EQ(loaded->pointSizes ? loaded->pointSizes->GetCount() : 0, c.loadedWithPoints ? 1 : 0);
        if (!c.loadedWithPoints) {
            const Vector2* uv = static_cast<Vector2Buffer*>(loaded->GetTextureCoordinates(0))->GetElements();
            const Vector2 expected[] = { { 0, 1 }, { 0, 0 }, { 1, 1 }, { 0, 0 }, { 1, 0 }, { 1, 1 } };
            for (int32_t i = 0; i < count; ++i)
                EXPECT_TRUE(uv[i].x == expected[i].x && uv[i].y == expected[i].y) << i;
        }
        EXPECT_EQ(Count(renderer->screen, c.loadedWithPoints ? "draw 1" : "draw 2"), 1u);
    }
}

// A blended flare waits in the sorted list and is drawn after the opaque geometry that
// comes after it in the scene; an opaque one is drawn in the scene's order.
TEST_F(SpriteTest, ABlendedFlareIsDrawnAfterTheOpaqueGeometry)
{
    for (const bool blended : { false, true }) {
        SCOPED_TRACE(blended ? "blended" : "opaque");
        Restart();
        Flare* flare = AttachFlare(*root, Vector3(0, 0, 5));
        flare->GetEffect()->blended = blended;
        SpritePoints(*root, Vector3(0, 0, 0), new SpriteEffect());
        UpdateAndDraw();
        const auto flareDrawn = std::find(renderer->screen.begin(), renderer->screen.end(), "draw 2");
        const auto opaqueDrawn = std::find(renderer->screen.begin(), renderer->screen.end(), "geometry Sparks");
        ASSERT_NE(flareDrawn, renderer->screen.end());
        ASSERT_NE(opaqueDrawn, renderer->screen.end());
        EXPECT_EQ(flareDrawn > opaqueDrawn, blended);
    }
}

// Colour and size come back; a stored size below 0 or no number loads as 0; a record cut
// short fails with the flare's line.
TEST_F(SpriteTest, AFlareKeepsItsColourAndSizeAndANegativeSizeLoadsAsZero)
{
    Pointer<Flare> saved = new Flare(String("Glow"));
    saved->color = Color(0.1f, 0.2f, 0.3f, 0.4f);
    saved->SetSize(1.5f);
    Stream stream(0, 1024);
    ASSERT_EQ(WriteScene(stream, saved.Get()), 0);
    std::vector<uint8_t> bytes = WrittenBytes(stream);
    // The size is the last field written.
    const float stored = 1.5f;
    ASSERT_GE(bytes.size(), sizeof stored);
    ASSERT_EQ(std::memcmp(&bytes[bytes.size() - sizeof stored], &stored, sizeof stored), 0);

    const struct {
        float written;
        float loaded;
    } sizes[] = { { 1.5f, 1.5f }, { -3.0f, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f } };
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.written);
        std::memcpy(&bytes[bytes.size() - sizeof stored], &s.written, sizeof stored);
        ByteStream reader(bytes);
        Pointer<Object> loadedObject;
        ASSERT_EQ(ReadScene(reader, loadedObject), 0);
        const Flare& loaded = static_cast<const Flare&>(*loadedObject);
        EXPECT_EQ(loaded.GetSize(), s.loaded);
        EXPECT_FLOAT_EQ(BoundRadius(loaded), 5000.0f * s.loaded);
        EXPECT_EQ(loaded.color.r, 0.1f);
        EXPECT_EQ(loaded.color.a, 0.4f);
        ASSERT_NE(loaded.GetEffect(), nullptr);
        EXPECT_TRUE(loaded.GetEffect()->IsKindOf(SpriteEffect::TYPE));
    }

    LogCapture log;
    bytes.resize(bytes.size() - 2);
    ByteStream cut(bytes);
    Pointer<Object> none;
    EXPECT_NE(ReadScene(cut, none), 0);
    EXPECT_TRUE(std::any_of(log.Lines().begin(), log.Lines().end(), [](const std::string& line) {
        return line.rfind("ERROR. Невозможно загрузить данные флара. Имя[Glow] ID[", 0) == 0;
    }));
}

} // namespace
