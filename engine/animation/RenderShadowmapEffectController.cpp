/*
 * Renders a ShadowmapEffect's depth map before the frame is drawn. PostUpdate resizes the map if
 * needed and binds the effect's colour target with the map as depth target. It then picks a
 * projection, draws the casters through shadowCamera and stores shadowMatrix for the effect to
 * sample with. Finally it unbinds the targets and restores the eye camera. FittedProjection is an
 * orthographic box around the receivers' bounding sphere, seen along the light. WarpedProjection
 * is a perspective warp of the eye's frustum in the light's axes, used only with perspectiveWarp
 * on and |d| at most warpThreshold.
 */
#include "engine/animation/RenderShadowmapEffectController.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/animation/ShadowmapEffect.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Vector4.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Image.h"

namespace Vorn {

VORN_IMPLEMENT_CLASS(RenderShadowmapEffectController, PostUpdateController, "Vorn.RenderShadowmapEffectController")

namespace {

// The largest finite float: the starting low and high of the corner bounds.
constexpr float Largest = 3.40282347e38f;

Vector3 Unit(const Vector3& v)
{
    const float length = v.Length();
    // A zero-length vector comes back unchanged rather than divided by zero.
    return length > 0.0f ? v * (1.0f / length) : v;
}

// The eight corners of the eye camera's frustum in its own space: the clip-space corners
// carried back through its projection (the aspect the viewport's), divided by w.
void FrustumCorners(const Camera& eye, float aspect, Vector3 (&corners)[8])
{
    const float ys = 1.0f / std::tan(eye.GetFieldOfView() * 0.5f);
    const float nearDistance = eye.GetNearDistance(), farDistance = eye.GetFarDistance();
    // Depth maps z = near to 0 and z = far to 1: with near 1 and far 101, q = 1.01 and z' = 1.01z
    // - 1.01, divided by w = z.
    const float q = farDistance / (farDistance - nearDistance);
    Matrix4 projection = Matrix4::Zero();
    projection(0, 0) = ys / aspect;
    projection(1, 1) = ys;
    projection(2, 2) = q;
    projection(2, 3) = 1.0f;
    projection(3, 2) = -q * nearDistance;
    // A projection that cannot be undone carries the corners through unchanged.
    const Matrix4 inverse = std::fabs(projection.Determinant()) <= Epsilon ? Matrix4() : projection.Inverse();
    // The near face lies at clip depth 0 and the far face at 1.
    static const float clip[8][3] = { { -1, -1, 0 }, { 1, -1, 0 }, { 1, 1, 0 }, { -1, 1, 0 },
                                      { -1, -1, 1 }, { 1, -1, 1 }, { 1, 1, 1 }, { -1, 1, 1 } };
    for (int i = 0; i < 8; ++i) {
        const Vector4 p = Vector4(clip[i][0], clip[i][1], clip[i][2], 1.0f) * inverse;
        const float w = p.w != 0.0f ? p.w : 1.0f;
        corners[i] = Vector3(p.x / w, p.y / w, p.z / w);
    }
}

} // namespace

RenderShadowmapEffectController::RenderShadowmapEffectController(const String& controllerName)
    : PostUpdateController(controllerName), shadowCamera(new (std::nothrow) Camera())
{
}

void RenderShadowmapEffectController::FittedProjection(const Vector3& centre, float radius, const Vector3& light,
                                                       Matrix4& view, Matrix4& projection)
{
    // The light camera stands one radius back from the centre, against the light.
    const Vector3 eye = centre - light * radius;
    const Vector3 d = Unit(light);
    // Looking straight up or down there is no side from (0, 1, 0): z is taken as up.
    Vector3 side = Vector3(0, 1, 0).Cross(d);
    if (side.Length() <= Epsilon)
        side = Vector3(0, 0, 1).Cross(d);
    const Vector3 x = Unit(side), y = Unit(d.Cross(x));
    view = Camera::ViewMatrixFrom(x, y, d, eye);
    const Vector3 middle = view.TransformPoint(centre);
    // The radius measured in view space; with unit axes it equals radius.
    const float r = view.TransformVector(Vector3(radius, 0, 0)).Length();
    // A square of side 2r around the centre: for middle (0, 0, 5) and r = 5, l = -5 and rr = 5, so
    // projection(0,0) = 0.2 and projection(3,0) = 0.
    const float l = middle.x - r, rr = middle.x + r, b = middle.y - r, t = middle.y + r;
    // With the eye one radius from the centre, a far plane at 2 x radius reaches the sphere's
    // back.
    const float zn = 0.1f, zf = 2.0f * radius;
    projection = Matrix4::Zero();
    projection(0, 0) = 2.0f / (rr - l);
    projection(1, 1) = 2.0f / (t - b);
    // Orthographic depth z' = (z - zn) / (zf - zn), so z = zn maps to 0 and z = zf maps to 1.
    projection(2, 2) = 1.0f / (zf - zn);
    projection(3, 0) = (l + rr) / (l - rr);
    projection(3, 1) = (t + b) / (b - t);
    projection(3, 2) = zn / (zn - zf);
    projection(3, 3) = 1.0f;
}

Matrix4 RenderShadowmapEffectController::WarpedProjection(const Camera& eye, float aspect, const Vector3& light,
                                                          float d, float radius)
{
    Vector3 corners[8];
    FrustumCorners(eye, aspect, corners);
    // The direction toward the light, in camera space.
    const Vector3 h = Unit(eye.GetViewMatrix().TransformVector(light * -1.0f));
    const Vector3 u = Unit(h.Cross(Vector3(0, 0, 1)));
    const Vector3 wv = Unit(u.Cross(h));
    // p x basis = (p . U, p . H, p . W): the light's axes in camera space, about the eye.
    const Matrix4 basis = Camera::ViewMatrixFrom(u, h, wv, Vector3(0, 0, 0));
    Vector3 low(Largest, Largest, Largest), high(-Largest, -Largest, -Largest);
    for (Vector3& corner : corners) {
        corner = basis.TransformPoint(corner);
        low = Vector3(std::min(low.x, corner.x), std::min(low.y, corner.y), std::min(low.z, corner.z));
        high = Vector3(std::max(high.x, corner.x), std::max(high.y, corner.y), std::max(high.z, corner.z));
    }
    const float s = std::fabs(std::sqrt(std::max(0.0f, 1.0f - d * d)));
    // Example: radius 8 gives sqrt(16) = 4; with d = 0, s = 1 and n = 5. As the light swings
    // toward the view direction, s falls and n grows.
    const float n = (1.0f + std::sqrt(2.0f * radius)) / s;
    // Centred on the corners' box in the first two axes, n behind its nearest depth.
    const Vector3 origin((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, low.z - n);
    float g = 0.0f, k = 0.0f, f = 0.0f;
    for (const Vector3& corner : corners) {
        const Vector3 m = corner - origin;
        if (m.z != 0.0f) {
            // g and k are the widest slopes seen from the origin, so scaling by 1/g and 1/k brings
            // every corner within -1..1 after the divide.
            g = std::max(g, std::fabs(m.x / m.z));
            k = std::max(k, std::fabs(m.y / m.z));
        }
        f = std::max(f, m.z);
    }
    Matrix4 shift;
    shift(3, 0) = -origin.x;
    shift(3, 1) = -origin.y;
    shift(3, 2) = -origin.z;
    Matrix4 warp = Matrix4::Zero();
    warp(0, 0) = g > 0.0f ? 1.0f / g : 1.0f;
    warp(1, 1) = k > 0.0f ? 1.0f / k : 1.0f;
    // Perspective depth sends m.z = n to 0 and m.z = f to 1.
    warp(2, 2) = f / (f - n);
    warp(2, 3) = 1.0f;
    warp(3, 2) = -n * f / (f - n);
    warp(3, 3) = 1.0f;
    // turn then squeeze give y'' = 2z - w and z'' = 0.5w - 0.5y, x unchanged. After the divide the
    // warped depth runs down the map (y = 2z/w - 1) and the warped y becomes the stored depth (0.5
    // - 0.5y/w).
    Matrix4 turn = Matrix4::Zero();
    turn(0, 0) = 1.0f;
    turn(1, 2) = -1.0f;
    turn(2, 1) = 1.0f;
    turn(3, 1) = -0.5f;
    turn(3, 2) = 1.5f;
    turn(3, 3) = 1.0f;
    Matrix4 squeeze = Matrix4::Zero();
    squeeze(0, 0) = 1.0f;
    squeeze(1, 1) = 2.0f;
    squeeze(2, 2) = 0.5f;
    squeeze(3, 2) = -0.25f;
    squeeze(3, 3) = 1.0f;
    // Row vectors apply left to right: light axes, shift to origin, warp, remap. The result
    // follows the eye's view matrix set in PostUpdate.
    return basis * shift * warp * (turn * squeeze);
}

Matrix4 RenderShadowmapEffectController::TextureMatrix(int32_t width, int32_t height)
{
    Matrix4 t = Matrix4::Zero();
    t(0, 0) = 0.5f;
    // v is flipped, because clip y points up while texture v points down; depth is kept.
    t(1, 1) = -0.5f;
    t(2, 2) = 1.0f;
    // A half-texel offset: width 1024 gives 0.5 + 0.5/1024. A zero size is taken as 1.
    t(3, 0) = 0.5f + 0.5f / static_cast<float>(width > 0 ? width : 1);
    t(3, 1) = 0.5f + 0.5f / static_cast<float>(height > 0 ? height : 1);
    t(3, 3) = 1.0f;
    return t;
}

void RenderShadowmapEffectController::PostUpdate()
{
    Renderer* renderer = GetRenderer();
    Object* controlled = GetControlledObject();
    if (!renderer || !shadowCamera || !controlled || !controlled->IsKindOf(ShadowmapEffect::TYPE))
        return;
    ShadowmapEffect& effect = *static_cast<ShadowmapEffect*>(controlled);
    Texture* map = effect.GetShadowMap();
    Light* light = effect.GetLight();
    Pointer<Camera> eye = renderer->GetCamera();
    if (!map || !light || !eye)
        return;
    // A map of no texels, or more than a device holds, is drawn at the nearest size that works.
    const Image* image = map->GetImage();
    const int32_t width = image ? image->GetWidth() : 0, height = image ? image->GetHeight() : 0;
    // Example: a 0 x 0 map is drawn at 1 x 1.
    const int32_t fitWidth = std::clamp(width, 1, MaxShadowMapSize), fitHeight = std::clamp(height, 1, MaxShadowMapSize);
    if (fitWidth != width || fitHeight != height) {
        // Warned once per controller; warnedSize is never cleared here.
        if (!warnedSize)
            LogWarning("Размер карты теней %dx%d изменён на %dx%d. Имя[%s] ID[%d]", width, height, fitWidth, fitHeight,
                       map->GetName().GetBuffer(), map->GetID());
        warnedSize = true;
        // Without an image the new one has format PixelNone.
        Image* fitted = new (std::nothrow) Image(String(), image ? image->GetFormat() : PixelNone, fitWidth, fitHeight);
        if (!fitted)
            return;
        map->SetImage(fitted);
        effect.SetShadowMap(map);
    }

    renderer->SetRenderTarget(effect.GetColorTarget());
    renderer->SetDepthRenderTarget(map, effect.depthBias, effect.slopeScaledBias);
    // Only depth is cleared, to 1.0, the farthest value.
    renderer->Clear(ClearDepth, renderer->GetClearColor(), 1.0f, 0);

    const Vector3 toward = light->GetWorldDirection();
    // The cosine of the angle between the light and the view direction, when both are unit
    // vectors.
    const float d = toward.Dot(eye->GetWorldDirection());
    // Recomputed each frame before the bound is read, so the fit follows moving receivers.
    effect.ComputeReceiversBound();
    const SphereBoundingVolume& bound = effect.GetReceiversBound();
    const Vector3 centre = bound.GetCenter();
    const float radius = bound.GetRadius();
    Matrix4 view, projection;
    if (std::fabs(d) <= effect.warpThreshold && effect.perspectiveWarp) {
        const int32_t viewWidth = renderer->GetViewportWidth(), viewHeight = renderer->GetViewportHeight();
        // An empty viewport falls back to aspect 1.
        const float aspect = viewWidth > 0 && viewHeight > 0 ? float(viewWidth) / float(viewHeight) : 1.0f;
        view = eye->GetViewMatrix();
        projection = WarpedProjection(*eye, aspect, toward, d, radius);
    } else {
        FittedProjection(centre, radius, toward, view, projection);
    }
    shadowCamera->SetMatrices(view, projection);
    shadowCamera->ComputeFrustumPlanes();
    renderer->SetCamera(shadowCamera.Get());
    const Image* drawn = map->GetImage();
    // Built from the same camera the casters are drawn with, and from the image after any resize,
    // so lookups line up with the stored texels.
    effect.shadowMatrix = shadowCamera->GetViewProjectionMatrix() *
                          TextureMatrix(drawn ? drawn->GetWidth() : 1, drawn ? drawn->GetHeight() : 1);
    effect.casters.Draw();
    // Blended casters wait in the sorted list: drawn here, into the map.
    renderer->FlushSortedGeometry();

    // Depth target first, then colour target, then the eye camera, so the frame draws with the
    // state it had before.
    renderer->SetDepthRenderTarget(nullptr, 0.0f, 1.0f);
    renderer->SetRenderTarget(nullptr);
    renderer->SetCamera(eye.Get());
}

} // namespace Vorn
