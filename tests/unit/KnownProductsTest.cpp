/*
 * Checks the fixed product table: three entries in a set order, bundle ids formed from a shared
 * dot-ended prefix, exact-match lookup by slug, and that threads racing on first use all receive
 * the same table.
 */
#include "services/AppInfo.h"
#include "services/KnownProducts.h"

#include <gtest/gtest.h>
#include <thread>

TEST (KnownProducts, TableHoldsTheThreeProductsInOrder)
{
    const auto& table = dock::knownProducts();
    ASSERT_EQ (table.size(), 3u);
    EXPECT_EQ (table[0].slug, "bromvex-2");
    EXPECT_EQ (table[0].bundleId, dock::bundleIdPrefix() + "bromvex2");
    EXPECT_EQ (table[0].displayName, "Bromvex 2");
    EXPECT_EQ (table[1].bundleId, dock::bundleIdPrefix() + "bromvexlite");
    EXPECT_EQ (table[2].displayName, "Zirplon");
    EXPECT_TRUE (dock::bundleIdPrefix().endsWith ("."));

    EXPECT_EQ (dock::knownBundleIds(),
               juce::StringArray (table[0].bundleId, table[1].bundleId, table[2].bundleId));
}

TEST (KnownProducts, FindsBySlugExactly)
{
    EXPECT_EQ (dock::findKnownProduct ("zirplon"), &dock::knownProducts()[2]);
    // Case changes, padding spaces, the empty string and a prefix of a real slug all miss, so
    // lookup neither trims, folds case nor matches partially.
    for (auto* miss : { "Bromvex-2", " bromvex-2", "bromvex-2 ", "", "bromvex" })
        EXPECT_EQ (dock::findKnownProduct (miss), nullptr) << miss;
}

TEST (KnownProducts, ConcurrentFirstUseYieldsOneTable)
{
    const dock::KnownProduct* seen[8] {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back ([&seen, i] { seen[i] = dock::knownProducts().data(); });
    for (auto& t : threads)
        t.join();
    for (auto* p : seen)
        EXPECT_EQ (p, seen[0]);
}
