// Texture and colour animation of geometry effects: flip-book textures switching at their
// key times, colours blended between keys and into the effect's colour by the stage
// weight, and controllers attached to objects they cannot drive (or fed damaged keys)
// leaving everything as it was while their track runs on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/animation/ColorAnimation.h"
#include "engine/animation/ColorAnimationController.h"
#include "engine/animation/NodeAnimation.h"
#include "engine/animation/TextureAnimation.h"
#include "engine/animation/TextureAnimationController.h"
#include "engine/render/ColorEffect.h"
#include "engine/render/SpriteEffect.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureEffect.h"
#include "engine/scene/SceneNode.h"

using namespace Vorn;

namespace {

const float NotANumber = std::numeric_limits<float>::quiet_NaN();

TextureKeyframe* TextureKey(double time, BaseTexture* texture)
{
    TextureKeyframe* key = new TextureKeyframe();
    key->time = time;
    key->texture = texture;
    return key;
}

ColorKeyframe* ColorKey(double time, const Color& color)
{
    ColorKeyframe* key = new ColorKeyframe();
    key->time = time;
    key->color = color;
    return key;
}

void ExpectColor(const Color& seen, const Color& expected, const std::string& what)
{
    EXPECT_NEAR(seen.r, expected.r, 1e-6f) << what;
    EXPECT_NEAR(seen.g, expected.g, 1e-6f) << what;
    EXPECT_NEAR(seen.b, expected.b, 1e-6f) << what;
    EXPECT_NEAR(seen.a, expected.a, 1e-6f) << what;
}

// Four textures, one a quarter of the cycle each.
struct FlipBook {
    Pointer<Texture> pages[4] = { new Texture(String("page0")), new Texture(String("page1")),
                                  new Texture(String("page2")), new Texture(String("page3")) };
    Pointer<TextureAnimation> animation = new TextureAnimation(String("pages"));
    FlipBook()
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(animation->AddKeyframe(TextureKey(0.25 * i, pages[i].Get())), 0);
    }
};

} // namespace

// One frame over the whole track: each page shows for a quarter of the period and changes
// at its key's time, whatever page the effect showed before.
TEST(TextureAnimation, AFlipBookShowsEachPageForAQuarterOfTheTrack)
{
    FlipBook book;
    Pointer<TextureEffect> effect = new TextureEffect();
    Pointer<TextureAnimationController> player = new TextureAnimationController();
    player->SetTrackPeriod(8.0);
    player->AddAnimation(book.animation.Get());
    player->AddFrame(AnimationFrame(book.animation.Get(), AnimationFrame::Loop, 0.0, 1.0));
    ASSERT_EQ(effect->AttachController(player.Get()), 0);

    const struct {
        double phase;
        int page;
    } steps[] = { { 0.0, 0 }, { 0.2, 0 }, { 0.25, 1 }, { 0.49, 1 }, { 0.5, 2 },
                  { 0.74, 2 }, { 0.75, 3 }, { 0.99, 3 }, { 0.1, 0 } };
    for (const auto& step : steps) {
        player->SetPhase(step.phase);
        player->Update(0.0);
        EXPECT_EQ(effect->GetTexture(), book.pages[step.page].Get()) << "phase " << step.phase;
    }
    // Through the effect's own update, two seconds on: a quarter of the track.
    player->SetPhase(0.1);
    effect->Update(2.0);
    EXPECT_EQ(effect->GetTexture(), book.pages[1].Get());
}

// Frames [0, 0.6] and [0.4, 1] overlap: the second frame's page is shown throughout the
// overlap, never mixed with the first's and never taking turns with it from one update to
// the next, whichever page the effect showed before.
TEST(TextureAnimation, InAnOverlapTheLaterStageShowsItsPageSteadily)
{
    FlipBook book;
    Pointer<Texture> cover = new Texture(String("cover"));
    Pointer<TextureAnimation> covers = new TextureAnimation(String("cover"));
    covers->AddKeyframe(TextureKey(0.0, cover.Get()));
    Pointer<TextureEffect> effect = new TextureEffect();
    Pointer<TextureAnimationController> player = new TextureAnimationController();
    player->SetTrackPeriod(10.0);
    player->AddFrame(AnimationFrame(book.animation.Get(), AnimationFrame::Loop, 0.0, 0.6));
    player->AddFrame(AnimationFrame(covers.Get(), AnimationFrame::Loop, 0.4, 1.0));
    ASSERT_EQ(effect->AttachController(player.Get()), 0);
    for (BaseTexture* before : { static_cast<BaseTexture*>(nullptr), static_cast<BaseTexture*>(book.pages[3].Get()),
                                 static_cast<BaseTexture*>(cover.Get()) }) {
        effect->SetTexture(before);
        player->SetPhase(0.5);
        for (int update = 0; update < 3; ++update) {
            player->Update(0.0);
            EXPECT_EQ(effect->GetTexture(), cover.Get()) << "update " << update;
        }
    }
    // Outside the overlap the first frame's page alone: local time 0.3 / 0.6 = 0.5.
    player->SetPhase(0.3);
    player->Update(0.0);
    EXPECT_EQ(effect->GetTexture(), book.pages[2].Get());
}

