// Device objects of the Direct3D 9 renderer: the registry that lists them, vertex and
// index buffers, textures made from images, shaders and occlusion queries, and their
// release.
#include <climits>
#include <cstring>

#include <d3dx9.h>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Status.h"
#include "engine/render/OcclusionQuery.h"
#include "engine/render/Pass.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/d3d9/D3D9Common.h"
#include "engine/render/d3d9/D3D9Renderer.h"
#include "engine/resources/Buffer.h"
#include "engine/resources/Image.h"

namespace Vorn {

namespace {

// The pixel buffer holds at least `planes` planes of the image's size and format.
bool HasPixels(const Image& image, int64_t planes)
{
    const int64_t bytesPerPixel = image.GetBytesPerPixel();
    return image.GetData() && image.GetWidth() > 0 && image.GetHeight() > 0 && bytesPerPixel > 0 &&
           image.GetDataSize() >= int64_t(image.GetWidth()) * image.GetHeight() * bytesPerPixel * planes;
}

// A cube needs six square faces.
bool IsCubeImage(const VolumeImage* image)
{
    return image && image->GetDepth() >= 6 && image->GetWidth() == image->GetHeight() && HasPixels(*image, 6);
}

// Image rows run from the bottom up, surface rows from the top down. Colour pixels become
// blue, green, red, alpha in memory (X8R8G8B8 and A8R8G8B8).
void CopyImageRows(const uint8_t* pixels, int32_t format, int32_t width, int32_t height, const D3DLOCKED_RECT& locked)
{
    const int32_t bytesPerPixel = Image::BytesPerPixel(format);
    uint8_t* surface = static_cast<uint8_t*>(locked.pBits);
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* in = pixels + int64_t(row) * width * bytesPerPixel;
        uint8_t* out = surface + int64_t(height - 1 - row) * locked.Pitch;
        switch (format) {
        case PixelRgb:
            for (int32_t x = 0; x < width; ++x, in += 3, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = 255;
            }
            break;
        case PixelRgba:
            for (int32_t x = 0; x < width; ++x, in += 4, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
            break;
        case PixelAlpha:
            std::memcpy(out, in, static_cast<size_t>(width));
            break;
        default:
            return;
        }
    }
}

} // namespace

// Registry ------------------------------------------------------------------------------

// An object the registry cannot list could never be released with the device, so it is
// not kept. Storing also takes hold of the current renderer: only that renderer stores.
int D3D9Renderer::StoreObject(const Object& owner, RendererResource& resource, IUnknown* object)
{
    resource.StoreDeviceObject(&object, sizeof object, GetRenderer());
    if (resource.GetResourceRenderer() == this && registry.Insert(owner.GetID(), &resource) == 0)
        return StatusOk;
    object->Release();
    resource.ResetDeviceObject();
    return StatusFailed;
}

// The reset comes last: it may let go of the last reference to this renderer. An object
// that goes away with its last reference must not be bound by the next draw.
void D3D9Renderer::ReleaseObject(const Object& owner, RendererResource& resource)
{
    if (resource.GetResourceRenderer() != this)
        return;
    IUnknown* object = FetchObject<IUnknown>(resource);
    registry.Remove(owner.GetID());
    if (object && object->Release() == 0)
        stateCache.Forget(object);
    resource.ResetDeviceObject();
}

void D3D9Renderer::ReleaseAllObjects()
{
    const D3D9::KeepAlive hold(this);
    registry.ForEach([this](int32_t, RendererResource* resource) {
        if (IUnknown* object = FetchObject<IUnknown>(*resource))
            object->Release();
        resource->ResetDeviceObject();
    });
    registry.Clear();
    D3D9::ReleaseShared(sharedShaders);
    D3D9::ReleaseShared(sharedDeclarations);
    D3D9::ReleaseShared(sharedStateLists);
    stateCache.Invalidate();
    currentDeclaration = nullptr;
}

void D3D9Renderer::ReleaseBuffer(Buffer* buffer)
{
    if (buffer)
        ReleaseObject(*buffer, *buffer);
}

void D3D9Renderer::ReleaseTexture(BaseTexture* texture)
{
    if (texture)
        ReleaseObject(*texture, *texture);
}

void D3D9Renderer::ReleaseShader(Shader* shader)
{
    if (shader)
        ReleaseObject(*shader, *shader);
}

void D3D9Renderer::ReleasePass(Pass* pass)
{
    if (!pass)
        return;
    const D3D9::KeepAlive hold(this);
    if (currentDeclaration && currentDeclaration == FetchObject<IDirect3DVertexDeclaration9>(*pass))
        currentDeclaration = nullptr;
    if (pass == activePass)
        activePass = nullptr;
    if (RenderStateBlock* block = pass->GetRenderStateBlock())
        ReleaseObject(*block, *block);
    ReleaseObject(*pass, *pass);
}

void D3D9Renderer::ReleaseQuery(OcclusionQuery* query)
{
    if (query)
        ReleaseObject(*query, *query);
}

// Buffers -------------------------------------------------------------------------------

// Creates the vertex buffer at the first use and uploads the elements whenever the buffer
// is marked changed. Colours are packed into 32-bit words on devices without pixel
// programs, whose fixed-function pipeline reads only packed vertex colours.
IDirect3DVertexBuffer9* D3D9Renderer::AcquireVertexBuffer(Buffer& buffer, bool packColors)
{
    if (!device)
        return nullptr;
    IDirect3DVertexBuffer9* vertexBuffer = FetchObject<IDirect3DVertexBuffer9>(buffer);
    if (vertexBuffer && !buffer.IsChanged())
        return vertexBuffer;
    const void* data = buffer.GetData();
    const int64_t size = packColors ? int64_t(buffer.GetCount()) * 4 : buffer.GetDataSize();
    if (vertexBuffer) {
        // New elements of another count need a buffer of another size.
        D3DVERTEXBUFFER_DESC desc{};
        if (D3D9::Status(vertexBuffer->GetDesc(&desc), "IDirect3DVertexBuffer9::GetDesc") != StatusOk ||
            int64_t(desc.Size) != size || !data) {
            ReleaseBuffer(&buffer);
            vertexBuffer = nullptr;
        }
    }
    if (!vertexBuffer) {
        if (!data || size <= 0 || size > INT_MAX)
            return nullptr;
        if (D3D9::Status(device->CreateVertexBuffer(static_cast<UINT>(size), 0, 0, D3DPOOL_MANAGED, &vertexBuffer, nullptr),
                         "CreateVertexBuffer") != StatusOk)
            return nullptr;
        if (StoreObject(buffer, buffer, vertexBuffer) != 0)
            return nullptr;
    }
    void* target = nullptr;
    if (D3D9::Status(vertexBuffer->Lock(0, 0, &target, 0), "IDirect3DVertexBuffer9::Lock") != StatusOk)
        return vertexBuffer;
    if (packColors) {
        const Color* colors = static_cast<const Color*>(data);
        DWORD* packed = static_cast<DWORD*>(target);
        for (int32_t i = 0; i < buffer.GetCount(); ++i)
            packed[i] = colors[i].ToArgb();
    } else {
        std::memcpy(target, data, static_cast<size_t>(size));
    }
    vertexBuffer->Unlock();
    stateCache.CountUpload();
    buffer.SetChanged(false);
    return vertexBuffer;
}

// A device that cannot address more than 0xFFFF vertices takes 16-bit indices; the buffer
// keeps the size of the 32-bit data and the indices fill its first half.
IDirect3DIndexBuffer9* D3D9Renderer::AcquireIndexBuffer(IntBuffer& buffer)
{
    if (!device)
        return nullptr;
    IDirect3DIndexBuffer9* indexBuffer = FetchObject<IDirect3DIndexBuffer9>(buffer);
    if (indexBuffer && !buffer.IsChanged())
        return indexBuffer;
    const int32_t* indices = buffer.GetElements();
    const int32_t size = buffer.GetDataSize();
    const bool sixteenBit = maxVertexIndex <= 0xFFFF;
    const D3DFORMAT format = sixteenBit ? D3DFMT_INDEX16 : D3DFMT_INDEX32;
    if (indexBuffer) {
        D3DINDEXBUFFER_DESC desc{};
        if (D3D9::Status(indexBuffer->GetDesc(&desc), "IDirect3DIndexBuffer9::GetDesc") != StatusOk ||
            int64_t(desc.Size) != size || desc.Format != format || !indices) {
            ReleaseBuffer(&buffer);
            indexBuffer = nullptr;
        }
    }
    if (!indexBuffer) {
        if (!indices || size <= 0)
            return nullptr;
        if (D3D9::Status(device->CreateIndexBuffer(static_cast<UINT>(size), 0, format, D3DPOOL_MANAGED, &indexBuffer,
                                                   nullptr),
                         "CreateIndexBuffer") != StatusOk)
            return nullptr;
        if (StoreObject(buffer, buffer, indexBuffer) != 0)
            return nullptr;
    }
    void* target = nullptr;
    if (D3D9::Status(indexBuffer->Lock(0, 0, &target, 0), "IDirect3DIndexBuffer9::Lock") != StatusOk)
        return indexBuffer;
    if (sixteenBit) {
        uint16_t* shortIndices = static_cast<uint16_t*>(target);
        for (int32_t i = 0; i < buffer.GetCount(); ++i)
            shortIndices[i] = static_cast<uint16_t>(indices[i]);
    } else {
        std::memcpy(target, indices, static_cast<size_t>(size));
    }
    indexBuffer->Unlock();
    stateCache.CountUpload();
    buffer.SetChanged(false);
    return indexBuffer;
}

// Textures ------------------------------------------------------------------------------

void D3D9Renderer::SetTexture(BaseTexture* texture, int32_t stage)
{
    if (!device || stage < 0 || stage >= 16)
        return;
    if (!texture) {
        stateCache.SetTexture(static_cast<uint32_t>(stage), nullptr);
        return;
    }
    // A texture is never sampled while it is being rendered into.
    if (IsRenderTarget(*texture))
        return;
    stateCache.SetTexture(static_cast<uint32_t>(stage), AcquireTexture(*texture));
}

// Only 2D and cube textures become device textures; the users of volume and composite
// textures bind their slices or read their images.
IDirect3DBaseTexture9* D3D9Renderer::AcquireTexture(BaseTexture& texture)
{
    if (texture.IsKindOf(Texture::TYPE))
        return AcquireImageTexture(static_cast<Texture&>(texture));
    if (texture.IsKindOf(CubeTexture::TYPE))
        return AcquireCubeTexture(static_cast<CubeTexture&>(texture));
    return nullptr;
}

IDirect3DBaseTexture9* D3D9Renderer::AcquireImageTexture(Texture& texture)
{
    auto* target = static_cast<IDirect3DTexture9*>(FetchObject<IDirect3DBaseTexture9>(texture));
    if (target && !texture.IsChanged())
        return target;
    const Image* image = texture.GetImage();
    const bool usable = image && HasPixels(*image, 1) && D3D9::TextureFormat(image->GetFormat()) != D3DFMT_UNKNOWN;
    if (target) {
        D3DSURFACE_DESC desc{};
        target->GetLevelDesc(0, &desc);
        // Render and depth targets get their pixels from the device, not from the image.
        if (desc.Pool == D3DPOOL_DEFAULT) {
            texture.SetChanged(false);
            return target;
        }
        if (!usable || desc.Width != UINT(image->GetWidth()) || desc.Height != UINT(image->GetHeight()) ||
            desc.Format != D3D9::TextureFormat(image->GetFormat())) {
            ReleaseTexture(&texture);
            target = nullptr;
        }
    }
    if (!target) {
        if (!usable || !device)
            return nullptr;
        const UINT levels = texture.GetLevelCount() > 0 ? UINT(texture.GetLevelCount()) : 0;
        if (D3D9::Status(device->CreateTexture(UINT(image->GetWidth()), UINT(image->GetHeight()), levels, 0,
                                               D3D9::TextureFormat(image->GetFormat()), D3DPOOL_MANAGED, &target,
                                               nullptr),
                         "CreateTexture") != StatusOk)
            return nullptr;
        if (StoreObject(texture, texture, target) != 0)
            return nullptr;
        texture.SetLevelCount(static_cast<int32_t>(target->GetLevelCount()));
    }
    D3DLOCKED_RECT locked{};
    if (D3D9::Status(target->LockRect(0, &locked, nullptr, 0), "IDirect3DTexture9::LockRect") != StatusOk)
        return target;
    CopyImageRows(image->GetData(), image->GetFormat(), image->GetWidth(), image->GetHeight(), locked);
    target->UnlockRect(0);
    stateCache.CountUpload();
    if (target->GetLevelCount() > 1)
        D3DXFilterTexture(target, nullptr, 0, D3DX_DEFAULT);
    texture.SetChanged(false);
    return target;
}

IDirect3DBaseTexture9* D3D9Renderer::AcquireCubeTexture(CubeTexture& texture)
{
    auto* target = static_cast<IDirect3DCubeTexture9*>(FetchObject<IDirect3DBaseTexture9>(texture));
    if (target && !texture.IsChanged())
        return target;
    const VolumeImage* image = texture.GetImage();
    const bool usable = IsCubeImage(image) && D3D9::TextureFormat(image->GetFormat()) != D3DFMT_UNKNOWN;
    if (target) {
        D3DSURFACE_DESC desc{};
        target->GetLevelDesc(0, &desc);
        if (desc.Usage & D3DUSAGE_RENDERTARGET) {
            texture.SetChanged(false);
            return target;
        }
        if (!usable || desc.Width != UINT(image->GetWidth()) || desc.Format != D3D9::TextureFormat(image->GetFormat())) {
            ReleaseTexture(&texture);
            target = nullptr;
        }
    }
    if (!target) {
        if (!usable || !device)
            return nullptr;
        const UINT levels = texture.GetLevelCount() > 0 ? UINT(texture.GetLevelCount()) : 0;
        if (D3D9::Status(device->CreateCubeTexture(UINT(image->GetWidth()), levels, 0,
                                                   D3D9::TextureFormat(image->GetFormat()), D3DPOOL_DEFAULT, &target,
                                                   nullptr),
                         "CreateCubeTexture") != StatusOk)
            return nullptr;
        if (StoreObject(texture, texture, target) != 0)
            return nullptr;
        texture.SetLevelCount(static_cast<int32_t>(target->GetLevelCount()));
    }
    if (UploadCubeTexture(texture, target) == 0) {
        stateCache.CountUpload();
        texture.SetChanged(false);
    }
    return target;
}

// A default-pool cube cannot be locked: the faces and their mip chain are written into a
// system-memory copy, which the device then copies over whole.
int D3D9Renderer::UploadCubeTexture(CubeTexture& texture, IDirect3DCubeTexture9* target)
{
    const VolumeImage& image = *texture.GetImage();
    const D3DFORMAT format = D3D9::TextureFormat(image.GetFormat());
    const DWORD levels = target->GetLevelCount();
    IDirect3DCubeTexture9* staging = nullptr;
    if (FAILED(device->CreateCubeTexture(UINT(image.GetWidth()), levels, 0, format, D3DPOOL_SYSTEMMEM, &staging,
                                         nullptr))) {
        LogError("Невозможно создать системную текстуру для обновления изображения текстуры [%s].",
                 texture.GetName().GetBuffer());
        return StatusFailed;
    }
    for (int32_t face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        if (D3D9::Status(staging->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, 0),
                         "IDirect3DCubeTexture9::LockRect") != StatusOk)
            continue;
        CopyImageRows(image.GetSlice(face), image.GetFormat(), image.GetWidth(), image.GetHeight(), locked);
        staging->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
    }
    if (levels > 1)
        D3DXFilterTexture(staging, nullptr, 0, D3DX_DEFAULT);
    const HRESULT updated = device->UpdateTexture(staging, target);
    staging->Release();
    if (FAILED(updated)) {
        LogError("Невозможно обновить изображение текстуры [%s].", texture.GetName().GetBuffer());
        return StatusFailed;
    }
    return StatusOk;
}

