// Component: enabling, routines and scheduled calls.
#include "engine/component.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/object.h"

namespace engine {

// Passes a component's requests on to the engine and its scheduler. Routines and calls are
// registered under the component's own pointer, which is how StopAllRoutines and CancelInvoke find
// them again.
Engine& Component::engine() const { return owner->engine(); }

bool Component::StayUnless(bool another) {
  if (another) {
    // The object goes at once, so after this neither this method nor its caller may touch the
    // component.
    engine().DestroyImmediate(gameObject());
    return false;
  }
  engine().DontDestroyOnLoad(gameObject());
  return true;
}

void Component::SetEnabled(bool value) {
  if (value == isEnabled) return;
  isEnabled = value;
  // The flag is already set here, so the engine sees the new state; without an owner only the flag
  // changes.
  if (owner) engine().ComponentEnabledChanged(*this);
}

bool Component::IsActiveAndEnabled() const { return isEnabled && !destroyed && owner && owner->ActiveInHierarchy(); }

RoutineId Component::StartRoutine(Routine routine) {
  // The component's own enabled flag is not tested: a disabled one on an active object can still
  // start routines.
  if (!owner || !owner->ActiveInHierarchy() || destroyed) {
    LogError("routine", owner ? owner->name : "?", "not started: the object is inactive");
    return {};
  }
  return engine().scheduler.Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) { engine().scheduler.Stop(id); }
void Component::StopAllRoutines() { engine().scheduler.StopRoutines(this); }

void Component::Invoke(std::function<void()> call, double delay) {
  engine().scheduler.Schedule(this, std::move(call), delay);
}

void Component::InvokeRepeating(std::function<void()> call, double delay, double period) {
  engine().scheduler.Schedule(this, std::move(call), delay, period, true);
}

void Component::CancelInvoke() { engine().scheduler.CancelCalls(this); }

}  // namespace engine
