/*
 * Tests the engine's module and codec registries through their static calls. Modules linked into
 * the engine are found by name together with their entry points, and duplicate or null
 * registrations are refused with logged warnings. A real shared library, reached through the
 * virtual file system, is loaded, searched and unloaded. Codec tests register modules of their own
 * through ProvideModule, then check that LoadCodec makes one codec per name, that extensions match
 * byte for byte, and that scene files round-trip through the codec their extension selects.
 * Registrations persist for the whole program, so tests whose outcome depends on a first
 * registration check whether the name is already taken, and LogCapture lets each test compare
 * exact log lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "engine/core/Pointer.h"
#include "engine/resources/Codec.h"
#include "engine/resources/CodecManager.h"
#include "engine/resources/FileManager.h"
#include "engine/resources/Module.h"
#include "engine/resources/ModuleManager.h"
#include "engine/resources/Rar2FileCodec.h"
#include "engine/resources/VirtualDirectory.h"
#include "engine/resources/VirtualFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SampleClasses.h"
#include "tests/support/TempDirectory.h"

using namespace Vorn;

namespace {

// A codec with nothing but a name and the extensions given, added in order. CreateFixtureCodec
// returns one, and ExtensionsMatchByteForByte uses one directly as a matcher.
class FixtureCodec : public Codec {
public:
    FixtureCodec(const char* codecName, std::initializer_list<const char*> accepted) : Codec(String(codecName))
    {
        for (const char* extension : accepted)
            AddExtension(String(extension));
    }
};

// Counts calls of CreateFixtureCodec across the whole program, so a test can tell whether a second
// load of the codec reached the factory again.
int fixtureCodecsMade = 0;

// The CreateCodec entry point of the "FixtureCodec" module: it returns 0 and puts a new codec in
// the slot. LoadingACodecTwiceMakesOneAndLogsOnce checks that the registry calls it at most once
// per name.
int CreateFixtureCodec(Codec** codec)
{
    ++fixtureCodecsMade;
    *codec = new FixtureCodec("FixtureCodec", { "fixture" });
    return 0;
}

// A factory that returns 1 without writing the slot, so any nulling of the caller's slot that the
// test sees is done by LoadCodec itself.
int FailToCreateCodec(Codec**) { return 1; }
// Initialize and Shutdown entry points: 0 reports success, and any other value reports failure.
int Succeed() { return 0; }
int Fail() { return 1; }

// A module of the test's own, registered once for the whole program (registrations last
// until the engine shuts down).
Module* ProvideModule(const char* moduleName, CreateCodecFunction create)
{
    // Looking the name up first lets repeated calls and gtest repetitions reuse the module,
    // because a second registration of the same name is refused with 1.
    if (Module* registered = ModuleManager::FindModule(String(moduleName)))
        return registered;
    Pointer<StaticModule> module = new StaticModule(String(moduleName));
    module->AddFunction(String("Initialize"), &Succeed);
    module->AddFunction(String("Shutdown"), &Succeed);
    // A module without CreateCodec can be registered, but LoadCodec refuses it, as the DirectX9
    // case shows.
    if (create)
        module->AddFunction(String("CreateCodec"), create);
    // RegisterModule returns 1 for a taken name and 3 for null; both become nullptr here, so
    // callers can test the result with ASSERT_NE.
    return ModuleManager::RegisterModule(module.Get()) == 0 ? module.Get() : nullptr;
}

// Loads the codec, or finds it if it is already loaded, and records a non-zero status as a test
// failure labelled with the name. It returns whatever the slot holds, which is null after a
// failure.
Codec* LoadedCodec(const char* codecName)
{
    Codec* codec = nullptr;
    EXPECT_EQ(CodecManager::LoadCodec(String(codecName), &codec), 0) << codecName;
    return codec;
}

// Copies with an explicit length, so zero bytes inside the text are kept and gtest can print both
// sides of a comparison.
std::string Text(const String& text)
{
    return std::string(text.GetBuffer(), static_cast<size_t>(text.GetLength()));
}

} // namespace

// --- modules -------------------------------------------------------------------------

TEST(ModuleManagerTest, LinkedModulesAreRegisteredByTheEngineStartWithTheirEntryPoints)
{
    struct Case {
        const char* name;
        const char* factory;
    };
    // Each module linked into the engine, with the factory it must export: CreateRenderer for
    // renderer modules and CreateCodec for codec modules.
    const Case cases[] = {
        { "DirectX9", "CreateRenderer" },     { "BMPImageCodec", "CreateCodec" }, { "JPGImageCodec", "CreateCodec" },
        { "TGAImageCodec", "CreateCodec" },   { "CUBEImageCodec", "CreateCodec" }, { "STRSceneCodec", "CreateCodec" },
        { "RAR2FileCodec", "CreateCodec" },   { "Null", "CreateRenderer" },
    };
    // Created before the loop, so the final check covers every lookup, entry-point call and load
    // made in it.
    LogCapture log;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Module* module = ModuleManager::FindModule(String(test.name));
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(Text(module->GetName()), test.name);
        ModuleFunction initialize = nullptr;
        ModuleFunction shutdown = nullptr;
        void* factory = nullptr;
        // FindFunction is the typed form of FindSymbol. The asserts keep the calls below from
        // going through a null pointer.
        ASSERT_EQ(FindFunction(*module, &initialize, String("Initialize")), 0);
        ASSERT_EQ(FindFunction(*module, &shutdown, String("Shutdown")), 0);
        EXPECT_EQ(module->FindSymbol(&factory, String(test.factory)), 0);
        EXPECT_NE(factory, nullptr);
        // The test calls the entry points directly; nothing in the manager runs them here.
        EXPECT_EQ(initialize(), 0);
        EXPECT_EQ(shutdown(), 0);
        Module* loaded = nullptr;
        // LoadModule on a registered name hands back the registered object and searches for no
        // library file.
        EXPECT_EQ(ModuleManager::LoadModule(String(test.name), &loaded), 0);
        EXPECT_EQ(loaded, module);
    }
    EXPECT_TRUE(log.Lines().empty()); // finding registered modules loads and logs nothing
}

TEST(ModuleManagerTest, RegisteringASecondDirectX9Fails)
{
    // Held only by this Pointer. The final count of 1 shows that the refused registration took no
    // reference.
    Pointer<Module> duplicate = new StaticModule(String("DirectX9"));
    // Taken before the refusal, so the last check can show the first registration is still the one
    // found.
    Module* original = ModuleManager::FindModule(String("DirectX9"));
    LogCapture log;
    EXPECT_EQ(ModuleManager::RegisterModule(duplicate.Get()), 1);
    // Across these tests, 3 marks null input and 1 marks a refused or failed operation.
    EXPECT_EQ(ModuleManager::RegisterModule(nullptr), 3);
    const std::vector<std::string> expected = {
        "WARNING. Модуль с именем [DirectX9] уже зарегестрирован.",
        "WARNING. Указатель на модуль равен 0 при регистрации.",
    };
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(ModuleManager::FindModule(String("DirectX9")), original);
    EXPECT_EQ(duplicate->GetReferenceCount(), 1); // the table took no reference
}

TEST(ModuleManagerTest, StaticSymbolLookupFailuresAreReported)
{
    Module* module = ModuleManager::FindModule(String("DirectX9"));
    ASSERT_NE(module, nullptr);
    void* symbol = nullptr;
    LogCapture log;
    // DirectX9 is a renderer module with no CreateCodec, so the lookup returns 1 and logs both the
    // symbol and the module name.
    EXPECT_EQ(module->FindSymbol(&symbol, String("CreateCodec")), 1);
    // A null out slot is refused with 3, and the warning names the symbol that was asked for.
    EXPECT_EQ(module->FindSymbol(nullptr, String("Initialize")), 3);
    const std::vector<std::string> expected = {
        "WARNING. Невозможно найти символ [CreateCodec] в модуле [DirectX9].",
        "WARNING. Указатель на символ [Initialize] равен 0.",
    };
    EXPECT_EQ(log.Lines(), expected);
}

TEST(ModuleManagerTest, DestroyingAModuleRunsItsShutdown)
{
    // Each case decides what the destructor finds under "Shutdown", and with it the exact lines
    // that are logged.
    struct Case {
        const char* label;
        ModuleFunction shutdown; // null: no "Shutdown" entry point
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "succeeding", &Succeed, {} },
        { "failing", &Fail, { "ERROR. Неудачно завершение работы модуля." } },
        { "missing",
          nullptr,
          { "WARNING. Невозможно найти символ [Shutdown] в модуле [Ephemeral].",
            "WARNING. В модуле не найдена функция завершения работы модуля [Ephemeral]." } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        // The module is neither registered nor held by a Pointer, so the delete below runs the
        // destructor, which looks for Shutdown and calls it.
        StaticModule* module = new StaticModule(String("Ephemeral"));
        if (test.shutdown)
            module->AddFunction(String("Shutdown"), test.shutdown);
        LogCapture log;
        // In the "missing" case two warnings follow in order: first the failed symbol lookup, then
        // the missing shutdown function.
        delete module;
        EXPECT_EQ(log.Lines(), test.expected);
    }
}

TEST(ModuleManagerTest, AModuleWithoutALibraryFileIsNotLoaded)
{
    // Fills the slot with a non-null value, so the check below proves that LoadModule clears it on
    // failure.
    Module* module = ModuleManager::FindModule(String("DirectX9")); // any non-null value
    LogCapture log;
    // An unregistered name sends the manager looking for "<name>.dll" in the virtual file system.
    // Without that file the load ends with 3 and nothing is registered; the load message is
    // expected twice in a row before the warning.
    EXPECT_EQ(ModuleManager::LoadModule(String("NoSuchModule"), &module), 3);
    EXPECT_EQ(module, nullptr);
    const std::vector<std::string> expected = {
        "INFO. Загружается модуль [NoSuchModule].",
        "INFO. Загружается модуль [NoSuchModule].",
        "WARNING. Не найден файл модуля [NoSuchModule.dll].",
        "ERROR. Невозможно загрузить модуль [NoSuchModule].",
    };
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(ModuleManager::FindModule(String("NoSuchModule")), nullptr);
}

// A real shared library (the C maths library, already loaded into the process) reached
// through the virtual file system as "Mathlib.dll".
class ModuleManagerDynamicTest : public ::testing::Test {
protected:
    // dladdr reports the file the process loaded std::cos from. A symlink named Mathlib.dll in the
    // temp folder points at that file, so the dynamic tests open a real library.
    void SetUp() override
    {
        Dl_info info{};
        // The typed pointer picks the double overload of std::cos, whose address dladdr needs.
        double (*cosine)(double) = &std::cos;
        ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);
        ASSERT_EQ(symlink(info.dli_fname, temp.File("Mathlib.dll").c_str()), 0);
        // The folder is hung under the file manager's root, and the file is attached to it, so the
        // virtual file system can see the link on disk.
        folder = new VirtualDirectory(String(temp.Path().c_str()), FileManager::GetRoot());
        folder->AttachFile(new VirtualFile(String("Mathlib.dll")));
    }
    void TearDown() override { delete folder; }

    VornTest::TempDirectory temp;
    VirtualDirectory* folder = nullptr;
};

TEST_F(ModuleManagerDynamicTest, LibraryLoadsFindsSymbolsAndUnloads)
{
    DynamicModule* module = nullptr;
    // LoadDynamicModule goes straight to the file: it opens Mathlib.dll and returns a module
    // without registering it.
    ASSERT_EQ(LoadDynamicModule(&module, String("Mathlib")), 0);
    // Takes a reference, so the module is released when the test ends, after the unload below.
    Pointer<Module> hold(module);
    ASSERT_NE(module->GetLibrary(), nullptr);
    double (*cosine)(double) = nullptr;
    // cos is looked up by its C name, and its value at 0 shows the pointer leads into the real
    // library.
    ASSERT_EQ(FindFunction(*module, &cosine, String("cos")), 0);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

    LogCapture log;
    void* symbol = nullptr;
    // A missing symbol gives 1 and a null slot gives 3, the same codes as for static modules,
    // though the message text differs.
    EXPECT_EQ(module->FindSymbol(&symbol, String("NoSuchSymbol")), 1);
    EXPECT_EQ(module->FindSymbol(nullptr, String("cos")), 3);
    // Unloading clears the library handle. Unloading null returns 3 and logs an empty module name.
    EXPECT_EQ(UnloadDynamicModule(module), 0);
    EXPECT_EQ(module->GetLibrary(), nullptr);
    EXPECT_EQ(UnloadDynamicModule(nullptr), 3);
    const std::vector<std::string> expected = {
        "WARNING. Символ [NoSuchSymbol] не найден в модуле [Mathlib].",
        "WARNING. Указатель при поиске символа [cos] равен 0.",
        "INFO. Выгружается модуль [Mathlib].",
        "WARNING. Указатель на модуль [] равен 0.",
    };
    EXPECT_EQ(log.Lines(), expected);
    // A null out slot is refused with 3.
    EXPECT_EQ(LoadDynamicModule(nullptr, String("Mathlib")), 3);
}

TEST_F(ModuleManagerDynamicTest, LoadModuleRegistersTheLibraryWithoutAnInitializer)
{
    // Once a run registers Mathlib, a repeated run would simply find it, and the warning checked
    // below would not be logged.
    if (ModuleManager::FindModule(String("Mathlib")))
        GTEST_SKIP() << "registered by an earlier repetition";
    LogCapture log;
    Module* module = nullptr;
    // LoadModule opens and registers the library, then looks for Initialize. The C maths library
    // has none, which is logged as a warning, but the load still returns 0.
    ASSERT_EQ(ModuleManager::LoadModule(String("Mathlib"), &module), 0);
    EXPECT_EQ(ModuleManager::FindModule(String("Mathlib")), module);
    EXPECT_TRUE(log.Contains("WARNING. В модуле не найдена функция инициализации модуля [Mathlib]."));
}

TEST(ModuleManagerTest, UnloadableLibraryFileIsRefused)
{
    VornTest::TempDirectory temp;
    // The file exists, but it is text rather than a shared library, so opening it as a library
    // fails with 1 and leaves the slot null.
    temp.Write("Broken.dll", "not a library");
    VirtualDirectory* folder = new VirtualDirectory(String(temp.Path().c_str()), FileManager::GetRoot());
    folder->AttachFile(new VirtualFile(String("Broken.dll")));
    LogCapture log;
    DynamicModule* module = nullptr;
    EXPECT_EQ(LoadDynamicModule(&module, String("Broken")), 1);
    EXPECT_EQ(module, nullptr);
    EXPECT_TRUE(log.Contains("WARNING. Загрузка модуля [Broken] неудачна."));
    // Deleted by hand, since no fixture owns the folder. Only EXPECT checks come before this line,
    // so it runs even when they fail.
    delete folder;
}

// --- codecs --------------------------------------------------------------------------

TEST(ModuleManagerCodecTest, LoadCodecNeedsARegisteredModuleWithAFactory)
{
    // FailingFactory carries a factory that returns 1.
    ASSERT_NE(ProvideModule("FailingFactory", &FailToCreateCodec), nullptr);
    struct Case {
        const char* name;
        int status;
        const char* message;
    };
    // Three ways to fail: no module of that name (3), a module without CreateCodec (3), and a
    // factory that fails (1). Each logs the load message first, then its own error.
    const Case cases[] = {
        { "NoSuchCodec", 3, "ERROR. Не найден модуль для кодека [NoSuchCodec]." },
        { "DirectX9", 3, "ERROR. В модуле не найдена функция создания кодека [DirectX9]." },
        { "FailingFactory", 1, "ERROR. Создание кодека [FailingFactory] неудачно." },
    };
    // A valid codec pointer that pre-fills the slot, so each case can show the slot is set to null
    // on failure.
    Codec* const anyCodec = LoadedCodec("RAR2FileCodec");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Codec* codec = anyCodec; // the slot is cleared on failure
        LogCapture log;
        EXPECT_EQ(CodecManager::LoadCodec(String(test.name), &codec), test.status);
        EXPECT_EQ(codec, nullptr);
        EXPECT_TRUE(log.Contains(std::string("INFO. Загружается кодек [") + test.name + "]."));
        EXPECT_TRUE(log.Contains(test.message));
        // A failed load registers nothing under the name.
        EXPECT_EQ(CodecManager::FindCodec(String(test.name)), nullptr);
    }
}

TEST(ModuleManagerCodecTest, LoadingACodecTwiceMakesOneAndLogsOnce)
{
    Module* module = ProvideModule("FixtureCodec", &CreateFixtureCodec);
    ASSERT_NE(module, nullptr);
    // After earlier tests or repetitions the codec may already be loaded. fresh records whether
    // this test's first load should reach the factory and log.
    const bool fresh = CodecManager::FindCodec(String("FixtureCodec")) == nullptr;
    const int madeBefore = fixtureCodecsMade;
    LogCapture log;
    Codec* first = LoadedCodec("FixtureCodec");
    ASSERT_NE(first, nullptr);
    if (fresh) {
        // Only a first load logs. Finding an existing codec is silent, which the empty log after
        // Clear confirms.
        EXPECT_EQ(log.Lines(), std::vector<std::string>{ "INFO. Загружается кодек [FixtureCodec]." });
    }
    log.Clear();
    EXPECT_EQ(LoadedCodec("FixtureCodec"), first);
    EXPECT_EQ(CodecManager::LoadCodec(String("FixtureCodec")), 0); // the out slot is optional
    EXPECT_TRUE(log.Lines().empty());
    // The factory runs once if the codec was fresh and not at all otherwise; the second load and
    // the slotless load reuse the codec.
    EXPECT_EQ(fixtureCodecsMade, madeBefore + (fresh ? 1 : 0));
    // The loaded codec records the module whose factory made it.
    EXPECT_EQ(first->GetModule(), module);
    // FixtureCodec sets no kind, so it keeps UnknownCodecKind. The engine codecs tested below
    // report FileCodecKind and SceneCodecKind.
    EXPECT_EQ(first->GetKind(), UnknownCodecKind);
}

TEST(ModuleManagerCodecTest, RegisterCodecRefusesNullAndTakenNames)
{
    Codec* rar = LoadedCodec("RAR2FileCodec");
    // A second Rar2FileCodec has the same name as the loaded one, so its registration is refused
    // with 1 and the first stays registered.
    Pointer<Codec> impostor = new Rar2FileCodec();
    LogCapture log;
    EXPECT_EQ(CodecManager::RegisterCodec(impostor.Get()), 1);
    EXPECT_EQ(CodecManager::RegisterCodec(nullptr), 3);
    const std::vector<std::string> expected = {
        "WARNING. Кодек с именем [RAR2FileCodec] уже зарегестрирован.",
        "WARNING. Указатель на кодек равен 0 при регистрации.",
    };
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(CodecManager::FindCodec(String("RAR2FileCodec")), rar);
}

TEST(ModuleManagerCodecTest, ExtensionsMatchByteForByte)
{
    // Extensions are stored exactly as given, and matching compares bytes, so only these six
    // spellings are accepted.
    const FixtureCodec jpeg("JPGImageCodec", { "JPG", "jpg", "Jpg", "JPEG", "jpeg", "Jpeg" });
    // The extension is the text after the last dot, so "a.tar.JPG" gives JPG. "jPG" and "JPEg"
    // differ in case from every stored spelling, and a name with no dot or nothing after it
    // matches none. Accepts returns 0 for a match and 1 otherwise.
    const std::pair<const char*, int> cases[] = {
        { "photo.Jpeg", 0 }, { "photo.jpg", 0 }, { "a.tar.JPG", 0 }, { "photo.jPG", 1 },
        { "photo.JPEg", 1 }, { "photo", 1 },     { "photo.", 1 },    { "jpg", 1 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.first);
        const VirtualFile file(String(test.first));
        EXPECT_EQ(jpeg.Accepts(&file), test.second);
    }
    LogCapture log;
    // A null file gives 3 and a warning that names the codec.
    EXPECT_EQ(jpeg.Accepts(nullptr), 3);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{ "WARNING. Указатель на файл равен 0 при проверке кодеком [JPGImageCodec]." });
}

TEST(ModuleManagerCodecTest, FindCodecForFileGoesByExtension)
{
    Codec* rar = LoadedCodec("RAR2FileCodec");
    Codec* scene = LoadedCodec("STRSceneCodec");
    ASSERT_NE(rar, nullptr);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(rar->GetKind(), FileCodecKind);
    EXPECT_EQ(scene->GetKind(), SceneCodecKind);
    // The extension decides the codec, compared byte for byte against each codec's own spellings:
    // rar2, RAR2 and Rar2 go to the archive codec, STR and str to the scene codec, and any other
    // spelling finds nothing.
    const std::pair<const char*, Codec*> cases[] = {
        { "Media.rar2", rar }, { "X.RAR2", rar },     { "X.Rar2", rar },     { "X.rAr2", nullptr },
        { "Main.STR", scene }, { "Main.str", scene }, { "Main.sTR", nullptr }, { "Main", nullptr },
        { "Main.", nullptr },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.first);
        const VirtualFile file(String(test.first));
        EXPECT_EQ(CodecManager::FindCodecForFile(&file), test.second);
    }
    // A null file gives no codec.
    EXPECT_EQ(CodecManager::FindCodecForFile(nullptr), nullptr);
}

TEST(ModuleManagerCodecTest, FileCodecSaveLeavesAnEmptyFile)
{
    // dynamic_cast checks that the archive codec is a FileCodec; a null result stops the test.
    FileCodec* codec = dynamic_cast<FileCodec*>(LoadedCodec("RAR2FileCodec"));
    ASSERT_NE(codec, nullptr);
    VornTest::TempDirectory temp;
    // The file starts with content, so the check below shows that Save truncates it.
    temp.Write("Out.rar2", "previous contents");
    VirtualDirectory folder(String(temp.Path().c_str()));
    VirtualFile* archive = new VirtualFile(String("Out.rar2"));
    folder.AttachFile(archive);
    VirtualDirectory tree(String("tree"));
    // The constructor hands the new folder to its parent, so the tree has one child folder to
    // save, yet the saved file is still empty.
    new VirtualDirectory(String("Textures"), &tree);

    // Save returns 0, leaves an empty file and closes it afterwards.
    EXPECT_EQ(codec->Save(archive, &tree), 0);
    EXPECT_TRUE(temp.Exists("Out.rar2"));
    EXPECT_EQ(temp.Read("Out.rar2"), "");
    EXPECT_FALSE(archive->IsOpen());

    // A null archive or tree fails with 1, not 3 as in other calls, and so does a file whose
    // folder does not exist.
    EXPECT_EQ(codec->Save(nullptr, &tree), 1);
    EXPECT_EQ(codec->Save(archive, nullptr), 1);
    VirtualDirectory nowhere(String("/nonexistent-vorn-folder"));
    VirtualFile* unwritable = new VirtualFile(String("Out.rar2"));
    nowhere.AttachFile(unwritable);
    EXPECT_EQ(codec->Save(unwritable, &tree), 1);
}

// --- scenes through the codecs -------------------------------------------------------

class ModuleManagerSceneTest : public ::testing::Test {
protected:
    // Loaded before each test, so FindCodecForFile has a codec for .STR files.
    void SetUp() override { ASSERT_NE(LoadedCodec("STRSceneCodec"), nullptr); }

    // Attaches the named file to the temp folder and returns it for the test to use; the file need
    // not exist on disk yet.
    VirtualFile* AddFile(const char* fileName)
    {
        VirtualFile* file = new VirtualFile(String(fileName));
        folder.AttachFile(file);
        return file;
    }

    VornTest::TempDirectory temp;
    // Initialised after temp, because members are initialised in declaration order and the folder
    // needs temp's path.
    VirtualDirectory folder{ String(temp.Path().c_str()) };
};

TEST_F(ModuleManagerSceneTest, SavedSceneLoadsBackThroughItsCodec)
{
    Pointer<SampleNode> saved = new SampleNode(String("Root"));
    saved->AddChild(new SampleNode(String("Child")));
    VirtualFile* file = AddFile("Main.STR");
    // The codec is chosen by the .STR extension and then cast to reach SceneCodec::Save.
    SceneCodec* codec = dynamic_cast<SceneCodec*>(CodecManager::FindCodecForFile(file));
    ASSERT_NE(codec, nullptr);
    ASSERT_EQ(codec->Save(file, saved.Get()), 0);
    EXPECT_GT(file->GetSize(), 12);

    Pointer<Object> loaded;
    // LoadSceneFromFile selects the codec by extension again, puts the scene in loaded and closes
    // the file, as the last check shows.
    ASSERT_EQ(CodecManager::LoadSceneFromFile(file, loaded), 0);
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_TRUE(loaded->IsKindOf(SampleNode::TYPE));
    EXPECT_EQ(Text(loaded->GetName()), "Root");
    SampleNode* root = static_cast<SampleNode*>(loaded.Get());
    ASSERT_EQ(root->GetChildCount(), 1);
    EXPECT_EQ(Text(root->GetChild(0)->GetName()), "Child");
    EXPECT_FALSE(file->IsOpen());
}

TEST_F(ModuleManagerSceneTest, UnloadableScenesAreRefusedWithTheirMessage)
{
    Pointer<SampleNode> saved = new SampleNode(String("Root"));
    VirtualFile* whole = AddFile("Whole.STR");
    ASSERT_EQ(dynamic_cast<SceneCodec*>(CodecManager::FindCodecForFile(whole))->Save(whole, saved.Get()), 0);
    // Keeps only the first 20 bytes of a valid scene, so the read stops part way through.
    temp.Write("Cut.STR", temp.Read("Whole.STR").substr(0, 20));
    temp.Write("Media.rar2", "not a scene");
    VirtualFile* cut = AddFile("Cut.STR");
    VirtualFile* archive = AddFile("Media.rar2");
    VirtualFile* missing = AddFile("Missing.STR");

    struct Case {
        VirtualFile* file;
        int status;
        std::string message;
    };
    // A cut or missing file fails inside the codec with 1. A file whose extension no codec takes,
    // or a null file, is refused with 3 before any reading.
    const Case cases[] = {
        { cut, 1, "ERROR. Неудачна загрузка сцены из файла [" + temp.File("Cut.STR") + "]." },
        { missing, 1, "ERROR. Неудачна загрузка сцены из файла [" + temp.File("Missing.STR") + "]." },
        { archive, 3, "WARNING. Не найден кодек для файла [" + temp.File("Media.rar2") + "]." },
        { nullptr, 3, "WARNING. Указатель на файл или сцену равен 0." },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.message);
        LogCapture log;
        // loaded starts out non-null, so the check below shows that every failure resets it.
        Pointer<Object> loaded = saved.Get();
        EXPECT_EQ(CodecManager::LoadSceneFromFile(test.file, loaded), test.status);
        EXPECT_EQ(loaded.Get(), nullptr);
        EXPECT_TRUE(log.Contains(test.message));
        if (test.file) {
            // A failed load also leaves the file closed.
            EXPECT_FALSE(test.file->IsOpen());
        }
    }
}
