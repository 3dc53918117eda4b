// What the web build knows of where it runs: in a page (the browser) or
// under node, and the page's own addresses.
#pragma once

#include <glm/glm.hpp>
#include <string>

namespace engine {
class Engine;
}

namespace runtime::web {

// True in a browser page, false under node.
bool InPage();
// The services/ folder beside the page, as an absolute http(s) URL without
// a trailing slash; empty under node or when the page is not served over http(s).
std::string PageServicesUrl();
// The page's running game, for its test probes; null before it starts.
engine::Engine* PageEngine();
// A point in UI reference pixels as CSS pixels of the canvas.
glm::vec2 PageToCss(glm::vec2 reference);

}  // namespace runtime::web
