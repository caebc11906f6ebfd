/*
 * Checks the core object model. Objects cannot be copied or moved, each construction takes the
 * next ID, type records chain to their parents, and the factory table maps full type names to
 * create functions that refuse abstract classes. Engine shutdown empties that table and
 * initialisation refills it, failing when a name is already taken. Controllers are listed newest
 * first and updated only while active, and searches by name or type reach them. The last tests pin
 * the String, hash, HashTable and Array behaviour the objects rely on.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "engine/core/Engine.h"
#include "engine/core/FactoryTable.h"
#include "engine/core/HashTable.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SampleClasses.h"

using namespace Vorn;

// A copy would share the ID and the controller list, and both copies would free the list.
static_assert(!std::is_copy_constructible_v<Object> && !std::is_copy_assignable_v<Object>,
              "objects are shared through Pointer, never copied");
static_assert(!std::is_move_constructible_v<Object> && !std::is_move_assignable_v<Object>,
              "moving an object would leave two owners of its controller list");
static_assert(!std::is_copy_constructible_v<SampleNode> && !std::is_copy_constructible_v<SampleController>,
              "derived classes inherit the refusal");

TEST(Object, IdentifiersIncreaseWithEveryConstruction)
{
    // The three are built back to back; any object made between them would break the +1 checks.
    Pointer<SampleNode> a(new SampleNode);
    Pointer<SampleNode> b(new SampleNode);
    Pointer<SampleController> c(new SampleController);
    EXPECT_EQ(b->GetID(), a->GetID() + 1);
    EXPECT_EQ(c->GetID(), b->GetID() + 1);
    // The Pointer constructor takes the first reference.
    EXPECT_EQ(a->GetReferenceCount(), 1);
}

TEST(Object, TypeRecordsFollowTheHierarchy)
{
    EXPECT_EQ(Object::TYPE.GetName(), String("Vorn.Object"));
    EXPECT_EQ(Controller::TYPE.GetName(), String("Vorn.Controller"));
    EXPECT_EQ(Object::TYPE.GetParent(), nullptr);
    EXPECT_TRUE(SampleController::TYPE.IsDerivedFrom(Controller::TYPE));
    EXPECT_TRUE(SampleController::TYPE.IsDerivedFrom(Object::TYPE));
    // IsDerivedFrom counts a type as derived from itself, and the relation runs from child to
    // parent, not back.
    EXPECT_TRUE(SampleNode::TYPE.IsDerivedFrom(SampleNode::TYPE));
    EXPECT_FALSE(SampleNode::TYPE.IsDerivedFrom(Controller::TYPE));
    EXPECT_FALSE(Controller::TYPE.IsDerivedFrom(SampleController::TYPE));
}

TEST(Object, FactoryCreatesConcreteClassesAndRefusesAbstractOnes)
{
    LogCapture log;
    // Create functions are keyed by the full type name, prefix included.
    CreateFunction create = FactoryTable::Find(String("Test.SampleNode"));
    ASSERT_NE(create, nullptr);
    Object* made = nullptr;
    // 0 means success, with a new object of that class in the slot, its name empty.
    ASSERT_EQ(create(&made), 0);
    // The Pointer takes over the new object, so it is released at the end of the test.
    Pointer<Object> hold(made);
    EXPECT_EQ(made->GetType().GetName(), String("Test.SampleNode"));
    EXPECT_TRUE(made->GetName().IsEmpty());

    Object* none = nullptr;
    // Abstract classes still have entries, but calling them returns 1 and leaves the slot null.
    // The last of these calls, for Object, writes the critical line checked below.
    EXPECT_EQ(FactoryTable::Find(String("Vorn.Controller"))(&none), 1);
    EXPECT_EQ(FactoryTable::Find(String("Test.SampleBase"))(&none), 1);
    EXPECT_EQ(FactoryTable::Find(String("Vorn.Object"))(&none), 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(log.Lines().back(), "CRITICAL ERROR. Создание объекта абстрактного класса [Object].");
    // An unknown name gives no function at all, so the result is only compared, never called.
    EXPECT_EQ(FactoryTable::Find(String("Vorn.NoSuchClass")), nullptr);
}

TEST(Object, DuplicateTypeNameIsRefusedAndTheFirstEntryStays)
{
    CreateFunction original = FactoryTable::Find(String("Test.SampleNode"));
    // Insert returns 1 for a taken name and keeps the first entry.
    EXPECT_EQ(FactoryTable::Insert(String("Test.SampleNode"), &SampleController::Create), 1);
    EXPECT_EQ(FactoryTable::Find(String("Test.SampleNode")), original);
}

TEST(Object, ShutdownEmptiesTheFactoryAndInitializeRefillsIt)
{
    LogCapture log;
    // Shutdown clears the whole table, the engine's classes and the test classes alike.
    ASSERT_EQ(Engine::Shutdown(), 0);
    EXPECT_TRUE(log.Contains("INFO. Завершение работы класса [Object] прошло удачно."));
    EXPECT_EQ(FactoryTable::Find(String("Vorn.Object")), nullptr);
    EXPECT_EQ(FactoryTable::Find(String("Test.SampleNode")), nullptr);
    // Initialize registers every class again, the sample classes included.
    ASSERT_EQ(Engine::Initialize(), 0);
    EXPECT_TRUE(log.Contains("INFO. Инициализация класса [Object] прошла удачно."));
    EXPECT_NE(FactoryTable::Find(String("Test.SampleNode")), nullptr);

    // A class whose name is taken fails its initialiser, and with it the engine start.
    ASSERT_EQ(Engine::Shutdown(), 0);
    // Taking Test.SampleNode's name before Initialize makes that class's registration fail, which
    // fails the engine start with 1. The Shutdown and Initialize that follow restore the table for
    // later tests.
    ASSERT_EQ(FactoryTable::Insert(String("Test.SampleNode"), &SampleController::Create), 0);
    EXPECT_EQ(Engine::Initialize(), 1);
    EXPECT_TRUE(log.Contains("ERROR. Инициализация движка неудачно."));
    ASSERT_EQ(Engine::Shutdown(), 0);
    ASSERT_EQ(Engine::Initialize(), 0);
}

TEST(Object, ControllersNewestFirstAndNullRefused)
{
    LogCapture log;
    Pointer<SampleNode> node(new SampleNode(String("host")));
    Pointer<SampleController> c1(new SampleController(String("c1")));
    Pointer<SampleController> c2(new SampleController(String("c2")));
    // A null controller is refused with 3, and the warning gives the node's name and ID.
    EXPECT_EQ(node->AttachController(nullptr), 3);
    EXPECT_EQ(log.Lines().back(),
              "WARNING. Указатель на устанавливаемый контроллер равен 0. Имя[host] ID[" +
                  std::to_string(node->GetID()) + "]");
    ASSERT_EQ(node->AttachController(c1.Get()), 0);
    ASSERT_EQ(node->AttachController(c2.Get()), 0);
    EXPECT_EQ(node->GetControllerCount(), 2);
    // AttachController puts each new controller at index 0. An index out of range, negative or
    // not, gives an empty Pointer.
    EXPECT_EQ(node->GetController(0).Get(), c2.Get());
    EXPECT_EQ(node->GetController(1).Get(), c1.Get());
    EXPECT_EQ(node->GetController(2).Get(), nullptr);
    EXPECT_EQ(node->GetController(-1).Get(), nullptr);
    EXPECT_EQ(c1->GetControlledObject(), node.Get());
    // The node's list holds one reference besides c1's own Pointer, and the controller points back
    // to the node.
    EXPECT_EQ(c1->GetReferenceCount(), 2);

    c1->SetActive(false);
    // UpdateControllers passes the elapsed time to active controllers only; the inactive c1 is
    // skipped.
    node->UpdateControllers(0.25);
    EXPECT_EQ(c2->updates, 1);
    EXPECT_DOUBLE_EQ(c2->elapsed, 0.25);
    EXPECT_EQ(c1->updates, 0);
}

TEST(Object, SearchesByNameAndTypeReachControllers)
{
    Pointer<SampleNode> node(new SampleNode(String("same")));
    Pointer<SampleController> controller(new SampleController(String("same")));
    Pointer<SampleController> other(new SampleController(String("other")));
    node->AttachController(controller.Get());
    node->AttachController(other.Get());
    // The object itself is checked before its controllers, so the node wins over the controller
    // that shares its name.
    EXPECT_EQ(node->GetObjectByName(String("same")), node.Get());
    EXPECT_EQ(node->GetObjectByName(String("other")), other.Get());
    EXPECT_EQ(node->GetObjectByName(String("none")), nullptr);
    Pointer<SampleNode> unnamed(new SampleNode);
    // An empty name matches an unnamed object.
    EXPECT_EQ(unnamed->GetObjectByName(String()), unnamed.Get());

    // Capacity 1 and growth by 1, so collecting more than one object makes the array grow.
    Array<Object*> found(1, 1);
    node->CollectObjectsByType(Controller::TYPE, found);
    // Only the two controllers are of Controller type, and they come in list order, newest first.
    ASSERT_EQ(found.GetCount(), 2);
    EXPECT_EQ(found[0], other.Get());
    EXPECT_EQ(found[1], controller.Get());
    Array<Object*> all(1, 1);
    node->CollectObjectsByType(Object::TYPE, all);
    // The node and its two controllers all derive from Object.
    EXPECT_EQ(all.GetCount(), 3);
}

TEST(Object, DestroyingAHeldObjectWarnsWithTheCount)
{
    LogCapture log;
    SampleNode* node = new SampleNode;
    // Two bare references with no Pointer, so delete meets a count of 2 and warns with that
    // number.
    node->AddReference();
    node->AddReference();
    delete node;
    EXPECT_EQ(log.Lines().back(), "WARNING. Удаление объекта, имеющего ссылки. Количество ссылок [2].");
}

TEST(Containers, StringCopiesAndCompares)
{
    String a("abc");
    String b("abd");
    const char* before = b.GetBuffer();
    b = a; // same length: the buffer is reused
    EXPECT_EQ(b.GetBuffer(), before);
    EXPECT_EQ(a, b);
    // A longer value needs a new buffer, which still gets a zero byte after the six characters.
    b = String("longer");
    EXPECT_EQ(b.GetLength(), 6);
    EXPECT_EQ(b.GetBuffer()[6], 0);
    EXPECT_NE(String("ab"), String("abc"));
    // A default String equals an empty literal.
    EXPECT_EQ(String(), String(""));
    const char withZero[] = { 'a', 0, 'b' };
    // The length-taking constructor keeps the zero byte inside the text, and comparison takes the
    // length into account.
    EXPECT_EQ(String(withZero, 3).GetLength(), 3);
    EXPECT_NE(String(withZero, 3), String("a"));
}

TEST(Containers, HashesIgnoreTheLowestByte)
{
    // Worked from the expected values: the first character plays no part, and the earlier of the
    // later characters is shifted two bits left before the next is ORed in, so "abc" gives ('c' <<
    // 2) | 'b' and "xbc" collides with "abc". HashInteger drops the lowest byte: 0x01020304 gives
    // ((1 << 2) | 2) << 2 | 3.
    EXPECT_EQ(HashString(String("a")), 0u);
    EXPECT_EQ(HashString(String("ab")), static_cast<uint32_t>('b'));
    EXPECT_EQ(HashString(String("abc")), (static_cast<uint32_t>('c') << 2) | 'b');
    EXPECT_EQ(HashString(String("xbc")), HashString(String("abc")));
    EXPECT_EQ(HashInteger(0x000000FF), 0u);
    EXPECT_EQ(HashInteger(0x01020304), (((1u << 2) | 2u) << 2) | 3u);
    // Insert refuses a duplicate key with 1 and keeps the first value. Keys 5 and 6 share a chain,
    // so removing 5 has to leave 6 reachable.
    HashTable<int32_t, int> table(32);
    EXPECT_EQ(table.Insert(5, 1), 0);
    EXPECT_EQ(table.Insert(5, 2), 1);
    EXPECT_EQ(*table.Find(5), 1);
    EXPECT_EQ(table.Insert(6, 3), 0); // same bucket, chained
    EXPECT_EQ(*table.Find(6), 3);
    EXPECT_EQ(table.Remove(5), 0);
    EXPECT_EQ(table.Find(5), nullptr);
    EXPECT_EQ(*table.Find(6), 3);
}

TEST(Containers, ArrayGrowsByItsIncrementOrRefusesWithNone)
{
    // Capacity 1, growing by 2: the second and fourth appends each grow it, 1 → 3 → 5.
    Array<int> growing(1, 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(growing.Append(i), 0);
    EXPECT_EQ(growing.GetCapacity(), 5);
    // Later elements shift down: {0,1,2,3} becomes {0,2,3}.
    growing.RemoveAt(1);
    EXPECT_EQ(growing.GetCount(), 3);
    EXPECT_EQ(growing[1], 2);
    // A growth of 0 fixes the capacity, so the third append fails with 1 and the count stays at 2.
    Array<int> fixed(2, 0);
    EXPECT_EQ(fixed.Append(1), 0);
    EXPECT_EQ(fixed.Append(2), 0);
    EXPECT_EQ(fixed.Append(3), 1);
    EXPECT_EQ(fixed.GetCount(), 2);
}

// A loader makes room for a bounded count at once; the elements stay, and appends up to
// that count need no further growth.
TEST(Containers, ArrayReserveMakesRoomInOneStep)
{
    Array<int> list(1, 1);
    ASSERT_EQ(list.Append(7), 0);
    // Reserve returns true and sets the capacity to exactly the requested count, keeping the
    // existing element.
    EXPECT_TRUE(list.Reserve(100));
    EXPECT_EQ(list.GetCapacity(), 100);
    EXPECT_EQ(list[0], 7);
    for (int i = 1; i < 100; ++i)
        ASSERT_EQ(list.Append(i), 0);
    EXPECT_EQ(list.GetCapacity(), 100);
    EXPECT_TRUE(list.Reserve(10)); // already room: nothing changes
    EXPECT_EQ(list.GetCapacity(), 100);
    EXPECT_EQ(list.GetCount(), 100);
}
