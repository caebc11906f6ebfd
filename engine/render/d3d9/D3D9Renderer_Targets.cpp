// Render-to-texture of the Direct3D 9 renderer: colour targets (2D and cube faces) with
// their own depth surfaces, depth textures, and the stack that restores the previous
// targets in reverse order.
#include <new>

#include "engine/core/Pointer.h"
#include "engine/render/Texture.h"
#include "engine/render/d3d9/D3D9Common.h"
#include "engine/render/d3d9/D3D9Renderer.h"
#include "engine/resources/Image.h"

namespace Vorn {

namespace {

// Key of the private data under which a render-target texture keeps its depth surface;
// the texture holds a reference to the surface and drops it when it is released.
const GUID depthSurfaceKey = { 0x5a0f6c1e, 0x3b7d, 0x4c21, { 0x9e, 0x48, 0x71, 0xd2, 0x0b, 0x6a, 0xc3, 0x95 } };

constexpr float depthBiasUnit = 5.960464477539063e-8f; // 2^-24 of the depth range
constexpr int32_t numCubeFaces = 6;

// Reads the description of mip level 0; the cube flag picks which interface to cast to, because
// the base texture interface has no GetLevelDesc.
HRESULT LevelDescription(IDirect3DBaseTexture9* texture, bool cube, D3DSURFACE_DESC& desc)
{
    return cube ? static_cast<IDirect3DCubeTexture9*>(texture)->GetLevelDesc(0, &desc)
                : static_cast<IDirect3DTexture9*>(texture)->GetLevelDesc(0, &desc);
}

} // namespace

// A null texture restores the targets saved by the latest push.
void D3D9Renderer::SetRenderTarget(Texture* texture)
{
    // Flushing runs before every target change, pops included, so geometry batched so far is drawn
    // while the old targets are still bound.
    FlushOpaqueGeometry();
    if (!device)
        return;
    if (!texture) {
        PopRenderTarget();
        return;
    }
    IDirect3DSurface9* color = nullptr;
    IDirect3DSurface9* depth = nullptr;
    // If the texture cannot become a target, color and depth stay null and the push still records
    // the current targets without changing them.
    if (IDirect3DBaseTexture9* target = AcquireRenderTarget(*texture, false)) {
        static_cast<IDirect3DTexture9*>(target)->GetSurfaceLevel(0, &color);
        DWORD size = sizeof depth;
        // GetPrivateData adds a reference to the stored depth surface, which the Release at the
        // end balances.
        if (D3D9::Status(target->GetPrivateData(depthSurfaceKey, &depth, &size), "GetPrivateData") != StatusOk)
            depth = nullptr;
    }
    PushRenderTarget(texture, color, depth);
    // The device keeps its own references to surfaces it binds, so the local ones are dropped
    // here.
    D3D9::Release(color);
    D3D9::Release(depth);
}

void D3D9Renderer::SetCubeRenderTarget(int32_t face, CubeTexture* texture)
{
    FlushOpaqueGeometry();
    if (!device)
        return;
    if (!texture) {
        PopRenderTarget();
        return;
    }
    IDirect3DSurface9* color = nullptr;
    IDirect3DSurface9* depth = nullptr;
    // A face outside 0..5 gets no target, but a record is still pushed so the matching restore
    // stays paired.
    IDirect3DBaseTexture9* target = face >= 0 && face < numCubeFaces ? AcquireRenderTarget(*texture, true) : nullptr;
    if (target) {
        static_cast<IDirect3DCubeTexture9*>(target)->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &color);
        DWORD size = sizeof depth;
        if (D3D9::Status(target->GetPrivateData(depthSurfaceKey, &depth, &size), "GetPrivateData") != StatusOk)
            depth = nullptr;
    }
    PushRenderTarget(texture, color, depth);
    D3D9::Release(color);
    D3D9::Release(depth);
}

