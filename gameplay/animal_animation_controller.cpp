// AnimalAnimationController.
#include "gameplay/animal_animation_controller.h"

#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/object.h"

namespace gameplay {

void AnimalAnimationController::TriggerEnter(engine::Collider& other) {
  // Other colliders return before the volume is switched off, so they cannot use up the single
  // reaction.
  if (other.gameObject().tag != "Player") return;
  if (auto* animation = gameObject().GetComponent<engine::Animation>()) {
    animation->Stop();
    animation->clip = deathAnim;
    animation->Play();
  }
  // Outside the animation check, so an animal without one is disarmed too; left on, another touch
  // would restart the clip.
  if (auto* volume = gameObject().GetComponent<engine::BoxCollider>()) volume->SetEnabled(false);
}

}  // namespace gameplay
