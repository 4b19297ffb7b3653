/*
 * Exercises the counted reference DRef, whose count lives inside the object, in its DRefObj base.
 * The tests copy, move, assign and reset references, then read the effect from refcount() and from
 * gAlive, which Node's int constructor raises and its destructor lowers. gAlive is shared by the
 * tests of this file and they expect exact values, so a Node left behind by one test would upset
 * the next.
 */
#include "vtl/DRef.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "vtl/DRefObj.h"

namespace {

using vtl::DRef;
using vtl::DRefObj;

std::atomic<int> gAlive{0};

class Node : public virtual DRefObj {
public:
    explicit Node(int v = 0) : value(v) { ++gAlive; }
    ~Node() override { --gAlive; }
    int value;
};

class Derived : public Node {
public:
    explicit Derived(int v) : Node(v) {}
};

// An object that reports its end instead of being deleted by the count.
class Pooled : public virtual DRefObj {
public:
    bool destroyed = false;

protected:
    // Replaces deletion at zero, which is why a Pooled can sit on the stack: deleting it there
    // would free memory that never came from new.
    void destroy() override { destroyed = true; }
};

TEST(DRefTest, StartsNullAndHoldsOneReference) {
    DRef<Node> empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_EQ(empty, DRef<Node>(nullptr));
    {
        DRef<Node> a(new Node(5));
        EXPECT_TRUE(a);
        EXPECT_EQ(a->refcount(), 1);
        EXPECT_EQ((*a).value, 5);
        EXPECT_EQ(gAlive.load(), 1);
    }
    EXPECT_EQ(gAlive.load(), 0);
}

TEST(DRefTest, CopiesShareAndTheLastReleaseDeletes) {
    DRef<Node> a(new Node(1));
    DRef<Node> b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refcount(), 2);
    DRef<Node> c(std::move(b));
    EXPECT_FALSE(b);
    // The move handed b's share to c, so a and c make 2.
    EXPECT_EQ(a->refcount(), 2);
    a.reset();
    EXPECT_EQ(gAlive.load(), 1);
    EXPECT_EQ(c->refcount(), 1);
    c = nullptr;
    EXPECT_EQ(gAlive.load(), 0);
}

TEST(DRefTest, AssignmentReleasesTheOldObject) {
    DRef<Node> a(new Node(1));
    DRef<Node> b(new Node(2));
    a = b;
    // The assignment dropped the only reference to Node 1; a and b now share Node 2.
    EXPECT_EQ(gAlive.load(), 1);
    EXPECT_EQ(a->value, 2);
    a = a;  // self-assignment keeps the object
    EXPECT_EQ(a->refcount(), 2);
    a = new Node(3);
    EXPECT_EQ(gAlive.load(), 2);
    b = std::move(a);
    EXPECT_EQ(gAlive.load(), 1);
    EXPECT_EQ(b->value, 3);
    DRef<Node> x(new Node(4)), y(new Node(5));
    x.swap(y);
    EXPECT_EQ(x->value, 5);
    EXPECT_EQ(y->value, 4);
}

TEST(DRefTest, ConvertsToABaseReference) {
    DRef<Derived> d(new Derived(9));
    DRef<Node> base(d);
    DRef<DRefObj> root(d);
    EXPECT_EQ(d->refcount(), 3);
    EXPECT_EQ(base->value, 9);
    d.reset();
    base.reset();
    EXPECT_EQ(gAlive.load(), 1);
    // The last release goes through the virtual base, so gAlive reaches 0 only if the whole
    // object's destructor runs.
    root.reset();
    EXPECT_EQ(gAlive.load(), 0);
}

TEST(DRefTest, DestroyIsCalledOnceAtZero) {
    Pooled p;
    {
        DRef<Pooled> a(&p);
        DRef<Pooled> b(a);
        EXPECT_FALSE(p.destroyed);
    }
    EXPECT_TRUE(p.destroyed);
    EXPECT_EQ(p.refcount(), 0);
}

TEST(DRefTest, CopiesOnManyThreadsCountExactly) {
    DRef<Node> shared(new Node(0));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Capturing by value gives each thread's closure its own reference; after the joins only
        // the local one remains.
        threads.emplace_back([shared] {
            for (int i = 0; i < 20000; ++i) {
                DRef<Node> copy(shared);
                DRef<Node> moved(std::move(copy));
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared->refcount(), 1);
    shared.reset();
    EXPECT_EQ(gAlive.load(), 0);
}

TEST(DRefTest, CopyingAnObjectDoesNotCopyItsCount) {
    DRef<Node> a(new Node(7));
    Node copy(*a);
    EXPECT_EQ(copy.refcount(), 0);
    EXPECT_EQ(a->refcount(), 1);
}

}  // namespace
