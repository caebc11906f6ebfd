#include "tools/vorn-town/Town.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/render/PostRenderEffect.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "engine/scene/SceneNode.h"
#include "tools/vorn-town/TownLightmaps.h"
#include "tools/vorn-town/TownPictures.h"
#include "tools/vorn-town/TownSections.h"
#include "tools/vorn-town/TownSounds.h"

namespace Vorn {

namespace Town {

namespace {

int WriteSounds(const char* folder, const char** failedName)
{
    const std::string sounds = std::string(folder) + "/Sounds";
    if (mkdir(sounds.c_str(), 0755) != 0 && errno != EEXIST)
        return StatusFailed;
    if (failedName)
        *failedName = "Sounds";
    const std::vector<Sound> made = MakeSounds();
    if (made.empty())
        return StatusFailed;
    for (const Sound& sound : made) {
        if (failedName)
            *failedName = sound.file;
        const std::string path = sounds + "/" + sound.file;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return StatusFailed;
        const bool written = std::fwrite(sound.ogg.data(), 1, sound.ogg.size(), file) == sound.ogg.size();
        if (std::fclose(file) != 0 || !written)
            return StatusFailed;
        if (!Stamp(path.c_str()))
            return StatusFailed;
    }
    return StatusOk;
}

} // namespace

Object* Build(const char* folder, const char** failedName)
{
    Materials materials;
    if (WritePictures(folder, materials, failedName) != StatusOk)
        return nullptr;
    Lightmaps lightmaps;
    materials.lightmaps = &lightmaps;
    SceneNode* root = new SceneNode(String("Root"));
    materials.sun = BuildSun(*root);
    // Nearest first: what the street hides of the land and the sky is then never painted,
    // as the depth test turns those pixels away before they are shaded.
    BuildStreet(*root, materials);
    BuildLife(*root, materials);
    BuildFolk(*root, materials);
    BuildLand(*root, materials);
    BuildAir(*root, materials);
    BuildClouds(*root);
    BuildWater(*root, materials);
    BuildBankPlate(*root, materials);
    PlaceSounds(*root);
    BuildTour(*root);
    // The light, once everything that stands in it stands.
    if (lightmaps.Bake(*root, folder, materials, failedName) != StatusOk) {
        const Pointer<SceneNode> dropped = root;
        return nullptr;
    }

    // The old film over everything: the saver sets its band and strength from the user's
    // settings; the scene's own values are the shipped defaults.
    SepiaFilmPostRenderEffect* film = new SepiaFilmPostRenderEffect(String("Old Film"));
    film->film = true;
    film->sepiaPower = 0.3f;
    film->SetLineTexture(materials.Get("Vorn_linenoisemap.tga"));
    film->SetGrainTexture(materials.Get("Vorn_grainnoisemap.tga"));
    root->AttachEffect(film);

    return root;
}

int Write(const char* folder, const char** failedName)
{
    Pointer<Object> root = Build(folder, failedName);
    if (!root || WriteSounds(folder, failedName) != StatusOk)
        return StatusFailed;
    if (failedName)
        *failedName = "Main.STR";
    VirtualDirectory directory{ String(folder) };
    VirtualFile* file = new VirtualFile(String("Main.STR"));
    directory.AttachFile(file);
    if (file->Open(VirtualFile::WriteMode) != 0 || WriteScene(*file, root.Get()) != 0 || file->Close() != 0)
        return StatusFailed;
    if (!Stamp(file->GetPath().GetBuffer()))
        return StatusFailed;
    if (failedName)
        *failedName = nullptr;
    return StatusOk;
}

} // namespace Town

} // namespace Vorn
