// Starts the engine once for a whole Windows test program, as the saver does, with the
// codecs the program needs loaded; shuts it down at the end.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/resources/CodecManager.h"

namespace Vorn {

class EngineWithCodecs : public ::testing::Environment {
public:
    explicit EngineWithCodecs(std::initializer_list<const char*> codecNames) : codecs(codecNames) {}
    void SetUp() override
    {
        ASSERT_EQ(Engine::Initialize(), 0);
        for (const char* codec : codecs)
            ASSERT_EQ(CodecManager::LoadCodec(String(codec)), 0) << codec;
    }
    void TearDown() override { EXPECT_EQ(Engine::Shutdown(), 0); }

private:
    std::vector<const char*> codecs;
};

} // namespace Vorn
