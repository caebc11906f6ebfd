// Starts the engine once for the whole test program, as the host does, so that every
// registered class is in the factory.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Status.h"
#include "engine/resources/LinkedModules.h"

namespace {

// The saver's renderer module by name, for the tests of module lookup and of a renderer
// module that fails: like the real one on a system without Direct3D 9, it creates nothing.
int RefuseRenderer(Vorn::Renderer**) { return Vorn::StatusFailed; }

constexpr Vorn::LinkedModule standInRenderers[] = {
    { "DirectX9", nullptr, &RefuseRenderer },
};

[[maybe_unused]] const bool standInRegistration = Vorn::RegisterLinkedModules<standInRenderers>();

class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(Vorn::Engine::Initialize(), 0); }
    void TearDown() override { EXPECT_EQ(Vorn::Engine::Shutdown(), 0); }
};

[[maybe_unused]] ::testing::Environment* const engineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

} // namespace
