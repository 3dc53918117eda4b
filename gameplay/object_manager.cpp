// ObjectManager.
#include "gameplay/object_manager.h"

#include "engine/collision.h"
#include "engine/object.h"
#include "gameplay/game_manager.h"

namespace gameplay {

void ObjectManager::CollisionEnter(const engine::Collision& collision) {
  // GameManager acts only once per run, so later contacts change nothing.
  if (collision.gameObject && collision.gameObject->tag == "Ground" && GameManager::instance)
    GameManager::instance->ObstacleTouchGroundFailed();
}

}  // namespace gameplay
