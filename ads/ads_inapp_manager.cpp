// AdsInappManager: one live instance that survives scene changes; a later copy removes itself.
#include "ads/ads_inapp_manager.h"

#include "engine/engine.h"

namespace ads {

AdsInappManager* AdsInappManager::instance = nullptr;

void AdsInappManager::Created() {
  if (instance && instance != this) {
    engine().DestroyImmediate(gameObject());
    return;
  }
  instance = this;
  engine().DontDestroyOnLoad(gameObject());
}

void AdsInappManager::Destroyed() {
  if (instance == this) instance = nullptr;
}

}  // namespace ads