void D3D9Renderer::SetDepthRenderTarget(Texture* texture, float depthBias, float slopeScaledBias)
{
    FlushOpaqueGeometry();
    if (!device)
        return;
    if (!texture) {
        PopRenderTarget();
        // Restoring always sets both biases back to 0, whatever they were before the depth target
        // was set.
        stateCache.SetRenderState(D3DRS_DEPTHBIAS, D3D9::FloatBits(0.0f));
        stateCache.SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, D3D9::FloatBits(0.0f));
        return;
    }
    IDirect3DSurface9* depth = nullptr;
    if (IDirect3DTexture9* target = AcquireDepthTexture(*texture))
        target->GetSurfaceLevel(0, &depth);
    // The colour target stays; only the depth target changes.
    PushRenderTarget(texture, nullptr, depth);
    // Biases change only when a depth surface was obtained; for example a depthBias of 4 becomes 4
    // × 2^-24 ≈ 2.38e-7 of the depth range, passed as the float's bit pattern because render
    // states are DWORDs.
    if (depth) {
        stateCache.SetRenderState(D3DRS_DEPTHBIAS, D3D9::FloatBits(depthBias * depthBiasUnit));
        stateCache.SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, D3D9::FloatBits(slopeScaledBias));
    }
    D3D9::Release(depth);
}

// A texture that already has a device texture without render-target usage (it was bound
// as an image first) gets a new one.
IDirect3DBaseTexture9* D3D9Renderer::AcquireRenderTarget(BaseTexture& texture, bool cube)
{
    // An existing device texture is reused only if its level 0 has render-target usage; otherwise
    // it is released so a new one can be stored.
    IDirect3DBaseTexture9* target = FetchObject<IDirect3DBaseTexture9>(texture);
    if (target) {
        D3DSURFACE_DESC desc{};
        if (D3D9::Status(LevelDescription(target, cube, desc), "GetLevelDesc") == StatusOk &&
            (desc.Usage & D3DUSAGE_RENDERTARGET))
            return target;
        ReleaseTexture(&texture);
    }
    const Image* image = cube ? static_cast<CubeTexture&>(texture).GetImage() : static_cast<Texture&>(texture).GetImage();
    // Without an image or with an empty size there is nothing to size the target from.
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return nullptr;
    const D3DFORMAT format = D3D9::TextureFormat(image->GetFormat());
    if (format == D3DFMT_UNKNOWN)
        return nullptr;
    const UINT width = UINT(image->GetWidth());
    // Cube faces are square and take their edge from the width: a 256×128 image gives 256×256
    // faces.
    const UINT height = cube ? width : UINT(image->GetHeight());
    int created;
    if (cube) {
        IDirect3DCubeTexture9* cubeTarget = nullptr;
        created = D3D9::Status(
            device->CreateCubeTexture(width, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &cubeTarget, nullptr),
            "CreateCubeTexture RENDERTARGET");
        target = cubeTarget;
    } else {
        IDirect3DTexture9* flatTarget = nullptr;
        created = D3D9::Status(device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                                                     &flatTarget, nullptr),
                               "CreateTexture RENDERTARGET");
        target = flatTarget;
    }
    if (created != StatusOk || !target)
        return nullptr;
    IDirect3DSurface9* depth = nullptr;
    // The depth surface matches the colour size and is not multisampled.
    if (D3D9::Status(device->CreateDepthStencilSurface(width, height, depthFormat, D3DMULTISAMPLE_NONE, 0, FALSE, &depth,
                                                       nullptr),
                     "CreateDepthStencilSurface") != StatusOk) {
        target->Release();
        return nullptr;
    }
    // With D3DSPD_IUNKNOWN the texture adds its own reference to the surface, so releasing the
    // local one leaves the texture as its only holder.
    const int attached = D3D9::Status(target->SetPrivateData(depthSurfaceKey, depth, sizeof(IUnknown*), D3DSPD_IUNKNOWN),
                                      "SetPrivateData");
    depth->Release();
    if (attached != StatusOk) {
        target->Release();
        return nullptr;
    }
    if (StoreObject(texture, texture, target) != 0)
        return nullptr;
    // Only one level was created, so the level count is set to match.
    texture.SetLevelCount(1);
    texture.SetChanged(false);
    return target;
}

