/*
 * Compares cPeerList with a plain vector that gets the same insertions and erasures, then checks
 * lookup and reuse after Clear. Each insertion first calls Reserve for the same end and requires
 * it to succeed.
 */
#include "event/peer_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Empty, since the tests compare addresses only.
struct cItem {};

std::vector<cItem*> Contents(const event::cPeerList<cItem>& list) {
  std::vector<cItem*> items;
  for (std::size_t i = 0; i < list.Size(); ++i) {
    items.push_back(list[i]);
  }
  return items;
}

TEST(PeerList, FollowsAVectorThroughRandomInsertionsAndErasures) {
  std::vector<cItem> pool(64);
  // The fixed seed repeats the same steps on each run, so a reported round and step can be
  // reproduced.
  std::mt19937 random(12345);
  for (int round = 0; round < 50; ++round) {
    event::cPeerList<cItem> list;
    std::vector<cItem*> model;
    for (int step = 0; step < 400; ++step) {
      // An empty model must grow, or the modulo by its size below would divide by zero. Otherwise
      // about two steps in three insert.
      const bool grow = model.empty() || random() % 3 != 0;
      if (grow) {
        // The same item can be drawn again, so the list may hold duplicates.
        cItem* item = &pool[random() % pool.size()];
        const bool atEnd = random() % 2 == 0;
        ASSERT_TRUE(list.Reserve(atEnd));
        list.Insert(item, atEnd);
        model.insert(atEnd ? model.end() : model.begin(), item);
      } else {
        const std::size_t position = random() % model.size();
        list.EraseAt(position);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(position));
      }
      ASSERT_EQ(Contents(list), model) << "round " << round << " step " << step;
    }
  }
}

TEST(PeerList, FindsEveryEntryAtItsPlaceAndMissesAbsentOnes) {
  std::vector<cItem> pool(9);
  for (std::size_t count = 0; count <= 8; ++count) {
    event::cPeerList<cItem> list;
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_TRUE(list.Reserve(i % 2 == 0));
      // Even items go to the end and odd ones to the front: four items end up as 3, 1, 0, 2.
      list.Insert(&pool[i], i % 2 == 0);
    }
    const std::vector<cItem*> items = Contents(list);
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t position = 99;
      ASSERT_TRUE(list.Find(items[i], position));
      EXPECT_EQ(position, i);
    }
    std::size_t untouched = 77;
    // With at most eight items inserted, the ninth is never in the list.
    EXPECT_FALSE(list.Find(&pool[8], untouched));
    EXPECT_EQ(untouched, 77U);
  }
}

TEST(PeerList, ClearReleasesAndTheListIsUsableAgain) {
  std::vector<cItem> pool(6);
  // One entry stays inside the list; six have moved it to the heap.
  for (const std::size_t count : {1U, 6U}) {
    event::cPeerList<cItem> list;
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_TRUE(list.Reserve(true));
      list.Insert(&pool[i], true);
    }
    list.Clear();
    EXPECT_EQ(list.Size(), 0U);
    ASSERT_TRUE(list.Reserve(false));
    // Inserting 1 and then 0 at the front gives 0, 1.
    list.Insert(&pool[1], false);
    ASSERT_TRUE(list.Reserve(false));
    list.Insert(&pool[0], false);
    EXPECT_EQ(Contents(list), (std::vector<cItem*>{&pool[0], &pool[1]}));
  }
}

}  // namespace
