// A shader object carries the assembler text of one vertex or pixel program. The effect
// that owns it supplies the text (which lives for the whole run; the shader does not own
// it), and the renderer assembles it into a device shader the first time it is bound. The
// text is never saved: the effect sets it again when it refreshes its passes.
#pragma once

#include <cstdint>

#include "engine/core/Object.h"
#include "engine/resources/RendererResource.h"

namespace Vorn {

class Shader : public Object, public RendererResource {
    VORN_DECLARE_CLASS(Shader)
public:
    enum Kind : int32_t {
        VertexKind = 0,
        PixelKind = 1,
    };

    ~Shader() override;

    virtual int32_t GetShaderKind() const = 0;

    // Drops the device shader made from the old text; the next bind assembles the new one.
    void SetSource(const char* text);
    const char* GetSource() const { return source; }
    int32_t GetSourceLength() const { return sourceLength; }
    // Asks the renderer holding the device shader, if any, to release it.
    void Release();

protected:
    explicit Shader(const String& shaderName = String());

    const char* source;   // NUL-terminated, not owned; null until set
    int32_t sourceLength; // bytes before the terminating 0
};

VORN_REGISTER_CLASS(Shader)

class VertexShader : public Shader {
    VORN_DECLARE_CLASS(VertexShader)
public:
    explicit VertexShader(const String& shaderName = String()) : Shader(shaderName) {}
    int32_t GetShaderKind() const override { return VertexKind; }
};

VORN_REGISTER_CLASS(VertexShader)

class PixelShader : public Shader {
    VORN_DECLARE_CLASS(PixelShader)
public:
    explicit PixelShader(const String& shaderName = String()) : Shader(shaderName) {}
    int32_t GetShaderKind() const override { return PixelKind; }
};

VORN_REGISTER_CLASS(PixelShader)

} // namespace Vorn
