// ImageLoader: one owned picture request per download.
#include "imageloader/image_loader.h"

#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/ui_image.h"

namespace imageloader {

// Refuses to start without a URL and a target, then hands the engine's web service a picture
// request tied to the target element. Its callback puts the picture in the element or logs why
// there is none.
void ImageLoader::Start() {
  if (!target || url.empty()) {
    engine::LogError("image loader", url.empty() ? "(no URL)" : url, "needs a URL and a target image before it starts");
    return;
  }
  engine::UIImage* image = target;
  const std::string where = url;
  // The callback copies the element pointer and the URL instead of capturing `this`, as the loader
  // may be gone before the answer comes.
  image->engine().web.Get(*image, engine::WebKind::Picture, url, [image, where](const engine::WebResponse& r) {
    if (r.result == engine::WebResult::Success && r.picture && r.picture->width > 0 && r.picture->height > 0) {
      image->picture = engine::Sprite::Whole(r.picture);
      return;
    }
    engine::LogError("image loader", where,
                     fmt::format("no picture ({}{}{})", engine::WebResultName(r.result), r.error.empty() ? "" : ": ",
                                 r.error));
  });
}

}  // namespace imageloader
