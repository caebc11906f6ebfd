/*
 * Registers the sample classes with the factory and gives them behaviour. Effects get one
 * technique whose passes are named after the effect. The node owns its children and saves and
 * loads its fields in one matching order. The controller accumulates elapsed time only while
 * active.
 */
#include "tests/support/SampleClasses.h"

#include "engine/core/Log.h"
#include "engine/core/Stream.h"

#include <string>

namespace Vorn {

VORN_IMPLEMENT_CLASS(SampleNode, Object, "Test.SampleNode")
VORN_IMPLEMENT_CLASS(SampleController, Controller, "Test.SampleController")
VORN_IMPLEMENT_ABSTRACT_CLASS(SampleBase, Object, "Test.SampleBase")
VORN_IMPLEMENT_CLASS(SampleSceneEffect, SceneNodeEffect, "Test.SampleSceneEffect")
VORN_IMPLEMENT_CLASS(SampleGeometryEffect, GeometryNodeEffect, "Test.SampleGeometryEffect")

namespace {

// Passes named after the effect as it is called when they are made: "effect.0", ...
class NamedPassTechnique : public Technique {
public:
    explicit NamedPassTechnique(int32_t numPasses) : count(numPasses) {}
    bool Validate() override
    {
        // Starting at the current pass count means repeated validations add only missing passes:
        // two passes on effect "glow" always end as "glow.0" and "glow.1".
        for (int32_t i = passes.GetCount(); i < count; ++i) {
            const std::string passName = std::string(GetEffect()->GetName().GetBuffer()) + "." + std::to_string(i);
            AddPass(new SamplePass(String(passName.c_str())));
        }
        return true;
    }

private:
    int32_t count;
};

} // namespace

SampleSceneEffect::SampleSceneEffect(const String& effectName, int32_t numPasses) : SceneNodeEffect(effectName)
{
    AddTechnique(new NamedPassTechnique(numPasses));
}

SampleGeometryEffect::SampleGeometryEffect(const String& effectName, int32_t numPasses)
    : GeometryNodeEffect(effectName)
{
    AddTechnique(new NamedPassTechnique(numPasses));
}

void SampleNode::AddChild(SampleNode* child)
{
    children.Append(Pointer<SampleNode>(child));
    child->parent = this;
}

// This node is searched first, then each child's subtree depth first in child order; the first
// match wins.
Object* SampleNode::GetObjectByName(const String& wanted)
{
    if (Object* found = Object::GetObjectByName(wanted))
        return found;
    for (int32_t i = 0; i < children.GetCount(); ++i)
        if (Object* found = children[i]->GetObjectByName(wanted))
            return found;
    return nullptr;
}

int SampleNode::Save(Stream& stream)
{
    if (Object::Save(stream) != 0)
        return 1;
    stream.WriteFloat(weight);
    stream.WriteDouble(time);
    stream.WriteBool(flag);
    stream.WriteTransform(transform);
    stream.WriteColor(color);
    // Load reads fields in exactly this order, so both must change together; children follow as a
    // count, then each child.
    stream.WriteObject(parent);
    stream.WriteObject(other);
    stream.WriteInt32(children.GetCount());
    for (int32_t i = 0; i < children.GetCount(); ++i)
        stream.WriteObject(children[i].Get());
    return stream.GetStatus() == 0 ? 0 : 1;
}

int SampleNode::Load(Stream& stream)
{
    if (Object::Load(stream) != 0)
        return 1;
    stream.ReadFloat(weight);
    stream.ReadDouble(time);
    stream.ReadBool(flag);
    stream.ReadTransform(transform);
    stream.ReadColor(color);
    stream.ReadBorrowedObject(parent);
    stream.ReadBorrowedObject(other);
    int32_t count = 0;
    // The count is vetted before any child is read. Children are appended to any already present,
    // null ones are skipped, and a failed read returns 1 with earlier children kept.
    if (stream.ReadInt32(count) != 0 || stream.CheckCount(count, 4) != 0)
        return 1;
    for (int32_t i = 0; i < count; ++i) {
        SampleNode* child = nullptr;
        if (stream.ReadOwnedObject(child) != 0)
            return 1;
        if (child)
            children.Append(Pointer<SampleNode>(child));
    }
    return 0;
}

void SampleController::Update(double elapsedSeconds)
{
    // Inactive controllers neither count the call nor add its time.
    if (!active)
        return;
    ++updates;
    elapsed += elapsedSeconds;
}

} // namespace Vorn
