// The event library: signals, slots, the callable holder and the call gate.
#ifndef EVENT_EVENT_H
#define EVENT_EVENT_H

#include "clock.h"
#include "event_base.h"
#include "functor.h"
#include "fwd.h"
#include "peer_list.h"
#include "signal.h"
#include "slot.h"

#endif