// Shaders -------------------------------------------------------------------------------

// Assembles the program text at the first bind, unless another shader of the same kind
// and text already has a device shader: then the two share it. An assembly error goes to
// the user with the assembler's own text, and the shader stays without a device shader,
// so every later bind tries (and reports) again.
IUnknown* D3D9Renderer::AcquireShader(Shader& shader)
{
    if (IUnknown* object = FetchObject<IUnknown>(shader))
        return object;
    if (!device || !shader.GetSource() || shader.GetSourceLength() <= 0)
        return nullptr;
    const String key = String(shader.GetShaderKind() == Shader::VertexKind ? "v" : "p") +
                       String(shader.GetSource(), shader.GetSourceLength());
    IUnknown* object = nullptr;
    if (IUnknown* const* shared = sharedShaders.Find(key)) {
        object = *shared;
        object->AddRef();
    } else {
        object = CreateDeviceShader(shader);
        if (!object)
            return nullptr;
        // Without a table entry the shader is merely not shared.
        if (sharedShaders.Insert(key, object) == StatusOk)
            object->AddRef();
    }
    if (StoreObject(shader, shader, object) != 0)
        return nullptr;
    return object;
}

IUnknown* D3D9Renderer::CreateDeviceShader(const Shader& shader)
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT assembled = D3DXAssembleShader(shader.GetSource(), UINT(shader.GetSourceLength()), nullptr, nullptr,
                                                 0, &code, &errors);
    if (FAILED(assembled) || !code) {
        String text;
        if (errors && errors->GetBufferPointer()) {
            const char* message = static_cast<const char*>(errors->GetBufferPointer());
            text = String(message, static_cast<int32_t>(strnlen(message, errors->GetBufferSize())));
        }
        D3D9::Release(errors);
        D3D9::Release(code);
        ShowMessageBox(text);
        return nullptr;
    }
    D3D9::Release(errors);
    IUnknown* object = nullptr;
    const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
    int created;
    if (shader.GetShaderKind() == Shader::VertexKind) {
        IDirect3DVertexShader9* vertexShader = nullptr;
        created = D3D9::Status(device->CreateVertexShader(tokens, &vertexShader), "CreateVertexShader");
        object = vertexShader;
    } else {
        IDirect3DPixelShader9* pixelShader = nullptr;
        created = D3D9::Status(device->CreatePixelShader(tokens, &pixelShader), "CreatePixelShader");
        object = pixelShader;
    }
    code->Release();
    if (created != StatusOk) {
        D3D9::Release(object);
        return nullptr;
    }
    return object;
}