// Red at 0 and blue at 0.5: a quarter into the cycle the colour is half of each, alpha
// included. At weight 1 the effect's colour before drops out; at weight 0.5 each update
// moves it half-way from where it was towards the keys' blend.
TEST(ColorAnimation, BlendsBetweenKeysAndIntoTheEffectsColourByTheStageWeight)
{
    Pointer<ColorAnimation> fade = new ColorAnimation(String("fade"));
    fade->AddKeyframe(ColorKey(0.0, Color(1, 0, 0, 1)));
    fade->AddKeyframe(ColorKey(0.5, Color(0, 0, 1, 0)));
    const Color purple(0.5f, 0, 0.5f, 0.5f);
    for (const float weight : { 1.0f, 0.5f }) {
        SCOPED_TRACE(weight);
        Pointer<ColorEffect> effect = new ColorEffect();
        effect->color = Color(1, 1, 1, 1);
        Pointer<ColorAnimationController> player = new ColorAnimationController();
        player->SetTrackPeriod(4.0);
        player->AddFrame(AnimationFrame(fade.Get(), AnimationFrame::Loop, 0.0, 1.0));
        player->SetStageAnimation(fade.Get(), 0, weight);
        ASSERT_EQ(effect->AttachController(player.Get()), 0);
        // One second of four: phase and local time 0.25.
        effect->Update(1.0);
        ASSERT_EQ(player->GetStage(0).weight, weight);
        Color expected = weight == 1.0f ? purple : Color(0.75f, 0.5f, 0.75f, 0.75f);
        ExpectColor(effect->color, expected, "first update");
        player->Update(0.0);
        if (weight != 1.0f)
            expected = Color(0.625f, 0.25f, 0.625f, 0.625f);
        ExpectColor(effect->color, expected, "second update");
    }
    // Any effect derived from the colour effect takes the colour too.
    Pointer<TextureEffect> textured = new TextureEffect();
    Pointer<ColorAnimationController> player = new ColorAnimationController();
    player->SetTrackPeriod(4.0);
    player->AddFrame(AnimationFrame(fade.Get(), AnimationFrame::Loop, 0.0, 1.0));
    ASSERT_EQ(textured->AttachController(player.Get()), 0);
    textured->Update(1.0);
    ExpectColor(textured->color, purple, "texture effect");
}

// Each controller on an object it cannot drive, or playing what it cannot play: the track
// moves on, the object keeps what it had.
TEST(EffectAnimation, ControllersOnTheWrongObjectOrWithUnplayableKeysChangeNothing)
{
    Pointer<Texture> page = new Texture(String("page"));
    Pointer<TextureAnimation> pages = new TextureAnimation(String("pages"));
    pages->AddKeyframe(TextureKey(0.0, page.Get()));
    Pointer<ColorAnimation> red = new ColorAnimation(String("red"));
    red->AddKeyframe(ColorKey(0.0, Color(1, 0, 0, 1)));
    Pointer<ColorAnimation> damaged = new ColorAnimation(String("damaged"));
    damaged->AddKeyframe(ColorKey(0.0, Color(NotANumber, 0, 0, 1)));
    damaged->AddKeyframe(ColorKey(0.5, Color(0, 1, 0, 1)));
    Pointer<NodeAnimation> moves = new NodeAnimation(String("moves"));
    moves->AddKeyframe(new NodeKeyframe());

    const Color grey(0.5f, 0.5f, 0.5f, 1.0f);
    Pointer<Texture> kept = new Texture(String("kept"));
    const struct {
        const char* name;
        bool texturePlayer;
        Animation* animation;
        Object* (*make)();
    } cases[] = {
        { "texture player on a colour effect", true, pages.Get(), [] { return static_cast<Object*>(new ColorEffect()); } },
        { "texture player on a sprite effect", true, pages.Get(), [] { return static_cast<Object*>(new SpriteEffect()); } },
        { "texture player on a node", true, pages.Get(), [] { return static_cast<Object*>(new SceneNode()); } },
        { "texture player playing colours", true, red.Get(), [] { return static_cast<Object*>(new TextureEffect()); } },
        { "texture player playing node keys", true, moves.Get(), [] { return static_cast<Object*>(new TextureEffect()); } },
        { "colour player on a sprite effect", false, red.Get(), [] { return static_cast<Object*>(new SpriteEffect()); } },
        { "colour player on a node", false, red.Get(), [] { return static_cast<Object*>(new SceneNode()); } },
        { "colour player playing textures", false, pages.Get(), [] { return static_cast<Object*>(new ColorEffect()); } },
        { "colour player playing node keys", false, moves.Get(), [] { return static_cast<Object*>(new ColorEffect()); } },
        { "colour player with a NaN key", false, damaged.Get(), [] { return static_cast<Object*>(new ColorEffect()); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pointer<Object> target = c.make();
        if (target->IsKindOf(ColorEffect::TYPE))
            static_cast<ColorEffect&>(*target).color = grey;
        if (target->IsKindOf(TextureEffect::TYPE))
            static_cast<TextureEffect&>(*target).SetTexture(kept.Get());
        Pointer<AnimationController> player;
        if (c.texturePlayer)
            player = new TextureAnimationController();
        else
            player = new ColorAnimationController();
        player->SetTrackPeriod(4.0);
        player->AddFrame(AnimationFrame(c.animation, AnimationFrame::Loop, 0.0, 1.0));
        ASSERT_EQ(target->AttachController(player.Get()), 0);
        player->Update(1.0);
        player->Update(0.5);
        EXPECT_DOUBLE_EQ(player->GetPhase(), 0.375);
        ASSERT_EQ(player->GetStageCount(), 1);
        EXPECT_EQ(player->GetStage(0).animation.Get(), c.animation);
        if (target->IsKindOf(ColorEffect::TYPE)) {
            const Color& now = static_cast<ColorEffect&>(*target).color;
            EXPECT_TRUE(now.r == grey.r && now.g == grey.g && now.b == grey.b && now.a == grey.a);
        }
        if (target->IsKindOf(TextureEffect::TYPE)) {
            EXPECT_EQ(static_cast<TextureEffect&>(*target).GetTexture(), kept.Get());
        }
    }
}
