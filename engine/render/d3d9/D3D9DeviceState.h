// The Direct3D 9 side of the device state cache: the sink that hands what gets through to
// the device, and the object a pass's recorded states are kept in.
#pragma once

#include <d3d9.h>

#include "engine/render/DeviceStateCache.h"

namespace Vorn {

class D3D9CallSink final : public DeviceCallSink {
public:
    void SetDevice(IDirect3DDevice9* newDevice) { device = newDevice; }

    void SetRenderState(uint32_t state, uint32_t value) override;
    void SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override;
    void SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) override;
    void SetTexture(uint32_t stage, void* texture) override;
    void SetVertexShader(void* shader) override;
    void SetPixelShader(void* shader) override;
    void SetVertexDeclaration(void* declaration) override;
    void SetStreamSource(uint32_t stream, void* buffer, uint32_t stride) override;
    void SetIndices(void* buffer) override;
    void SetVertexShaderConstants(uint32_t firstRegister, const float* data, uint32_t registerCount) override;
    void SetPixelShaderConstants(uint32_t firstRegister, const float* data, uint32_t registerCount) override;
    void SetTransform(uint32_t slot, const float* matrix) override;
    void SetMaterial(const float* values) override;

private:
    IDirect3DDevice9* device = nullptr;
};

// A pass's recorded states, kept in the renderer's registry like the device's own objects:
// reference counted, so that passes with the same states share one and the device's loss
// or a pass's change lets go of it as of any other device object. Nothing asks it for an
// interface.
class D3D9StateListObject final : public IUnknown {
public:
    D3D9StateListObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    StateList list;

private:
    ~D3D9StateListObject() = default;

    ULONG references = 1;
};

} // namespace Vorn
