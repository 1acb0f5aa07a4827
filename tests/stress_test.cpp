// Many endpoints, linked in random patterns and destroyed in random order, against a model of
// every list; run under the address sanitizer and valgrind it also shows that no storage leaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "event/event.h"
#include "test_support.h"

namespace {

using test::cBox;
using test::tSignal;
using test::tSlot;
using tEndpoint = event::cEventBase<int, int, int, int, int, int>;

struct cHandler {
  int On1(int value) { return value; }
};

constexpr int kEndpoints = 100000;
constexpr int kHubs = 4;          // signals linked to a large share of the slots
constexpr int kHubShare = 16;     // one slot in this many joins each hub
constexpr int kLinksPerSlot = 3;  // further links of each slot to random signals

class Stress : public ::testing::Test {
 protected:
  struct cEntry {
    std::unique_ptr<cBox<tSignal>> Signal;
    std::unique_ptr<cBox<tSlot>> Slot;
    tEndpoint* Endpoint = nullptr;
    std::vector<int> Peers;  // the expected list, in order
  };

  Stress() : Entries(kEndpoints) {
    for (int i = 0; i < kEndpoints; ++i) {
      Create(i);
    }
  }

  bool IsSignal(int index) const { return index % 2 == 0; }
  bool IsAlive(int index) const { return Entries[index].Endpoint != nullptr; }

  void Create(int index) {
    cEntry& entry = Entries[index];
    if (IsSignal(index)) {
      entry.Signal = std::make_unique<cBox<tSignal>>("signal");
      entry.Endpoint = &entry.Signal->Value;
    } else {
      entry.Slot = std::make_unique<cBox<tSlot>>(&Handler, &cHandler::On1, "slot");
      entry.Endpoint = &entry.Slot->Value;
    }
    Index[entry.Endpoint] = index;
  }

  void Destroy(int index) {
    cEntry& entry = Entries[index];
    for (int peer : entry.Peers) {
      std::vector<int>& list = Entries[peer].Peers;
      list.erase(std::find(list.begin(), list.end(), index));
    }
    entry.Peers.clear();
    Index.erase(entry.Endpoint);
    entry.Endpoint = nullptr;
    entry.Signal.reset();
    entry.Slot.reset();
  }

  // Links two live endpoints through the library and in the model; a pair linked already
  // keeps its places.
  void Link(int signal, int slot, bool atEnd) {
    cEntry& from = Entries[signal];
    cEntry& to = Entries[slot];
    const std::vector<int>& shorter = to.Peers.size() < from.Peers.size() ? to.Peers : from.Peers;
    const int other = &shorter == &to.Peers ? signal : slot;
    const bool known = std::find(shorter.begin(), shorter.end(), other) != shorter.end();
    ASSERT_TRUE(from.Endpoint->Connect(to.Endpoint, atEnd));
    if (!known) {
      from.Peers.insert(atEnd ? from.Peers.end() : from.Peers.begin(), slot);
      to.Peers.insert(atEnd ? to.Peers.end() : to.Peers.begin(), signal);
    }
  }

  // Hubs among the first signals, then random links between live endpoints.
  void LinkRandomly() {
    std::vector<int> signals;
    std::vector<int> slots;
    for (int i = 0; i < kEndpoints; ++i) {
      if (IsAlive(i)) {
        (IsSignal(i) ? signals : slots).push_back(i);
      }
    }
    if (signals.empty() || slots.empty()) {
      return;
    }
    std::uniform_int_distribution<std::size_t> anySignal(0, signals.size() - 1);
    std::bernoulli_distribution atEnd(0.5);
    for (int slot : slots) {
      for (int hub = 0; hub < kHubs && hub < static_cast<int>(signals.size()); ++hub) {
        if (Random() % kHubShare == 0) {
          Link(signals[hub], slot, atEnd(Random));
        }
      }
      for (int link = 0; link < kLinksPerSlot; ++link) {
        Link(signals[anySignal(Random)], slot, atEnd(Random));
      }
    }
  }

  // Every live endpoint's list, read through the library, equals the model's; that alone
  // rules out self links, duplicates, one-sided links and destroyed peers.
  void ExpectListsMatch() const {
    for (int i = 0; i < kEndpoints; ++i) {
      const cEntry& entry = Entries[i];
      if (entry.Endpoint == nullptr) {
        continue;
      }
      std::vector<int> listed;
      for (std::size_t place = 0; place < entry.Endpoint->GetPeerCount(); ++place) {
        const auto found = Index.find(entry.Endpoint->GetPeer(place));
        listed.push_back(found != Index.end() ? found->second : -1);
      }
      ASSERT_EQ(listed, entry.Peers) << "endpoint " << i;
    }
  }

  void DestroyInRandomOrder(std::vector<int> order) {
    std::shuffle(order.begin(), order.end(), Random);
    for (std::size_t done = 0; done < order.size(); ++done) {
      Destroy(order[done]);
      if (done == order.size() / 2) {
        ExpectListsMatch();
      }
    }
  }

  std::mt19937 Random{20261222};
  cHandler Handler;
  std::vector<cEntry> Entries;
  std::unordered_map<const tEndpoint*, int> Index;
};

TEST_F(Stress, LinksSurviveRandomDestructionAndRelinking) {
  LinkRandomly();
  ExpectListsMatch();

  // Half of them go, new endpoints take their places (and often their addresses) and are
  // linked with the survivors.
  std::vector<int> half;
  for (int i = 0; i < kEndpoints; ++i) {
    if (Random() % 2 == 0) {
      half.push_back(i);
    }
  }
  DestroyInRandomOrder(half);
  ExpectListsMatch();
  for (int i : half) {
    Create(i);
  }
  LinkRandomly();
  ExpectListsMatch();

  // Then every signal goes, in random order, which must leave every slot's list empty.
  std::vector<int> signals;
  std::vector<int> slots;
  for (int i = 0; i < kEndpoints; ++i) {
    (IsSignal(i) ? signals : slots).push_back(i);
  }
  DestroyInRandomOrder(signals);
  for (int slot : slots) {
    ASSERT_EQ(Entries[slot].Endpoint->GetPeerCount(), 0U) << "slot " << slot;
  }
  DestroyInRandomOrder(slots);
  EXPECT_TRUE(Index.empty());
}

}  // namespace
