#include "engine/render/GeometryNodeEffectPass.h"

#include "engine/render/GeometryNodeEffect.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(GeometryNodeEffectPass, Pass, "Vorn.GeometryNodeEffectPass")

GeometryNodeEffectPass::GeometryNodeEffectPass(GeometryNodeEffect* owner, const String& passName)
    : Pass(passName), effect(owner)
{
    // Only this class's part exists yet, so this is our own Refresh, as intended.
    GeometryNodeEffectPass::Refresh();
}

void GeometryNodeEffectPass::Refresh()
{
    Pass::Refresh();
    RenderStateBlock* block = renderStateBlock.Get();
    if (!effect || !block)
        return;
    block->materialDiffuse = effect->materialDiffuse;
    block->materialAmbient = effect->materialAmbient;
    block->materialSpecular = effect->materialSpecular;
    block->materialEmissive = effect->materialEmissive;
    block->specularPower = effect->specularPower;
    block->wireframe = effect->wireframe;
    block->alphaTest = effect->alphaTest;
    block->alphaReference = effect->alphaReference;
    block->alphaFunction = CompareGreaterEqual;
    block->alphaBlend = effect->blended;
    block->sourceBlend = effect->sourceBlend;
    block->destinationBlend = effect->destinationBlend;
    block->fogColor = effect->fogColor;
    block->fogDensity = effect->fogDensity;
    // The programs raise density x depth to the exponent; the fixed-function pipeline has
    // only the powers 1 and 2, and from 2 up the square is the nearer of the two.
    block->fogMode = effect->fogExponent >= 2.0f ? FogSquaredExponential : FogExponential;
    block->fog = effect->IsFogEnabled();
    block->fogTable = false;
    block->cull = effect->cullBackFaces;
}

} // namespace Vorn
