// The event library: signals, slots, the callable holder and the call gate.
#ifndef EVENT_EVENT_H
#define EVENT_EVENT_H

#include "binding_tags.h"
#include "block_guard.h"
#include "callable_slot.h"
#include "clock.h"
#include "combiner.h"
#include "combiners.h"
#include "connections.h"
#include "event_base.h"
#include "functor.h"
#include "fwd.h"
#include "link.h"
#include "member_callable.h"
#include "peer_list.h"
#include "self_callable.h"
#include "signal.h"
#include "signal_walks.h"
#include "signature.h"
#include "slot.h"
#include "tracked.h"
#include "traits.h"

#endif
