/*
 * Runs WalkQueue next to a std::map that is given the same operations, and compares front, size
 * and look-ups after every step. One part hands over a whole walk and pops it empty; the other
 * mixes random operations and then drains what is left. The walk kind is set on a queue before it
 * is filled, and the fixed seed repeats the same sequence on each run.
 */
#include "model/WalkQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Random pushes (repeats included), removals, pops and look-ups on a few
// thousand nodes, so that blocks fill, split and empty, checked against an
// ordered map of the same places.
TEST(WalkQueue, KeepsWalkOrderThroughSplitsAndRemovals) {
    // Kind 0 orders nodes by depth and then by key; kind 1 uses the key alone.
    for (const int kind : {0, 1}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        std::vector<std::unique_ptr<CQXDocNode>> nodes;
        std::mt19937 rng(11);
        for (int i = 0; i < 4000; ++i) {
            nodes.push_back(std::make_unique<CQXDocNode>());
            nodes.back()->walkDepth = static_cast<std::int32_t>(rng() % 6);
            // 7919 shares no factor with 4000, so the products modulo 4000 hit each value once.
            // The keys are therefore distinct, in mixed order, from 16 to 64000.
            nodes.back()->walkKey = (static_cast<std::uint64_t>(i) * 7919u % 4000u + 1u) * 16u;
        }
        auto place = [&](const CQXDocNode* n) {
            return std::pair<std::int64_t, std::uint64_t>(kind == 0 ? n->walkDepth : 0, n->walkKey);
        };
        std::map<std::pair<std::int64_t, std::uint64_t>, CQXDocNode*> ref;
        // All of them in pre-order, as a walk of the tree hands them over.
        std::vector<CQXDocNode*> walk;
        for (const auto& n : nodes) walk.push_back(n.get());
        std::sort(walk.begin(), walk.end(), [](auto* a, auto* b) { return a->walkKey < b->walkKey; });
        WalkQueue all;
        all.SetWalkKind(kind);
        // The walk is sorted by key alone, so for kind 0 the queue has to regroup it by depth.
        all.Assign(walk);
        for (CQXDocNode* n : walk) ref[place(n)] = n;
        for (const auto& [at, n] : ref) {
            ASSERT_EQ(all.Front(), n);
            all.PopFront();
        }
        EXPECT_TRUE(all.Empty());
        ref.clear();

        WalkQueue q;
        q.SetWalkKind(kind);
        std::vector<CQXDocNode*> first;
        // Drawn with repeats and in no order; a node drawn twice must still be queued once, as in
        // the map.
        for (int i = 0; i < 1500; ++i) first.push_back(nodes[rng() % nodes.size()].get());
        q.Assign(first);
        for (CQXDocNode* n : first) ref[place(n)] = n;
        for (int step = 0; step < 20000 && !::testing::Test::HasFailure(); ++step) {
            CQXDocNode* n = nodes[rng() % nodes.size()].get();
            switch (rng() % 5) {
                case 0:
                case 1:
                    q.Push(n);
                    ref[place(n)] = n;
                    break;
                case 2:
                    // The node may not be queued, in which case nothing must change.
                    q.Remove(n);
                    ref.erase(place(n));
                    break;
                case 3:
                    // This can also meet an empty queue and must then do nothing.
                    q.PopFront();
                    if (!ref.empty()) ref.erase(ref.begin());
                    break;
                default: {
                    const auto it = ref.lower_bound(place(n));
                    // FirstFrom includes the given place itself, while After starts beyond it. The
                    // node asked about need not be queued for either.
                    ASSERT_EQ(q.FirstFrom(n->walkDepth, n->walkKey), it == ref.end() ? nullptr : it->second);
                    const auto next = ref.upper_bound(place(n));
                    ASSERT_EQ(q.After(n), next == ref.end() ? nullptr : next->second);
                }
            }
            ASSERT_EQ(q.Size(), ref.size());
            ASSERT_EQ(q.Front(), ref.empty() ? nullptr : ref.begin()->second);
        }
        while (!ref.empty()) {
            ASSERT_EQ(q.Front(), ref.begin()->second);
            q.PopFront();
            ref.erase(ref.begin());
        }
        EXPECT_TRUE(q.Empty());
        EXPECT_EQ(q.Front(), nullptr);
    }
}

}  // namespace
