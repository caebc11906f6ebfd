// Codecs read and write one kind of file, recognised by the extension of its name (case
// matters: "Jpeg" is accepted where "jPG" is not). Each is made by its module's
// "CreateCodec" entry point and keeps that module alive. Three kinds exist: image, scene
// and file (archive) codecs.
#pragma once

#include <cstdint>
#include <new>

#include "engine/core/Array.h"
#include "engine/core/Named.h"
#include "engine/core/Pointer.h"
#include "engine/core/Status.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/resources/Module.h"

namespace Vorn {

class Image;
class Object;
class VirtualDirectory;
class VirtualFile;
class VolumeImage;

enum CodecKind : int32_t {
    ImageCodecKind = 0,
    SceneCodecKind = 1,
    FileCodecKind = 2,
    UnknownCodecKind = 3,
};

class Codec;

// A module's "CreateCodec" entry point: StatusOk with the new codec, StatusNoMemory.
using CreateCodecFunction = int (*)(Codec** codec);

// That entry point for a codec class with a default constructor; StatusMissing for a null
// slot.
template <class CodecClass>
int CreateCodecOf(Codec** codec)
{
    if (!codec)
        return StatusMissing;
    *codec = new (std::nothrow) CodecClass();
    return *codec ? StatusOk : StatusNoMemory;
}

class Codec : public Named, public virtual RefCounted {
public:
    explicit Codec(const String& codecName);

    virtual int32_t GetKind() const { return UnknownCodecKind; }

    // StatusOk when the file's extension is one of this codec's, StatusFailed when not,
    // StatusMissing for a null file.
    int Accepts(const VirtualFile* file) const;
    // StatusOk, or StatusNoMemory when the list cannot grow.
    int AddExtension(const String& extension);
    int32_t GetExtensionCount() const { return extensions.GetCount(); }
    const String& GetExtension(int32_t index) const { return extensions[index]; }

    void SetModule(Module* creator) { module = creator; }
    Module* GetModule() const { return module.Get(); }

protected:
    Pointer<Module> module;
    Array<String> extensions; // filled by the concrete codec's constructor
};

class ImageCodec : public Codec {
public:
    explicit ImageCodec(const String& codecName) : Codec(codecName) {}
    int32_t GetKind() const override { return ImageCodecKind; }

    virtual int Load(VirtualFile* file, Image* image) = 0;
    virtual int Save(VirtualFile* file, Image* image) = 0;

protected:
    // The codecs write an image's fields directly. They do so only once a whole file has
    // been read, so that a failed load leaves the image as it was.
    static void SetWidth(Image* image, int32_t width);
    static void SetHeight(Image* image, int32_t height);
    static void SetFormat(Image* image, int32_t format);
    static void SetDepth(VolumeImage* image, int32_t depth);
    // Hands a buffer allocated with new[] to the image, which frees the one it held.
    static void SetData(Image* image, uint8_t* data);
    // One picture's fields at once. A VolumeImage receiving a single picture becomes a
    // stack of one slice, so that its size always matches its buffer.
    static void SetPicture(Image* image, int32_t width, int32_t height, int32_t format, uint8_t* data);
    // Opens the file for writing, writes the whole block and closes it; StatusOk, or
    // StatusFailed when any of the three fails. Savers build their block first, so that a
    // block that cannot be made leaves an existing file untouched.
    static int WriteWholeFile(VirtualFile* file, const uint8_t* block, int32_t size);
};

// Scene files: the object-graph stream with the engine version in front.
class SceneCodec : public Codec {
public:
    explicit SceneCodec(const String& codecName) : Codec(codecName) {}
    int32_t GetKind() const override { return SceneCodecKind; }

    virtual int Load(VirtualFile* file, Pointer<Object>& root) = 0;
    virtual int Save(VirtualFile* file, Object* root) = 0;
};

// Archives, turned into a directory tree that is not attached anywhere yet.
class FileCodec : public Codec {
public:
    explicit FileCodec(const String& codecName) : Codec(codecName) {}
    int32_t GetKind() const override { return FileCodecKind; }

    virtual int Load(VirtualFile* archive, VirtualDirectory** directory, const String& password) = 0;
    // Archives are never written: the file is only created empty. StatusOk, or StatusFailed
    // for a null argument or a file that cannot be opened or closed.
    virtual int Save(VirtualFile* archive, VirtualDirectory* directory);
};

} // namespace Vorn
