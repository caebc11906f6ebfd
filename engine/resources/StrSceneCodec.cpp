#include "engine/resources/StrSceneCodec.h"

#include <new>

#include "engine/core/Object.h"
#include "engine/core/Status.h"
#include "engine/core/Stream.h"
#include "engine/resources/VirtualFile.h"

namespace Vorn {

StrSceneCodec::StrSceneCodec() : SceneCodec(String("STRSceneCodec"))
{
    AddExtension(String("STR"));
    AddExtension(String("str"));
    AddExtension(String("Str"));
}

int StrSceneCodec::Load(VirtualFile* file, Pointer<Object>& root)
{
    root = nullptr;
    if (!file)
        return StatusMissing;
    if (file->Open(VirtualFile::ReadMode) != 0)
        return StatusFailed;
    // The caller's Pointer holds the root, so the reset of the stream when it closes
    // frees only what a failed load left behind.
    int status = ReadScene(*file, root) == 0 ? StatusOk : StatusFailed;
    if (file->Close() != 0)
        status = StatusFailed;
    if (status != 0)
        root = nullptr;
    return status;
}

int StrSceneCodec::Save(VirtualFile* file, Object* root)
{
    if (!file)
        return StatusMissing;
    if (file->Open(VirtualFile::WriteMode) != 0)
        return StatusFailed;
    if (WriteScene(*file, root) != 0) {
        // Half a scene would load as a damaged file; an empty one is refused plainly.
        file->SetPosition(0);
        file->Close();
        return StatusFailed;
    }
    return file->Close() == 0 ? StatusOk : StatusFailed;
}

} // namespace Vorn
