/*
 * Keeps a shader's program text and its length, and hands the device shader back to the renderer
 * that stored it whenever the text changes or the shader is destroyed.
 */
#include "engine/render/Shader.h"

#include <cstring>

#include "engine/render/Renderer.h"

namespace Vorn {

VORN_IMPLEMENT_ABSTRACT_CLASS(Shader, Object, "Vorn.Shader")
VORN_IMPLEMENT_CLASS(VertexShader, Shader, "Vorn.VertexShader")
VORN_IMPLEMENT_CLASS(PixelShader, Shader, "Vorn.PixelShader")

Shader::Shader(const String& shaderName) : Object(shaderName), source(nullptr), sourceLength(0) {}

Shader::~Shader()
{
    Release();
}

void Shader::SetSource(const char* text)
{
    // Program texts are constants, so the same text keeps the assembled device shader.
    if (text == source)
        return;
    Release();
    source = text;
    const size_t length = text ? std::strlen(text) : 0;
    // A null text gives length 0; longer texts are clamped to INT32_MAX so the int32_t field
    // cannot wrap.
    sourceLength = length > size_t(INT32_MAX) ? INT32_MAX : int32_t(length);
}

void Shader::Release()
{
    if (Renderer* renderer = RendererOf(*this))
        renderer->ReleaseShader(this);
}

} // namespace Vorn
