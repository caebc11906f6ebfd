// Small persistent classes for exercising the object system and the stream: a node
// with owned children, a raw back reference to its parent and a few typed fields, and a
// controller that counts its updates.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/animation/Controller.h"
#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/render/GeometryNodeEffect.h"
#include "engine/render/Pass.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneNodeEffect.h"
#include "engine/render/Technique.h"

namespace Vorn {

class SampleNode : public Object {
    VORN_DECLARE_CLASS(SampleNode)
public:
    explicit SampleNode(const String& nodeName = String()) : Object(nodeName) {}

    int Save(Stream& stream) override;
    int Load(Stream& stream) override;
    Object* GetObjectByName(const String& wanted) override;

    void AddChild(SampleNode* child);
    int32_t GetChildCount() const { return children.GetCount(); }
    SampleNode* GetChild(int32_t index) const { return children[index].Get(); }

    SampleNode* parent = nullptr; // raw: children do not keep their parent alive
    Object* other = nullptr;      // any object, not owned (may be this node itself)
    float weight = 0.0f;
    double time = 0.0;
    bool flag = false;
    Transform transform;
    Color color;

private:
    Array<Pointer<SampleNode>> children{ 0, 4 };
};

VORN_REGISTER_CLASS(SampleNode)

class SampleController : public Controller {
    VORN_DECLARE_CLASS(SampleController)
public:
    explicit SampleController(const String& controllerName = String()) : Controller(controllerName) {}
    void Update(double elapsedSeconds) override;

    int updates = 0;
    double elapsed = 0.0;
};

VORN_REGISTER_CLASS(SampleController)

// Abstract in the factory, like the engine's own base classes.
class SampleBase : public Object {
    VORN_DECLARE_CLASS(SampleBase)
};

VORN_REGISTER_CLASS(SampleBase)

// A pass that applies with a status the test chooses; the recording renderer notes its
// name when it is set.
class SamplePass : public Pass {
public:
    explicit SamplePass(const String& passName = String()) : Pass(passName) {}
    // Switches its light on as lit passes do: pushed on the renderer's stack, then enabled.
    int Apply() override
    {
        if (light && applyStatus == 0) {
            GetRenderer()->GetEnabledLights().Append(light);
            GetRenderer()->EnableLight(light);
        }
        return applyStatus;
    }
    void Refresh() override
    {
        Pass::Refresh();
        ++refreshes;
    }

    int applyStatus = 0;
    int refreshes = 0;
    Light* light = nullptr;
};

// A technique of named passes that validates when the test says so.
class SampleTechnique : public Technique {
public:
    SampleTechnique(std::initializer_list<const char*> passNames, bool valid = true)
        : names(passNames.begin(), passNames.end()), valid(valid)
    {
    }
    bool Validate() override
    {
        ++validations;
        if (valid && passes.GetCount() == 0)
            for (const std::string& passName : names)
                AddPass(new SamplePass(String(passName.c_str())));
        return valid;
    }
    SamplePass* GetSamplePass(int32_t index) const { return static_cast<SamplePass*>(GetPass(index)); }

    std::vector<std::string> names;
    bool valid;
    int validations = 0;
};

// Concrete effects with one technique of passes named after the effect: "NAME.0", ...
class SampleSceneEffect : public SceneNodeEffect {
    VORN_DECLARE_CLASS(SampleSceneEffect)
public:
    explicit SampleSceneEffect(const String& effectName = String(), int32_t numPasses = 1);
};

VORN_REGISTER_CLASS(SampleSceneEffect)

class SampleGeometryEffect : public GeometryNodeEffect {
    VORN_DECLARE_CLASS(SampleGeometryEffect)
public:
    explicit SampleGeometryEffect(const String& effectName = String(), int32_t numPasses = 1);
};

VORN_REGISTER_CLASS(SampleGeometryEffect)

} // namespace Vorn