// A depth texture without an image takes the size of the current viewport.
IDirect3DTexture9* D3D9Renderer::AcquireDepthTexture(Texture& texture)
{
    // The stored object is taken as a 2D texture; it is reused only if its level 0 has
    // depth-stencil usage.
    auto* target = static_cast<IDirect3DTexture9*>(FetchObject<IDirect3DBaseTexture9>(texture));
    if (target) {
        D3DSURFACE_DESC desc{};
        if (D3D9::Status(target->GetLevelDesc(0, &desc), "GetLevelDesc") == StatusOk &&
            (desc.Usage & D3DUSAGE_DEPTHSTENCIL))
            return target;
        ReleaseTexture(&texture);
    }
    if (!texture.GetImage()) {
        // An image with an empty name is made only to carry the viewport size.
        Image* sizeOnly = new (std::nothrow) Image(String(), PixelDepth, GetViewportWidth(), GetViewportHeight());
        if (!sizeOnly)
            return nullptr;
        texture.SetImage(sizeOnly);
    }
    const Image* image = texture.GetImage();
    if (image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return nullptr;
    IDirect3DTexture9* created = nullptr;
    // The texture itself uses the depth format, so its level 0 surface can be bound as the
    // depth-stencil surface.
    if (D3D9::Status(device->CreateTexture(UINT(image->GetWidth()), UINT(image->GetHeight()), 1, D3DUSAGE_DEPTHSTENCIL,
                                           depthFormat, D3DPOOL_DEFAULT, &created, nullptr),
                     "CreateTexture DEPTHSTENCIL") != StatusOk)
        return nullptr;
    if (StoreObject(texture, texture, created) != 0)
        return nullptr;
    texture.SetLevelCount(1);
    texture.SetChanged(false);
    return created;
}

// Every push is recorded, even when the texture could not become a target, so that the
// caller's matching restore pops its own record and leaves the outer targets alone. A
// null colour keeps the current colour target.
void D3D9Renderer::PushRenderTarget(BaseTexture* texture, IDirect3DSurface9* color, IDirect3DSurface9* depth)
{
    // The texture's device texture is unbound in the state cache before it becomes a target.
    stateCache.Unbind(FetchObject<IDirect3DBaseTexture9>(*texture));
    RenderTargetRecord record{ texture->GetID(), nullptr, nullptr };
    // GetRenderTarget and GetDepthStencilSurface add references; the record keeps them until the
    // pop releases them.
    if (D3D9::Status(device->GetRenderTarget(0, &record.color), "GetRenderTarget") != StatusOk)
        record.color = nullptr;
    if (D3D9::Status(device->GetDepthStencilSurface(&record.depth), "GetDepthStencilSurface") != StatusOk)
        record.depth = nullptr;
    if (renderTargets.Append(record) != 0) {
        D3D9::Release(record.color);
        D3D9::Release(record.depth);
        return;
    }
    stateCache.CountOther();
    // With both surfaces the viewport is reset to the colour surface's size: a 512×256 target
    // gives the rectangle 0, 0, 512, 256.
    if (color && depth) {
        device->SetRenderTarget(0, color);
        device->SetDepthStencilSurface(depth);
        D3DSURFACE_DESC desc{};
        color->GetDesc(&desc);
        SetViewportRect(0, 0, desc.Width, desc.Height);
    } else if (!color && depth) {
        device->SetDepthStencilSurface(depth);
    }
}

void D3D9Renderer::PopRenderTarget()
{
    // An empty stack makes a restore a no-op.
    const int32_t count = renderTargets.GetCount();
    if (count == 0)
        return;
    // The record is copied before removal because its surfaces are still needed for restoring.
    RenderTargetRecord record = renderTargets[count - 1];
    renderTargets.RemoveAt(count - 1);
    stateCache.CountOther();
    // A saved null depth surface unbinds depth when it is restored.
    if (record.color) {
        device->SetRenderTarget(0, record.color);
        device->SetDepthStencilSurface(record.depth);
        D3DSURFACE_DESC desc{};
        record.color->GetDesc(&desc);
        SetViewportRect(0, 0, desc.Width, desc.Height);
    } else {
        device->SetDepthStencilSurface(record.depth);
    }
    D3D9::Release(record.color);
    D3D9::Release(record.depth);
}

// A linear scan by ID; it also finds textures whose push failed to make them targets, since those
// are recorded too.
bool D3D9Renderer::IsRenderTarget(const BaseTexture& texture) const
{
    for (int32_t i = 0; i < renderTargets.GetCount(); ++i)
        if (renderTargets[i].textureId == texture.GetID())
            return true;
    return false;
}

// Drops the saved references without restoring any device state.
void D3D9Renderer::ReleaseRenderTargetStack()
{
    for (int32_t i = 0; i < renderTargets.GetCount(); ++i) {
        D3D9::Release(renderTargets[i].color);
        D3D9::Release(renderTargets[i].depth);
    }
    renderTargets.Clear();
}

} // namespace Vorn
