// Solver counts: each group of touching bodies is solved with the count its own bodies ask for,
// so a stack's motion is the same to the last bit whatever the counts of bodies it never touches.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "PhysicsScene.h"

namespace {
using SolverCounts = PhysicsScene;

// A leaning stack of three boxes dropped on the ground at x, all asking for `iterations`.
std::vector<Rigidbody*> Stack(PhysicsScene& s, const std::string& name, float x, int iterations) {
    std::vector<Rigidbody*> boxes;
    for (int i = 0; i < 3; ++i) {
        Object& o = s.Make(name + std::to_string(i), {x + 0.15f * float(i), 0.55f + 1.02f * float(i), 0});
        o.GetTransform().SetRotation(Quaternion::Euler(0, 10.0f * float(i), 4.0f));
        s.AddBox(o);
        Rigidbody& rb = s.AddBody(o, 1.0f, true);
        rb.solverIterations = iterations;
        rb.solverVelocityIterations = 1;
        boxes.push_back(&rb);
    }
    return boxes;
}

std::vector<std::uint32_t> Bits(const std::vector<Rigidbody*>& bodies) {
    std::vector<std::uint32_t> bits;
    for (const Rigidbody* rb : bodies) {
        const Transform& t = rb->GetTransform();
        for (const float v : {t.Position().x, t.Position().y, t.Position().z, t.Rotation().x, t.Rotation().y,
                              t.Rotation().z, t.Rotation().w}) {
            bits.push_back(std::bit_cast<std::uint32_t>(v));
        }
    }
    return bits;
}

// The stack's poses after 60 steps, alone on the ground or beside another stack of `otherCount`.
std::vector<std::uint32_t> StackAfterFalling(int ownCount, int otherCount) {
    struct World : PhysicsScene {
        void TestBody() override {}
    } w;
    w.Ground();
    const std::vector<Rigidbody*> stack = Stack(w, "Watched", -4.0f, ownCount);
    if (otherCount > 0) {
        Stack(w, "Other", 4.0f, otherCount);
    }
    w.Steps(60);
    return Bits(stack);
}

struct Case {
    const char* name;
    int own;
    int other;
};

class ApartStacks : public ::testing::TestWithParam<Case> {};

TEST_P(ApartStacks, MoveAsIfAlone) {
    const Case& c = GetParam();
    EXPECT_EQ(StackAfterFalling(c.own, c.other), StackAfterFalling(c.own, 0))
        << "a stack solved at " << c.own << " changed beside one solved at " << c.other;
}

INSTANTIATE_TEST_SUITE_P(Counts, ApartStacks,
                         ::testing::Values(Case{"OneBesideSix", 1, 6}, Case{"SixBesideOne", 6, 1},
                                           Case{"SixBesideSix", 6, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tumbling boxes flying free, high above everything: islands with nothing to solve.
std::vector<Rigidbody*> Flyers(PhysicsScene& s) {
    std::vector<Rigidbody*> flyers;
    for (int i = 0; i < 4; ++i) {
        Object& o = s.Make("Flyer" + std::to_string(i), {-6.0f + 4.0f * float(i), 50, 3});
        s.AddBox(o, {0.3f, 0.2f, 0.4f});
        Rigidbody& rb = s.AddBody(o, 0.05f, true);
        rb.solverIterations = i % 2 == 0 ? 1 : 6;
        rb.SetVelocity({float(i) - 1.5f, 2, -1});
        rb.SetAngularVelocity({1, 2.0f + float(i), 3});
        flyers.push_back(&rb);
    }
    return flyers;
}

// The poses after 60 steps of the stacks (at one and six) and of the flyers, each group with or
// without the other.
std::vector<std::uint32_t> AfterFalling(bool stacks, bool flyers, bool watchFlyers) {
    struct World : PhysicsScene {
        void TestBody() override {}
    } w;
    w.Ground();
    std::vector<Rigidbody*> flying;
    std::vector<Rigidbody*> stacked;
    if (flyers) {
        flying = Flyers(w);
    }
    if (stacks) {
        stacked = Stack(w, "One", -4.0f, 1);
        const std::vector<Rigidbody*> six = Stack(w, "Six", 4.0f, 6);
        stacked.insert(stacked.end(), six.begin(), six.end());
    }
    w.Steps(60);
    return Bits(watchFlyers ? flying : stacked);
}

TEST_F(SolverCounts, BodiesFlyingFreeAndStacksSolvedBesideThemMoveAsIfAlone) {
    EXPECT_EQ(AfterFalling(true, true, true), AfterFalling(false, true, true)) << "the flyers";
    EXPECT_EQ(AfterFalling(true, true, false), AfterFalling(true, false, false)) << "the stacks";
}

TEST_F(SolverCounts, AStackSolvedOnceSettlesOtherwiseThanOneSolvedSixTimes) {
    // the counts reach the solver at all: otherwise the cases above would pass trivially
    EXPECT_NE(StackAfterFalling(1, 0), StackAfterFalling(6, 0));
}

TEST_F(SolverCounts, CountsWrittenAfterTheBodiesJoinedReachTheSolver) {
    // built at one count and synced, then given the other directly: it settles as if built so
    const auto rewritten = [](int built, int position, int velocity) {
        struct World : PhysicsScene {
            void TestBody() override {}
        } w;
        w.Ground();
        std::vector<Rigidbody*> stack = Stack(w, "Rewritten", -4.0f, built);
        w.physics.Raycast({-4, 10, 0}, {0, -1, 0}); // a query syncs the world
        for (Rigidbody* rb : stack) {
            rb->solverIterations = position;
            rb->solverVelocityIterations = velocity;
        }
        w.Steps(60);
        return Bits(stack);
    };
    EXPECT_EQ(rewritten(6, 1, 1), StackAfterFalling(1, 0));
    EXPECT_EQ(rewritten(1, 6, 1), StackAfterFalling(6, 0));
    EXPECT_EQ(rewritten(1, 1, 6), StackAfterFalling(6, 0)) << "the larger of the two counts";
}

TEST_F(SolverCounts, TouchingBodiesAreSolvedAtTheLargerCount) {
    // one box asking for six resting on a box asking for one: the pair settles as a pair of sixes
    const auto settle = [](int lowerCount) {
        struct World : PhysicsScene {
            void TestBody() override {}
        } w;
        w.Ground();
        std::vector<Rigidbody*> stack = Stack(w, "Pair", 0.0f, 6);
        stack[0]->solverIterations = lowerCount;
        w.Steps(60);
        return Bits(stack);
    };
    EXPECT_EQ(settle(1), settle(6));
}
} // namespace
