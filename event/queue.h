// The queue and what posts to it: `cQueue`, `cQueuedSlot`, `MakeQueuedSlot`, `cReceiver`,
// `MakeReceiver` and the receiver's links.
//
// The queue's headers, from the bottom up: queue_cell.h (one delivery), queue_lane.h and
// queue_lanes.h (where posts wait, in post order), queue_drain.h (the batch that `Drain` runs),
// queue_cancel.h (what `Cancel` claims from both), queue_mailbox.h (`cQueue` itself) and
// queued_slot.h (the slot); receiver.h and receiver_link.h add the receiver on the queue's
// thread and the links that signals on other threads reach it through.
#ifndef EVENT_QUEUE_H
#define EVENT_QUEUE_H

#include "queue_mailbox.h"
#include "queued_slot.h"
#include "receiver.h"

#endif
