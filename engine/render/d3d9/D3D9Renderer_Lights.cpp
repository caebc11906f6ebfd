// Fixed-function lights of the Direct3D 9 renderer. Passes that light their geometry push
// a light on the renderer's enabled-light stack and enable it; the geometry's draw loop
// pops and disables it again. The device slot of a light is its place on the stack, so
// nested lights never overwrite one another.
#include <cfloat>
#include <cmath>

#include "engine/core/MathUtil.h"
#include "engine/render/d3d9/D3D9Common.h"
#include "engine/render/d3d9/D3D9Renderer.h"
#include "engine/scene/Light.h"

namespace Vorn {

namespace {

// The largest range the device accepts: beyond it the light would never reach.
const float unlimitedRange = std::sqrt(FLT_MAX);

D3DCOLORVALUE DeviceColor(const Color& color)
{
    return D3DCOLORVALUE{ color.r, color.g, color.b, color.a };
}

D3DVECTOR DeviceVector(const Vector3& vector)
{
    return D3DVECTOR{ vector.x, vector.y, vector.z };
}

// The device refuses cones outside [0, pi]; a scene file's angle is clamped instead.
float ConeAngle(float angle)
{
    return angle < 0.0f ? 0.0f : angle > Pi ? Pi : angle;
}

} // namespace

D3DLIGHT9 D3D9Renderer::DescribeLight(const Light& light)
{
    D3DLIGHT9 description{};
    description.Diffuse = DeviceColor(light.diffuse);
    description.Specular = DeviceColor(light.specular);
    description.Ambient = DeviceColor(light.ambient);
    description.Range = unlimitedRange;
    description.Falloff = 1.0f;
    if (light.attenuate) {
        description.Attenuation0 = light.attenuationConstant;
        description.Attenuation1 = light.attenuationLinear;
        description.Attenuation2 = light.attenuationQuadratic;
    } else {
        description.Attenuation0 = 1.0f;
    }
    switch (light.GetLightType()) {
    case LightDirectional:
        description.Type = D3DLIGHT_DIRECTIONAL;
        description.Direction = DeviceVector(light.GetWorldDirection());
        break;
    case LightPoint:
        description.Type = D3DLIGHT_POINT;
        description.Position = DeviceVector(light.GetWorldPosition());
        break;
    case LightSpot:
        description.Type = D3DLIGHT_SPOT;
        description.Position = DeviceVector(light.GetWorldPosition());
        description.Direction = DeviceVector(light.GetWorldDirection());
        description.Falloff = light.spotFalloff;
        description.Theta = ConeAngle(2.0f * light.spotAngle);
        description.Phi = ConeAngle(2.1f * light.spotAngle);
        break;
    default: // LightWorldDirectional, and codes a scene file should not hold
        description.Type = D3DLIGHT_DIRECTIONAL;
        description.Direction = D3DVECTOR{ 0.0f, 0.0f, 1.0f };
        break;
    }
    return description;
}

// A null light switches the slot off but lighting on all the same: the vertices are lit by
// no light, so they take the material's emissive colour (and its ambient colour times the
// device's global ambient, which the renderer leaves black), not the unlit white. Lighting
// also adds the material's specular colour times the light's, the highlight.
void D3D9Renderer::EnableLight(Light* light)
{
    FlushOpaqueGeometry();
    const int32_t top = enabledLights.GetCount() - 1;
    if (!device || top < 0)
        return;
    const DWORD index = static_cast<DWORD>(top);
    stateCache.CountOther();
    if (!light) {
        D3D9::Status(device->LightEnable(index, FALSE), "LightEnable");
    } else {
        const D3DLIGHT9 description = DescribeLight(*light);
        if (D3D9::Status(device->SetLight(index, &description), "SetLight") != StatusOk)
            return;
        if (D3D9::Status(device->LightEnable(index, TRUE), "LightEnable") != StatusOk)
            return;
    }
    stateCache.SetRenderState(D3DRS_LIGHTING, TRUE);
    stateCache.SetRenderState(D3DRS_SPECULARENABLE, TRUE);
}

void D3D9Renderer::DisableLight()
{
    FlushOpaqueGeometry();
    if (!device)
        return;
    const int32_t count = enabledLights.GetCount();
    stateCache.CountOther();
    D3D9::Status(device->LightEnable(static_cast<DWORD>(count), FALSE), "LightEnable");
    if (count == 0) {
        stateCache.SetRenderState(D3DRS_LIGHTING, FALSE);
        stateCache.SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    }
}

} // namespace Vorn
