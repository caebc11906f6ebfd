/*
 * Forwards the device state cache's calls to a Direct3D 9 device, and gives a pass's recorded
 * state list a COM-style reference count. Each sink method casts the cache's untyped handles and
 * numeric codes back to the Direct3D types, makes one device call and ignores any HRESULT. The
 * sink needs a device from SetDevice before any call reaches it. A D3D9StateListObject starts with
 * one reference, deletes itself on the last Release, and refuses every interface query.
 */
#include "engine/render/d3d9/D3D9DeviceState.h"

namespace Vorn {

void D3D9CallSink::SetRenderState(uint32_t state, uint32_t value)
{
    device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
}

void D3D9CallSink::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    device->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state), value);
}

void D3D9CallSink::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value)
{
    device->SetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(state), value);
}

void D3D9CallSink::SetTexture(uint32_t stage, void* texture)
{
    device->SetTexture(stage, static_cast<IDirect3DBaseTexture9*>(texture));
}

void D3D9CallSink::SetVertexShader(void* shader)
{
    device->SetVertexShader(static_cast<IDirect3DVertexShader9*>(shader));
}

void D3D9CallSink::SetPixelShader(void* shader)
{
    device->SetPixelShader(static_cast<IDirect3DPixelShader9*>(shader));
}

void D3D9CallSink::SetVertexDeclaration(void* declaration)
{
    device->SetVertexDeclaration(static_cast<IDirect3DVertexDeclaration9*>(declaration));
}

void D3D9CallSink::SetStreamSource(uint32_t stream, void* buffer, uint32_t stride)
{
    // The offset into the buffer is always 0, so vertices are read from the buffer's first byte.
    device->SetStreamSource(stream, static_cast<IDirect3DVertexBuffer9*>(buffer), 0, stride);
}

void D3D9CallSink::SetIndices(void* buffer)
{
    device->SetIndices(static_cast<IDirect3DIndexBuffer9*>(buffer));
}

void D3D9CallSink::SetVertexShaderConstants(uint32_t firstRegister, const float* data, uint32_t registerCount)
{
    device->SetVertexShaderConstantF(firstRegister, data, registerCount);
}

void D3D9CallSink::SetPixelShaderConstants(uint32_t firstRegister, const float* data, uint32_t registerCount)
{
    device->SetPixelShaderConstantF(firstRegister, data, registerCount);
}

static_assert(sizeof(D3DMATRIX) == 16 * sizeof(float), "a device matrix is 16 floats");

// The pointer must reach 16 floats laid out as a D3DMATRIX; the assert above holds the sizes
// equal.
void D3D9CallSink::SetTransform(uint32_t slot, const float* matrix)
{
    device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(slot), reinterpret_cast<const D3DMATRIX*>(matrix));
}

static_assert(sizeof(D3DMATERIAL9) == StateList::MaterialFloats * sizeof(float),
              "a device material is four colours and the specular power");

// The values must be laid out as a D3DMATERIAL9, which the assert above checks by size only.
void D3D9CallSink::SetMaterial(const float* values)
{
    device->SetMaterial(reinterpret_cast<const D3DMATERIAL9*>(values));
}

HRESULT STDMETHODCALLTYPE D3D9StateListObject::QueryInterface(REFIID, void** object)
{
    // The out pointer is cleared even on refusal, so a caller never keeps a stale interface.
    if (object)
        *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE D3D9StateListObject::AddRef()
{
    return ++references;
}

ULONG STDMETHODCALLTYPE D3D9StateListObject::Release()
{
    // The count is copied before a possible delete, so the return never reads the freed object.
    const ULONG left = --references;
    if (left == 0)
        delete this;
    return left;
}

} // namespace Vorn