void D3D9Renderer::SetVertexShader(VertexShader* shader)
{
    if (device)
        stateCache.SetVertexShader(shader ? AcquireShader(*shader) : nullptr);
}

void D3D9Renderer::SetPixelShader(PixelShader* shader)
{
    if (device)
        stateCache.SetPixelShader(shader ? AcquireShader(*shader) : nullptr);
}

void D3D9Renderer::SetVertexShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount)
{
    if (device && data && firstRegister >= 0 && registerCount > 0)
        stateCache.SetVertexShaderConstants(uint32_t(firstRegister), data, uint32_t(registerCount));
}

void D3D9Renderer::SetPixelShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount)
{
    if (device && data && firstRegister >= 0 && registerCount > 0)
        stateCache.SetPixelShaderConstants(uint32_t(firstRegister), data, uint32_t(registerCount));
}

// Occlusion queries ---------------------------------------------------------------------

void D3D9Renderer::BeginQuery(OcclusionQuery* query)
{
    FlushOpaqueGeometry();
    if (!device || !query)
        return;
    IDirect3DQuery9* deviceQuery = FetchObject<IDirect3DQuery9>(*query);
    if (!deviceQuery) {
        if (D3D9::Status(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &deviceQuery), "CreateQuery") != StatusOk ||
            StoreObject(*query, *query, deviceQuery) != 0)
            return;
    }
    deviceQuery->Issue(D3DISSUE_BEGIN);
}

// The count is read without flushing the device, so a frame never waits for the graphics
// card; a result that is not ready yet reads as 0.
void D3D9Renderer::EndQuery(OcclusionQuery* query)
{
    FlushOpaqueGeometry();
    if (!query)
        return;
    DWORD visible = 0;
    IDirect3DQuery9* deviceQuery = FetchObject<IDirect3DQuery9>(*query);
    if (deviceQuery && D3D9::Status(deviceQuery->Issue(D3DISSUE_END), "IDirect3DQuery9::Issue") == StatusOk &&
        deviceQuery->GetData(&visible, sizeof visible, 0) != S_OK)
        visible = 0;
    query->SetVisiblePixelCount(visible > DWORD(INT_MAX) ? INT_MAX : static_cast<int32_t>(visible));
}

} // namespace Vorn
