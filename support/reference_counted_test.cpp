/*
 * Exercises the counted pointer and the array object by watching counts and destruction. The
 * destructor of Tracked sets a bool that the test owns, so a test can still ask about an object
 * after it is gone. Each test that uses Tracked declares the bool ahead of its References, so that
 * it outlives them.
 */
#include "support/reference_counted.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

// Records its destruction in a flag the test owns.
class Tracked : public ReferenceCounted {
public:
    explicit Tracked(bool* destroyed, Tracked* parent = nullptr)
        : destroyed(destroyed), parent(parent) {}
    ~Tracked() override { *destroyed = true; }

    bool* destroyed;
    Reference<Tracked> parent;
};

class Block : public ReferenceCountedArray<Block, unsigned char> {};

} // namespace

TEST(ReferenceCounting, CountsCopiesAndDestroysAtZero) {
    bool destroyed = false;
    Tracked* object = new Tracked(&destroyed);
    EXPECT_EQ(object->referenceCount(), 0);
    {
        Reference<Tracked> a = object;
        EXPECT_EQ(object->referenceCount(), 1);
        Reference<Tracked> b = a;
        EXPECT_EQ(object->referenceCount(), 2);
        // Moving hands over b's share without touching the count, which stays 2 and is now held by
        // a and c.
        Reference<Tracked> c = std::move(b);
        EXPECT_FALSE(b.valid());
        EXPECT_EQ(object->referenceCount(), 2);
        c = nullptr;
        EXPECT_EQ(object->referenceCount(), 1);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

TEST(ReferenceCounting, CopiesOnManyThreadsAtOnceKeepTheCount) {
    bool destroyed = false;
    Reference<Tracked> shared = new Tracked(&destroyed);
    std::vector<std::thread> threads;
    // Each thread makes 2 copies 200000 times, so the 8 threads add and release 3200000
    // references; a lost update would leave a count other than 1 below.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 200000; ++i) {
                Reference<Tracked> copy = shared;
                Reference<Tracked> another = copy;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared->referenceCount(), 1);
    EXPECT_FALSE(destroyed);
    shared = nullptr;
    EXPECT_TRUE(destroyed);
}

TEST(ReferenceCounting, AssigningTheSameObjectLeavesTheCount) {
    bool destroyed = false;
    Reference<Tracked> a = new Tracked(&destroyed);
    Reference<Tracked> b = a;
    a = b;
    a = a;
    a = a.get();
    EXPECT_EQ(a->referenceCount(), 2);
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == nullptr);
    EXPECT_TRUE(Reference<Tracked>() == nullptr);
}

TEST(ReferenceCounting, ReplacingAnObjectByWhatOnlyItHeldKeepsThatAlive) {
    bool parentDestroyed = false;
    bool childDestroyed = false;
    Tracked* parent = new Tracked(&parentDestroyed);
    Reference<Tracked> node = new Tracked(&childDestroyed, parent);
    ASSERT_EQ(parent->referenceCount(), 1);

    // The right-hand side lives inside the object being replaced. The parent's count goes from 1
    // to 2 before the child is released, and the child's destructor then drops it back to 1.
    node = node->parent;
    EXPECT_TRUE(childDestroyed);
    EXPECT_FALSE(parentDestroyed);
    EXPECT_EQ(node.get(), parent);
    EXPECT_EQ(parent->referenceCount(), 1);
}

TEST(ReferenceCounting, ArrayBlockIsZeroedAndAligned) {
    Reference<Block> block = Block::create(100);
    EXPECT_EQ(block->count(), 100);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block->elements()) % alignof(std::max_align_t), 0u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(block->elements()[i], 0) << i;
    block->elements()[99] = 7;

    Reference<Block> empty = Block::create(0);
    EXPECT_EQ(empty->count(), 0);
    // create() throws std::bad_array_new_length for a negative count, which derives from
    // std::bad_alloc.
    EXPECT_THROW(Block::create(-1), std::bad_alloc);
}
