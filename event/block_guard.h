// Blocking an endpoint for a scope.
#ifndef EVENT_BLOCK_GUARD_H
#define EVENT_BLOCK_GUARD_H

namespace event {

/// @brief Blocks an endpoint for the guard's scope and then puts back the state it found, so
/// guards nest: `cBlockGuard guard(signal);`.
///
/// The endpoint must outlive the guard. Neither copyable nor movable.
template <class TEndpoint>
class cBlockGuard {
 public:
  /// @brief Blocks @p endpoint, remembering whether it was blocked already.
  explicit cBlockGuard(TEndpoint& endpoint) : mi_Endpoint(endpoint), mi_Was(endpoint.IsBlocked()) {
    mi_Endpoint.SetBlocked(true);
  }
  cBlockGuard(const cBlockGuard&) = delete;
  cBlockGuard& operator=(const cBlockGuard&) = delete;
  /// @brief Puts back the blocked state found at construction.
  ~cBlockGuard() { mi_Endpoint.SetBlocked(mi_Was); }

 private:
  TEndpoint& mi_Endpoint;
  bool mi_Was;
};

}  // namespace event

#endif
