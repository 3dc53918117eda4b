// ImageLoader: downloads the picture at a URL into an image element, in
// the background. Four calls, in this order:
//
//   imageloader::ImageLoader::Create().SetURL(url).SetTarget(image).Start();
//
// The caller never waits and is not told the outcome: when the download
// completes the image element shows the picture; when it fails (no
// answer, an error status, a body that is no picture or is over the web
// service's cap) the element keeps what it had and the log says why.
// Completions come in any order. The download belongs to the target
// element: destroying it cancels the transfer. Depends on engine/.
#pragma once

#include <string>

namespace engine {
class UIImage;
}

namespace imageloader {

class ImageLoader {
 public:
  static ImageLoader Create() { return ImageLoader(); }
  ImageLoader& SetURL(std::string value) {
    url = std::move(value);
    return *this;
  }
  ImageLoader& SetTarget(engine::UIImage& image) {
    target = &image;
    return *this;
  }
  // Hands the download to the engine's web service; the loader itself may go.
  void Start();

 private:
  ImageLoader() = default;
  std::string url;
  engine::UIImage* target = nullptr;
};

}  // namespace imageloader
